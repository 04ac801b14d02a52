// The pencil renderer on one tile: small layers, the tone blend at the
// picture's extremes, dabs by their mapped centre, and the paper grain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media/sketch/pencil_sketch_operation.h"
#include "media/sketch/sketch_stroke_renderer.h"
#include "media/sketch/sketch_traits.h"
#include "paint/toolkit/photorealism.h"
#include "sketch_test_support.h"

namespace {

template <typename T>
Image<T> ClearGrey(const Rect& r) {
  Image<T> layer(PixelFormat(kColorModelGray, 1, true, 0, 1), r);
  Pixel<T> zero(layer.format);
  layer.FillRect(zero, r);
  return layer;
}

template <typename T>
bool AlphaAllZero(const Image<T>& layer) {
  const Rect r = layer.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (layer.PixelAddress(x, y)[1] != 0) return false;
  return true;
}

bool SameBytesOfAlpha(const Image<unsigned char>& a, const Image<unsigned char>& b) {
  const Rect r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (a.PixelAddress(x, y)[1] != b.PixelAddress(x, y)[1]) return false;
  return true;
}

// The renderer the set-up builds for the sample picture, drawing one tile of
// a plain picture of the given grey.
class OneTile : public ::testing::Test {
 protected:
  void SetUp() override {
    run.Run();
    renderer = run.data.strokeRenderer;
    ASSERT_TRUE(renderer);
  }

  // Without paper; the grain presses in only with the canvas on.
  Image<unsigned char> Draw(const Rect& layerRect, unsigned char grey, int photorealism, bool canvas = false,
                            int thickness = 0) {
    ParameterMap params = run.params;
    params.insert(Code::PTet, photorealism);
    params.insert(Code::CVpa, thickness);
    StrokeSettings settings;
    SetupMediumStrokeSettings<SketchTraits>(settings, params, run.context, canvas, 1.0);
    Image<unsigned char> source(PixelFormat::RGB(), Rect(0, 0, 600, 400));
    Pixel<unsigned char> p(source.format);
    p.Fill(grey);
    source.FillRect(p, source.GetRect());
    Image<unsigned char> layer = ClearGrey<unsigned char>(layerRect);
    Image<unsigned char> tile(source.format, layerRect.Intersected(source.GetRect()));
    SingleChannelImage<unsigned char> paper(layerRect);
    paper.Fill(0, layerRect);
    NullProgressSink silent;
    renderer->Render(run.context, settings, layer, source, tile, run.data, paper, silent);
    return layer;
  }

