// End-to-end renders of the oil-paint medium through the full-resolution
// render, on the generated photo-like picture with the factory defaults.
// The properties every medium shares run in shared_render_properties_test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <memory>

#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/media_test_helpers.h"
#include "media/paint/paint_stroke_renderer.h"
#include "media/paint/paint_test_support.h"
#include "media/paint/paint_traits.h"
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
using paint_test::Defaults;
using paint_test::WithArea;

// Only the two specialisations below have a body, so a test that asks for another sample type
// fails at link time.
template <typename T>
const Image<T>& Picture();
template <>
const Image<unsigned char>& Picture<unsigned char>() {
  // The picture is made on the first call and lives to the end of the program. The tests that use
  // it share this one object, which is why it is handed out as const.
  static const auto picture = MakeSamplePicture8(600, 400);
  return *picture;
}
template <>
const Image<unsigned short>& Picture<unsigned short>() {
  static const auto picture = MakeSamplePicture16(600, 400);
  return *picture;
}

// Reads the oil-paint data that a render left in the driver. The result is a plain pointer that
// owns nothing, and it is null when the driver holds no data for this depth or data of another
// medium, so tests that expect trouble check it before use.
template <typename T>
PaintPipelineData<T>* PaintData(const RenderDriver& driver) {
  return dynamic_cast<PaintPipelineData<T>*>(driver.PipelineData<T>().get());
}

// A copy of the factory data folder that a test may take files out of.
template <typename T>
class PaintRenderTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PaintRenderTest, Depths);

// One driver renders both depths, and the 8-bit data are read only after the 16-bit render. The
// test therefore also needs the driver to keep the data of one depth while it renders the other.
// Strokes are compared rather than pixels, since the same geometry and colours should come out
// whatever the sample type.
TEST(PaintDepthTest, BothDepthsBuildTheSameStrokes) {
  const ParameterMap params = WithArea();
  RenderDriver driver;
  ASSERT_EQ(driver.Render<unsigned char>(params, Picture<unsigned char>()).result, 0);
  ASSERT_EQ(driver.Render<unsigned short>(params, Picture<unsigned short>()).result, 0);
  const auto& r8 = *PaintData<unsigned char>(driver)->strokeRenderer;
  const auto& r16 = *PaintData<unsigned short>(driver)->strokeRenderer;
  EXPECT_FALSE(r8.fillStrokes.empty());
  EXPECT_TRUE(SameDabs(r8.fillStrokes, r16.fillStrokes));
  EXPECT_TRUE(SameCurves(r8.edgeStrokes, r16.edgeStrokes));
  // The loop below indexes the lists of both renderers by one counter, so unequal area counts have
  // to stop the test here.
  ASSERT_EQ(r8.layerFillStrokes.size(), r16.layerFillStrokes.size());
  for (size_t i = 0; i < r8.layerFillStrokes.size(); ++i) {
    EXPECT_TRUE(SameDabs(r8.layerFillStrokes[i], r16.layerFillStrokes[i])) << i;
    EXPECT_TRUE(SameCurves(r8.layerEdgeStrokes[i], r16.layerEdgeStrokes[i])) << i;
  }
}

TYPED_TEST(PaintRenderTest, ANearWhitePatchGetsNoCast) {
  // A warm white (spread 12 levels) keeps its faint tint: the stroke colour
  // variation may not push its saturation up.
  using T = TypeParam;
  ParameterMap params = Defaults();
  params.insert(COcv, 40);
  RenderDriver driver;
  const auto out = media_test::Rendered(driver, params, *media_test::FlatPicture<T>(236, 228, 224));
  ASSERT_TRUE(out);
  const std::array<double, 3> mean = media_test::MeanLevels(*out);
  // Red minus blue of the flat patch is 236 - 224 = 12. The painted mean has to stay between 6 and
  // 15: above that the paint has gained a cast, below it the faint tint has been washed out to
  // grey.
  EXPECT_LT(mean[0] - mean[2], 12.0 + 3.0);
  EXPECT_GT(mean[0] - mean[2], 12.0 - 6.0);
}

