/*
 * Checks how impasto strokes and dabs are built, drawn and bounded, in 8-bit and 16-bit paint,
 * mostly by comparing two renderings byte for byte. The early tests build a list of operations
 * over a paint and a height layer, pass it to the drawing functions and inspect the pixels. The
 * later ones go through a harness holding a picture, parameters, strokes and pipeline data, whose
 * Paint call renders one tile and returns both layers. Harness state outlives a Paint call, so the
 * order of edits and calls within a test matters. Tests that look for equality or containment
 * often add a count or a counterexample, so that an empty rendering cannot pass.
 */
#include "media/impasto/impasto_stroke_renderer.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <cmath>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "masks/mask_layer_set.h"
#include "media/common/blurred_source.h"
#include "media/common/medium_stroke_settings.h"
#include "media/impasto/impasto_operation.h"
#include "media/impasto/impasto_setup_task.h"
#include "media/impasto/impasto_traits.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "params/four_char_code.h"
#include "render/pipeline/pipeline_data.h"

namespace {

using namespace Code;

// Full channel value of a depth. Two-byte channels top out at 32768, not 65535, so thresholds
// below are written as fractions of this: a quarter is 63 in 8-bit and 8192 in 16-bit.
template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

// Coverage follows the colour: the tests read it from channel 3 in paint and from channel 1 in
// height. Height layers stay 16-bit whichever depth the paint has.
const PixelFormat kPaintFormat(kColorModelRGB, 3, true, 0, 1);
const PixelFormat kHeightFormat(kColorModelGray, 1, true, 0, 1);

// Points are cubic segments joined end to end, so a curve needs 4 points for one segment, 7 for
// two, and so on. The count is not checked here.
CurveStroke Curve(std::vector<PointD> points, unsigned char r, unsigned char g, unsigned char b, double width = 6.0) {
  CurveStroke s;
  s.width = width;
  s.points = std::move(points);
  s.color = Pixel<unsigned char>(PixelFormat::RGB());
  s.color[0] = r;
  s.color[1] = g;
  s.color[2] = b;
  return s;
}

// Loaded on first use and then shared by the tests of both depths, so the brush images are read
// once per run.
const std::shared_ptr<TextureList>& Brushes() {
  static const std::shared_ptr<TextureList> brushes = [] {
    NullProgressSink silent;
    return LoadImpastoBrushes(silent);
  }();
  return brushes;
}

// Exact byte equality with no tolerance. The rectangles are compared first because b is then
// addressed with a's coordinates, and rows are compared singly so that bytes between rows play no
// part. Both images must have the same pixel format, as the row length comes from a alone.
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

// The explicit fill gives a known blank layer, which also serves as the reference when a test asks
// whether anything was drawn.
template <typename T>
Image<T> ClearPaint(const Rect& r) {
  Image<T> image(kPaintFormat, r);
  image.FillRect(Pixel<T>(kPaintFormat), r);
  return image;
}

Image<unsigned short> ClearHeight(const Rect& r) {
  Image<unsigned short> image(kHeightFormat, r);
  image.FillRect(Pixel<unsigned short>(kHeightFormat), r);
  return image;
}

// A 64 x 48 document (its own working area) with a few traced strokes and
// one fill dab; areas get the background's strokes.
template <typename T>
class RendererHarness {
 public:
  // The source is a ramp, red rising with x and green with y over constant blue, so neighbouring
  // places differ. At x = 32 red is 32 * 255 / 64 = 127 in 8-bit and 16384 in 16-bit.
  RendererHarness() : document(0, 0, 64, 48) {
    params.insert(PTco, 60);
    params.insert(COcv, 30);
    params.insert(RndS, 7);
    source = std::make_shared<Image<T>>(PixelFormat::RGB(), document);
    for (int y = 0; y < document.bottom; ++y)
      for (int x = 0; x < document.right; ++x) {
        T* p = source->PixelAddress(x, y);
        p[0] = T(x * kFull<T> / 64);
        p[1] = T(y * kFull<T> / 48);
        p[2] = T(kFull<T> / 3);
      }
    renderer.brushTextures = Brushes();
    // Eight strokes run down the picture 7 pixels apart, their red rising from 0 to 210 in steps
    // of 30, so a misplaced or swapped stroke changes the bytes.
    for (int i = 0; i < 8; ++i)
      renderer.impastoStrokes.push_back(
          Curve({{4.0 + 7 * i, 10.0}, {8.0 + 7 * i, 18.0}, {6.0 + 7 * i, 26.0}, {9.0 + 7 * i, 36.0}},
                static_cast<unsigned char>(30 * i), 200, 90));
  }

