// Stylize renders end to end through the full-resolution render, 8- and
// 16-bit, colour and line art, on the sample picture.
// The properties every medium shares run in shared_render_properties_test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>

#include "media/stylize/stylize_stroke_renderer.h"
#include "media/stylize/stylize_traits.h"
#include "paint/analysis/segmenter.h"
#include "params/four_char_code.h"
#include "stylize_test_support.h"

namespace {

using media_test::RenderDriver;
using media_test::Rendered;
using media_test::RenderOptions;
using stylize_test::Picture;
using stylize_test::StylizeDefaults;

template <typename T>
std::shared_ptr<StylizePipelineData<T>> StylizeData(const RenderDriver& driver) {
  return media_test::MediumData<StylizePipelineData, T>(driver);
}

// The extremes start inverted so that the first pixel replaces both. An image without pixels
// leaves lowest at INT_MAX, which fails the darkness checks instead of passing them.
struct Spread {
  int lowest = INT_MAX;
  int highest = INT_MIN;
  int largestSample = 0;
};

template <typename T>
Spread SpreadOf(const Image<T>& image) {
  Spread s;
  const Rect r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      // Darkness and brightness are judged on channel 0 alone, while largestSample runs over every
      // channel, alpha included.
      const T* p = image.PixelAddress(x, y);
      s.lowest = std::min(s.lowest, int(p[0]));
      s.highest = std::max(s.highest, int(p[0]));
      for (int c = 0; c < image.format.totalChannels; ++c) s.largestSample = std::max(s.largestSample, int(p[c]));
    }
  return s;
}

const int kModes[] = {Code::STcm, Code::STla};

template <typename T>
class StylizeRenderTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(StylizeRenderTest, Depths);

TYPED_TEST(StylizeRenderTest, BothModesDrawPenWorkWithAndWithoutAlpha) {
  using T = TypeParam;
  // Full scale at 16 bits is 32768, not 65535, so a sample can exceed it there and the
  // largestSample check has something to find. The limits below come to 51 and 153 in 8 bits, 6553
  // and 19660 in 16 bits.
  const int full = sizeof(T) == 1 ? 255 : 32768;
  for (const int mode : kModes)
    for (const bool alpha : {false, true}) {
      const auto plain = Picture<T>();
      const auto picture = alpha ? media_test::WithAlphaRamp(*plain) : plain;
      // A fresh driver for each case, so the stroke data read below comes from this render and not
      // from the mode or alpha before it.
      RenderDriver driver;
      const auto out = Rendered(driver, StylizeDefaults(mode), *picture);
      ASSERT_TRUE(out);
      const Spread s = SpreadOf(*out);
      EXPECT_LT(s.lowest, full / 5) << mode << alpha;
      EXPECT_GT(s.highest, full * 3 / 5) << mode << alpha;
      EXPECT_LE(s.largestSample, full);
      const auto data = StylizeData<T>(driver);
      ASSERT_TRUE(data && data->strokeRenderer);
      // The picture's own contrast could satisfy the spread checks, so the traced strokes are
      // counted as well.
      EXPECT_GT(data->strokeRenderer->backgroundStrokes.size(), 20u);
      // WriteLook takes only an 8-bit image. With a plain if, the 16-bit instantiation would not
      // compile.
      if constexpr (sizeof(T) == 1)
        if (!alpha) stylize_test::WriteLook(*out, mode == Code::STcm ? "stylize_color.png" : "stylize_lineart.png");
    }
}

// Both depths trace the same pen strokes on the same 8-bit working image.
TEST(StylizeDepthsTest, BothDepthsTraceTheSamePenStrokes) {
  for (const int mode : kModes) {
    RenderDriver eightDriver, sixteenDriver;
    const ParameterMap params = StylizeDefaults(mode);
    Rendered(eightDriver, params, *Picture<unsigned char>());
    Rendered(sixteenDriver, params, *Picture<unsigned short>());
    const auto a = StylizeData<unsigned char>(eightDriver)->strokeRenderer;
    const auto b = StylizeData<unsigned short>(sixteenDriver)->strokeRenderer;
    // The counts must match before the loop, which indexes both lists by the size of the first.
    // Widths are compared exactly and paths by their number of points, not by coordinates.
    ASSERT_EQ(a->backgroundStrokes.size(), b->backgroundStrokes.size());
    for (size_t i = 0; i < a->backgroundStrokes.size(); ++i) {
      ASSERT_EQ(a->backgroundStrokes[i].width, b->backgroundStrokes[i].width);
      ASSERT_EQ(a->backgroundStrokes[i].points.size(), b->backgroundStrokes[i].points.size());
    }
  }
}

TEST(StylizeCacheTest, SameParametersKeepTheStrokesAndAnyChangeRebuilds) {
  const auto picture = Picture<unsigned char>(300, 200);
  ParameterMap params = StylizeDefaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  // Fetched once and read again after each later render, so the test relies on the driver keeping
  // this one data object and replacing the members inside it.
  const auto data = StylizeData<unsigned char>(driver);
  const auto renderer = data->strokeRenderer;
  const auto segmenter = data->segmenter;
  ASSERT_TRUE(renderer && segmenter);
  Rendered(driver, params, *picture);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_EQ(data->segmenter, segmenter);

  // A pen colour only the tiles read still rebuilds every stroke.
  params.insert(Code::STec, QStringLiteral("RGB 200 0 0"));
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, renderer);
  EXPECT_NE(data->segmenter, segmenter);

  // A line-art rebuild traces strokes but trains nothing.
  const auto trained = data->segmenter;
  // The baselines are taken again after the colour change, because that render replaced both
  // objects. Compared with the first segmenter, the line-art check would fail even when nothing
  // was trained.
  const auto colourStrokes = data->strokeRenderer;
  params.insert(Code::STsm, Code::STla);
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, colourStrokes);
  EXPECT_EQ(data->segmenter, trained);
}

// Only the brushes are missing: the brush folder exists but is empty, while the factory papers are
// copied in. The temporary folder is declared before the driver and so outlives it. A lowest
// sample under 50 of 255 shows that dark marks are still drawn.
TEST(StylizeRenderTest, RendersWithAnEmptyBrushFolder) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("BrushTextures");
  QDir(dir.path()).mkpath("PaperTextures");
  const QDir papers(stylize_test::FactoryData() + "/PaperTextures");
  for (const QString& file : papers.entryList(QDir::Files))
    QFile::copy(papers.filePath(file), dir.path() + "/PaperTextures/" + file);
  RenderOptions options;
  options.dataFolder = dir.path();
  RenderDriver driver;
  const auto out = Rendered(driver, StylizeDefaults(), *Picture<unsigned char>(240, 160), options);
  ASSERT_TRUE(out);
  EXPECT_LT(SpreadOf(*out).lowest, 50);
}

}  // namespace