TYPED_TEST(PaintRenderTest, MissingBrushFailsUntilItIsBack) {
  const ParameterMap params = Defaults();
  // The brush is taken out of a private copy of the data folder, so other tests still find the
  // whole set.
  DataCopy data;
  RenderOptions options;
  options.dataFolder = data.Folder();
  const QString brush = data.Path(QStringLiteral("BrushTextures/PaintBrush3-01.png"));
  const QString aside = data.Path(QStringLiteral("aside.png"));
  // The file is moved aside and not deleted, because the second half of the test puts the same
  // file back.
  ASSERT_TRUE(QFile::rename(brush, aside));

  RenderDriver driver;
  const auto failed = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
  // The failed render still leaves pipeline data behind, but with no brush table in them. The
  // output has to stay zero throughout, which shows that the failure came before the first tile
  // was painted.
  EXPECT_EQ(failed.result, -1);
  ASSERT_TRUE(PaintData<TypeParam>(driver));
  EXPECT_FALSE(PaintData<TypeParam>(driver)->brushTextures);
  EXPECT_TRUE(AllZero(*failed.output)) << "no tile may run";

  ASSERT_TRUE(QFile::rename(aside, brush));
  // The same driver is used again on purpose: a failed load must not be remembered as a result. A
  // fresh driver then gives the reference, so that traces of the failure would show up as
  // differing bytes.
  const auto recovered = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
  EXPECT_EQ(recovered.result, 0);
  RenderDriver fresh;
  const auto reference = fresh.Render<TypeParam>(params, Picture<TypeParam>(), options);
  ASSERT_EQ(reference.result, 0);
  EXPECT_TRUE(SameBytes(*recovered.output, *reference.output));
}

TYPED_TEST(PaintRenderTest, SecondRenderKeepsTheStrokesAndPreparesTheRest) {
  const ParameterMap params = WithArea();
  RenderDriver driver;
  const auto first = driver.Render<TypeParam>(params, Picture<TypeParam>());
  ASSERT_EQ(first.result, 0);
  PaintPipelineData<TypeParam>* data = PaintData<TypeParam>(driver);
  ASSERT_TRUE(data);
  // These two are compared with what the second render leaves: the stroke renderer has to be the
  // same object, the scaled canvas a new one.
  const auto renderer = data->strokeRenderer;
  const auto canvas = data->mediumCanvasTexture;
  ASSERT_TRUE(renderer && canvas);
  // Dropped masks must come back although the strokes are kept.
  for (auto& mask : data->layerMaskImages) mask.reset();

  const auto second = driver.Render<TypeParam>(params, Picture<TypeParam>());
  ASSERT_EQ(second.result, 0);
  // The pointer is fetched again after the render instead of relying on the data object having
  // stayed in place.
  data = PaintData<TypeParam>(driver);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_NE(data->mediumCanvasTexture, canvas);
  EXPECT_TRUE(data->GetLayerMask(0, kPassFinal));
  // Keeping the strokes and preparing the rest anew has to give the very bytes of the first
  // render, area included.
  EXPECT_TRUE(SameBytes(*second.output, *first.output));
}

