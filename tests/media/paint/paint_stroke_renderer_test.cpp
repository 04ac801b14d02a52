/*
 * Paints a few strokes placed by hand straight through the oil-paint stroke renderer, with no
 * set-up task or stroke generator involved, and compares the resulting paint and height layers
 * byte by byte. The harness holds the source, the parameters, the pipeline data and the renderer.
 * A test changes these first and then calls Paint, which makes a new context, settings and cleared
 * layers for the tile asked for. Several tests add a countercheck that must differ, so that
 * equality cannot come from strokes that paint nothing. The last test checks the pass and blend
 * values as plain functions.
 */
#include "media/paint/paint_stroke_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "masks/mask_layer_set.h"
#include "media/common/medium_stroke_settings.h"
#include "media/paint/paint_setup_task.h"
#include "media/paint/paint_test_support.h"
#include "media/paint/paint_traits.h"
#include "params/four_char_code.h"
#include "render/pipeline/pipeline_data.h"

namespace {

using namespace Code;

// The coverage in these tests comes from the mask that AddArea fills with one value, not from the
// shape of this stroke.
const QString kMaskStroke = QStringLiteral("1 30 0.5 1 2 0.1 0.1 0.6 0.5");

// The top level of a sample: 16-bit images run to 32768 here, not to 65535.
template <typename T>
constexpr T kFull = sizeof(T) == 1 ? 255 : 32768;

// A 64 x 48 document (its own working area) with a few dabs and one curve
// crossing a tile; areas get the same strokes as the background.
template <typename T>
class RendererHarness {
 public:
  RendererHarness() : document(0, 0, 64, 48) {
    params.insert(PTth, 60);
    params.insert(PTet, 40);
    params.insert(RndS, 7);
    source = std::make_shared<Image<T>>(PixelFormat::RGB(), document);
    for (int y = 0; y < document.bottom; ++y)
      for (int x = 0; x < document.right; ++x) {
        T* p = source->PixelAddress(x, y);
        // Multiplied before dividing, as the integer quotient would otherwise lose the gradient.
        // The last column has 63 * 255 / 64 = 251 in 8 bits, and the 16-bit product, 63 * 32768,
        // still fits an int.
        p[0] = T(x * kFull<T> / 64);
        p[1] = T(y * kFull<T> / 48);
        p[2] = T(kFull<T> / 3);
      }
    NullProgressSink silent;
    // The brushes are read from the data files, so this fixture needs them even though its strokes
    // are made up.
    renderer.brushTextures = LoadBrushTable(PaintBrushFiles(), silent);
    for (int i = 0; i < 12; ++i) {
      BrushDab dab;
      // The twelve centres run from x = 6 to 55.5 and y = 10 to 18, with dx switching between -14
      // and 8. Red climbs from 40 to 205 and blue falls from 200 to 90, so the casts to a byte
      // lose nothing and neighbouring dabs can be told apart.
      dab.x = 6.0f + 4.5f * i;
      dab.y = 10.0f + 2.0f * (i % 5);
      dab.width = 6.0f;
      dab.dx = i % 2 ? 8.0f : -14.0f;
      dab.dy = 3.0f;
      dab.color = Pixel<unsigned char>(PixelFormat::RGB());
      dab.color[0] = static_cast<unsigned char>(40 + 15 * i);
      dab.color[1] = 120;
      dab.color[2] = static_cast<unsigned char>(200 - 10 * i);
      renderer.fillStrokes.push_back(dab);
    }
    CurveStroke curve;
    curve.width = 5.0;
    curve.points = {{4.0, 30.0}, {20.0, 20.0}, {40.0, 40.0}, {60.0, 28.0}};
    curve.color = Pixel<unsigned char>(PixelFormat::RGB());
    curve.color[0] = 230;
    curve.color[1] = 60;
    curve.color[2] = 20;
    renderer.edgeStrokes.push_back(curve);
  }

