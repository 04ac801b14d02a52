/*
 * Tests pencil painting at three levels: the functions that turn settings into pressures and
 * grain, single dabs drawn into a small empty target, and a whole tile painted by the renderer.
 * For the tile, SetUp runs the set-up task and copies its renderer; Paint then hands that copy,
 * the picture and run.data to PaintIn, which builds settings, layer and paper and calls Render.
 * Tests alter the copied renderer or run.data between paints and compare the layers, so the order
 * of those changes matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "color_pencil_test_support.h"
#include "media/colorpencil/color_pencil_traits.h"
#include "media/colorpencil/pencil_operation.h"
#include "paint/toolkit/brush_texture.h"

namespace {

using color_pencil_test::ClearImage;
using color_pencil_test::SameIn;
using Renderer = ColorPencilStrokeRenderer<unsigned char, unsigned char>;

TEST(ColorPencilValuesTest, PressuresAndGrain) {
  EXPECT_DOUBLE_EQ(PencilFillPressure(0.0f), 0.6);
  EXPECT_DOUBLE_EQ(PencilFillPressure(1.0f), 1.0);
  EXPECT_DOUBLE_EQ(PencilEdgePressure(0.0f), 0.5);
  EXPECT_DOUBLE_EQ(PencilEdgePressure(0.5f), 0.75);
  StrokeSettings s;
  s.parameters.insert(Code::CVpa, 50);
  s.canvasEnabled = true;
  EXPECT_FLOAT_EQ(PencilGrainAmount(s), 0.15f);
  s.canvasEnabled = false;
  // CVpa is still 50 here; the switch alone must bring the grain to exactly zero, hence no float
  // tolerance.
  EXPECT_EQ(PencilGrainAmount(s), 0.0f);
  // Percentages are held to 0..100 before squaring: 50 gives 0.5 x 0.5 = 0.25, while -30 gives 0
  // and not 0.09, and 400 gives 1 and not 16.
  const struct {
    int percent;
    float squared;
  } curvatures[] = {{0, 0.0f}, {50, 0.25f}, {100, 1.0f}, {-30, 0.0f}, {400, 1.0f}};
  for (const auto& c : curvatures) {
    s.parameters.insert(Code::PTsc, c.percent);
    EXPECT_FLOAT_EQ(s.CurvatureSquared(), c.squared) << c.percent;
  }
}

// Dabs drawn with flat operations into an empty RGBA target, so the covered
// pixels are exactly those with alpha.
class PencilDabsTest : public ::testing::Test {
 protected:
  PencilDabsTest() : target(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 40, 30)) {
    // Covered counts any alpha above zero, so leftover bytes in the buffer would pass for paint.
    ClearImage(target);
    // A uniform, opaque brush leaves no holes, so the covered pixels show the dab's full outline.
    auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 8, 8));
    Pixel<unsigned char> p(brush->format);
    p.data[0] = 255, p.data[1] = 255;
    brush->FillRect(p, brush->GetRect());
    BuildPencilOperations<unsigned char>(target, ops, 3, 8.0f, 1.0, 1, 0.0f, {brush});
  }
  BrushDab Dab(float x, float y, float width, float dx, float dy) {
    BrushDab d;
    d.x = x, d.y = y, d.width = width, d.dx = dx, d.dy = dy;
    d.color = Pixel<unsigned char>(PixelFormat(kColorModelRGB, 3, false, 1, 1));
    d.color.data[0] = 200;
    return d;
  }
  // Reads pixels by address without clipping, so the area has to lie inside the 40 x 30 target.
  int Covered(const Rect& area) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) n += target.PixelAddress(x, y)[3] > 0;
    return n;
  }
  void Draw(const std::vector<BrushDab>& dabs, const Rect& clip) {
    NullProgressSink silent;
    DummyAbortTester never;
    RenderPencilDabs<unsigned char>(dabs, target, clip, WorkToImageTransformF{}, ops, &never, &silent);
  }
  Image<unsigned char> target;
  RasterOperationList ops;
};

TEST_F(PencilDabsTest, AShortDabCoversASquareOnItsAnchor) {
  // The direction vector is only 1 long, less than the half width, so the half width sets the
  // reach ahead: 7.5 to 13.5 takes in the centres of pixels 7 to 12, six each way.
  Draw({Dab(10.0f, 10.0f, 6.0f, 1.0f, 0.0f)}, target.GetRect());
  // Half width 3 behind and ahead of the pixel centre (10.5, 10.5).
  EXPECT_EQ(Covered(Rect(7, 7, 13, 13)), 36);
  // The same count over the whole target proves that nothing was painted outside the square.
  EXPECT_EQ(Covered(target.GetRect()), 36);
  EXPECT_GT(target.PixelAddress(8, 8)[0], 0);
}

TEST_F(PencilDabsTest, ALongDabReachesItsLengthAhead) {
  // Here the length exceeds the half width and sets the reach: 5.5 - 2 = 3.5 to 5.5 + 12 = 17.5
  // covers columns 3 to 16, fourteen in all.
  Draw({Dab(5.0f, 10.0f, 4.0f, 12.0f, 0.0f)}, target.GetRect());
  // From 2 behind the centre to 12 ahead, 4 wide.
  EXPECT_EQ(Covered(Rect(3, 8, 17, 12)), 14 * 4);
  EXPECT_EQ(Covered(target.GetRect()), 14 * 4);
}

TEST_F(PencilDabsTest, OnlyAnchorsInsideTheClipAreDrawn) {
  // Anchors on the clip's right and bottom edges lie outside it; a dab
  // anchored inside still paints beyond the clip, within the target.
  const Rect clip(0, 0, 20, 15);
  // The first two anchors sit exactly at x = 20 and y = 15, the excluded edges. The third, at x =
  // 19, is inside and runs 6 ahead, past the clip.
  Draw({Dab(20.0f, 5.0f, 4.0f, 0.0f, 0.0f), Dab(5.0f, 15.0f, 4.0f, 0.0f, 0.0f), Dab(19.0f, 5.0f, 4.0f, 6.0f, 0.0f)},
       clip);
  // Of the three dabs only the second could reach these rows; its square would span rows 13 to 16.
  EXPECT_EQ(Covered(Rect(0, 12, 40, 30)), 0);
  EXPECT_GT(Covered(Rect(20, 0, 40, 12)), 0);
}

TEST_F(PencilDabsTest, EachDabKeepsItsOperationWhateverIsSkipped) {
  // Three operations of different strength: dab j takes operation j mod 3,
  // counted over the whole list, drawn or not.
  const BrushDab away = Dab(-90.0f, -90.0f, 3.0f, 0.0f, 0.0f);
  const BrushDab dab = Dab(20.0f, 15.0f, 8.0f, 0.0f, 0.0f);
  // Clears the target first so that each list is seen alone, and returns a copy because the next
  // call overwrites the target.
  auto drawn = [&](const std::vector<BrushDab>& dabs) {
    ClearImage(target);
    Draw(dabs, target.GetRect());
    Image<unsigned char> copy(target.format, target.GetRect());
    copy.CopyFrom(target);
    return copy;
  };
  // The visible dab has index 2 here and index 5 in the next list, and 5 mod 3 is also 2, so both
  // use the same operation. Alone it has index 0 and must look different.
  const Image<unsigned char> second = drawn({away, away, dab});
  EXPECT_TRUE(SameIn(second, drawn({away, away, away, away, away, dab}), target.GetRect()));
  EXPECT_FALSE(SameIn(second, drawn({dab}), target.GetRect()));
}

// One tile of the 600 x 400 sample picture painted by the renderer the
// set-up built.
class ColorPencilRendererTest : public ::testing::Test {
 protected:
  // The renderer is copied by value, so a test can empty its lists or drop its brushes without
  // touching run.data.
  void SetUp() override {
    run.Run();
    renderer = *run.data.strokeRenderer;
    source = MakeSamplePicture8(600, 400);
  }

  // Paints one tile in either depth. The rectangles come from the 8-bit run whatever T is, which
  // keeps both depths in the same coordinates.
  template <typename T>
  std::shared_ptr<Image<T>> PaintIn(const ColorPencilStrokeRenderer<T, unsigned char>& painter,
                                    const ParameterMap& params, const Image<T>& picture,
                                    const DauberyPipelineData<T>& data, const Rect& work, bool canvasEnabled) {
    RenderContext<T> context;
    context.filterRect = context.renderRect = run.context.filterRect;
    context.scale = 1.0;
    context.parameters = &params;
    StrokeSettings settings;
    SetupMediumStrokeSettings<ColorPencilTraits>(settings, params, context, canvasEnabled, 1.0);
    // The layer starts premultiplied and fully transparent; Render accumulates into it and leaves
    // it in straight colour.
    auto layer = std::make_shared<Image<T>>(PixelFormat(kColorModelRGB, 3, true, 0, 1), work);
    ClearImage(*layer);
    SingleChannelImage<T> paper(work);
    constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;
    // A repeating synthetic paper, scaled to the depth's full value so both depths see the same
    // grain: a level of 37 stays 37 in 8 bits and becomes 37 x 32768 / 255 = 4754 in 16.
    for (int y = work.top; y < work.bottom; ++y)
      for (int x = work.left; x < work.right; ++x) paper.At(x, y) = T((x * 37 + y * 11) % 256 * kFull / 255);
    const auto tile = Image<T>::ViewOf(picture, kTile.Intersected(work));
    NullProgressSink silent;
    ProgressRange progress(&silent, 0.0, 1.0);
    painter.Render(context, settings, *layer, picture, *tile, data, paper, progress);
    return layer;
  }
  std::shared_ptr<Image<unsigned char>> Paint(const ParameterMap& params, bool canvasEnabled = true) {
    return PaintIn(renderer, params, *source, run.data, kTile.Inflated(30), canvasEnabled);
  }

  // Area 0 painted, with this mask over the square.
  ParameterMap AreaWithMask(std::initializer_list<std::pair<int, QVariant>> values, const Rect& square) {
    // Besides returning parameters this changes run.data, and the mask stays there for later
    // paints in the same test. A background for comparison has to be painted first.
    const ParameterMap params = color_pencil_test::WithArea(run.params, values);
    run.data.maskLayers.FromText(params.value(Code::PBco).toString());
    run.data.maskLayers.ParseLayerStrokes(0, params.value(Code::PBm1).toString());
    auto mask = std::make_shared<SingleChannelImage<unsigned char>>(Rect(0, 0, 600, 400));
    mask->Fill(0, mask->GetRect());
    // An empty square leaves the mask zero everywhere.
    if (!square.IsEmpty()) mask->Fill(255, square);
    run.data.layerMaskImages[size_t(LayerMaskIndex(0, run.context.passCode))] = mask;
    return params;
  }

  // Lies far enough inside the 600 x 400 picture that the layer, 30 pixels larger on each side,
  // stays within it too.
  const Rect kTile{200, 100, 400, 300};
  color_pencil_test::SetupRun<unsigned char> run;
  Renderer renderer;
  std::shared_ptr<Image<unsigned char>> source;
};

TEST_F(ColorPencilRendererTest, PaintsTheTileAndLeavesStraightColour) {
  const auto layer = Paint(run.params);
  EXPECT_EQ(layer->format.straightAlpha, 1);
  int64_t covered = 0;
  for (int y = kTile.top; y < kTile.bottom; ++y)
    for (int x = kTile.left; x < kTile.right; ++x) covered += layer->PixelAddress(x, y)[3] > 0;
  EXPECT_GT(covered, kTile.Area() / 2);
}

TEST_F(ColorPencilRendererTest, PaperGrainFollowsTheCanvasSwitch) {
  ParameterMap noGrain = run.params, grain = run.params;
  noGrain.insert(Code::CVpa, 0);
  grain.insert(Code::CVpa, 60);
  const auto baseline = Paint(noGrain);
  // Grain 60 with the canvas off must match grain 0 with it on, byte for byte; the next check
  // shows that grain 60 is visible at all.
  EXPECT_TRUE(SameIn(*Paint(grain, false), *baseline, baseline->GetRect()));
  EXPECT_FALSE(SameIn(*Paint(grain, true), *baseline, baseline->GetRect()));
}

TEST_F(ColorPencilRendererTest, AnAreaReplacesTheBackgroundInsideItsMask) {
  const auto background = Paint(run.params);
  // An all-zero mask: the area is skipped and the background stays.
  EXPECT_TRUE(SameIn(*Paint(AreaWithMask({}, Rect())), *background, background->GetRect()));

  // A full mask over a square and no hatches of its own: inside only the
  // edge ribbons remain; outside nothing changes.
  renderer.layerDabs.assign(1, {});
  // Sits 60 pixels inside each edge of the tile, so every side of the mask has painted background
  // next to it.
  const Rect square(260, 160, 340, 240);
  const auto replaced = Paint(AreaWithMask({}, square));
  EXPECT_FALSE(SameIn(*replaced, *background, square));
  // The four bands and the square together make up the whole layer, including the part beyond the
  // tile.
  const Rect& all = background->GetRect();
  for (const Rect& band :
       {Rect(all.left, all.top, all.right, square.top), Rect(all.left, square.bottom, all.right, all.bottom),
        Rect(all.left, square.top, square.left, square.bottom),
        Rect(square.right, square.top, all.right, square.bottom)})
    EXPECT_TRUE(SameIn(*replaced, *background, band));
}

TEST_F(ColorPencilRendererTest, BothDepthsPaintAlike) {
  // Takes over the lists of the 8-bit run, so both depths paint identical strokes and differ only
  // in their pixel arithmetic.
  ColorPencilStrokeRenderer<unsigned short, unsigned char> deep;
  deep.brushTextures = renderer.brushTextures;
  deep.fillDabs = renderer.fillDabs;
  deep.edgeStrokes = renderer.edgeStrokes;
  ColorPencilPipelineData<unsigned short> deepData;
  const Rect work = kTile.Inflated(30);
  const auto eight = Paint(run.params);
  const auto sixteen = PaintIn(deep, run.params, *MakeSamplePicture16(600, 400), deepData, work, true);
  // The dab composites floor at whole 8-bit levels and the photo blend
  // truncates five times, so the 8-bit layer comes out darker by about two
  // levels (the finished picture's test gives the stages). Held where it is
  // so a new loss shows.
  const media_test::DepthComparison d = media_test::CompareDepths(*eight, *sixteen, 4);
  // Recorded in the test report, so a drift shows even while the limits still hold.
  RecordProperty("LayerMeanAbsoluteDifference", std::to_string(d.meanAbsoluteDifference));
  RecordProperty("LayerShareWithin4", std::to_string(d.shareWithinTolerance));
  EXPECT_LE(d.meanAbsoluteDifference, 2.2);
  EXPECT_GE(d.shareWithinTolerance, 0.92);
}

TEST_F(ColorPencilRendererTest, ARendererWithoutBrushesFails) {
  // Dropped only after a successful set-up, so the exception has to come from painting.
  renderer.brushTextures.reset();
  EXPECT_THROW(Paint(run.params), RenderException);
}

}  // namespace
