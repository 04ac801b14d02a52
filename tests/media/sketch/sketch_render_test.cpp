// Pencil sketches end to end through the full-resolution render, 8- and
// 16-bit, on the sample picture with the factory settings.
// The properties every medium shares run in shared_render_properties_test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#include "media/common/media_test_helpers.h"
#include "render/render_driver.h"
#include "sketch_test_support.h"

namespace {

using media_test::DataCopy;
using media_test::Picture;
using media_test::RenderDriver;
using media_test::RenderOptions;
using media_test::Rendered;
using media_test::SameBytes;

template <typename T>
std::shared_ptr<PencilSketchPipelineData<T>> SketchData(const RenderDriver& driver) {
  return std::dynamic_pointer_cast<PencilSketchPipelineData<T>>(driver.PipelineData<T>());
}

template <typename T>
class SketchRenderTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(SketchRenderTest, Depths);

template <typename Stroke>
void ExpectSameColors(const std::vector<Stroke>& a, const std::vector<Stroke>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(std::memcmp(a[i].color.data, b[i].color.data, size_t(a[i].color.format.totalChannels)), 0) << i;
}

void ExpectSameCurves(const std::vector<CurveStroke>& a, const std::vector<CurveStroke>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].width, b[i].width) << i;
    ASSERT_EQ(a[i].points.size(), b[i].points.size()) << i;
    for (size_t j = 0; j < a[i].points.size(); ++j)
      ASSERT_TRUE(a[i].points[j].x == b[i].points[j].x && a[i].points[j].y == b[i].points[j].y) << i;
  }
  ExpectSameColors(a, b);
}

TEST(SketchDepthsTest, BothDepthsDrawTheSameMarks) {
  const ParameterMap params = sketch_test::WithArea(sketch_test::SketchDefaults(), {{Code::BEsi, 20}});
  RenderDriver driver;
  Rendered(driver, params, *Picture<unsigned char>());
  Rendered(driver, params, *Picture<unsigned short>());
  const auto a = SketchData<unsigned char>(driver)->strokeRenderer;
  const auto b = SketchData<unsigned short>(driver)->strokeRenderer;
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(a->hatchStrokes.empty());
  EXPECT_FALSE(a->crossHatchStrokes.empty());
  EXPECT_FALSE(a->shadingDabs.empty());
  EXPECT_FALSE(a->edgeStrokes.empty());
  ExpectSameCurves(a->hatchStrokes, b->hatchStrokes);
  ExpectSameCurves(a->crossHatchStrokes, b->crossHatchStrokes);
  ExpectSameCurves(a->edgeStrokes, b->edgeStrokes);
  ASSERT_EQ(a->layerHatchStrokes.size(), b->layerHatchStrokes.size());
  for (size_t i = 0; i < a->layerHatchStrokes.size(); ++i)
    ExpectSameCurves(a->layerHatchStrokes[i], b->layerHatchStrokes[i]);
  ASSERT_EQ(a->shadingDabs.size(), b->shadingDabs.size());
  for (size_t i = 0; i < a->shadingDabs.size(); ++i) {
    const BrushDab &p = a->shadingDabs[i], &q = b->shadingDabs[i];
    ASSERT_TRUE(p.x == q.x && p.y == q.y && p.width == q.width && p.dx == q.dx && p.dy == q.dy) << i;
  }
  ExpectSameColors(a->shadingDabs, b->shadingDabs);
}

// A copy of the factory data, so a test may take files away.
TYPED_TEST(SketchRenderTest, AMissingBrushFailsTheRenderUntilItIsBack) {
  using T = TypeParam;
  DataCopy data;
  RenderOptions options;
  options.dataFolder = data.dir.path();
  const QString brush = data.Path("BrushTextures/PencilBrush3-10.png");
  ASSERT_TRUE(QFile::rename(brush, brush + ".away"));
  const auto picture = Picture<T>(160, 120);
  const ParameterMap params = sketch_test::SketchDefaults();

  RenderDriver driver;
  EXPECT_EQ(int(driver.Render(params, *picture, options).result), -1);
  EXPECT_FALSE(SketchData<T>(driver)->pencilTextures);

  ASSERT_TRUE(QFile::rename(brush + ".away", brush));
  const auto recovered = Rendered(driver, params, *picture, options);
  EXPECT_TRUE(SketchData<T>(driver)->pencilTextures);
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*recovered, *Rendered(fresh, params, *picture, options)));
}