  // Adds an active area with the values and a mask of one value over the
  // mask rectangle.
  void AddArea(const QMap<int, QVariant>& values, T maskValue) {
    data.maskLayers.AddLayer(values);
    // The new layer is the last one, so its slot is the count after adding, less one. The strokes
    // and the mask must both go to this slot.
    const int slot = data.maskLayers.layerCount - 1;
    data.maskLayers.ParseLayerStrokes(slot, kMaskStroke);
    // The mask reaches 16 pixels past the document on each side, enough for layers that go 6
    // pixels past a tile at its border.
    auto mask = std::make_shared<SingleChannelImage<T>>(document.Inflated(16));
    mask->Fill(maskValue, mask->GetRect());
    data.layerMaskImages[size_t(LayerMaskIndex(slot, kPassFinal))] = mask;
    // The area takes copies of the background lists as they are now, so strokes meant for both
    // have to be added before this call. Detail strokes are not copied; a test that wants them in
    // an area sets that list itself.
    renderer.layerFillStrokes.push_back(renderer.fillStrokes);
    renderer.layerEdgeStrokes.push_back(renderer.edgeStrokes);
  }

  // The paint and height layers of a tile grown by margin pixels.
  std::pair<Image<T>, Image<unsigned short>> Paint(const Rect& tileRect, int margin = 6) {
    RenderContext<T> context;
    paint_test::SetUpContext(context, document, params, nullptr);
    // The scale is put into the context after the common set-up and given to the settings below as
    // well, so that both work with the same one.
    context.scale = scale;
    StrokeSettings settings;
    SetupMediumStrokeSettings<PaintTraits>(settings, params, context, true, scale);
    const Rect work = tileRect.Inflated(margin);
    Image<T> paint(PixelFormat(kColorModelRGB, 3, true, 0, 1), work);
    Image<unsigned short> height(PixelFormat(kColorModelGray, 1, true, 0, 1), work);
    // Both layers begin clear, so any byte that is not zero afterwards was painted by the
    // renderer.
    paint.FillRect(Pixel<T>(paint.format), work);
    height.FillRect(Pixel<unsigned short>(height.format), work);
    // The source tile is cut to the document, whereas the layers go on past it by the margin.
    Image<T> tile(source->format, source->buffer.View(tileRect.Intersected(document)));
    SingleChannelImage<T> canvas(work);
    NullProgressSink silent;
    renderer.Render(context, settings, paint, *source, tile, data, height, canvas, silent);
    return {std::move(paint), std::move(height)};
  }

  Rect document;
  ParameterMap params;
  double scale = 1.0;  // document pixels per rendered pixel
  std::shared_ptr<Image<T>> source;
  PaintPipelineData<T> data;
  PaintStrokeRenderer<T, unsigned char> renderer;
};

// Layers over different rectangles count as different, so results are comparable only when painted
// with the same tile and margin.
template <typename ImageT>
bool SameLayer(const ImageT& a, const ImageT& b) {
  const Rect& r = a.GetRect();
  if (r != b.GetRect()) return false;
  for (int y = r.top; y < r.bottom; ++y)
    if (std::memcmp(a.buffer.ByteAddress(r.left, y), b.buffer.ByteAddress(r.left, y),
                    size_t(r.Width()) * size_t(a.buffer.pixelBytes)) != 0)
      return false;
  return true;
}

// Looks at the bytes of every channel, so a pixel with colour 0 but some alpha does not pass as
// clear.
template <typename ImageT>
bool AllZero(const ImageT& a) {
  const Rect& r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int i = 0; i < r.Width() * a.buffer.pixelBytes; ++i)
      if (a.buffer.ByteAddress(r.left, y)[i] != 0) return false;
  return true;
}

template <typename T>
class PaintStrokeRendererTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PaintStrokeRendererTest, Depths);

TYPED_TEST(PaintStrokeRendererTest, LayersOfTwoPixelsOrLessStayClear) {
  RendererHarness<TypeParam> h;
  EXPECT_FALSE(AllZero(h.Paint(Rect(8, 8, 40, 40)).first)) << "the fixture paints";
  // With margin 0 the layer is the tile itself, here 2 x 100 and 100 x 2 pixels. The check above
  // makes sure that the strokes do paint on a larger layer.
  for (const Rect& tile : {Rect(10, 0, 12, 100), Rect(0, 10, 100, 12)}) {
    const auto layers = h.Paint(tile, 0);
    EXPECT_TRUE(AllZero(layers.first));
    EXPECT_TRUE(AllZero(layers.second));
  }
}