  // Adds one painted area whose mask is full inside maskRect and zero elsewhere. The stroke lists
  // are copied from the background as it is now, so background strokes must be set before this
  // call. One entry goes onto the three lists per area, which keeps their positions in step with
  // the layer slots.
  void AddArea(const QMap<int, QVariant>& values, const Rect& maskRect) {
    data.maskLayers.AddLayer(values);
    const int slot = data.maskLayers.layerCount - 1;
    data.maskLayers.ParseLayerStrokes(slot, QStringLiteral("1 30 0.5 1 2 0.1 0.1 0.6 0.5"));
    // The mask image reaches 40 pixels past the document, so a test can place an area wholly
    // outside the picture and still have it inside the mask.
    auto mask = std::make_shared<SingleChannelImage<T>>(document.Inflated(40));
    mask->Fill(0, mask->GetRect());
    mask->Fill(T(kFull<T>), maskRect);
    data.layerMaskImages[size_t(LayerMaskIndex(slot, kPassFinal))] = mask;
    renderer.layerFillStrokes.push_back(renderer.fillStrokes);
    renderer.layerImpastoStrokes.push_back(renderer.impastoStrokes);
    renderer.layerEdgeStrokes.push_back(renderer.edgeStrokes);
  }

  // Renders one tile and returns the paint, then the height. Both cover the tile grown by margin,
  // not the tile alone, so callers comparing layers of different margins must go pixel by pixel
  // over the shared part. With the whole document and margin 0 the layer is the document itself.
  std::pair<Image<T>, Image<unsigned short>> Paint(const Rect& tileRect, int margin = 6) {
    RenderContext<T> context;
    context.filterRect = context.renderRect = context.imageRect = document;
    context.parameters = &params;
    context.scale = 1.0;
    StrokeSettings settings;
    SetupMediumStrokeSettings<ImpastoTraits>(settings, params, context, true, 1.0);
    const Rect work = tileRect.Inflated(margin);
    Image<T> paint = ClearPaint<T>(work);
    Image<unsigned short> height = ClearHeight(work);
    // The tile is cut to the document because the view looks into the source's buffer, which has
    // no pixels beyond it.
    Image<T> tile(source->format, source->buffer.View(tileRect.Intersected(document)));
    SingleChannelImage<T> canvas(work);
    NullProgressSink silent;
    renderer.Render(context, settings, paint, *source, tile, data, height, canvas, silent);
    return {std::move(paint), std::move(height)};
  }

  Rect document;
  ParameterMap params;
  std::shared_ptr<Image<T>> source;
  // Handed to Render by Paint and kept between calls, so areas added or pickups prepared earlier
  // are there for the next Paint.
  ImpastoPipelineData<T> data;
  ImpastoStrokeRenderer<T, unsigned char> renderer;
};

// The fixture holds no state; it only carries the channel type, so that the suite runs once for
// each depth.
template <typename T>
class ImpastoRendererTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ImpastoRendererTest, Depths);

// Twenty variants are shared out among three brush images in turn, so variant 4 comes from image
// 1. Building again from one image with otherwise equal arguments must match the mixed build
// exactly at the variants that image owns, and differ at the others.
TYPED_TEST(ImpastoRendererTest, VariantsCycleThroughTheSlotImages) {
  const BrushImageList three = Brushes()->GetBrush(0)->GetSlot(1);
  ASSERT_EQ(three.size(), 3u);
  const Rect r(0, 0, 8, 8);
  Image<TypeParam> paint = ClearPaint<TypeParam>(r);
  Image<unsigned short> height = ClearHeight(r);
  RasterOperationList all;
  BuildImpastoOperations<TypeParam>(paint, height, all, 20, 11.5f, 0.25, 0.55, 0.8, 0.6, 3, three);
  ASSERT_EQ(all.size(), 20u);
  for (size_t image = 0; image < 3; ++image) {
    RasterOperationList one;
    BuildImpastoOperations<TypeParam>(paint, height, one, 20, 11.5f, 0.25, 0.55, 0.8, 0.6, 3, {three[image]});
    for (size_t m = 0; m < 20; ++m) {
      const auto& a = *static_cast<ImpastoOperation<TypeParam>&>(*all[m]).texture;
      const auto& b = *static_cast<ImpastoOperation<TypeParam>&>(*one[m]).texture;
      // A size of 11.5 gives a texture 12 pixels on a side.
      EXPECT_EQ(a.GetRect(), Rect(0, 0, 12, 12));
      EXPECT_EQ(SameLayer(a, b), m % 3 == image) << image << " " << m;
    }
  }
  // Fill dabs use the Paint operation, with one image for every variant.
  RasterOperationList fills;
  BuildImpastoPaintOperations<TypeParam>(paint, height, fills, 20, 12.0f, 0.25, 0.4, 1.0, 3,
                                         Brushes()->GetBrush(1)->GetSlot(0));
  ASSERT_EQ(fills.size(), 20u);
  for (const auto& op : fills) EXPECT_TRUE(dynamic_cast<PaintOperation<TypeParam>*>(op.get()));
  // An empty image list is refused with an exception, as there is nothing to cycle through.
  EXPECT_THROW(BuildImpastoOperations<TypeParam>(paint, height, all, 20, 12.0f, 0.25, 0.5, 1.0, 0.5, 3, {}),
               RenderException);
}