TYPED_TEST(PaintRenderTest, PapersThatDoNotLoadRenderAsNoPaper) {
  ParameterMap params = Defaults();
  // The reference is rendered with the paper switched off. Each case below has to match it byte
  // for byte, so a paper that fails to load leaves no trace and is not an error either.
  params.insert(CVpt, CVp0);
  RenderDriver plain;
  const auto reference = plain.Render<TypeParam>(params, Picture<TypeParam>());
  ASSERT_EQ(reference.result, 0);
  EXPECT_FALSE(PaintData<TypeParam>(plain)->paperTexture);

  DataCopy data;
  ASSERT_TRUE(QFile::remove(data.Path(QStringLiteral("PaperTextures/Canvas.png"))));
  struct Case {
    const char* name;
    int paper;
    bool withoutCanvasFile;
  };
  // Three ways to end up without a paper: a code that has no file, a number that is no paper code,
  // and a known paper whose file was removed from the copied folder. Only the last one reads from
  // that copy.
  const Case cases[] = {{"CVp2 has no file", FourCC("CVp2"), false},
                        {"unknown code", 777, false},
                        {"missing file", CVp1, true}};
  for (const Case& c : cases) {
    params.insert(CVpt, c.paper);
    RenderOptions options;
    if (c.withoutCanvasFile) options.dataFolder = data.Folder();
    RenderDriver driver;
    const auto first = driver.Render<TypeParam>(params, Picture<TypeParam>(), options);
    ASSERT_EQ(first.result, 0) << c.name;
    EXPECT_TRUE(SameBytes(*first.output, *reference.output)) << c.name;

    // After a paper that did load.
    RenderDriver later;
    // This driver first renders with another paper and then with the failing one, so a texture
    // left over from the first render would change the bytes.
    ParameterMap loaded = params;
    loaded.insert(CVpt, FourCC("CVp3"));
    ASSERT_EQ(later.Render<TypeParam>(loaded, Picture<TypeParam>(), options).result, 0);
    const auto again = later.Render<TypeParam>(params, Picture<TypeParam>(), options);
    ASSERT_EQ(again.result, 0) << c.name;
    EXPECT_TRUE(SameBytes(*again.output, *reference.output)) << c.name;
  }
}

}  // namespace

namespace {

// Mean absolute difference of two images' samples over a rectangle.
double MeanDifference(const Image<unsigned char>& a, const Image<unsigned char>& b, const Rect& r) {
  // The sample picture and the renders are RGB.
  const int channels = 3;
  // The samples are widened to int before the subtraction, so a darker sample in the first image
  // gives a negative number that abs can turn round.
  double sum = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < channels; ++c)
        sum += std::abs(int(a.PixelAddress(x, y)[c]) - int(b.PixelAddress(x, y)[c]));
  // Divides by the number of samples, not pixels: the band of 400 x 11 pixels below has 13200 of
  // them. The rectangle must not be empty, or this would be 0 divided by 0.
  return sum / (double(r.Area()) * 3);
}

// A band painted across the photo with Photorealism +100 looks like the
// photo inside it and leaves the painting alone far from it.
TEST(PaintMaskedAreaTest, APhotorealBandChangesOnlyTheBand) {
  const Image<unsigned char>& photo = Picture<unsigned char>();
  const ParameterMap plain = Defaults();
  ParameterMap masked = plain;
  masked.insert(PBco, media_test::AreasText({{BEpr, 100}}));
  // One stroke of size 0.3 (a core of about 36 pixels here), no feather.
  masked.insert(PBm1, QStringLiteral("1 0.3 0 1 2 0.05 0.5 0.95 0.5"));
  masked.insert(PBm2, QStringLiteral("-1"));
  masked.insert(PBm3, QStringLiteral("-1"));
  RenderDriver driver;
  const auto painted = media_test::Rendered(driver, plain, photo);
  const auto banded = media_test::Rendered(driver, masked, photo);
  ASSERT_TRUE(painted && banded);

  // Rows 195 to 205 lie about the middle of the 400-row picture, well within the core of about 36
  // pixels, so the soft rim of the stroke does not enter the mean.
  const Rect band(100, 195, 500, 206);
  // The first check shows that the band changed at all, the second that it moved towards the photo
  // and not just somewhere else.
  EXPECT_GT(MeanDifference(*painted, *banded, band), 1.0);
  EXPECT_LT(MeanDifference(*banded, photo, band), MeanDifference(*painted, photo, band));
  for (const Rect& far : {Rect(0, 0, 600, 60), Rect(0, 340, 600, 400)})
    EXPECT_EQ(MeanDifference(*painted, *banded, far), 0.0) << far.top;
}

}  // namespace
