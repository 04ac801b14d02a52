// Stylize renders end to end through the full-resolution render, 8- and
// 16-bit, colour and line art, on the sample picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#include "media/stylize/stylize_stroke_renderer.h"
#include "media/stylize/stylize_traits.h"
#include "paint/analysis/segmenter.h"
#include "params/four_char_code.h"
#include "stylize_test_support.h"

namespace {

using media_test::DifferingShare;
using media_test::RenderDriver;
using media_test::Rendered;
using media_test::RenderOptions;
using media_test::SameBytes;
using stylize_test::Picture;
using stylize_test::StylizeDefaults;

template <typename T>
std::shared_ptr<StylizePipelineData<T>> StylizeData(const RenderDriver& driver) {
  return media_test::MediumData<StylizePipelineData, T>(driver);
}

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
  const int full = sizeof(T) == 1 ? 255 : 32768;
  for (const int mode : kModes)
    for (const bool alpha : {false, true}) {
      const auto plain = Picture<T>();
      const auto picture = alpha ? media_test::WithAlphaRamp(*plain) : plain;
      RenderDriver driver;
      const auto out = Rendered(driver, StylizeDefaults(mode), *picture);
      ASSERT_TRUE(out);
      const Spread s = SpreadOf(*out);
      EXPECT_LT(s.lowest, full / 5) << mode << alpha;
      EXPECT_GT(s.highest, full * 3 / 5) << mode << alpha;
      EXPECT_LE(s.largestSample, full);
      const auto data = StylizeData<T>(driver);
      ASSERT_TRUE(data && data->strokeRenderer);
      EXPECT_GT(data->strokeRenderer->backgroundStrokes.size(), 20u);
      if constexpr (sizeof(T) == 1)
        if (!alpha) stylize_test::WriteLook(*out, mode == Code::STcm ? "stylize_color.png" : "stylize_lineart.png");
    }
}

// Piece counts 1, 7 and 16 give the same bytes, at the defaults and under
// stress (long strokes, large brush, a wide area with full pen width), line
// art at the darkest shadow threshold included.
TYPED_TEST(StylizeRenderTest, CutsLeaveNoSeams) {
  using T = TypeParam;
  const auto picture = Picture<T>(360, 240);
  ParameterMap stress = StylizeDefaults();
  stress.insert(Code::PTma, 100);
  stress.insert(Code::PTbs, 100);
  stress = stylize_test::WithArea(stress, {{Code::BEsi, 100}, {Code::BEbl, 100}, {Code::BEbt, 100}},
                                  stylize_test::WideStroke());
  struct Case {
    int mode;
    bool stressed;
    int threshold;  // STtr; -1 the factory value
  };
  const Case cases[] = {{Code::STcm, false, -1}, {Code::STcm, true, -1}, {Code::STla, false, -1},
                        {Code::STla, true, -1},  {Code::STla, false, 100}};
  for (const Case& c : cases) {
    ParameterMap params = c.stressed ? stress : StylizeDefaults();
    params.insert(Code::STsm, c.mode);
    if (c.threshold >= 0) params.insert(Code::STtr, c.threshold);
    params.insert(Code::CVpt, Code::CVp0);
    RenderDriver driver;
    RenderOptions whole;
    whole.disableCanvas = true;
    whole.pieces = 1;
    const auto reference = Rendered(driver, params, *picture, whole);
    for (const int pieces : {7, 16}) {
      RenderOptions cut = whole;
      cut.pieces = pieces;
      EXPECT_EQ(DifferingShare(*Rendered(driver, params, *picture, cut), *reference), 0.0)
          << "mode " << c.mode << (c.stressed ? " stressed" : " defaults") << " STtr " << c.threshold << ", "
          << pieces << " pieces";
    }
  }
}

// Two runs and any pool size give the same bytes.
TYPED_TEST(StylizeRenderTest, RendersAreDeterministic) {
  using T = TypeParam;
  const auto picture = Picture<T>(300, 200);
  for (const int mode : kModes) {
    const ParameterMap params = StylizeDefaults(mode);
    RenderOptions options;
    options.pieces = 8;
    std::shared_ptr<Image<T>> reference;
    for (const int threads : {0, 1, 2, 8}) {
      RenderDriver driver;
      options.threads = threads;
      const auto out = Rendered(driver, params, *picture, options);
      if (!reference)
        reference = out;
      else
        EXPECT_TRUE(SameBytes(*out, *reference)) << "mode " << mode << ", " << threads << " threads";
    }
  }
}