TYPED_TEST(SketchRenderTest, APaperThatDoesNotLoadLooksLikeNoPaper) {
  using T = TypeParam;
  const auto picture = Picture<T>(200, 150);
  ParameterMap params = sketch_test::SketchDefaults();
  params.insert(Code::CVpt, Code::CVp0);
  RenderDriver none;
  const auto plain = Rendered(none, params, *picture);

  DataCopy data;
  ASSERT_TRUE(QFile::remove(data.Path("PaperTextures/Canvas.png")));
  RenderOptions missing;
  missing.dataFolder = data.dir.path();
  const struct {
    const char* name;
    int32_t code;
    RenderOptions options;
  } cases[] = {
      {"a code without a file", FourCC("CVp2"), {}},
      {"a missing file", Code::CVp1, missing},
  };
  for (const auto& c : cases) {
    params.insert(Code::CVpt, c.code);
    RenderDriver first;
    EXPECT_TRUE(SameBytes(*Rendered(first, params, *picture, c.options), *plain)) << c.name;
    EXPECT_FALSE(SketchData<T>(first)->mediumCanvasTexture) << c.name;
  }
}

template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

// Navy (CIELAB L* 19) is a dark tone: it must get the graphite of the
// neutral grey of its lightness, not stay near paper white because its blue
// channel is bright; at full coverage, which hatches flat tones too, and a
// firm pencil it is a dark pencil tone, well below mid grey (0.36 of white
// is L* 39): the brushes lay enough graphite for overlapping marks to close.
TYPED_TEST(SketchRenderTest, ANavyPatchGetsTheGraphiteOfTheGreyOfItsLightness) {
  using T = TypeParam;
  const auto navy = media_test::FlatPicture<T>(1, 39, 114, 160, 120);
  const auto grey = media_test::FlatPicture<T>(46, 46, 46, 160, 120);
  for (const int coverage : {50, 100}) {
    ParameterMap params = sketch_test::SketchDefaults();
    params.insert(Code::PTco, coverage);
    if (coverage == 100) params.insert(Code::PTth, 75);
    RenderDriver driver;
    const auto drawn = Rendered(driver, params, *navy);
    const auto reference = Rendered(driver, params, *grey);
    ASSERT_TRUE(drawn && reference);
    EXPECT_LE(media_test::MeanFraction(*drawn), media_test::MeanFraction(*reference) + 0.02) << coverage;
    if (coverage == 100) {
      EXPECT_LT(media_test::MeanFraction(*drawn), 0.36) << coverage;
    }
  }
}

// The darkest mean of a column band of the render's middle rows, in 8-bit
// levels of the first sample.
template <typename T>
double DarkestColumn(const Image<T>& image, int left, int right) {
  constexpr double full = sizeof(T) == 1 ? 255.0 : 32768.0;
  const Rect& r = image.GetRect();
  double darkest = 255.0;
  for (int x = left; x < right; ++x) {
    double sum = 0.0;
    for (int y = r.top + 20; y < r.bottom - 20; ++y) sum += image.PixelAddress(x, y)[0];
    darkest = std::min(darkest, sum * 255.0 / full / double(r.Height() - 40));
  }
  return darkest;
}

// A clear edge between two light greys, both of which the pencil leaves as
// paper, is drawn as a contour all the same; where the tone alone set the
// outline's coverage the edge stayed as light as the paper.
TYPED_TEST(SketchRenderTest, AnEdgeBetweenTwoLightTonesIsDrawn) {
  using T = TypeParam;
  constexpr int full = sizeof(T) == 1 ? 255 : 32768;
  auto picture = media_test::FlatPicture<T>(250, 250, 250, 240, 160);
  for (int y = 0; y < 160; ++y)
    for (int x = 120; x < 240; ++x)
      for (int c = 0; c < 3; ++c) picture->PixelAddress(x, y)[c] = T(220 * full / 255);
  RenderDriver driver;
  const auto drawn = Rendered(driver, sketch_test::SketchDefaults(), *picture);
  ASSERT_TRUE(drawn);
  const double paper = std::min(DarkestColumn(*drawn, 20, 90), DarkestColumn(*drawn, 150, 220));
  EXPECT_LT(DarkestColumn(*drawn, 110, 130), paper - 12.0);
}

TEST(SketchCacheTest, TheSetUpRebuildsOnlyWhatChanged) {
  const auto picture = Picture<unsigned char>(200, 150);
  ParameterMap params = sketch_test::SketchDefaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  const auto data = SketchData<unsigned char>(driver);
  const auto renderer = data->strokeRenderer;
  const auto brushes = data->pencilTextures;
  ASSERT_TRUE(renderer && brushes);
  EXPECT_FALSE(data->brushTextures);  // the pencil keeps its own list

  Rendered(driver, params, *picture);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_EQ(data->pencilTextures, brushes);

  // The mask texts are parameters too.
  Rendered(driver, sketch_test::WithArea(params, {{Code::BEsi, 30}}), *picture);
  EXPECT_NE(data->strokeRenderer, renderer);
  EXPECT_EQ(data->strokeRenderer->layerHatchStrokes.size(), 1u);
  EXPECT_EQ(data->pencilTextures, brushes);
}

}  // namespace