  sketch_test::SetupRun run;
  std::shared_ptr<PencilSketchStrokeRenderer<unsigned char, unsigned char>> renderer;
};

TEST_F(OneTile, ALayerUnderThreePixelsStaysTransparent) {
  EXPECT_TRUE(AlphaAllZero(Draw(Rect(100, 100, 102, 200), 0, 0)));
  EXPECT_TRUE(AlphaAllZero(Draw(Rect(100, 100, 300, 102), 0, 0)));
  EXPECT_FALSE(AlphaAllZero(Draw(Rect(100, 100, 103, 200), 0, 0)));
}

// The set-up draws the background's textures once; a renderer without them
// draws its own per tile, and a mid grey tile comes out byte for byte alike.
TEST_F(OneTile, TexturesDrawnOnceGiveTheMarksOfTexturesDrawnPerTile) {
  const Rect r(150, 90, 330, 220);
  ASSERT_FALSE(renderer->backgroundTextures.lists[0].empty());
  const Image<unsigned char> shared = Draw(r, 90, 40);
  renderer->backgroundTextures = {};
  const Image<unsigned char> own = Draw(r, 90, 40);
  EXPECT_FALSE(AlphaAllZero(own));
  EXPECT_TRUE(media_test::SameBytes(shared, own));
}

// The outlines follow the edges the set-up found in its picture, not the
// tile's tone: on a plain white tile the sample picture's outlines stay,
// while the other marks vanish.
TEST_F(OneTile, TheToneMarksVanishOnWhiteAndStayOnBlack) {
  const Rect r(200, 100, 300, 180);
  // On black both tone factors keep the full coverage.
  EXPECT_TRUE(SameBytesOfAlpha(Draw(r, 0, 0), Draw(r, 0, 100)));
  const std::vector<CurveStroke> outlines = renderer->edgeStrokes;
  ASSERT_FALSE(outlines.empty());
  for (const int photorealism : {0, 100}) EXPECT_FALSE(AlphaAllZero(Draw(r, 255, photorealism))) << photorealism;
  renderer->edgeStrokes.clear();
  for (const int photorealism : {0, 100}) {
    EXPECT_TRUE(AlphaAllZero(Draw(r, 255, photorealism))) << photorealism;
    EXPECT_FALSE(AlphaAllZero(Draw(r, 0, photorealism))) << photorealism;
  }
  EXPECT_TRUE(SameBytesOfAlpha(Draw(r, 0, 0), Draw(r, 0, 100)));
  renderer->edgeStrokes = outlines;
}

TEST_F(OneTile, WithoutPaperTheGrainScalesCoverageByOneLessARandomShareOfHalfTheThickness) {
  const Rect r(200, 100, 300, 180);
  const Image<unsigned char> plain = Draw(r, 0, 50, false, 60);
  EXPECT_TRUE(SameBytesOfAlpha(Draw(r, 0, 50, true, 0), plain));
  const Image<unsigned char> grained = Draw(r, 0, 50, true, 60);
  // x = 0.5 x 0.6: each coverage times 1 - g x with g in [0.5, 1).
  double lowest = 1.0, highest = 0.0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const int before = plain.PixelAddress(x, y)[1];
      if (before < 100) continue;
      const double f = double(grained.PixelAddress(x, y)[1]) / before;
      lowest = std::min(lowest, f);
      highest = std::max(highest, f);
    }
  EXPECT_GT(lowest, 0.7 - 0.011);
  EXPECT_LE(highest, 0.85 + 0.011);
  EXPECT_GT(highest - lowest, 0.1);
}

// The same marks drawn on a tile of the sample picture in both depths. The
// 8-bit over and tone blend floor, so the layers differ by about a level.
TEST_F(OneTile, BothDepthsDrawAlike) {
  PencilSketchStrokeRenderer<unsigned short, unsigned char> wide;
  wide.brushTextures = renderer->brushTextures;
  wide.edgeStrokes = renderer->edgeStrokes;
  wide.crossHatchStrokes = renderer->crossHatchStrokes;
  wide.hatchStrokes = renderer->hatchStrokes;
  wide.shadingDabs = renderer->shadingDabs;
  const Rect r(150, 100, 350, 250);
  StrokeSettings settings;
  SetupMediumStrokeSettings<SketchTraits>(settings, run.params, run.context, false, 1.0);
  NullProgressSink silent;

  const auto source8 = MakeSamplePicture8(600, 400);
  Image<unsigned char> layer8 = ClearGrey<unsigned char>(r);
  SingleChannelImage<unsigned char> paper8(r);
  paper8.Fill(0, r);
  renderer->Render(run.context, settings, layer8, *source8, layer8, run.data, paper8, silent);

  RenderContext<unsigned short> context16;
  context16.filterRect = context16.renderRect = run.context.filterRect;
  context16.scale = 1.0;
  context16.parameters = &run.params;
  PencilSketchPipelineData<unsigned short> data16;
  const auto source16 = MakeSamplePicture16(600, 400);
  Image<unsigned short> layer16 = ClearGrey<unsigned short>(r);
  SingleChannelImage<unsigned short> paper16(r);
  paper16.Fill(0, r);
  wide.Render(context16, settings, layer16, *source16, layer16, data16, paper16, silent);

  // Coverage, and grey times coverage: the straight grey of faint pencil
  // magnifies the 8-bit steps, but only its product reaches the picture.
  double sum = 0.0;
  int64_t count = 0, beyond = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const unsigned char* p = layer8.PixelAddress(x, y);
      const unsigned short* q = layer16.PixelAddress(x, y);
      const double a8 = p[1], a16 = q[1] * 255.0 / 32768.0;
      for (const double difference : {a8 - a16, (p[0] * a8 - q[0] * 255.0 / 32768.0 * a16) / 255.0}) {
        sum += std::fabs(difference);
        beyond += std::fabs(difference) > 4.0;
        ++count;
      }
    }
  RecordProperty("LayerMeanDifference", std::to_string(sum / double(count)));
  EXPECT_LE(sum / double(count), 1.0);
  EXPECT_LE(double(beyond) / double(count), 0.001);
}