TYPED_TEST(ImpastoRendererTest, VariantsBuiltOnThePoolAreTheOnesBuiltInTurn) {
  const Rect r(0, 0, 8, 8);
  Image<TypeParam> paint = ClearPaint<TypeParam>(r);
  Image<unsigned short> height = ClearHeight(r);
  const int saved = QThreadPool::globalInstance()->maxThreadCount();
  // Eight threads are asked for whatever the machine has, so that the pooled build can really run
  // in parallel. The global pool is shared by the whole process, hence the saved count put back at
  // the end.
  QThreadPool::globalInstance()->setMaxThreadCount(8);
  for (const bool paintOperations : {false, true}) {
    // The pool's build first, so it draws the textures; the other finds them.
    RasterOperationList pooled, inTurn;
    for (const bool onPool : {true, false}) {
      RasterOperationList& out = onPool ? pooled : inTurn;
      if (paintOperations)
        BuildImpastoPaintOperations<TypeParam>(paint, height, out, 20, 13.0f, 0.25, 0.4, 1.0, 7,
                                               Brushes()->GetBrush(1)->GetSlot(0), onPool);
      else
        BuildImpastoOperations<TypeParam>(paint, height, out, 20, 13.0f, 0.25, 0.55, 0.8, 0.6, 7,
                                          Brushes()->GetBrush(0)->GetSlot(1), onPool);
    }
    ASSERT_EQ(pooled.size(), 20u);
    ASSERT_EQ(inTurn.size(), 20u);
    for (size_t m = 0; m < 20; ++m) {
      const auto& a = static_cast<const ColorOperation<TypeParam>&>(*pooled[m]);
      const auto& b = static_cast<const ColorOperation<TypeParam>&>(*inTurn[m]);
      // Compares the texture pointers, not their pixels: both builds must hand out the very same
      // texture object for a variant. A texture drawn twice would fail even with equal bytes.
      EXPECT_EQ(a.texture, b.texture) << paintOperations << " " << m;
      EXPECT_EQ(typeid(*pooled[m]), typeid(*inTurn[m])) << m;
    }
  }
  QThreadPool::globalInstance()->setMaxThreadCount(saved);
}

// Whether a stroke is drawn hangs on its first point alone. Both curves cross the target, but one
// starts at -11, beyond the grown edge at -10, and is dropped whole, while the one starting at -9
// is painted.
TYPED_TEST(ImpastoRendererTest, StrokesStartingFarOutsideAreNotDrawn) {
  const Rect target(0, 0, 40, 40);
  struct Case {
    double startX;
    bool drawn;
  };
  // Brush size 5: the target grown by 10.
  for (const Case c : {Case{-11.0, false}, Case{-9.0, true}}) {
    Image<TypeParam> paint = ClearPaint<TypeParam>(target);
    Image<unsigned short> height = ClearHeight(target);
    RasterOperationList ops;
    BuildImpastoOperations<TypeParam>(paint, height, ops, 20, 12.0f, 0.25, 0.5, 1.0, 0.5, 3,
                                      Brushes()->GetBrush(0)->GetSlot(1));
    const std::vector<CurveStroke> strokes = {
        Curve({{c.startX, 20.0}, {15.0, 20.0}, {35.0, 20.0}, {60.0, 20.0}}, 200, 40, 40, 8.0)};
    DummyAbortTester never;
    NullProgressSink silent;
    RenderImpastoStrokes<TypeParam>(strokes, paint, ops, WorkToImageTransform(), 5.0f, &never, &silent);
    // An unchanged layer means nothing was drawn, so the comparison must come out opposite to the
    // expectation.
    EXPECT_NE(SameLayer(paint, ClearPaint<TypeParam>(target)), c.drawn) << c.startX;
    EXPECT_NE(SameLayer(height, ClearHeight(target)), c.drawn) << c.startX;
  }
}

