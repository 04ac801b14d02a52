// End-to-end renders of the impasto medium through the full-resolution
// render, on the generated photo-like picture with the factory defaults.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <memory>

#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/media_test_helpers.h"
#include "media/common/render_driver.h"
#include "media/impasto/impasto_stroke_renderer.h"
#include "media/impasto/impasto_traits.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"

namespace {

using namespace Code;
using media_test::AllZero;
using media_test::DataCopy;
using media_test::RenderDriver;
using media_test::RenderOptions;
using media_test::SameBytes;
using media_test::SameCurves;
using media_test::SameDabs;

constexpr int kSeed = 4242;
const QString kMaskStroke = QStringLiteral("1 120 0.5 1 2 0.1 0.1 0.6 0.5");

template <typename T>
const Image<T>& Picture();
template <>
const Image<unsigned char>& Picture<unsigned char>() {
  static const auto picture = MakeSamplePicture8(600, 400);
  return *picture;
}
template <>
const Image<unsigned short>& Picture<unsigned short>() {
  static const auto picture = MakeSamplePicture16(600, 400);
  return *picture;
}

// The schema must be registered before its defaults are read.
ParameterMap Defaults() {
  EnsureRegistered();
  return media_test::MediumDefaults(FiIM, kSeed);
}

// Defaults with one painted area over the middle of the picture.
ParameterMap WithArea() {
  ParameterMap params = Defaults();
  MaskLayerSet areas;
  areas.AddLayer({{BEsi, -40}, {BEbs, 2}, {BEpr, 60}, {BEcu, 50}});
  params.insert(PBco, areas.ToText());
  params.insert(PBm1, kMaskStroke);
  return params;
}

template <typename T>
ImpastoPipelineData<T>* ImpastoData(const RenderDriver& driver) {
  return dynamic_cast<ImpastoPipelineData<T>*>(driver.PipelineData<T>().get());
}

// A copy of the factory data folder that a test may take files out of.
template <typename T>
class ImpastoRenderTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ImpastoRenderTest, Depths);

TYPED_TEST(ImpastoRenderTest, RendersAreDeterministic) {
  const ParameterMap params = WithArea();
  RenderOptions one, many;
  one.pieces = many.pieces = 8;
  one.threads = 1;
  many.threads = std::max(4, QThread::idealThreadCount());
  RenderDriver single, pooled;
  const auto a = single.Render<TypeParam>(params, Picture<TypeParam>(), one);
  const auto b = pooled.Render<TypeParam>(params, Picture<TypeParam>(), many);
  ASSERT_EQ(a.result, 0);
  ASSERT_EQ(b.result, 0);
  EXPECT_FALSE(SameBytes(*a.output, Picture<TypeParam>())) << "the medium paints";
  EXPECT_TRUE(SameBytes(*a.output, *b.output));
}

TYPED_TEST(ImpastoRenderTest, CutsLeaveNoSeamsWithoutTheCanvas) {
  media_test::ExpectNoSeamsWithTheCanvasOff(WithArea(), Picture<TypeParam>());
}

TEST(ImpastoDepthTest, BothDepthsBuildTheSameStrokes) {
  const ParameterMap params = WithArea();
  RenderDriver driver;
  ASSERT_EQ(driver.Render<unsigned char>(params, Picture<unsigned char>()).result, 0);
  ASSERT_EQ(driver.Render<unsigned short>(params, Picture<unsigned short>()).result, 0);
  const auto& r8 = *ImpastoData<unsigned char>(driver)->strokeRenderer;
  const auto& r16 = *ImpastoData<unsigned short>(driver)->strokeRenderer;
  EXPECT_FALSE(r8.impastoStrokes.empty());
  EXPECT_TRUE(SameDabs(r8.fillStrokes, r16.fillStrokes));
  EXPECT_TRUE(SameCurves(r8.impastoStrokes, r16.impastoStrokes));
  EXPECT_TRUE(SameCurves(r8.edgeStrokes, r16.edgeStrokes));
  ASSERT_EQ(r8.layerFillStrokes.size(), r16.layerFillStrokes.size());
  for (size_t i = 0; i < r8.layerFillStrokes.size(); ++i) {
    EXPECT_TRUE(SameDabs(r8.layerFillStrokes[i], r16.layerFillStrokes[i])) << i;
    EXPECT_TRUE(SameCurves(r8.layerImpastoStrokes[i], r16.layerImpastoStrokes[i])) << i;
    EXPECT_TRUE(SameCurves(r8.layerEdgeStrokes[i], r16.layerEdgeStrokes[i])) << i;
  }
}