TEST(SketchToneBlendTest, MidToneCoverageAtBothEndsOfThePhotorealism) {
  const Rect r(0, 0, 1, 1);
  SingleChannelImage<unsigned short> tone(r);
  tone.Fill(16384, r);
  Image<unsigned char> grey(PixelFormat(kColorModelGray, 1, false, 1, 1), r);
  for (const auto& c : {std::pair<double, int>{0.0, 113}, {1.0, 56}}) {
    Image<unsigned char> layer = ClearGrey<unsigned char>(r);
    layer.PixelAddress(0, 0)[1] = 200;
    DummyAbortTester abort;
    ApplySketchPhotorealism<unsigned char>(layer, tone, grey, &abort, nullptr, c.first);
    EXPECT_EQ(layer.PixelAddress(0, 0)[1], c.second) << c.first;
  }
}

TEST(SketchDabsDrawingTest, OnlyDabsCentredInTheClipAreDrawn) {
  const Rect target(0, 0, 20, 20);
  RasterOperationList ops;
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 8, 8));
  Pixel<unsigned char> opaque(brush->format);
  opaque.data[0] = 0;
  opaque.data[1] = 255;
  brush->FillRect(opaque, brush->GetRect());
  BrushDab dab;
  dab.width = 8.0f;
  dab.dx = 6.0f;
  dab.color = Pixel<unsigned char>(PixelFormat(kColorModelGray, 1, true, 0, 1));
  dab.color.data[1] = 255;
  const struct {
    float x;
    bool drawn;
  } cases[] = {{-2.0f, false}, {0.0f, true}, {19.5f, true}, {20.0f, false}};
  for (const auto& c : cases) {
    Image<unsigned char> layer = ClearGrey<unsigned char>(target);
    BuildPencilSketchOperations<unsigned char>(layer, ops, 3, 8.0f, 1.0, 1, {brush});
    dab.x = c.x;
    dab.y = 10.0f;
    DummyAbortTester abort;
    NullProgressSink silent;
    RenderSketchBrushDabs<unsigned char>({dab}, layer, target, ops, WorkToImageTransformF{}, &abort, &silent);
    EXPECT_EQ(!AlphaAllZero(layer), c.drawn) << c.x;
  }
}

TEST(SketchGrainTest, ThePaperGrainIsHalfTheCanvasThicknessWhenTheCanvasIsOn) {
  const struct {
    bool canvas;
    int thickness;
    float amount;
  } cases[] = {{true, 60, 0.3f}, {true, 0, 0.0f}, {false, 60, 0.0f}, {true, 100000, 0.5f}, {true, -5, 0.0f}};
  for (const auto& c : cases) {
    StrokeSettings s;
    s.canvasEnabled = c.canvas;
    s.parameters.insert(Code::CVpa, c.thickness);
    EXPECT_FLOAT_EQ(SketchGrainAmount(s), c.amount) << c.canvas << " " << c.thickness;
  }
}

TEST(SketchParametersTest, CurvatureCoverageAndThicknessAreHeldToTheirSliders) {
  const struct {
    int value;
    float fraction;
  } cases[] = {{0, 0.0f}, {50, 0.5f}, {100, 1.0f}, {-7, 0.0f}, {1000000, 1.0f}};
  for (const auto& c : cases) {
    ParameterMap p;
    p.insert(Code::PTsc, c.value);
    p.insert(Code::PTco, c.value);
    p.insert(Code::PTth, c.value);
    StrokeSettings settings;
    settings.parameters = p;
    EXPECT_FLOAT_EQ(settings.StrokeCurvature(), c.fraction * c.fraction) << c.value;
    EXPECT_FLOAT_EQ(SketchCoverage(p), c.fraction) << c.value;
    EXPECT_FLOAT_EQ(SketchPaintThickness(p), c.fraction) << c.value;
  }
}

}  // namespace