// An opaque brush: its strokes cover their whole footprint.
BrushImageList SolidBrush() {
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 8, 8));
  brush->FillRect(Pixel<unsigned char>(brush->format), brush->GetRect());
  // Gray and coverage take one byte each, so a row of 8 pixels is 16 bytes, and both channels
  // become full.
  for (int y = 0; y < 8; ++y) std::memset(brush->buffer.ByteAddress(0, y), 255, 16);
  return {brush};
}

// The dab starts at x, y and runs by dx, dy; a zero run leaves a round one.
BrushDab Dab(float x, float y, float width, float dx, float dy) {
  BrushDab d;
  d.x = x;
  d.y = y;
  d.width = width;
  d.dx = dx;
  d.dy = dy;
  d.color = Pixel<unsigned char>(PixelFormat::RGB());
  d.color[0] = 180;
  return d;
}

// Every pixel the strokes paint lies inside their extent, as the padded
// layers rely on: dabs and ribbons of every shape, at working scale 1 and
// magnified off the origin, reaching far outside any document.
TYPED_TEST(ImpastoRendererTest, TheStrokeExtentHoldsEverythingTheStrokesPaint) {
  // Dabs take a float transform and curves a double one, so the same magnification is written
  // twice and the two must be kept alike. These values are exact in both types, so no rounding
  // separates them.
  WorkToImageTransformF zoomF;
  zoomF.workX = 10.0f, zoomF.workY = -5.0f, zoomF.imageX = -40.0f, zoomF.imageY = 30.0f;
  zoomF.scaleX = 2.5f, zoomF.scaleY = 1.75f;
  WorkToImageTransform zoom;
  zoom.workX = 10.0, zoom.workY = -5.0, zoom.imageX = -40.0, zoom.imageY = 30.0;
  zoom.scaleX = 2.5, zoom.scaleY = 1.75;
  const struct Case {
    const char* name;
    std::vector<BrushDab> dabs;
    std::vector<CurveStroke> curves;
    bool zoomed;
  } cases[] = {
      {"round dab", {Dab(0.0f, 0.0f, 30.0f, 0.0f, 0.0f)}, {}, false},
      {"long slanted dab", {Dab(-20.0f, 15.0f, 12.0f, 70.0f, -45.0f)}, {}, false},
      {"dabs magnified", {Dab(30.0f, 10.0f, 20.0f, -25.0f, 30.0f), Dab(-30.0f, -40.0f, 8.0f, 5.0f, 0.0f)}, {}, true},
      {"wide short curve", {}, {Curve({{0.0, 0.0}, {4.0, 2.0}, {8.0, -2.0}, {12.0, 0.0}}, 90, 90, 90, 60.0)}, false},
      {"S curve", {}, {Curve({{-60.0, 0.0}, {-20.0, 80.0}, {20.0, -80.0}, {60.0, 0.0}}, 90, 90, 90, 24.0)}, false},
      {"hook of two segments",
       {},
       {Curve({{0.0, -50.0}, {70.0, -50.0}, {70.0, 40.0}, {0.0, 40.0}, {-40.0, 40.0}, {-60.0, 0.0}, {-50.0, -20.0}},
              90, 90, 90, 30.0)},
       false},
      {"curves magnified",
       {Dab(0.0f, 0.0f, 10.0f, 10.0f, 10.0f)},
       {Curve({{-30.0, -30.0}, {0.0, 40.0}, {30.0, -40.0}, {40.0, 20.0}}, 90, 90, 90, 16.0)},
       true},
  };
  // Far larger than the strokes need. Paint is clipped to its layer, so a stray pixel can only be
  // seen if the layer goes on well past the extent.
  const Rect layer(-400, -400, 400, 400);
  DummyAbortTester never;
  NullProgressSink silent;
  for (const Case& c : cases) {
    const WorkToImageTransformF dabTransform = c.zoomed ? zoomF : WorkToImageTransformF();
    const WorkToImageTransform curveTransform = c.zoomed ? zoom : WorkToImageTransform();
    const Rect extent = ImpastoStrokeExtent(c.dabs, c.curves, {}, dabTransform, curveTransform);
    ASSERT_FALSE(extent.IsEmpty()) << c.name;
    // Without this, a part of the extent beyond the layer would go untested.
    ASSERT_TRUE(extent.IsInside(layer)) << c.name;
    Image<TypeParam> paint = ClearPaint<TypeParam>(layer);
    Image<unsigned short> height = ClearHeight(layer);
    RasterOperationList ops;
    // Dabs are drawn with Paint operations, and the list is built anew with impasto operations
    // before the curves. Each drawing call must therefore come before the next build.
    BuildImpastoPaintOperations<TypeParam>(paint, height, ops, 20, 40.0f, 0.25, 0.5, 1.0, 3, SolidBrush());
    RenderBrushDabs<TypeParam>(c.dabs, paint, height, layer, ops, dabTransform, &never, &silent);
    BuildImpastoOperations<TypeParam>(paint, height, ops, 20, 40.0f, 0.25, 0.5, 1.0, 0.5, 3, SolidBrush());
    RenderImpastoStrokes<TypeParam>(c.curves, paint, ops, curveTransform, 100.0f, &never, &silent);
    int painted = 0, outside = 0;
    for (int y = layer.top; y < layer.bottom; ++y)
      for (int x = layer.left; x < layer.right; ++x) {
        // A pixel counts as painted when either layer has coverage there, so the extent has to
        // bound the height as well as the colour.
        if (paint.PixelAddress(x, y)[3] == 0 && height.PixelAddress(x, y)[1] == 0) continue;
        ++painted;
        outside += extent.Contains(Point{x, y}) ? 0 : 1;
      }
    // Guards the check after it, which a case that painted nothing would pass.
    EXPECT_GT(painted, 50) << c.name;
    EXPECT_EQ(outside, 0) << c.name;
  }
  // Nothing to bound, and a start that is not a number.
  EXPECT_TRUE(ImpastoStrokeExtent({}, {}, {}, WorkToImageTransformF(), WorkToImageTransform()).IsEmpty());
  EXPECT_TRUE(ImpastoStrokeExtent({Dab(std::nanf(""), 0.0f, 4.0f, 0.0f, 0.0f)}, {}, {}, WorkToImageTransformF(),
                                  WorkToImageTransform())
                  .IsEmpty());
}

