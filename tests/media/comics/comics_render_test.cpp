// Comics renders end to end through the full-resolution render, 8- and
// 16-bit, colour and black and white, on the sample picture.
// The properties every medium shares run in shared_render_properties_test.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <climits>

#include "comics_test_support.h"
#include "media/comics/comics_stroke_renderer.h"
#include "media/comics/comics_traits.h"
#include "paint/analysis/segmenter.h"
#include "params/four_char_code.h"

namespace {

using comics_test::ComicsDefaults;
using comics_test::Picture;
using comics_test::PictureWithAlpha;
using media_test::RenderDriver;
using media_test::RenderOptions;
using media_test::Rendered;
using media_test::SameBytes;

// The cast shares ownership with the driver, so a pointer taken after one render also shows what
// later renders put into the same data. Pipeline data of another type gives null.
template <typename T>
std::shared_ptr<ComicsPipelineData<T>> ComicsData(const RenderDriver& driver) {
  return std::dynamic_pointer_cast<ComicsPipelineData<T>>(driver.PipelineData<T>());
}

// The extremes start inverted so that the first sample replaces them. lowestAlpha stays at INT_MAX
// for an image without alpha, so read it only when there is one.
struct Spread {
  int lowest = INT_MAX;
  int highest = INT_MIN;
  int largestSample = 0;
  int lowestAlpha = INT_MAX;
};

// The lowest and highest values come from the first sample of each pixel, while largestSample
// takes in every sample, alpha included.
template <typename T>
Spread SpreadOf(const Image<T>& image) {
  Spread s;
  const Rect r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const T* p = image.PixelAddress(x, y);
      s.lowest = std::min(s.lowest, int(p[0]));
      s.highest = std::max(s.highest, int(p[0]));
      for (int c = 0; c < image.format.totalChannels; ++c) s.largestSample = std::max(s.largestSample, int(p[c]));
      if (image.format.hasAlpha) s.lowestAlpha = std::min(s.lowestAlpha, int(p[image.format.AlphaIndex()]));
    }
  return s;
}

const int kModes[] = {Code::COcm, Code::CObm};

template <typename T>
class ComicsRenderTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ComicsRenderTest, Depths);

TYPED_TEST(ComicsRenderTest, BothModesDrawAComicWithAndWithoutAlpha) {
  using T = TypeParam;
  // Full intensity is 32768 at 16 bits, not the 65535 the type could hold.
  const int full = sizeof(T) == 1 ? 255 : 32768;
  for (const int mode : kModes)
    for (const bool alpha : {false, true}) {
      const auto picture = alpha ? PictureWithAlpha<T>() : Picture<T>();
      RenderDriver driver;
      const auto out = Rendered(driver, ComicsDefaults(mode), *picture);
      const Spread s = SpreadOf(*out);
      // Ink and dots well below the lit canvas, paper well above.
      EXPECT_LT(s.lowest, full / 5) << mode << alpha;
      // At 8 bits the two bounds are 51 and 153, at 16 bits 6553 and 19660, so a blank or evenly
      // grey result fails one of them.
      EXPECT_GT(s.highest, full * 3 / 5) << mode << alpha;
      // An 8-bit sample cannot break this. A 16-bit one can, if the arithmetic overshoots 32768.
      EXPECT_LE(s.largestSample, full);
      if (alpha) {
        EXPECT_EQ(s.lowestAlpha, full);  // CVpr off: opaque
      }
    }
}

TYPED_TEST(ComicsRenderTest, AFlatCyanPatchGetsOnlyCyanDots) {
  // Green and blue are full, so their screens lay no magenta or yellow dots.
  using T = TypeParam;
  const int full = sizeof(T) == 1 ? 255 : 32768;
  RenderDriver driver;
  const auto out = Rendered(driver, ComicsDefaults(), *media_test::FlatPicture<T>(0, 255, 255));
  ASSERT_TRUE(out);
  const Rect& r = out->GetRect();
  // Red is left out because the cyan dots are meant to darken it. The minimum over the other two
  // channels must stay above 229 at 8 bits or 29491 at 16.
  int lowestGreenOrBlue = full;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const T* p = out->PixelAddress(x, y);
      lowestGreenOrBlue = std::min({lowestGreenOrBlue, int(p[1]), int(p[2])});
    }
  EXPECT_GT(lowestGreenOrBlue, full * 9 / 10);
}

