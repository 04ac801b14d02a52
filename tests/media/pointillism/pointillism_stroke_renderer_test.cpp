// The pointillism renderer's values and one tile of the sample picture
// painted with the dots the set-up placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "media/pointillism/pointillism_traits.h"
#include "paint/toolkit/photorealism.h"
#include "pointillism_test_support.h"

namespace {

using pointillism_test::kFull;

// The background's blend amount and what the bias curve of 0.2 makes of it,
// seen on one black pixel pulled toward a white source.
template <typename T>
class PointillismBlendTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PointillismBlendTest, Depths);

TYPED_TEST(PointillismBlendTest, PhotorealismThroughTheBiasCurve) {
  using T = TypeParam;
  // The amounts follow percent / 400 held to 0..1, so 100 gives 0.25, 400 gives 1 and -50 gives 0.
  const struct {
    int percent;
    float amount;
    double weight;
  } cases[] = {{0, 0.0f, 0.0}, {50, 0.125f, 0.364}, {100, 0.25f, 0.571}, {400, 1.0f, 1.0}, {-50, 0.0f, 0.0}};
  const PixelFormat format(kColorModelRGB, 3, true, 0, 1);
  const Rect one(0, 0, 1, 1);
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(PointillismBackgroundBlend(c.percent), c.amount) << c.percent;
    Image<T> layer(format, one), source(format, one);
    Pixel<T> black(format), white(format);
    black.data[3] = T(kFull<T>);
    for (int k = 0; k < 4; ++k) white.data[k] = T(kFull<T>);
    layer.FillRect(black, one);
    source.FillRect(white, one);
    DummyAbortTester never;
    BlendTowardSource<T>(layer, source, one, c.amount, &never, nullptr, 0.2);
    EXPECT_NEAR(double(layer.PixelAddress(0, 0)[0]) / kFull<T>, c.weight, 0.004) << c.percent;
  }
}

TEST(PointillismAreaValuesTest, SizeVariationAndLength) {
  // Each row fits brush * (1 + relative / 2) with the minimum applied last: 8 at -1 would be 4 and
  // is raised to 5.
  const struct {
    float brush, minimum, relative, size;
  } sizes[] = {
      {20.0f, 5.0f, -1.0f, 10.0f},  // BEsi -100: half the brush
      {8.0f, 5.0f, -1.0f, 5.0f},    // never below the minimum
      {20.0f, 5.0f, 0.0f, 20.0f},
      {20.0f, 5.0f, 1.0f, 30.0f},
  };
  for (const auto& c : sizes)
    EXPECT_FLOAT_EQ(PointillismAreaBrushSize(c.brush, c.minimum, c.relative), c.size) << c.relative;
  // A relative value of 0 does not keep the base variation but halves it, 0.4 to 0.2. The two
  // sides are uneven: from there the result falls by 0.2 on the way to -1 and rises by 0.3 on the
  // way to 1.
  const struct {
    float variation, relative, result;
  } variations[] = {
      {0.4f, 0.0f, 0.2f},   // BEcv 0: half the base
      {0.4f, 1.0f, 0.5f},   // BEcv 100
      {0.4f, -1.0f, 0.0f},  // BEcv -100
      {0.4f, 3.0f, 0.5f},   // beyond the slider: held to it
      {0.4f, -3.0f, 0.0f},
  };
  for (const auto& c : variations)
    EXPECT_FLOAT_EQ(PointillismAreaVariation(c.variation, c.relative), c.result) << c.relative;
  // The factors fit 0.5 + 2.5 * percent / 100, so 50 gives 0.5 + 1.25 = 1.75.
  const struct {
    int percent;
    float factor;
  } lengths[] = {{50, 1.75f}, {0, 0.5f}, {100, 3.0f}};
  for (const auto& c : lengths) EXPECT_NEAR(PointillismLengthFactor(c.percent), c.factor, 1e-5f) << c.percent;
}

// Clears row by row through ByteAddress, so it does not assume that one row directly follows
// another in memory. It starts at the rectangle's own left and top, which need not be zero.
template <typename T>
void ClearImage(Image<T>& image) {
  const KWImageBuffer& b = image.buffer;
  for (int y = b.rect.top; y < b.rect.bottom; ++y)
    std::memset(b.ByteAddress(b.rect.left, y), 0, size_t(b.rect.Width()) * size_t(b.pixelBytes));
}

// Compares raw bytes, alpha included, and takes the pixel size from the first image; both images
// must share that size and contain the area. An empty area counts as equal.
template <typename T>
bool SameIn(const Image<T>& a, const Image<T>& b, const Rect& area) {
  for (int y = area.top; y < area.bottom; ++y)
    if (std::memcmp(a.PixelAddress(area.left, y), b.PixelAddress(area.left, y),
                    size_t(area.Width()) * size_t(a.buffer.pixelBytes)) != 0)
      return false;
  return true;
}

