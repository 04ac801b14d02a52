// Pastel renders end to end through the full-resolution render, 8- and
// 16-bit, on the sample picture with the factory settings.
// The properties every medium shares run in shared_render_properties_test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cmath>

#include "media/common/media_test_helpers.h"
#include "params/parameter_schema.h"
#include "presets/preset_file.h"
#include "pastel_test_support.h"
#include "render/render_driver.h"

namespace {

using media_test::AllZero;
using media_test::DataCopy;
using media_test::Picture;
using media_test::RenderDriver;
using media_test::RenderOptions;
using media_test::Rendered;
using media_test::SameBytes;

template <typename T>
std::shared_ptr<PastelPipelineData<T>> PastelData(const RenderDriver& driver) {
  return std::dynamic_pointer_cast<PastelPipelineData<T>>(driver.PipelineData<T>());
}

template <typename T>
class PastelRenderTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PastelRenderTest, Depths);

TEST(PastelDepthsTest, BothDepthsPaintTheSameStrokes) {
  const ParameterMap params = pastel_test::PastelDefaults();
  RenderDriver driver;
  Rendered(driver, params, *Picture<unsigned char>());
  Rendered(driver, params, *Picture<unsigned short>());
  const auto a = PastelData<unsigned char>(driver)->strokeRenderer;
  const auto b = PastelData<unsigned short>(driver)->strokeRenderer;
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->fillStrokes.size(), b->fillStrokes.size());
  for (size_t i = 0; i < a->fillStrokes.size(); ++i) {
    const BrushDab &p = a->fillStrokes[i], &q = b->fillStrokes[i];
    ASSERT_TRUE(p.x == q.x && p.y == q.y && p.width == q.width && p.dx == q.dx && p.dy == q.dy) << i;
    ASSERT_EQ(std::memcmp(p.color.data, q.color.data, size_t(p.color.format.totalChannels)), 0) << i;
  }
  ASSERT_EQ(a->edgeStrokes.size(), b->edgeStrokes.size());
  for (size_t i = 0; i < a->edgeStrokes.size(); ++i) {
    ASSERT_EQ(a->edgeStrokes[i].width, b->edgeStrokes[i].width) << i;
    ASSERT_EQ(a->edgeStrokes[i].points.size(), b->edgeStrokes[i].points.size()) << i;
  }
}

// A copy of the factory data, so a test may take files away.
TYPED_TEST(PastelRenderTest, AMissingBrushFailsTheRenderUntilItIsBack) {
  using T = TypeParam;
  DataCopy data;
  RenderOptions options;
  options.dataFolder = data.dir.path();
  const QString brush = data.Path("BrushTextures/PastelBrush4-10.png");
  ASSERT_TRUE(QFile::rename(brush, brush + ".away"));
  const auto picture = Picture<T>();
  const ParameterMap params = pastel_test::PastelDefaults();

  RenderDriver driver;
  const media_test::RenderOutcome<T> failed = driver.Render(params, *picture, options);
  EXPECT_EQ(int(failed.result), -1);
  EXPECT_FALSE(PastelData<T>(driver)->brushTextures);
  EXPECT_TRUE(AllZero(*failed.output));  // no tile ran

  ASSERT_TRUE(QFile::rename(brush + ".away", brush));
  const auto recovered = Rendered(driver, params, *picture, options);
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*recovered, *Rendered(fresh, params, *picture, options)));
}

TEST(PastelCacheTest, TheSetUpRebuildsOnlyWhatChanged) {
  const auto picture = Picture<unsigned char>();
  ParameterMap params = pastel_test::PastelDefaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  const auto data = PastelData<unsigned char>(driver);
  const auto renderer = data->strokeRenderer;
  const auto canvas = data->mediumCanvasTexture;
  const auto paper = data->paperTexture;
  ASSERT_TRUE(renderer && canvas && paper);

  Rendered(driver, params, *picture);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_NE(data->mediumCanvasTexture, canvas);  // scaled again
  EXPECT_EQ(data->paperTexture, paper);

  params.insert(Code::CVpt, FourCC("CVp3"));
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, renderer);
  EXPECT_NE(data->paperTexture, paper);
}

TEST(PastelCacheTest, APaperThatDoesNotLoadLooksLikeNoPaper) {
  const auto picture = Picture<unsigned char>();
  ParameterMap params = pastel_test::PastelDefaults();
  params.insert(Code::CVpt, Code::CVp0);
  RenderDriver none;
  const auto plain = Rendered(none, params, *picture);
  EXPECT_FALSE(PastelData<unsigned char>(none)->paperTexture);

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
    // After a paper that loaded, too.
    RenderDriver later;
    ParameterMap loaded = params;
    loaded.insert(Code::CVpt, FourCC("CVp3"));
    Rendered(later, loaded, *picture);
    EXPECT_TRUE(SameBytes(*Rendered(later, params, *picture, c.options), *plain)) << c.name;
  }
}

TEST(PastelValuesRenderTest, SettingsThatMustNotChangeThePicture) {
  const auto picture = Picture<unsigned char>();
  const ParameterMap defaults = pastel_test::PastelDefaults();
  RenderDriver driver;
  RenderOptions off;
  off.disableCanvas = true;

  // With the canvas off the paper presses no grain into the pigment.
  ParameterMap noGrain = defaults, grain = defaults;
  noGrain.insert(Code::CVpa, 0);
  grain.insert(Code::CVpa, 80);
  EXPECT_TRUE(SameBytes(*Rendered(driver, grain, *picture, off), *Rendered(driver, noGrain, *picture, off)));

  // Areas without strokes leave the background painting alone.
  ParameterMap noAreas = defaults;
  noAreas.remove(Code::PBco);
  for (int key : {Code::PBm1, Code::PBm2, Code::PBm3}) noAreas.insert(key, QStringLiteral("-1"));
  EXPECT_TRUE(SameBytes(*Rendered(driver, defaults, *picture), *Rendered(driver, noAreas, *picture)));

  // A painted area changes the picture.
  EXPECT_FALSE(SameBytes(*Rendered(driver, pastel_test::WithArea(defaults, {{Code::BEsi, 50}}), *picture),
                         *Rendered(driver, noAreas, *picture)));
}