TYPED_TEST(PaintStrokeRendererTest, TilesPaintWhatTheWholeLayerPaints) {
  // Dabs centred beyond the small tile's layer still reach into it.
  RendererHarness<TypeParam> h;
  const Rect tile(4, 4, 30, 44);
  // The small tile's layer ends at x = 30 + 6 = 36. The ninth dab, for one, is centred at x = 42
  // with a dx of -14 back towards it, so leaving out dabs by their centre alone would show here.
  const auto whole = h.Paint(h.document, 6);
  const auto part = h.Paint(tile, 6);
  int differing = 0;
  for (int y = tile.top; y < tile.bottom; ++y)
    for (int x = tile.left; x < tile.right; ++x) {
      // Only pixels of the tile proper are compared, not its margin. A pixel can count twice, once
      // for paint and once for height.
      differing += std::memcmp(whole.first.PixelAddress(x, y), part.first.PixelAddress(x, y),
                               size_t(whole.first.buffer.pixelBytes)) != 0;
      differing += std::memcmp(whole.second.PixelAddress(x, y), part.second.PixelAddress(x, y),
                               size_t(whole.second.buffer.pixelBytes)) != 0;
    }
  EXPECT_EQ(differing, 0);
}

TYPED_TEST(PaintStrokeRendererTest, BrushGroupsOutsideTheTableTakeTheNearest) {
  const Rect tile(4, 4, 60, 44);
  auto background = [&](int group) {
    RendererHarness<TypeParam> h;
    h.params.insert(PTbp, group);
    return h.Paint(tile).first;
  };
  // The table has groups 0 to 3: 7 is taken as 3 and -4 as 0, instead of reading outside it.
  EXPECT_TRUE(SameLayer(background(7), background(3)));
  EXPECT_TRUE(SameLayer(background(-4), background(0)));
  EXPECT_FALSE(SameLayer(background(1), background(0))) << "groups must differ for the test to mean anything";

  auto area = [&](int group) {
    RendererHarness<TypeParam> h;
    // The mask is full everywhere, so the brush chosen for the area shows over the whole tile.
    h.AddArea({{BEbs, group}}, kFull<TypeParam>);
    return h.Paint(tile).first;
  };
  EXPECT_TRUE(SameLayer(area(-20), area(0)));
  EXPECT_TRUE(SameLayer(area(9), area(3)));
  EXPECT_FALSE(SameLayer(area(2), area(0)));
}

TYPED_TEST(PaintStrokeRendererTest, AreasWithoutCoverageLeaveTheBackground) {
  const Rect tile(4, 4, 60, 44);
  RendererHarness<TypeParam> plain;
  const auto background = plain.Paint(tile);

  RendererHarness<TypeParam> uncovered;
  // The area has a size and a thickness of its own, but its mask is 0, so neither the paint nor
  // the height may change.
  uncovered.AddArea({{BEsi, 50}, {BEbt, -40}}, 0);
  const auto layers = uncovered.Paint(tile);
  EXPECT_TRUE(SameLayer(layers.first, background.first));
  EXPECT_TRUE(SameLayer(layers.second, background.second));

  RendererHarness<TypeParam> covered;
  // The same values under a full mask do change the paint, which shows that it was the mask that
  // held them back above.
  covered.AddArea({{BEsi, 50}, {BEbt, -40}}, kFull<TypeParam>);
  EXPECT_FALSE(SameLayer(covered.Paint(tile).first, background.first));
}