// One tile of the 600 x 400 sample picture painted by the renderer the
// set-up built.
class PointillismRendererTest : public ::testing::Test {
 protected:
  // The renderer is copied out of the pipeline data, so a test can swap its dots or drop its
  // brushes without touching the one the set-up stored. The run has to come first, since it
  // creates that renderer.
  void SetUp() override {
    run.Run();
    renderer = *run.data.strokeRenderer;
    source = MakeSamplePicture8(600, 400);
  }

  template <typename T>
  struct Painted {
    std::shared_ptr<Image<T>> colour;
    std::shared_ptr<Image<unsigned short>> height;
  };

  template <typename T>
  Painted<T> PaintIn(const PointillismStrokeRenderer<T, unsigned char>& painter, const ParameterMap& params,
                     const Image<T>& picture, const DauberyPipelineData<T>& data, const Rect& work,
                     bool canvasEnabled) {
    RenderContext<T> context;
    context.filterRect = context.renderRect = run.context.filterRect;
    context.scale = 1.0;
    context.parameters = &params;
    StrokeSettings settings;
    SetupMediumStrokeSettings<PointillismTraits>(settings, params, context, canvasEnabled, 1.0);
    Painted<T> out;
    out.colour = std::make_shared<Image<T>>(PixelFormat(kColorModelRGB, 3, true, 0, 1), work);
    out.height = std::make_shared<Image<unsigned short>>(PixelFormat(kColorModelGray, 1, true, 0, 1), work);
    // Both images start at zero so that a non-zero alpha afterwards means paint; the tests count
    // and compare on that basis.
    ClearImage(*out.colour);
    ClearImage(*out.height);
    // No paper: the grain then thins the paint everywhere.
    SingleChannelImage<T> paper(work);
    paper.Fill(T(0), work);
    // The view is cut to the working rectangle because the thin-layer test passes one smaller than
    // the tile.
    const auto tile = Image<T>::ViewOf(picture, kTile.Intersected(work));
    NullProgressSink silent;
    ProgressRange progress(&silent, 0.0, 1.0);
    painter.Render(context, settings, *out.colour, picture, *tile, data, *out.height, paper, progress);
    return out;
  }
  // The default working rectangle reaches 30 pixels past kTile on each side, so the layer has room
  // around the tile.
  Painted<unsigned char> Paint(const ParameterMap& params, bool canvasEnabled = true,
                               const Rect& work = Rect(170, 70, 430, 330)) {
    return PaintIn(renderer, params, *source, run.data, work, canvasEnabled);
  }

  // Area 0 painted, with this mask over the square.
  ParameterMap AreaWithMask(std::initializer_list<std::pair<int, QVariant>> values, const Rect& square) {
    // Fills in by hand what painting area 0 needs: the strokes, parsed from the same texts as the
    // returned parameters, and a mask image. It changes run.data, so a background for comparison
    // has to be painted before this is called. It places no dots; a test that wants the area
    // painted supplies them in renderer.layerDots.
    const ParameterMap params = pointillism_test::WithArea(run.params, values);
    run.data.maskLayers.FromText(params.value(Code::PBco).toString());
    run.data.maskLayers.ParseLayerStrokes(0, params.value(Code::PBm1).toString());
    auto mask = std::make_shared<SingleChannelImage<unsigned char>>(Rect(0, 0, 600, 400));
    mask->Fill(0, mask->GetRect());
    if (!square.IsEmpty()) mask->Fill(255, square);
    run.data.layerMaskImages[size_t(LayerMaskIndex(0, run.context.passCode))] = mask;
    return params;
  }

  const Rect kTile{200, 100, 400, 300};
  pointillism_test::SetupRun<unsigned char> run;
  PointillismStrokeRenderer<unsigned char, unsigned char> renderer;
  std::shared_ptr<Image<unsigned char>> source;
};

TEST_F(PointillismRendererTest, PaintsDotsAndHeightsAndLeavesStraightColour) {
  const auto painted = Paint(run.params);
  EXPECT_EQ(painted.colour->format.straightAlpha, 1);
  int64_t covered = 0, raised = 0;
  for (int y = kTile.top; y < kTile.bottom; ++y)
    for (int x = kTile.left; x < kTile.right; ++x) {
      covered += painted.colour->PixelAddress(x, y)[3] > 0;
      raised += painted.height->PixelAddress(x, y)[1] > 0;
    }
  // The tile has 40000 pixels, so more than 20000 must carry paint, and as many a height.
  EXPECT_GT(covered, kTile.Area() / 2);
  EXPECT_GT(raised, kTile.Area() / 2);
}