TEST(ComicsCacheTest, ANewRendererEveryRunButTrainingOnlyOnChange) {
  const auto picture = Picture<unsigned char>(300, 200);
  ParameterMap params = ComicsDefaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  const auto data = ComicsData<unsigned char>(driver);
  // These copies keep the old objects alive, so a new object cannot reuse an old address and
  // comparing pointers really tells kept from remade.
  const auto renderer = data->strokeRenderer;
  const auto segmenter = data->segmenter;
  const auto paper = data->paperTexture;
  ASSERT_TRUE(renderer && segmenter && paper && data->brushTextures);
  EXPECT_EQ(segmenter->clusterCount, 8);

  // Nothing changed, yet the renderer is remade, while the segmenter and the paper are kept.
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, renderer);
  EXPECT_EQ(data->segmenter, segmenter);
  EXPECT_EQ(data->paperTexture, paper);

  // This setting feeds the training but not the paper, so one pointer must change and the other
  // must stay.
  params.insert(Code::CVct, QStringLiteral("RGB: 250 240 200"));
  Rendered(driver, params, *picture);
  EXPECT_NE(data->segmenter, segmenter);
  EXPECT_EQ(data->paperTexture, paper);

  params.insert(Code::CVpt, FourCC("CVp3"));
  Rendered(driver, params, *picture);
  EXPECT_NE(data->paperTexture, paper);

  // Black and white never trains; the last segmenter stays.
  const auto colourSegmenter = data->segmenter;
  // The comparison uses the segmenter of the latest colour render, since the paper change above
  // may have retrained it.
  params.insert(Code::COsm, Code::CObm);
  Rendered(driver, params, *picture);
  EXPECT_EQ(data->segmenter, colourSegmenter);
}

TYPED_TEST(ComicsRenderTest, AMissingOrUnevenPatternFailsUntilItIsMended) {
  using T = TypeParam;
  // The test renames and deletes pattern files, so it works in a copy of the data folder, which
  // the renders reach through options.dataFolder.
  comics_test::DataCopy data;
  RenderOptions options;
  options.dataFolder = data.dir.path();
  const auto picture = Picture<T>(200, 140);
  ParameterMap params = ComicsDefaults();

  const QString brush = data.Path("BrushTextures/Comics3-11.png");
  ASSERT_TRUE(QFile::rename(brush, brush + ".away"));
  RenderDriver driver;
  EXPECT_EQ(int(driver.Render(params, *picture, options).result), -1);
  // The failed load leaves no partial list behind. The next render on this same driver therefore
  // loads again and picks up the restored file.
  EXPECT_FALSE(ComicsData<T>(driver)->brushTextures);
  ASSERT_TRUE(QFile::rename(brush + ".away", brush));
  const auto recovered = Rendered(driver, params, *picture, options);
  // A driver that never failed gives the reference, so equal bytes show that the failure left no
  // trace in the first driver.
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*recovered, *Rendered(fresh, params, *picture, options)));

  // One pattern of another size in the Angled group.
  const QString angled = data.Path("BrushTextures/Comics2-01.png");
  // QFile::copy does not overwrite an existing file, so the old pattern has to go first.
  ASSERT_TRUE(QFile::remove(angled));
  ASSERT_TRUE(QFile::copy(data.Path("BrushTextures/InkBrush3-00.png"), angled));
  params.insert(Code::PTbp, 1);
  RenderDriver uneven;
  EXPECT_EQ(int(uneven.Render(params, *picture, options).result), -1);
  // The odd-sized file is still in place, yet another brush group renders. The unequal sizes fail
  // a render that uses their group, not the load of the whole table.
  params.insert(Code::PTbp, 0);
  EXPECT_EQ(int(uneven.Render(params, *picture, options).result), 0);
}

TEST(ComicsCacheTest, APaperThatDoesNotLoadLooksLikeNoPaper) {
  const auto picture = Picture<unsigned char>(200, 140);
  ParameterMap params = ComicsDefaults();
  params.insert(Code::CVpt, Code::CVp0);
  RenderDriver none;
  const auto plain = Rendered(none, params, *picture);
  comics_test::DataCopy data;
  // Unlike a brush pattern, a paper file that is gone does not fail the render: the picture must
  // match the CVp0 one byte for byte.
  ASSERT_TRUE(QFile::remove(data.Path("PaperTextures/Canvas.png")));
  RenderOptions missing;
  missing.dataFolder = data.dir.path();
  params.insert(Code::CVpt, Code::CVp1);
  RenderDriver driver;
  EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, missing), *plain));
}

}  // namespace