TEST(StylizeDepthsTest, SixteenBitsFollowEightBits) {
  for (const int mode : kModes) {
    RenderDriver eightDriver, sixteenDriver;
    const ParameterMap params = StylizeDefaults(mode);
    const auto eight = Rendered(eightDriver, params, *Picture<unsigned char>());
    const auto sixteen = Rendered(sixteenDriver, params, *Picture<unsigned short>());
    // Both depths trace the same pen strokes on the same 8-bit working image.
    const auto a = StylizeData<unsigned char>(eightDriver)->strokeRenderer;
    const auto b = StylizeData<unsigned short>(sixteenDriver)->strokeRenderer;
    ASSERT_EQ(a->backgroundStrokes.size(), b->backgroundStrokes.size());
    for (size_t i = 0; i < a->backgroundStrokes.size(); ++i) {
      ASSERT_EQ(a->backgroundStrokes[i].width, b->backgroundStrokes[i].width);
      ASSERT_EQ(a->backgroundStrokes[i].points.size(), b->backgroundStrokes[i].points.size());
    }
    const media_test::DepthComparison d = media_test::CompareDepths(*eight, *sixteen, 3);
    std::printf("[ depths ] mode %s: mean %.3f, within 3: %.4f\n", mode == Code::STcm ? "colour" : "line art",
                d.meanAbsoluteDifference, d.shareWithinTolerance);
    // The 8-bit chain truncates where the 16-bit one keeps 15 bits: the
    // finishing leaves white paper at 254 in 8 bits (about 1 level on most
    // pixels), the segmenter's lightness moves by 1 to 3, and the line-art
    // shading's hard cut on the source shifts its edges where the 16-bit
    // source lies across the 8-bit threshold. Measured 1.99 / 97.5 % in
    // colour and 1.94 / 98.6 % in line art.
    const bool colour = mode == Code::STcm;
    EXPECT_LE(d.meanAbsoluteDifference, colour ? 2.1 : 2.05) << mode;
    EXPECT_GE(d.shareWithinTolerance, colour ? 0.97 : 0.98) << mode;
  }
}

TEST(StylizeCacheTest, SameParametersKeepTheStrokesAndAnyChangeRebuilds) {
  const auto picture = Picture<unsigned char>(300, 200);
  ParameterMap params = StylizeDefaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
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
  const auto colourStrokes = data->strokeRenderer;
  params.insert(Code::STsm, Code::STla);
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, colourStrokes);
  EXPECT_EQ(data->segmenter, trained);
}

// Values no control gives still render, within the controls' range.
TYPED_TEST(StylizeRenderTest, HostileValuesRender) {
  using T = TypeParam;
  const auto picture = Picture<T>(240, 160);
  const int full = sizeof(T) == 1 ? 255 : 32768;
  std::vector<std::pair<const char*, ParameterMap>> cases;
  ParameterMap many = StylizeDefaults();
  many.insert(Code::STcl, 1000000);
  cases.push_back({"STcl 1e6", many});
  for (const int v : {-1000, 1000})
    for (const int mode : kModes) {
      ParameterMap p = StylizeDefaults(mode);
      p = stylize_test::WithArea(p, {{Code::BEsi, v}, {Code::BEbt, v}, {Code::BEco, v}, {Code::BEcu, v}, {Code::BEps, 1}},
                                 stylize_test::WideStroke());
      cases.push_back({v > 0 ? "area +1000" : "area -1000", p});
    }
  {
    QMap<int, QVariant> area;
    MaskLayerSet set;
    for (int i = 0; i < 10; ++i) set.AddLayer(area);
    ParameterMap p = StylizeDefaults();
    p.insert(Code::PBco, set.ToText());
    cases.push_back({"10 areas", p});
  }
  ParameterMap wide = StylizeDefaults();
  wide.insert(Code::STpw, 1000000);
  wide.insert(Code::STss, -1000000);
  wide.insert(Code::STnl, 1000000);
  cases.push_back({"pen values out of range", wide});
  for (const auto& c : cases) {
    RenderDriver driver;
    const auto out = Rendered(driver, c.second, *picture);
    ASSERT_TRUE(out) << c.first;
    EXPECT_LE(SpreadOf(*out).largestSample, full) << c.first;
  }
}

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