TEST_F(PointillismRendererTest, LayersOfTwoPixelsOrLessStayEmpty) {
  for (const Rect& thin : {Rect(250, 150, 252, 250), Rect(250, 150, 350, 152)}) {
    const auto painted = Paint(run.params, true, thin);
    Image<unsigned char> zero(painted.colour->format, thin);
    ClearImage(zero);
    EXPECT_TRUE(SameIn(*painted.colour, zero, thin));
  }
}

TEST_F(PointillismRendererTest, PaperGrainFollowsTheCanvasSwitch) {
  ParameterMap noGrain = run.params, grain = run.params;
  noGrain.insert(Code::CVpa, 0);
  grain.insert(Code::CVpa, 60);
  const auto baseline = Paint(noGrain);
  const Rect& all = baseline.colour->GetRect();
  // With the canvas off, a grain of 60 must give the same bytes as a grain of 0 with it on.
  EXPECT_TRUE(SameIn(*Paint(grain, false).colour, *baseline.colour, all));
  // Without paper every sample of the paint is thinned.
  const auto thinned = Paint(grain, true);
  int64_t before = 0, after = 0;
  for (int y = all.top; y < all.bottom; ++y)
    for (int x = all.left; x < all.right; ++x) {
      before += baseline.colour->PixelAddress(x, y)[3];
      after += thinned.colour->PixelAddress(x, y)[3];
    }
  // The loss in summed alpha is held between 5 and 20 percent, so the test fails both when the
  // grain hardly acts and when it takes away too much paint.
  EXPECT_LT(after, before * 95 / 100);
  EXPECT_GT(after, before * 80 / 100);
}

TEST_F(PointillismRendererTest, AnAreaChangesOnlyItsMaskBox) {
  const auto background = Paint(run.params);
  const Rect& all = background.colour->GetRect();
  // An all-zero mask: the area is skipped and the background stays.
  EXPECT_TRUE(SameIn(*Paint(AreaWithMask({}, Rect())).colour, *background.colour, all));

  // The set-up ran without a painted area, so the background's dots are lent to area 0 to give it
  // something to paint with.
  renderer.layerDots.assign(1, renderer.backgroundDots);
  const Rect square(260, 160, 340, 240);
  const auto replaced = Paint(AreaWithMask({{Code::BEsi, 100}, {Code::BEpr, 100}}, square));
  // The square has to differ, or the unchanged bands below would prove nothing. Those four bands
  // together cover the whole layer outside the square.
  EXPECT_FALSE(SameIn(*replaced.colour, *background.colour, square));
  for (const Rect& band :
       {Rect(all.left, all.top, all.right, square.top), Rect(all.left, square.bottom, all.right, all.bottom),
        Rect(all.left, square.top, square.left, square.bottom),
        Rect(square.right, square.top, all.right, square.bottom)}) {
    EXPECT_TRUE(SameIn(*replaced.colour, *background.colour, band));
    EXPECT_TRUE(SameIn(*replaced.height, *background.height, band));
  }
}

TEST_F(PointillismRendererTest, BothDepthsPaintAlike) {
  // The 16-bit renderer borrows the 8-bit one's brushes and dots, so a difference comes from the
  // painting and not from where the dots were placed.
  PointillismStrokeRenderer<unsigned short, unsigned char> deep;
  deep.brushTextures = renderer.brushTextures;
  deep.backgroundDots = renderer.backgroundDots;
  PointillismPipelineData<unsigned short> deepData;
  const Rect work(170, 70, 430, 330);
  ParameterMap params = run.params;
  const auto eight = Paint(params);
  const auto sixteen = PaintIn(deep, params, *MakeSamplePicture16(600, 400), deepData, work, true);
  // The 8-bit dab composites floor the coverage each dab takes off (mean
  // 0.83 alone, 8 bit lower by 0.38), and the paper grain truncates every
  // premultiplied sample it thins (0.5 more); the photo blend adds little.
  // Held where it is so a new loss shows.
  const media_test::DepthComparison d = media_test::CompareDepths(*eight.colour, *sixteen.colour, 3);
  // The figures go into the test report, so a drift can be seen while the limits below still hold.
  RecordProperty("LayerMeanAbsoluteDifference", std::to_string(d.meanAbsoluteDifference));
  RecordProperty("LayerShareWithin3", std::to_string(d.shareWithinTolerance));
  EXPECT_LE(d.meanAbsoluteDifference, 1.4);
  EXPECT_GE(d.shareWithinTolerance, 0.96);
}

TEST_F(PointillismRendererTest, ARendererWithoutBrushesFails) {
  renderer.brushTextures.reset();
  EXPECT_THROW(Paint(run.params), RenderException);
}

}  // namespace