// An 8-bit RGB patch of squares of two colours, side pixels wide (0: flat).
std::shared_ptr<Image<unsigned char>> Squares(std::array<int, 3> a, std::array<int, 3> b, int side,
                                              int width = 320, int height = 240) {
  auto patch = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelRGB, 3, false, 1, 1),
                                                      Rect(0, 0, width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool second = side > 0 && (x / side + y / side) % 2 == 1;
      unsigned char* p = patch->PixelAddress(x, y);
      for (int c = 0; c < 3; ++c) p[c] = (unsigned char)(second ? b[size_t(c)] : a[size_t(c)]);
    }
  return patch;
}

// Share of the pixels away from the border where a magenta ground shows:
// green well below both red and blue, which neither square colour has.
double MagentaShare(const Image<unsigned char>& image) {
  const Rect r = image.GetRect().Inflated(-16);
  int64_t count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const unsigned char* p = image.PixelAddress(x, y);
      if (int(p[0]) - int(p[1]) > 40 && int(p[2]) - int(p[1]) > 40) ++count;
    }
  return double(count) / double(r.Area());
}

// Close detail keeps the chalk dabs short and few; they must still cover
// the ground. The clear margins of the brush images left it showing through
// eyes and mouths: 20 to 26 % of these patches came out magenta, now 1 to 3 %.
// The chalk's own breaks let a little ground through as well (up to 7 %).
TEST(PastelCoverageTest, FineDetailCoversTheGround) {
  const struct {
    int brushSize;
    int squareSide;
  } cases[] = {{25, 5}, {25, 12}, {65, 20}};
  for (const auto& c : cases) {
    ParameterMap params = pastel_test::PastelDefaults();
    params.insert(Code::PTbs, c.brushSize);
    params.insert(Code::CVct, RgbColorText(255, 0, 255));
    params.insert(Code::CVpa, 0);
    RenderDriver driver;
    const auto out = Rendered(driver, params, *Squares({200, 170, 150}, {50, 40, 40}, c.squareSide));
    ASSERT_TRUE(out);
    EXPECT_LT(MagentaShare(*out), 0.08) << "brush " << c.brushSize << ", squares of " << c.squareSide;
  }
}

// An 8-bit RGB patch shaded like a cheek: light in the middle, darker
// toward the corners.
std::shared_ptr<Image<unsigned char>> ShadedSkin(int side) {
  auto patch = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelRGB, 3, false, 1, 1),
                                                      Rect(0, 0, side, side));
  const int light[3] = {240, 200, 175}, dark[3] = {170, 110, 90};
  const double c = 0.5 * side, corner = std::sqrt(2.0) * c;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double t = std::hypot(x + 0.5 - c, y + 0.5 - c) / corner;
      unsigned char* p = patch->PixelAddress(x, y);
      for (int k = 0; k < 3; ++k) p[k] = (unsigned char)std::lround(light[k] + t * (dark[k] - light[k]));
    }
  return patch;
}

// The chalk lies thin on "Toned Paper", so wherever few strokes overlap the
// paper shows. Strokes that ran only ahead of their seeds left such a band
// behind every colour change they stopped at, and on a shaded cheek the
// strokes stop at every step of the shading: the paper came through 2.6 % of
// this patch, now 0.4 %. The paper's grain is off, so only the strokes count.
TEST(PastelCoverageTest, ShadedSkinCoversTheTonedPaper) {
  ParameterMap params = media_test::RegisteredDefaults(Code::FiPA, 1);
  ASSERT_TRUE(ReadPresetFile(QStringLiteral(DAUBERY_PRESET_DIR "/Pastel__Toned Paper.f1s"), params));
  params.insert(Code::CVct, RgbColorText(255, 0, 255));
  params.insert(Code::CVpa, 0);
  RenderDriver driver;
  const auto out = Rendered(driver, params, *ShadedSkin(320));
  ASSERT_TRUE(out);
  EXPECT_LT(MagentaShare(*out), 0.015);
}

// Mean of each colour channel away from the border.
std::array<double, 3> MeanColor(const Image<unsigned char>& image) {
  std::array<double, 3> sum = {0.0, 0.0, 0.0};
  const Rect r = image.GetRect().Inflated(-16);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < 3; ++c) sum[size_t(c)] += image.PixelAddress(x, y)[c];
  for (double& v : sum) v /= double(r.Area());
  return sum;
}

// A flat dark passage stays dark on a white paper.
TEST(PastelCoverageTest, AFlatDarkPatchStaysDark) {
  for (const int size : {10, 65}) {
    ParameterMap params = pastel_test::PastelDefaults();
    params.insert(Code::PTbs, size);
    RenderDriver driver;
    const auto out = Rendered(driver, params, *Squares({20, 20, 26}, {20, 20, 26}, 0));
    ASSERT_TRUE(out);
    const std::array<double, 3> mean = MeanColor(*out);
    for (int c = 0; c < 3; ++c) EXPECT_LT(mean[size_t(c)], 45.0) << "brush " << size << " channel " << c;
  }
}

}  // namespace
