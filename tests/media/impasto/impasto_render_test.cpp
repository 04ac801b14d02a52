// End-to-end renders of the impasto medium through the full-resolution
// render, on the generated photo-like picture with the factory defaults.
// The properties every medium shares run in shared_render_properties_test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <memory>

#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/media_test_helpers.h"
#include "media/impasto/impasto_stroke_renderer.h"
#include "media/impasto/impasto_test_support.h"
#include "media/impasto/impasto_traits.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "render/render_driver.h"

namespace {

using namespace Code;
using media_test::AllZero;
using media_test::DataCopy;
using media_test::RenderDriver;
using media_test::RenderOptions;
using media_test::SameBytes;
using media_test::SameCurves;
using media_test::SameDabs;
using impasto_test::Defaults;
using impasto_test::WithArea;

template <typename T>
const Image<T>& Picture();
template <>
const Image<unsigned char>& Picture<unsigned char>() {
  // Built on first use and kept for the whole run, so the returned reference stays valid and the
  // tests share one picture.
  static const auto picture = MakeSamplePicture8(600, 400);
  return *picture;
}
template <>
const Image<unsigned short>& Picture<unsigned short>() {
  static const auto picture = MakeSamplePicture16(600, 400);
  return *picture;
}

// Null when the driver holds no impasto data for this depth. The pointer is borrowed from the
// driver, so tests fetch it again after another render.
template <typename T>
ImpastoPipelineData<T>* ImpastoData(const RenderDriver& driver) {
  return dynamic_cast<ImpastoPipelineData<T>*>(driver.PipelineData<T>().get());
}

// A copy of the factory data folder that a test may take files out of.
template <typename T>
class ImpastoRenderTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ImpastoRenderTest, Depths);

TEST(ImpastoDepthTest, BothDepthsBuildTheSameStrokes) {
  const ParameterMap params = WithArea();
  RenderDriver driver;
  ASSERT_EQ(driver.Render<unsigned char>(params, Picture<unsigned char>()).result, 0);
  ASSERT_EQ(driver.Render<unsigned short>(params, Picture<unsigned short>()).result, 0);
  // The driver keeps data per depth, so the 8-bit renderer can still be read after the 16-bit
  // render.
  const auto& r8 = *ImpastoData<unsigned char>(driver)->strokeRenderer;
  const auto& r16 = *ImpastoData<unsigned short>(driver)->strokeRenderer;
  // Without this, two empty lists would pass as equal strokes.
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

TYPED_TEST(ImpastoRenderTest, ANearWhitePatchGetsNoCast) {
  // A warm white (spread 12 levels) keeps its faint tint: the stroke colour
  // variation may not push its saturation up.
  using T = TypeParam;
  ParameterMap params = Defaults();
  // Turns the colour variation on; the patch is flat, so a cast in the mean can only come from the
  // medium.
  params.insert(COcv, 40);
  RenderDriver driver;
  const auto out = media_test::Rendered(driver, params, *media_test::FlatPicture<T>(236, 228, 224));
  ASSERT_TRUE(out);
  const std::array<double, 3> mean = media_test::MeanLevels(*out);
  // Red minus blue starts at 236 - 224 = 12 and has to end between 6 and 15: the tint may fade
  // more than it may grow.
  EXPECT_LT(mean[0] - mean[2], 12.0 + 3.0);
  EXPECT_GT(mean[0] - mean[2], 12.0 - 6.0);
}

TYPED_TEST(ImpastoRenderTest, MissingBrushFailsUntilItIsBack) {
  const ParameterMap params = Defaults();
  DataCopy data;
  RenderOptions options;
  // Rendering from a copy lets the test move a brush file without touching the data folder other
  // tests read.
  options.dataFolder = data.Folder();
  const QString brush = data.Path(QStringLiteral("BrushTextures/ImpastoBrush2-11.png"));
  const QString aside = data.Path(QStringLiteral("aside.png"));
  ASSERT_TRUE(QFile::rename(brush, aside));

  RenderDriver driver;
  const auto failed = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
  EXPECT_EQ(failed.result, -1);
  ASSERT_TRUE(ImpastoData<TypeParam>(driver));
  // The data object exists after the failure but holds no brush table, so a half-loaded one is not
  // mistaken for a finished one by the next render.
  EXPECT_FALSE(ImpastoData<TypeParam>(driver)->brushTextures);
  EXPECT_TRUE(AllZero(*failed.output)) << "no tile may run";
  EXPECT_EQ(driver.Render<TypeParam>(params, Picture<TypeParam>(), options).result, -1) << "still missing";

  ASSERT_TRUE(QFile::rename(aside, brush));
  // The same driver that failed twice has to load the brushes now; a remembered failure would
  // still give -1.
  const auto recovered = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
  EXPECT_EQ(recovered.result, 0);
  // A driver that never failed gives the reference, so anything left over from the failed renders
  // would show as a byte difference.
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
  // Dropping the masks by hand makes their presence after the second render proof that they were
  // prepared again, not merely kept.
  for (auto& mask : data->layerMaskImages) mask.reset();

  const auto second = driver.Render<TypeParam>(params, Picture<TypeParam>());
  ASSERT_EQ(second.result, 0);
  data = ImpastoData<TypeParam>(driver);
  // Compares the pointer, not the strokes: a rebuild would give equal strokes and go unnoticed
  // otherwise.
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_TRUE(data->GetLayerMask(0, kPassFinal));
  EXPECT_TRUE(SameBytes(*second.output, *first.output));
}

TYPED_TEST(ImpastoRenderTest, PapersThatDoNotLoadRenderAsNoPaper) {
  ParameterMap params = Defaults();
  // The reference is a render with no paper chosen; both cases below must match it byte for byte.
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
  // Two ways to end up without a paper: a code that has no file in the full data folder, and a
  // code whose file was removed from the copy. Only the second case renders from the copy.
  const Case cases[] = {{"CVp2 has no file", FourCC("CVp2"), false}, {"missing file", CVp1, true}};
  for (const Case& c : cases) {
    params.insert(CVpt, c.paper);
    RenderOptions options;
    if (c.withoutCanvasFile) options.dataFolder = data.Folder();
    // A driver per case, so no paper or canvas carries over from the one before.
    RenderDriver driver;
    const auto first = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
    // A missing paper is tolerated, unlike a missing brush, which fails the render.
    ASSERT_EQ(first.result, 0) << c.name;
    EXPECT_TRUE(SameBytes(*first.output, *reference.output)) << c.name;
  }
}

}  // namespace