TYPED_TEST(ImpastoRendererTest, StrokesOnBarePaintShowTheirOwnColour) {
  constexpr int F = kFull<TypeParam>;
  const Rect target(0, 0, 40, 40);
  const std::vector<CurveStroke> strokes = {
      Curve({{5.0, 20.0}, {15.0, 18.0}, {25.0, 22.0}, {35.0, 20.0}}, 40, 90, 220)};
  const Pixel<TypeParam> color = StrokeColorFor<TypeParam>(strokes[0].color);
  // Draws the stroke over an even ground, premultiplied, with red and coverage both equal to the
  // argument: 0 is bare and F is opaque red. The result is unpremultiplied before it is returned,
  // so that its colour can be compared with the stroke's own.
  auto paintOver = [&](int red) {
    Image<TypeParam> paint = ClearPaint<TypeParam>(target);
    Pixel<TypeParam> under(kPaintFormat);
    under[0] = TypeParam(red);
    under[3] = TypeParam(red);
    paint.FillRect(under, target);
    Image<unsigned short> height = ClearHeight(target);
    RasterOperationList ops;
    BuildImpastoOperations<TypeParam>(paint, height, ops, 20, 12.0f, 0.25, 0.5, 1.0, 0.9, 3,
                                      Brushes()->GetBrush(0)->GetSlot(1));
    DummyAbortTester never;
    NullProgressSink silent;
    RenderImpastoStrokes<TypeParam>(strokes, paint, ops, WorkToImageTransform(), 5.0f, &never, &silent);
    UnpremultiplyImage(paint);
    return paint;
  };
  const Image<TypeParam> bare = paintOver(0);
  int painted = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const TypeParam* p = bare.PixelAddress(x, y);
      // Thin coverage is skipped because dividing by a small alpha magnifies rounding errors. In
      // 8-bit this leaves out coverage below 63, and the rest must lie within 3 of the stroke's
      // colour.
      if (p[3] < F / 4) continue;
      ++painted;
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(int(p[c]), int(color[c]), F / 64) << x << "," << y;
    }
  EXPECT_GT(painted, 40);

  // Over opaque red the dark parts of the brush pick red up.
  const Image<TypeParam> wet = paintOver(F);
  int picked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const TypeParam* p = wet.PixelAddress(x, y);
      // Raised red alone would also be true of the untouched ground. Asking for blue above an
      // eighth, which the ground lacks, limits the count to pixels where the stroke's colour and
      // the picked-up red are mixed.
      picked += p[0] > int(color[0]) + F / 8 && p[2] > F / 8 ? 1 : 0;
    }
  EXPECT_GT(picked, 20);
}