namespace {

// The alpha of a layer summed, in units of one opaque pixel.
double AlphaMass(const Image<unsigned char>& layer) {
  double sum = 0.0;
  const Rect r = layer.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) sum += layer.PixelAddress(x, y)[1] / 255.0;
  return sum;
}

// Grey marks on a layer of the document's size over `scale` (document over
// rendered), from an opaque brush, so that a mark's graphite is its area.
double MarkMass(bool dabs, bool colorAlpha, double scale) {
  const double s = 1.0 / scale;
  const Rect rect(0, 0, int(std::ceil(600 * s)), int(std::ceil(400 * s)));
  Image<unsigned char> layer = ClearGrey<unsigned char>(rect);
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 8, 8));
  Pixel<unsigned char> opaque(brush->format);
  opaque.data[0] = 0;
  opaque.data[1] = 255;
  brush->FillRect(opaque, brush->GetRect());
  RasterOperationList ops;
  BuildPencilSketchOperations<unsigned char>(layer, ops, 1, float(std::max(3.0, 20.0 * s)), 1.0, 1, {brush});
  Pixel<unsigned char> color(PixelFormat(kColorModelGray, 1, colorAlpha, 0, 1));
  color.Fill(colorAlpha ? 255 : 60);
  if (colorAlpha) color.data[0] = 60;
  DummyAbortTester abort;
  NullProgressSink silent;
  const float narrowest = SketchNarrowestMark(scale);
  if (dabs) {
    std::vector<BrushDab> list;
    for (int k = 0; k < 40; ++k) {
      BrushDab d;
      d.x = 20.0f + 14.0f * float(k);
      d.y = 200.0f;
      d.width = 10.0f;
      d.dx = 8.0f;
      d.color = color;
      list.push_back(d);
    }
    WorkToImageTransformF t;
    t.scaleX = t.scaleY = float(s);
    RenderSketchBrushDabs<unsigned char>(list, layer, rect, ops, t, &abort, &silent, narrowest);
  } else {
    std::vector<CurveStroke> list;
    for (int k = 0; k < 4; ++k) {
      CurveStroke c;
      c.width = 10.0;
      const double y = 160.0 + 20.0 * k;
      c.points = {{40.0, y}, {213.0, y}, {386.0, y}, {560.0, y}};
      c.color = color;
      list.push_back(c);
    }
    WorkToImageTransform t;
    t.scaleX = t.scaleY = s;
    RenderSketchCurveStrokes<unsigned char>(list, layer, ops, t, &abort, &silent, narrowest);
  }
  return AlphaMass(layer) * scale * scale;
}

}  // namespace

// Thumbnails draw marks a fraction of a pixel wide. They must neither vanish
// nor, drawn wider, lay more graphite than the full-size render reduced.
TEST(SketchReducedMarksTest, AReducedRenderLaysTheGraphiteOfTheFullSizeMarks) {
  const struct {
    bool dabs;
    bool colorAlpha;
    double scale;
  } cases[] = {{false, false, 5.0}, {false, false, 25.0}, {false, false, 50.0}, {false, true, 25.0},
               {true, false, 5.0},  {true, false, 25.0},  {true, true, 25.0}};
  for (const auto& c : cases) {
    const double full = MarkMass(c.dabs, c.colorAlpha, 1.0);
    ASSERT_GT(full, 0.0);
    const double reduced = MarkMass(c.dabs, c.colorAlpha, c.scale);
    // Faint widened dabs lose up to a level of 8-bit alpha each.
    EXPECT_NEAR(reduced / full, 1.0, 0.25) << (c.dabs ? "dabs" : "strokes") << " alpha " << c.colorAlpha
                                           << " at 1/" << c.scale;
  }
}

TEST(SketchReducedMarksTest, FullSizeRendersDrawMarksAsTheyAre) {
  EXPECT_EQ(SketchNarrowestMark(1.0), 0.0f);
  EXPECT_EQ(SketchNarrowestMark(0.5), 0.0f);
  EXPECT_GT(SketchNarrowestMark(2.0), 1.0f);
}