// A dab narrowed over detail lies over the edge stroke it crosses, in the
// background and in an area; as a plain fill dab the edge stroke covers it.
// The two orders differ only where both paint: there the detail dab's blue
// is on top.
TYPED_TEST(PaintStrokeRendererTest, DetailDabsGoOverTheEdgeStrokes) {
  BrushDab dab;
  dab.x = 16.0f;
  dab.y = 26.0f;
  dab.width = 12.0f;
  dab.dx = 8.0f;
  dab.dy = 0.0f;
  dab.color = Pixel<unsigned char>(PixelFormat::RGB());
  dab.color[0] = 10;
  dab.color[1] = 10;
  dab.color[2] = 250;
  const Rect tile(4, 4, 60, 44);
  // The dab is added last to either list, so it lies over the other fill dabs both ways and only
  // its order against the edge stroke changes. It must be added before AddArea, which copies the
  // fill list for the area.
  auto paint = [&](bool detail, bool area) {
    RendererHarness<TypeParam> h;
    (detail ? h.renderer.detailStrokes : h.renderer.fillStrokes).push_back(dab);
    if (area) {
      h.AddArea({}, kFull<TypeParam>);
      h.renderer.layerDetailStrokes.assign(1, h.renderer.detailStrokes);
    }
    return h.Paint(tile).first;
  };
  for (bool area : {false, true}) {
    const auto under = paint(false, area), over = paint(true, area);
    int bluer = 0, redder = 0;
    for (int y = tile.top; y < tile.bottom; ++y)
      for (int x = tile.left; x < tile.right; ++x) {
        const TypeParam* u = under.PixelAddress(x, y);
        const TypeParam* o = over.PixelAddress(x, y);
        // Blue minus red tells the two apart: the dab has 250 - 10 = 240, the edge stroke 20 - 230
        // = -210. Where the detail dab comes out on top the difference goes up, and nowhere may it
        // go down.
        const int du = int(u[2]) - int(u[0]), dov = int(o[2]) - int(o[0]);
        bluer += dov > du;
        redder += dov < du;
      }
    EXPECT_GT(bluer, 10) << area;
    EXPECT_EQ(redder, 0) << area;
  }
}

TYPED_TEST(PaintStrokeRendererTest, BrushTexturesBeyondMemoryAreRefusedUnallocated) {
  // A scale near 0 asks for brushes of millions of pixels.
  RendererHarness<TypeParam> h;
  // The scale is in document pixels per rendered pixel, so a dab 6 pixels wide would come to 60
  // million rendered ones.
  h.scale = 1e-7;
  EXPECT_THROW(h.Paint(Rect(4, 4, 60, 44)), std::bad_alloc);
}

TEST(PaintStrokeRendererValuesTest, PassesAndBlends) {
  struct Pass {
    PaintPassValues values;
    PaintPassValues expected;
  };
  // Both ends of the argument's range are checked for each pass. From 0 to 1 the thickness, relief
  // and streak jitter rise, while the size factor and the brush slot stay fixed: 2 and slot 0 for
  // fills, 1 and slot 1 for edges.
  const Pass passes[] = {
      {PaintFillPassValues(0.0f), {2.0f, 0.5, 0.6, 0.0f, 0}},
      {PaintFillPassValues(1.0f), {2.0f, 1.0, 1.0, 0.5f, 0}},
      {PaintEdgePassValues(0.0f), {1.0f, 0.6, 0.4, 0.0f, 1}},
      {PaintEdgePassValues(1.0f), {1.0f, 1.0, 0.75, 0.5f, 1}},
  };
  for (const Pass& p : passes) {
    EXPECT_FLOAT_EQ(p.values.sizeFactor, p.expected.sizeFactor);
    EXPECT_DOUBLE_EQ(p.values.thickness, p.expected.thickness);
    EXPECT_DOUBLE_EQ(p.values.relief, p.expected.relief);
    EXPECT_FLOAT_EQ(p.values.streakJitter, p.expected.streakJitter);
    EXPECT_EQ(p.values.slot, p.expected.slot);
  }

  struct Blend {
    int photorealism;
    float areaRelative;
    float background;
    float area;
  };
  // The background blend is photorealism over 400, held to 0 to 1: 50 gives 0.125, 100000 gives 1
  // and -40 gives 0. The area blend may go below 0, as -40 gives -0.1 there. With 50 and a
  // relative value of 0.5 it is 0.1875, halfway from 0.125 to 0.25.
  const Blend blends[] = {
      {0, 0.0f, 0.0f, 0.0f},        {100, 0.0f, 0.25f, 0.25f},  {50, 0.5f, 0.125f, 0.1875f},
      {0, 1.0f, 0.0f, 0.25f},       {400, 0.0f, 1.0f, 1.0f},    {-40, 0.0f, 0.0f, -0.1f},
      {100000, -1.0f, 1.0f, 0.0f},
  };
  for (const Blend& b : blends) {
    EXPECT_FLOAT_EQ(PaintBackgroundBlend(b.photorealism), b.background) << b.photorealism;
    EXPECT_NEAR(PaintAreaBlend(b.photorealism, b.areaRelative), b.area, 1e-6) << b.photorealism;
  }
}

}  // namespace