// The painted layers of the two depths agree to about 0.4 level with no
// bias; the rest comes from the shared finishing's 8-bit over and write, as
// for oil paint: mean 1.77, 99.96 % within 4. The bounds hold that
// difference where it is, so a new loss shows.
TEST(ImpastoDepthTest, SixteenBitsReducedDifferOnlyByTheTruncatingSteps) {
  const ParameterMap params = WithArea();
  RenderDriver driver;
  const auto eight = driver.Render<unsigned char>(params, Picture<unsigned char>());
  const auto sixteen = driver.Render<unsigned short>(params, Picture<unsigned short>());
  ASSERT_EQ(eight.result, 0);
  ASSERT_EQ(sixteen.result, 0);
  const auto comparison = media_test::CompareDepths(*eight.output, *sixteen.output, 4);
  RecordProperty("MeanAbsoluteDifference", std::to_string(comparison.meanAbsoluteDifference));
  RecordProperty("ShareWithin4", std::to_string(comparison.shareWithinTolerance));
  EXPECT_LE(comparison.meanAbsoluteDifference, 1.9);
  EXPECT_GE(comparison.shareWithinTolerance, 0.999);
}

TYPED_TEST(ImpastoRenderTest, MissingBrushFailsUntilItIsBack) {
  const ParameterMap params = Defaults();
  DataCopy data;
  RenderOptions options;
  options.dataFolder = data.Folder();
  const QString brush = data.Path(QStringLiteral("BrushTextures/ImpastoBrush2-11.png"));
  const QString aside = data.Path(QStringLiteral("aside.png"));
  ASSERT_TRUE(QFile::rename(brush, aside));

  RenderDriver driver;
  const auto failed = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
  EXPECT_EQ(failed.result, -1);
  ASSERT_TRUE(ImpastoData<TypeParam>(driver));
  EXPECT_FALSE(ImpastoData<TypeParam>(driver)->brushTextures);
  EXPECT_TRUE(AllZero(*failed.output)) << "no tile may run";
  EXPECT_EQ(driver.Render<TypeParam>(params, Picture<TypeParam>(), options).result, -1) << "still missing";

  ASSERT_TRUE(QFile::rename(aside, brush));
  const auto recovered = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
  EXPECT_EQ(recovered.result, 0);
  RenderDriver fresh;
  const auto reference = fresh.Render<TypeParam>(params, Picture<TypeParam>(), options);
  ASSERT_EQ(reference.result, 0);
  EXPECT_TRUE(SameBytes(*recovered.output, *reference.output));
}

TYPED_TEST(ImpastoRenderTest, SecondRenderKeepsTheStrokesAndPreparesTheRest) {
  const ParameterMap params = WithArea();
  RenderDriver driver;
  const auto first = driver.Render<TypeParam>(params, Picture<TypeParam>());
  ASSERT_EQ(first.result, 0);
  ImpastoPipelineData<TypeParam>* data = ImpastoData<TypeParam>(driver);
  ASSERT_TRUE(data);
  const auto renderer = data->strokeRenderer;
  ASSERT_TRUE(renderer && data->mediumCanvasTexture);
  for (auto& mask : data->layerMaskImages) mask.reset();

  const auto second = driver.Render<TypeParam>(params, Picture<TypeParam>());
  ASSERT_EQ(second.result, 0);
  data = ImpastoData<TypeParam>(driver);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_TRUE(data->GetLayerMask(0, kPassFinal));
  EXPECT_TRUE(SameBytes(*second.output, *first.output));
}