// A chain of long strokes across a wide picture, each starting on the one
// before: what each picks up carries the colours before it on down the
// chain, into a tile more than two stroke lengths away. The tile paints as
// a layer over the whole picture does.
TYPED_TEST(ImpastoRendererTest, APickupChainAcrossThePictureReachesEveryTile) {
  using T = TypeParam;
  RendererHarness<T> h;
  // The harness built its source for the smaller document, so both are replaced together; Paint
  // takes its context and the tile's limits from the document and its pixels from the source.
  h.document = Rect(0, 0, 220, 48);
  h.source = std::make_shared<Image<T>>(PixelFormat::RGB(), h.document);
  h.source->FillRect(Pixel<T>(PixelFormat::RGB()), h.document);
  h.renderer.fillStrokes.clear();
  // Seven strokes start 28 pixels apart and are 40 long, so neighbours overlap by 12. The first
  // two, which end at x = 42 and 70, take the blue passed in; the tile begins at 150, where
  // neither reaches.
  auto chain = [&](unsigned char firstBlue) {
    h.renderer.impastoStrokes.clear();
    for (int i = 0; i < 7; ++i) {
      const double x = 2.0 + 28.0 * i;
      h.renderer.impastoStrokes.push_back(Curve({{x, 24.0}, {x + 13.0, 24.0}, {x + 26.0, 24.0}, {x + 40.0, 24.0}},
                                                i < 2 ? 20 : 240, 60, i < 2 ? firstBlue : 40, 8.0));
    }
  };
  chain(250);
  const Rect tileRect(150, 16, 166, 32);
  const auto whole = h.Paint(h.document, 0);
  const auto tile = h.Paint(tileRect, 2);
  for (int y = tileRect.top; y < tileRect.bottom; ++y)
    for (int x = tileRect.left; x < tileRect.right; ++x)
      for (int c = 0; c < kPaintFormat.totalChannels; ++c)
        ASSERT_EQ(tile.first.PixelAddress(x, y)[c], whole.first.PixelAddress(x, y)[c]) << x << " " << y << " " << c;
  // In 16-bit the first strokes' blue still shows in the tile.
  if (sizeof(T) == 2) {
    // Only the blue of the first two strokes changes. If the tile changes too, that colour must
    // have travelled down the chain, since those strokes do not touch the tile. The test would
    // otherwise also pass if pickups were cut short alike in both renderings.
    chain(40);
    EXPECT_FALSE(SameLayer(h.Paint(tileRect, 2).first, tile.first));
  }
}

// Fill dabs narrowed over a feature go on after the traced strokes: laid
// before them, a stroke's width of paste covered the lip line again. They
// are laid last and picked up by nothing, so away from them the paint is
// as without them.
TYPED_TEST(ImpastoRendererTest, DetailDabsLieOverTheTracedStrokesAndAreNotPickedUp) {
  using T = TypeParam;
  RendererHarness<T> h;
  BrushDab broad;
  broad.x = 8.0f;
  broad.y = 24.0f;
  broad.width = 14.0f;
  broad.dx = 48.0f;
  broad.dy = 0.0f;
  broad.color = Pixel<unsigned char>(PixelFormat::RGB());
  broad.color[0] = 230, broad.color[1] = 180, broad.color[2] = 160;
  // The broad dab runs from x = 8 to 56 under the traced strokes. The thin dark one, added later
  // from it, runs from 30 to 40 along the same middle line.
  h.renderer.fillStrokes.assign(1, broad);
  BrushDab line = broad;
  line.x = 30.0f;
  line.width = 4.0f;
  line.dx = 10.0f;
  line.color[0] = 40, line.color[1] = 20, line.color[2] = 20;
  // Painted before the detail dab is set, since the same harness serves both renderings.
  const auto without = h.Paint(h.document, 0);
  h.renderer.detailStrokes.assign(1, line);
  const auto with = h.Paint(h.document, 0);

  auto sum = [](const T* p) { return int64_t(p[0]) + p[1] + p[2]; };
  // On the line the dark dab shows over the traced strokes' green.
  const T* on = with.first.PixelAddress(35, 24);
  EXPECT_GT(on[3], T(kFull<T> / 2));
  EXPECT_LT(sum(on), sum(without.first.PixelAddress(35, 24)) / 2);
  // The dab's own surroundings, with some room for its edge. Outside this box paint and height
  // must be identical, which would fail if a traced stroke had picked up the dark colour and
  // carried it away.
  const Rect near(24, 16, 48, 33);
  for (int y = 0; y < h.document.bottom; ++y)
    for (int x = 0; x < h.document.right; ++x) {
      if (near.Contains(Point{x, y})) continue;
      for (int c = 0; c < kPaintFormat.totalChannels; ++c)
        ASSERT_EQ(with.first.PixelAddress(x, y)[c], without.first.PixelAddress(x, y)[c]) << x << " " << y;
      ASSERT_EQ(with.second.PixelAddress(x, y)[0], without.second.PixelAddress(x, y)[0]) << x << " " << y;
    }
}

