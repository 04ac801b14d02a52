/*
 * Tests the pastel stroke renderer without the full render: first the formulas behind its passes,
 * then one tile painted with the strokes the set-up task built. The fixture runs the set-up,
 * copies the renderer so a test may change its lists, and paints into cleared colour and height
 * layers over a computed paper. Several tests paint twice with one thing changed and compare the
 * bytes. Tests with a painted area write its mask straight into the shared pipeline data, which
 * then stays changed for the rest of that test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "media/pastel/pastel_stroke_renderer.h"
#include "media/pastel/pastel_traits.h"
#include "pastel_test_support.h"
#include "render/pipeline/render_pipeline.h"

namespace {

using Renderer = PastelStrokeRenderer<unsigned char, unsigned char>;

TEST(PastelValuesTest, PassValuesAndAmounts) {
  const struct {
    float t;
    PastelPassValues fill, edge;
  } passes[] = {
      {0.0f, {0.5, 0.7, 0.2f}, {0.4, 0.9, 0.2f}},
      {1.0f, {0.9, 0.7, 0.2f}, {0.7, 0.9, 0.2f}},
  };
  // Between the two ends only the thickness moves, from 0.5 to 0.9 for fill and from 0.4 to 0.7
  // for edge strokes; relief and jitter stay put.
  for (const auto& c : passes) {
    const PastelPassValues fill = PastelFillPassValues(c.t), edge = PastelEdgePassValues(c.t);
    EXPECT_DOUBLE_EQ(fill.thickness, c.fill.thickness) << c.t;
    EXPECT_DOUBLE_EQ(fill.relief, c.fill.relief) << c.t;
    EXPECT_FLOAT_EQ(fill.streakJitter, c.fill.streakJitter) << c.t;
    EXPECT_DOUBLE_EQ(edge.thickness, c.edge.thickness) << c.t;
    EXPECT_DOUBLE_EQ(edge.relief, c.edge.relief) << c.t;
    EXPECT_FLOAT_EQ(edge.streakJitter, c.edge.streakJitter) << c.t;
  }
  EXPECT_EQ(PastelSpacingFactor(0.0f), 0.6);
  // The span is a float just below 0.35, widened to double. The expected value is written the same
  // way because EXPECT_EQ allows no tolerance, and the sum stays just under 0.95.
  EXPECT_EQ(PastelSpacingFactor(1.0f), 0.6 + double(0.34999996f));
  EXPECT_LT(PastelSpacingFactor(1.0f), 0.95);

  const struct {
    int photorealism;
    float amount;
  } blends[] = {{0, 0.0f}, {50, 0.15f}, {100, 0.3f}, {-20, 0.0f}, {1000, 1.0f}};
  // Each point adds 0.003, so 50 gives 0.15. The limit applies after the scaling: 1000 would give
  // 3 and is held to 1, whereas holding it to 100 first would give 0.3.
  for (const auto& c : blends) EXPECT_FLOAT_EQ(PastelPhotorealismAmount(c.photorealism), c.amount) << c.photorealism;

  StrokeSettings s;
  s.parameters.insert(Code::CVpa, 100);
  s.canvasEnabled = true;
  EXPECT_FLOAT_EQ(PastelGrainAmount(s), 0.3f);
  // The switch overrules the parameter: CVpa is still 100 here.
  s.canvasEnabled = false;
  EXPECT_EQ(PastelGrainAmount(s), 0.0f);
}

// Where a test lays the heights and the paper; empty rectangles cover the
// whole working rectangle.
struct Shape {
  Rect height;
  // Without alpha a pixel holds the height value alone, so layers of the two kinds differ in pixel
  // size and cannot be compared byte by byte.
  bool heightAlpha = true;
  Rect paper;
};

// One tile of the 600 x 400 sample picture painted by the renderer the
// set-up built, with a paper pattern under it.
class PastelRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.Run();
    // A copy, so tests can reassign stroke lists or drop the brushes without changing the renderer
    // in run.data.
    renderer = *run.data.strokeRenderer;
    source = MakeSamplePicture8(600, 400);
  }

  template <typename T>
  struct LayersOf {
    std::shared_ptr<Image<T>> paint;
    std::shared_ptr<Image<unsigned short>> height;
  };
  using Layers = LayersOf<unsigned char>;

  // Paints one tile and returns its layers. Renderer, picture and pipeline data are arguments so
  // that the 16-bit test can bring its own; the filter rectangle still comes from run.
  template <typename T>
  LayersOf<T> PaintIn(const PastelStrokeRenderer<T, unsigned char>& painter, const ParameterMap& params,
                      const Image<T>& picture, const DauberyPipelineData<T>& data, const Rect& work,
                      bool canvasEnabled, const Shape& shape = Shape()) {
    RenderContext<T> context;
    context.filterRect = context.renderRect = run.context.filterRect;
    context.scale = 1.0;
    context.parameters = &params;
    StrokeSettings settings;
    SetupMediumStrokeSettings<PastelTraits>(settings, params, context, canvasEnabled, 1.0);
    LayersOf<T> out;
    out.paint = std::make_shared<Image<T>>(PixelFormat(kColorModelRGB, 3, true, 0, 1), work);
    out.height = std::make_shared<Image<unsigned short>>(PixelFormat(kColorModelGray, 1, shape.heightAlpha, 0, 1),
                                                         shape.height.IsEmpty() ? work : shape.height);
    // Both layers start from zero, so pixels no stroke reaches are equal in every run and the
    // results can be compared by bytes.
    Clear(out.paint->buffer);
    Clear(out.height->buffer);
    const Rect paperRect = shape.paper.IsEmpty() ? work : shape.paper;
    SingleChannelImage<T> paper(paperRect);
    constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;
    // The pattern depends on absolute coordinates, so a narrower paper holds the same values where
    // it overlaps a wider one. At x = 200, y = 100 the level is 8500 % 256 = 52, stored as 52 in 8
    // bits and as 52 * 32768 / 255 = 6682 in 16.
    for (int y = paperRect.top; y < paperRect.bottom; ++y)
      for (int x = paperRect.left; x < paperRect.right; ++x) paper.At(x, y) = T((x * 37 + y * 11) % 256 * kFull / 255);
    // Some tests work on a rectangle smaller than the tile, so the view is cut to what both share.
    const auto tile = Image<T>::ViewOf(picture, kTile.Intersected(work));
    ProgressRange progress(&silent, 0.0, 1.0);
    painter.Render(context, settings, *out.paint, picture, *tile, data, *out.height, paper, progress);
    return out;
  }
  Layers Paint(const ParameterMap& params, const Rect& work, bool canvasEnabled = true, const Shape& shape = Shape()) {
    return PaintIn(renderer, params, *source, run.data, work, canvasEnabled, shape);
  }
  // The usual working rectangle adds 30 pixels on each side of the tile: 170 to 430 across and 70
  // to 330 down.
  Layers Paint(const ParameterMap& params) { return Paint(params, kTile.Inflated(30)); }

  // Goes row by row through the row's own address, so it assumes nothing about the distance
  // between rows.
  static void Clear(KWImageBuffer& b) {
    for (int y = b.rect.top; y < b.rect.bottom; ++y)
      std::memset(b.ByteAddress(b.rect.left, y), 0, size_t(b.rect.Width()) * size_t(b.pixelBytes));
  }
  // Both images must cover the area and have the same pixel size, since the row length is taken
  // from the first one alone.
  template <typename T>
  static bool Same(const Image<T>& a, const Image<T>& b, const Rect& area) {
    for (int y = area.top; y < area.bottom; ++y)
      if (std::memcmp(a.PixelAddress(area.left, y), b.PixelAddress(area.left, y),
                      size_t(area.Width()) * size_t(a.buffer.pixelBytes)) != 0)
        return false;
    return true;
  }
  static bool Same(const Layers& a, const Layers& b) {
    return Same(*a.paint, *b.paint, a.paint->GetRect()) && Same(*a.height, *b.height, a.height->GetRect());
  }

  // Area 0 painted, with this mask over the whole picture.
  ParameterMap AreaWithMask(std::initializer_list<std::pair<int, QVariant>> values, const Rect& full) {
    // Returns the parameters but also changes run.data: the area list, its strokes and its mask
    // image all have to be in place before the painting that uses them.
    const ParameterMap params = pastel_test::WithArea(run.params, values);
    run.data.maskLayers.FromText(params.value(Code::PBco).toString());
    run.data.maskLayers.ParseLayerStrokes(0, params.value(Code::PBm1).toString());
    auto mask = std::make_shared<SingleChannelImage<unsigned char>>(Rect(0, 0, 600, 400));
    // Zero everywhere first, then 255 inside the rectangle; an empty rectangle leaves the mask all
    // zero.
    mask->Fill(0, mask->GetRect());
    if (!full.IsEmpty()) mask->Fill(255, full);
    run.data.layerMaskImages[size_t(LayerMaskIndex(0, run.context.passCode))] = mask;
    return params;
  }

  NullProgressSink silent;
  const Rect kTile{200, 100, 400, 300};
  pastel_test::SetupRun run;
  Renderer renderer;
  std::shared_ptr<Image<unsigned char>> source;
};

TEST_F(PastelRendererTest, PaintsTheTileAndLeavesStraightColour) {
  const Layers layers = Paint(run.params);
  EXPECT_EQ(layers.paint->format.straightAlpha, 1);
  int64_t covered = 0;
  for (int y = kTile.top; y < kTile.bottom; ++y)
    for (int x = kTile.left; x < kTile.right; ++x) covered += layers.paint->PixelAddress(x, y)[3] > 0;
  // The tile has 40000 pixels, so more than 36000 must carry some pigment. Full cover is not asked
  // for, as chalk leaves gaps.
  EXPECT_GT(covered, kTile.Area() * 9 / 10);
}

TEST_F(PastelRendererTest, LayersTwoPixelsThinStayEmpty) {
  renderer.brushTextures.reset();  // never reached
  // Two pixels wide, two pixels high, and a single pixel: one thin side is enough to leave the
  // layer unpainted.
  for (const Rect& work : {Rect(250, 150, 252, 250), Rect(250, 150, 350, 152), Rect(0, 0, 1, 1)}) {
    const Layers layers = Paint(run.params, work);
    const auto& b = layers.paint->buffer;
    // Four bytes a pixel: three 8-bit colours and alpha.
    for (int y = work.top; y < work.bottom; ++y)
      for (int x = 0; x < work.Width() * 4; ++x) EXPECT_EQ(b.ByteAddress(work.left, y)[x], 0);
  }
}

TEST_F(PastelRendererTest, PaperGrainFollowsTheCanvasSwitch) {
  ParameterMap noGrain = run.params;
  noGrain.insert(Code::CVpa, 0);
  ParameterMap grain = run.params;
  grain.insert(Code::CVpa, 60);
  const Layers baseline = Paint(noGrain);
  EXPECT_TRUE(Same(Paint(grain, kTile.Inflated(30), false), baseline));
  // Shows that the grain does change the picture with the canvas on; without this the check above
  // would also pass for a renderer that ignores it.
  EXPECT_FALSE(Same(Paint(grain, kTile.Inflated(30), true), baseline));
}

TEST_F(PastelRendererTest, BrushGroupsOutsideTheTableTakeTheNearest) {
  auto withGroup = [&](int group) {
    ParameterMap p = run.params;
    p.insert(Code::PTbp, group);
    return Paint(p);
  };
  EXPECT_TRUE(Same(withGroup(7), withGroup(3)));
  EXPECT_TRUE(Same(withGroup(-4), withGroup(0)));
  // The end groups must paint differently, or the two checks above would prove nothing.
  EXPECT_FALSE(Same(withGroup(3), withGroup(0)));
}

TEST_F(PastelRendererTest, AnAreaReplacesTheBackgroundInsideItsMask) {
  const Layers background = Paint(run.params);

  // An all-zero mask: the area is skipped and the background stays.
  EXPECT_TRUE(Same(Paint(AreaWithMask({}, Rect())), background));

  // A full mask over a square, with no strokes of its own: inside, the
  // area's empty painting replaces the background; outside nothing changes.
  renderer.layerFillStrokes.assign(1, {});
  // One empty fill list and one empty edge list: area 0 exists but has nothing to paint.
  renderer.layerEdgeStrokes.assign(1, {});
  const Rect square(260, 160, 340, 240);
  const Layers replaced = Paint(AreaWithMask({}, square));
  for (int y = square.top; y < square.bottom; ++y)
    for (int x = square.left; x < square.right; ++x) ASSERT_EQ(replaced.paint->PixelAddress(x, y)[3], 0);
  const Rect& all = background.paint->GetRect();
  // The four bands cover everything outside the square without overlapping: top and bottom at full
  // width, left and right only beside it.
  for (const Rect& band : {Rect(all.left, all.top, all.right, square.top),
                           Rect(all.left, square.bottom, all.right, all.bottom),
                           Rect(all.left, square.top, square.left, square.bottom),
                           Rect(square.right, square.top, all.right, square.bottom)}) {
    EXPECT_TRUE(Same(*replaced.paint, *background.paint, band));
    EXPECT_TRUE(Same(*replaced.height, *background.height, band));
  }

  // An area's brush group outside the table takes the nearest.
  renderer.layerFillStrokes.assign(1, renderer.fillStrokes);
  // The area now gets the background's strokes, because with empty lists any two brush groups
  // would compare equal.
  renderer.layerEdgeStrokes.assign(1, renderer.edgeStrokes);
  EXPECT_TRUE(Same(Paint(AreaWithMask({{Code::BEbs, -20}}, square)), Paint(AreaWithMask({{Code::BEbs, 0}}, square))));
}

// The tile task keeps the heights (their value alone) and the paper only one
// pixel round the tile, the part the finishing reads: there paint and heights
// must be what layers over the whole working rectangle hold.
TEST_F(PastelRendererTest, HeightsAndPaperRoundTheTileAloneGiveTheSameTile) {
  const Rect work = kTile.Inflated(30);
  const Rect read = kTile.Inflated(1);
  // Heights and paper reach from 199 to 401 across and 99 to 301 down, while the paint layer keeps
  // the whole working rectangle.
  const Shape narrow{read, false, read};
  auto expectSameTile = [&](const char* name, const ParameterMap& params) {
    const Layers whole = Paint(params, work);
    const Layers kept = Paint(params, work, true, narrow);
    EXPECT_TRUE(Same(*kept.paint, *whole.paint, read)) << name;
    // Only the first channel is compared, since one height layer has alpha and the other does not.
    // Counting first gives one failure message instead of one per pixel.
    int differing = 0;
    for (int y = read.top; y < read.bottom; ++y)
      for (int x = read.left; x < read.right; ++x)
        differing += kept.height->PixelAddress(x, y)[0] != whole.height->PixelAddress(x, y)[0];
    EXPECT_EQ(differing, 0) << name;
  };
  expectSameTile("background", run.params);
  renderer.layerFillStrokes.assign(1, renderer.fillStrokes);
  renderer.layerEdgeStrokes.assign(1, renderer.edgeStrokes);
  // An area across the tile's edge, with strokes of its own.
  expectSameTile("area", AreaWithMask({{Code::BEsi, 40}}, Rect(150, 150, 260, 250)));
}

// Every tile's passes draw from the very images the set-up cut, so the tiles
// share each pass's textures instead of drawing a set each.
TEST_F(PastelRendererTest, TilesShareTheirBrushTextures) {
  ASSERT_TRUE(renderer.brushBodies);
  const PastelBrushBodies& bodies = *renderer.brushBodies;
  // Comparing addresses shows that a group outside 0 to 3 gives the very same object as the
  // nearest one. The slot is not held to its range: 2 throws.
  EXPECT_EQ(&bodies.Slot(-4, 0), &bodies.Slot(0, 0));
  EXPECT_EQ(&bodies.Slot(9, 1), &bodies.Slot(3, 1));
  EXPECT_THROW(bodies.Slot(0, 2), RenderException);

  Image<unsigned char> paintA(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 8, 8));
  Image<unsigned char> paintB(paintA.format, Rect(8, 0, 16, 8));
  Image<unsigned short> heightA(PixelFormat(kColorModelGray, 1, false, 0, 1), paintA.GetRect());
  Image<unsigned short> heightB(heightA.format, paintB.GetRect());
  RasterOperationList a, b;
  BuildPaintOperations<unsigned char>(paintA, heightA, a, 20, 24.0f, 0.7, 0.7, 5, 0.2f, bodies.Slot(1, 0));
  // Same arguments as for the first tile except for the target layers, so any difference in
  // textures would come from the tile.
  BuildPaintOperations<unsigned char>(paintB, heightB, b, 20, 24.0f, 0.7, 0.7, 5, 0.2f, bodies.Slot(1, 0));
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const auto* first = dynamic_cast<const TextureOperation<unsigned char>*>(a[i].get());
    const auto* second = dynamic_cast<const TextureOperation<unsigned char>*>(b[i].get());
    // The casts give null for any other kind of operation, so this also checks that every
    // operation in the lists draws with a texture.
    ASSERT_TRUE(first && second);
    // Compares the texture pointers, not the contents: equal copies would fail.
    EXPECT_EQ(first->texture, second->texture) << i;
  }
}

TEST_F(PastelRendererTest, BothDepthsPaintAlike) {
  // The 16-bit renderer takes over the 8-bit one's brushes and strokes, so the comparison covers
  // the painting alone and not how the strokes were found.
  PastelStrokeRenderer<unsigned short, unsigned char> deep;
  deep.brushTextures = renderer.brushTextures;
  deep.fillStrokes = renderer.fillStrokes;
  deep.edgeStrokes = renderer.edgeStrokes;
  PastelPipelineData<unsigned short> deepData;
  const Rect work = kTile.Inflated(30);
  const Layers eight = Paint(run.params, work);
  const LayersOf<unsigned short> sixteen =
      PaintIn(deep, run.params, *MakeSamplePicture16(600, 400), deepData, work, true);
  // Heights are 16-bit in both renders and must match exactly; only the colours get a tolerance, a
  // mean of one level and 99.9 % of the samples within 4.
  EXPECT_TRUE(Same(*eight.height, *sixteen.height, work));
  const media_test::DepthComparison d = media_test::CompareDepths(*eight.paint, *sixteen.paint, 4);
  EXPECT_LE(d.meanAbsoluteDifference, 1.0);
  EXPECT_GE(d.shareWithinTolerance, 0.999);
}

// A fixed memory size of 2^30 bytes, so the result does not depend on the machine that runs the
// test.
uint64_t OneGigabyte() { return uint64_t(1) << 30; }

TEST_F(PastelRendererTest, TexturesBeyondMemoryAreRefusedBeforeAllocation) {
  SetPhysicalMemoryQuery(&OneGigabyte);
  StrokeSettings settings;
  SetupMediumStrokeSettings<PastelTraits>(settings, run.params, run.context, true, 1.0);
  // A square ten million pixels wide has 1e14 pixels, far beyond the gigabyte even at one byte
  // each.
  settings.brushSize = 1e7f;
  settings.smoothingFactor = 0.0;  // no blur of that size first
  const Rect work = kTile.Inflated(30);
  Image<unsigned char> paint(PixelFormat(kColorModelRGB, 3, true, 0, 1), work);
  Image<unsigned short> height(PixelFormat(kColorModelGray, 1, true, 0, 1), work);
  Clear(paint.buffer);
  Clear(height.buffer);
  SingleChannelImage<unsigned char> paper(work);
  paper.Fill(0, work);
  const auto tile = Image<unsigned char>::ViewOf(*source, kTile);
  ProgressRange progress(&silent, 0.0, 1.0);
  // An EXPECT and not an ASSERT, so that a failure still reaches the line that takes the memory
  // query out again.
  EXPECT_THROW(renderer.Render(run.context, settings, paint, *source, *tile, run.data, height, paper, progress),
               std::bad_alloc);
  SetPhysicalMemoryQuery(nullptr);
}

}  // namespace