TYPED_TEST(ImpastoRenderTest, PapersThatDoNotLoadRenderAsNoPaper) {
  ParameterMap params = Defaults();
  params.insert(CVpt, CVp0);
  RenderDriver plain;
  const auto reference = plain.Render<TypeParam>(params, Picture<TypeParam>());
  ASSERT_EQ(reference.result, 0);

  DataCopy data;
  ASSERT_TRUE(QFile::remove(data.Path(QStringLiteral("PaperTextures/Canvas.png"))));
  struct Case {
    const char* name;
    int paper;
    bool withoutCanvasFile;
  };
  const Case cases[] = {{"CVp2 has no file", FourCC("CVp2"), false}, {"missing file", CVp1, true}};
  for (const Case& c : cases) {
    params.insert(CVpt, c.paper);
    RenderOptions options;
    if (c.withoutCanvasFile) options.dataFolder = data.Folder();
    RenderDriver driver;
    const auto first = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
    ASSERT_EQ(first.result, 0) << c.name;
    EXPECT_TRUE(SameBytes(*first.output, *reference.output)) << c.name;
  }
}

TEST(ImpastoHostileValuesTest, EveryRenderEndsInACode) {
  const auto picture = MakeSamplePicture8(120, 80);
  MaskLayerSet extremes;
  extremes.AddLayer({{BEsi, 1000000}, {BEbs, 1000000}, {BEcu, 1000000}, {BEco, 1000000}, {BEsd, 1000000}});
  extremes.AddLayer({{BEsi, -1000000}, {BEbs, -1000000}, {BEcu, -1000000}, {BEco, -1000000}, {BEsd, -1000000}});
  extremes.AddLayer({{BEsi, QStringLiteral("nan")}, {BEbs, 1e300}, {BEcu, QStringLiteral("inf")}, {BEco, 1e300}});
  struct Case {
    int key;
    QVariant value;
  };
  const Case cases[] = {
      {PTbs, -1000000000},
      {PTbs, 0},
      {PTbs, 1000000000},
      {PTbs, 1e300},
      {PTsc, -1000000000},
      {PTsc, 1000000000},
      {PTco, -1000000000},
      {PTco, 1000000000},
      {PTth, -1000000000},
      {PTth, 1000000000},
      {PTet, -1000000000},
      {PTet, 1000000000},
      {PTma, -1000000000},
      {PTma, 0},
      {PTma, 1000000},
      {PTma, 1000000000},
      {PTbp, -1000000000},
      {PTbp, 1000000000},
      {COcv, -1000000000},
      {COcv, 1000000000},
      {CVcs, -1000000000},
      {CVcs, 0},
      {CVcs, 1000000000},
      {CVpa, -1000000000},
      {CVpa, 1000000000},
      {CVpt, 0},
      {CVpt, 123456},
      {CVpt, QStringLiteral("CVp1")},
      {CVct, QStringLiteral("RGB: x, y, z")},
      {CVct, QString()},
      {PBco, extremes.ToText()},
      {PBco, QStringLiteral("3 9 x y z")},
      {PBm1, QStringLiteral("abc")},
      {PBm2, QStringLiteral("2000000000 1 2")},
      {PBm3, QStringLiteral("-1")},
  };
  for (const Case& c : cases) {
    ParameterMap params = Defaults();
    params.insert(c.key, c.value);
    if (c.key == PBco) {
      params.insert(PBm1, kMaskStroke);
      params.insert(PBm2, kMaskStroke);
      params.insert(PBm3, kMaskStroke);
    }
    RenderDriver driver;
    const int code = driver.Render<unsigned char>(params, *picture).result;
    EXPECT_TRUE(code == 0 || code == -1 || code == -108) << c.key << " " << c.value.toString().toStdString();
  }
}

}  // namespace