// The set-up works the pickups out on the pool, its passes over the strokes,
// the dabs and the grid in bands; a tile without them works them out itself
// in one. Many strokes and dabs over several grid rows, so the bands differ.
TYPED_TEST(ImpastoRendererTest, PickupsWorkedOutOnThePoolPaintAsATileOfItsOwn) {
  using T = TypeParam;
  RendererHarness<T> h;
  h.document = Rect(0, 0, 300, 260);
  h.source = std::make_shared<Image<T>>(PixelFormat::RGB(), h.document);
  h.source->FillRect(Pixel<T>(PixelFormat::RGB()), h.document);
  // A fixed start makes the strokes the same on each run. The unsigned product wraps at 32 bits by
  // definition, and the shift drops the low bits, which repeat soonest in a generator of this
  // kind. Results run from 0 to range - 1.
  uint32_t state = 12345;
  auto next = [&](int range) {
    state = state * 1664525u + 1013904223u;
    return double((state >> 8) % uint32_t(range));
  };
  h.renderer.impastoStrokes.clear();
  for (int i = 0; i < 600; ++i) {
    const double x = next(300), y = next(260);
    h.renderer.impastoStrokes.push_back(Curve({{x, y}, {x + 9.0, y + next(9)}, {x + 18.0, y - next(9)}, {x + 27.0, y}},
                                              static_cast<unsigned char>(next(256)), 90,
                                              static_cast<unsigned char>(next(256)), 6.0 + next(6)));
  }
  for (int i = 0; i < 3000; ++i) {
    BrushDab dab;
    dab.x = float(next(300));
    dab.y = float(next(260));
    dab.width = 5.0f;
    dab.dx = 6.0f;
    dab.dy = 2.0f;
    dab.color = Pixel<unsigned char>(PixelFormat::RGB());
    dab.color[0] = static_cast<unsigned char>(next(256));
    h.renderer.fillStrokes.push_back(dab);
  }
  const Rect tileRect(120, 100, 180, 160);
  // This must come before PreparePickups, while the pipeline data is still without prepared
  // pickups and the tile has to work out its own. The later Paint uses the same harness and finds
  // them in the data.
  const auto own = h.Paint(tileRect, 4);

  RenderContext<T> context;
  context.filterRect = context.renderRect = context.imageRect = h.document;
  context.parameters = &h.params;
  context.scale = 1.0;
  context.outputImage = std::make_shared<Image<T>>(PixelFormat::RGB(), h.document);
  StrokeSettings settings;
  // Context and settings are made up as Paint makes them, with the same parameters and scale 1, so
  // the prepared pickups belong to the rendering they are compared with.
  SetupMediumStrokeSettings<ImpastoTraits>(settings, h.params, context, true, 1.0);
  h.renderer.PreparePickups(context, settings, h.data);
  const auto prepared = h.Paint(tileRect, 4);
  EXPECT_TRUE(SameLayer(prepared.first, own.first));
  EXPECT_TRUE(SameLayer(prepared.second, own.second));
}

TYPED_TEST(ImpastoRendererTest, SmallLayersStayAsTheyWere) {
  RendererHarness<TypeParam> h;
  // One layer is 2 pixels wide and the other 2 high, so either side alone being that small must be
  // enough for Render to leave it as it is.
  for (const Rect work : {Rect(10, 10, 12, 30), Rect(10, 10, 30, 12)}) {
    RenderContext<TypeParam> context;
    context.filterRect = context.renderRect = context.imageRect = h.document;
    context.parameters = &h.params;
    StrokeSettings settings;
    SetupMediumStrokeSettings<ImpastoTraits>(settings, h.params, context, true, 1.0);
    Image<TypeParam> paint(kPaintFormat, work);
    Pixel<TypeParam> half(kPaintFormat);
    // Red at a quarter under half coverage shows whether the layer was unpremultiplied: 63 at
    // coverage 127 would become about 126 in 8-bit.
    half[0] = TypeParam(kFull<TypeParam> / 4);
    half[3] = TypeParam(kFull<TypeParam> / 2);
    paint.FillRect(half, work);
    Image<TypeParam> before(kPaintFormat, work);
    before.CopyFrom(paint);
    Image<unsigned short> height = ClearHeight(work);
    Image<TypeParam> tile(h.source->format, h.source->buffer.View(work));
    SingleChannelImage<TypeParam> canvas(work);
    NullProgressSink silent;
    h.renderer.Render(context, settings, paint, *h.source, tile, h.data, height, canvas, silent);
    EXPECT_TRUE(SameLayer(paint, before)) << "premultiplied and untouched";
    EXPECT_TRUE(SameLayer(height, ClearHeight(work)));
  }
}

