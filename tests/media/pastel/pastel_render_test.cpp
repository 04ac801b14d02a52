// Pastel renders end to end through the full-resolution render, 8- and
// 16-bit, on the sample picture with the factory settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <climits>

#include "media/common/media_test_helpers.h"
#include "media/common/render_driver.h"
#include "pastel_test_support.h"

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

TYPED_TEST(PastelRenderTest, RendersAreRepeatableOnAnyThreadCount) {
  media_test::ExpectRepeatableOnAnyThreadCount(pastel_test::PastelDefaults(), *Picture<TypeParam>());
}

TYPED_TEST(PastelRenderTest, CutsLeaveNoSeamsWithTheCanvasOff) {
  media_test::ExpectNoSeamsWithTheCanvasOff(pastel_test::PastelDefaults(), *Picture<TypeParam>());
}

TEST(PastelDepthsTest, BothDepthsPaintTheSameStrokes) {
  const ParameterMap params = pastel_test::PastelDefaults();
  RenderDriver driver;
  const auto eight = Rendered(driver, params, *Picture<unsigned char>());
  const auto sixteen = Rendered(driver, params, *Picture<unsigned short>());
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

  const media_test::DepthComparison d = media_test::CompareDepths(*eight, *sixteen, 4);
  RecordProperty("MeanAbsoluteDifference", std::to_string(d.meanAbsoluteDifference));
  RecordProperty("ShareWithin4", std::to_string(d.shareWithinTolerance));
}

// The 8-bit steps truncate at whole levels where the 16-bit ones keep the
// fraction, so the finished 8-bit picture comes out about 2.3 levels darker
// (mean 2.35, 95.6 % within 4 with the factory settings). The dab
// composite's floored over is the largest part (about 0.6 of the mean, and
// most of the samples beyond 4); the blend toward the source, the colour
// adjustment, the canvas over and the write add 0.3 to 0.4 each. The painted
// layers alone agree within a level (PastelRendererTest.BothDepthsPaintAlike).
// The bounds hold that difference where it is, so a new loss shows.
TEST(PastelDepthsTest, FinishedDepthsDifferOnlyByTheTruncatingSteps) {
  const ParameterMap params = pastel_test::PastelDefaults();
  RenderDriver driver;
  const auto eight = Rendered(driver, params, *Picture<unsigned char>());
  const auto sixteen = Rendered(driver, params, *Picture<unsigned short>());
  const media_test::DepthComparison d = media_test::CompareDepths(*eight, *sixteen, 4);
  EXPECT_LE(d.meanAbsoluteDifference, 2.5);
  EXPECT_GE(d.shareWithinTolerance, 0.95);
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

TEST(PastelHostileValuesTest, PresetValuesOutsideTheirRangesRenderOrFail) {
  const auto picture = Picture<unsigned char>(120, 80);
  const ParameterMap defaults = pastel_test::PastelDefaults();
  const struct {
    int key;
    QVariant value;
  } values[] = {
      {Code::PTbs, -1000},        {Code::PTbs, 0},           {Code::PTbs, 100000},      {Code::PTbs, INT_MAX},
      {Code::PTth, INT_MIN},      {Code::PTth, 100000},      {Code::PTet, -100000},     {Code::PTet, INT_MAX},
      {Code::PTma, -500},         {Code::PTma, 1000000},     {Code::PTbp, INT_MIN},     {Code::PTbp, 99},
      {Code::CVcs, -100},         {Code::CVcs, 100000},      {Code::CVpa, -1000},       {Code::CVpa, 100000},
      {Code::BKvs, INT_MIN},      {Code::BKvs, INT_MAX},     {Code::BKvf, -1000},       {Code::BKvf, 100000},
      {Code::BKva, 100},          {Code::CVpt, FourCC("zz!!")}, {Code::CVpt, -7},
      {Code::CVct, QStringLiteral("RGB: a b c")},
      {Code::CVct, QStringLiteral("CMYK: 1e40 -5")},
      {Code::BKvc, QStringLiteral("garbage")},
      {FourCC("Clr "), QStringLiteral("HSB: -1 1e9")},
      {Code::PBm1, QStringLiteral("4 1e30 nan inf 99999999 0.5 0.5")},
      {Code::PBm2, QStringLiteral("-5 x y")},
      {Code::PBco, QStringLiteral("9 9 9 9 9")},
  };
  RenderDriver driver;
  for (const auto& v : values) {
    ParameterMap params = defaults;
    params.insert(v.key, v.value);
    const int result = driver.Render(params, *picture).result;
    EXPECT_TRUE(result == 0 || result == -1 || result == -108)
        << FourCCToText(v.key).c_str() << " " << v.value.toString().toStdString() << " gave " << result;
  }
  const struct {
    int key;
    double value;
  } areaValues[] = {{Code::BEsi, -1e9}, {Code::BEsi, 1e9}, {Code::BEbs, -1e9}, {Code::BEbs, 1e9},
                    {Code::BEbl, 1e12}, {Code::BEbt, -1e9}, {Code::BEpr, 1e9},  {Code::BEcv, 1e30}};
  for (const auto& v : areaValues) {
    const ParameterMap params = pastel_test::WithArea(defaults, {{v.key, v.value}});
    const int result = driver.Render(params, *picture).result;
    EXPECT_TRUE(result == 0 || result == -1 || result == -108)
        << FourCCToText(v.key).c_str() << " " << v.value << " gave " << result;
  }
}

}  // namespace