TYPED_TEST(ImpastoRendererTest, PhotorealismBlendsTowardTheBlurredSource) {
  RendererHarness<TypeParam> h;
  const Rect tileRect(8, 8, 56, 40);
  // Strokes laid again and again, until the paint is opaque.
  const std::vector<CurveStroke> once = h.renderer.impastoStrokes;
  // The copy is needed because a vector cannot insert a range of itself. Twelve more rounds make
  // thirteen layers of each stroke.
  for (int i = 0; i < 12; ++i)
    h.renderer.impastoStrokes.insert(h.renderer.impastoStrokes.end(), once.begin(), once.end());
  h.params.insert(PTet, 0);
  const auto drawn = h.Paint(tileRect);
  // Inserting replaces the earlier value, and the same harness paints again, so this setting is
  // the only difference between the two results.
  h.params.insert(PTet, 100);
  const auto blended = h.Paint(tileRect);
  EXPECT_TRUE(SameLayer(drawn.second, blended.second)) << "the height is not blended";

  // PTet 0 is the strokes alone; PTet 100 is that pulled 0.35 of the way,
  // through the bias curve, where the paint is opaque.
  Image<TypeParam> expected(drawn.first.format, drawn.first.GetRect());
  expected.CopyFrom(drawn.first);
  // Marks the copy as premultiplied for the blend. At full coverage both forms hold the same
  // numbers, and only such pixels are compared below.
  expected.format.straightAlpha = 0;
  DummyAbortTester never;
  NullProgressSink silent;
  StrokeSettings settings;
  // The value passes through float on purpose: 0.15f is not exactly 0.15, and the bytes are
  // compared without tolerance. The blur size comes to 0.3 * 6.0 * 0.15, about 0.27.
  settings.smoothingFactor = double(0.15f);
  const Image<TypeParam> blurred =
      BlurredSource(*h.source, tileRect, float(0.3 * 6.0 * settings.smoothingFactor), &never, &silent);
  BlendTowardSource<TypeParam>(expected, blurred, tileRect, 0.35f, &never, nullptr, 0.2);
  int opaque = 0, moved = 0;
  for (int y = tileRect.top; y < tileRect.bottom; ++y)
    for (int x = tileRect.left; x < tileRect.right; ++x) {
      const TypeParam* d = drawn.first.PixelAddress(x, y);
      if (d[3] != kFull<TypeParam>) continue;
      ++opaque;
      const TypeParam* b = blended.first.PixelAddress(x, y);
      const TypeParam* e = expected.PixelAddress(x, y);
      for (int c = 0; c < 4; ++c) ASSERT_EQ(b[c], e[c]) << x << "," << y;
      moved += d[0] != b[0] ? 1 : 0;
    }
  // Enough pixels must be opaque to be compared, and more than half of them must have changed in
  // red; otherwise a blend that did nothing could go unnoticed.
  EXPECT_GT(opaque, 100);
  EXPECT_GT(moved, opaque / 2);
}

TYPED_TEST(ImpastoRendererTest, AnAreaWhoseMaskMissesTheLayerChangesNothing) {
  const Rect tileRect(8, 8, 40, 30);
  RendererHarness<TypeParam> plain;
  const auto reference = plain.Paint(tileRect);

  RendererHarness<TypeParam> outside;
  // The mask lies within the mask image but clear of the layer, which spans 2 to 46 across and 2
  // to 36 down with the default margin.
  outside.AddArea({{BEsi, 50}, {BEpr, 80}}, Rect(-30, -30, -10, -10));
  const auto painted = outside.Paint(tileRect);
  EXPECT_TRUE(SameLayer(painted.first, reference.first));
  EXPECT_TRUE(SameLayer(painted.second, reference.second));

  // The counterexample: the same area values over a mask inside the tile do change the paint, so
  // the equality above is due to the mask's place. A new harness is used because added areas stay
  // in the old one.
  RendererHarness<TypeParam> inside;
  inside.AddArea({{BEsi, 50}, {BEpr, 80}}, Rect(10, 10, 30, 30));
  EXPECT_FALSE(SameLayer(inside.Paint(tileRect).first, reference.first));
}

}  // namespace
