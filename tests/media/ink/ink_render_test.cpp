// Ink renders end to end through the full-resolution render, 8- and
// 16-bit, on the sample picture with the factory settings.
// The properties every medium shares run in shared_render_properties_test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "ink_test_support.h"
#include "media/common/media_test_helpers.h"
#include "render/render_driver.h"

namespace {

using ink_test::Picture;
using ink_test::PictureWithAlpha;
using media_test::DataCopy;
using media_test::RenderDriver;
using media_test::RenderOptions;
using media_test::Rendered;
using media_test::SameBytes;

template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

template <typename T>
std::shared_ptr<InkPipelineData<T>> InkData(const RenderDriver& driver) {
  return std::dynamic_pointer_cast<InkPipelineData<T>>(driver.PipelineData<T>());
}

// Share of pixels whose first colour sample lies more than a tenth of full
// below the brightest one: the ink on an otherwise flat canvas.
template <typename T>
double InkedShare(const Image<T>& image) {
  const Rect& r = image.GetRect();
  const int first = image.format.FirstColorIndex();
  int brightest = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) brightest = std::max(brightest, int(image.PixelAddress(x, y)[first]));
  int64_t inked = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (int(image.PixelAddress(x, y)[first]) < brightest - Full<T>() / 10) ++inked;
  return double(inked) / double(r.Area());
}

template <typename T>
int LargestSample(const Image<T>& image) {
  int m = 0;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < image.format.totalChannels; ++c) m = std::max(m, int(image.PixelAddress(x, y)[c]));
  return m;
}

template <typename T>
class InkRenderTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(InkRenderTest, Depths);

TYPED_TEST(InkRenderTest, TheSamplePictureComesOutInInk) {
  using T = TypeParam;
  const ParameterMap params = ink_test::InkDefaults();
  RenderDriver driver;
  for (const auto& picture : {Picture<T>(), PictureWithAlpha<T>()}) {
    const auto out = Rendered(driver, params, *picture);
    ASSERT_TRUE(out);
    EXPECT_GT(InkedShare(*out), 0.05) << picture->format.hasAlpha;
    EXPECT_LE(LargestSample(*out), Full<T>());
    if (picture->format.hasAlpha) {
      // Without CVpr every pixel is opaque.
      const int alpha = out->format.AlphaIndex();
      EXPECT_EQ(int(out->PixelAddress(599, 399)[alpha]), Full<T>());
    }
  }
}

TYPED_TEST(InkRenderTest, PreserveTransparencyKeepsTheInputAlpha) {
  using T = TypeParam;
  ParameterMap params = ink_test::InkDefaults();
  params.insert(Code::CVpr, true);
  const auto picture = PictureWithAlpha<T>(200, 150);
  RenderDriver driver;
  const auto out = Rendered(driver, params, *picture);
  const int a = picture->format.AlphaIndex();
  for (int y = 0; y < 150; y += 7)
    for (int x = 0; x < 200; x += 5)
      ASSERT_EQ(out->PixelAddress(x, y)[a], picture->PixelAddress(x, y)[a]) << x << ", " << y;
}

TEST(InkDepthsTest, BothDepthsPlaceTheSameDabs) {
  const ParameterMap params = ink_test::InkDefaults();
  RenderDriver driver;
  Rendered(driver, params, *Picture<unsigned char>());
  Rendered(driver, params, *Picture<unsigned short>());
  const auto a = InkData<unsigned char>(driver)->strokeRenderer;
  const auto b = InkData<unsigned short>(driver)->strokeRenderer;
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(ink_test::SameDabs(a->toneStrokes, b->toneStrokes));
  EXPECT_TRUE(ink_test::SameDabs(a->crossHatchStrokes, b->crossHatchStrokes));
  EXPECT_TRUE(ink_test::SameDabs(a->edgeStrokes, b->edgeStrokes));
}

// Navy (CIELAB L* 19) is a dark tone: it must be inked like the neutral grey
// of its lightness, not left as blank paper because its blue channel is
// bright; at a coverage that cross-hatches such tones it lies well below mid
// grey (0.47 of white is L* 50).
TYPED_TEST(InkRenderTest, ANavyPatchIsInkedLikeTheGreyOfItsLightness) {
  using T = TypeParam;
  const auto navy = media_test::FlatPicture<T>(1, 39, 114, 160, 120);
  const auto grey = media_test::FlatPicture<T>(46, 46, 46, 160, 120);
  for (const int coverage : {40, 50, 60}) {
    ParameterMap params = ink_test::InkDefaults();
    params.insert(Code::PTco, coverage);
    RenderDriver driver;
    const auto inked = Rendered(driver, params, *navy);
    const auto reference = Rendered(driver, params, *grey);
    ASSERT_TRUE(inked && reference);
    EXPECT_LE(media_test::MeanFraction(*inked), media_test::MeanFraction(*reference) + 0.02) << coverage;
    if (coverage >= 60) {
      EXPECT_LT(media_test::MeanFraction(*inked), 0.47) << coverage;
    }
  }
}

// Share of the pixels of area whose first colour sample is at most the
// fraction of full.
template <typename T>
double ShareAtMost(const Image<T>& image, const Rect& area, double fraction) {
  const int first = image.format.FirstColorIndex();
  int64_t dark = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (image.PixelAddress(x, y)[first] <= fraction * Full<T>()) ++dark;
  return double(dark) / double(area.Area());
}

// A near-black place is solid ink: the strokes alone leave paper between
// them (not a fifth of such a patch came out black), which reads as a
// scribbled knot where a pupil should be black.
TYPED_TEST(InkRenderTest, ANearBlackPatchIsInkedSolid) {
  using T = TypeParam;
  const auto black = media_test::FlatPicture<T>(8, 8, 10, 160, 120);
  for (const int coverage : {50, 85, 100}) {
    ParameterMap params = ink_test::InkDefaults();
    params.insert(Code::PTco, coverage);
    RenderDriver driver;
    const auto out = Rendered(driver, params, *black);
    ASSERT_TRUE(out);
    EXPECT_GE(ShareAtMost(*out, out->GetRect(), 0.1), 0.99) << coverage;
  }
}

// A light disc on a lighter-grey ground of the given side, centred.
template <typename T>
std::shared_ptr<Image<T>> LightDisc(int side) {
  auto image = media_test::FlatPicture<T>(200, 200, 200, side, side);
  const int white = 235 * Full<T>() / 255;
  const int first = image->format.FirstColorIndex();
  const double radius = side * 0.3, centre = side * 0.5;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) < radius)
        for (int c = 0; c < 3; ++c) image->PixelAddress(x, y)[first + c] = T(white);
  return image;
}

// Share of the directions from the disc's centre in which the band about
// its outline holds ink (a pixel below half of full).
template <typename T>
double OutlineInked(const Image<T>& image) {
  const int side = image.GetRect().Width();
  const double radius = side * 0.3, centre = side * 0.5, band = std::max(3.0, side * 0.01);
  const int first = image.format.FirstColorIndex();
  constexpr int kDirections = 360;
  int inked = 0;
  for (int k = 0; k < kDirections; ++k) {
    const double angle = 2.0 * M_PI * k / kDirections;
    bool found = false;
    for (double d = radius - band; d <= radius + band && !found; d += 0.5) {
      const int x = int(centre + d * std::cos(angle)), y = int(centre + d * std::sin(angle));
      found = image.PixelAddress(x, y)[first] < Full<T>() / 2;
    }
    if (found) ++inked;
  }
  return double(inked) / kDirections;
}

// The outline of a light shape on a light ground is drawn: the edge test
// reads the tone of the edge's darker side (tested at the edge itself, the
// light disc was left without an outline), and the edge strength is taken
// at the scale of the picture, so a larger picture of the same disc, whose
// per-pixel gradients are softer, keeps its outline (a quarter of it was
// left). Nothing but the outline is inked: both tones lie above the
// coverage.
TYPED_TEST(InkRenderTest, TheOutlineOfALightShapeIsDrawnAtEverySize) {
  using T = TypeParam;
  ParameterMap params = ink_test::InkDefaults();
  params.insert(Code::PTet, 100);
  params.insert(Code::PTco, 50);
  for (const int side : {240, 2000}) {
    RenderDriver driver;
    const auto out = Rendered(driver, params, *LightDisc<T>(side));
    ASSERT_TRUE(out);
    EXPECT_GE(OutlineInked(*out), 0.3) << side;
    const Rect centre(side * 2 / 5, side * 2 / 5, side * 3 / 5, side * 3 / 5);
    EXPECT_EQ(ShareAtMost(*out, centre, 0.5), 0.0) << side;
  }
}

// A square picture of the given side, light grey on the left, mid grey on
// the right, with a soft band between them as wide as 1.6 % of the side:
// shading, not a contour.
template <typename T>
std::shared_ptr<Image<T>> SoftShading(int side) {
  constexpr int kLight = 217, kMid = 140;
  auto image = media_test::FlatPicture<T>(kLight, kLight, kLight, side, side);
  const double from = side * 0.5, width = side * 0.016;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double t = std::clamp((x + 0.5 - from) / width, 0.0, 1.0);
      const int level = int(std::lround(kLight + (kMid - kLight) * t));
      for (int c = 0; c < 3; ++c) image->PixelAddress(x, y)[c] = T(level * Full<T>() / 255);
    }
  return image;
}

// Shading is drawn alike at every size: on a smaller picture the same band
// spans fewer pixels, so its per-pixel gradient is steeper, and the edge
// strength is scaled down with the side (at 500 the band's edges were
// inked). Both tones lie above the coverage, so nothing else inks.
TYPED_TEST(InkRenderTest, SoftShadingIsLeftBlankAtEverySize) {
  using T = TypeParam;
  ParameterMap params = ink_test::InkDefaults();
  params.insert(Code::PTet, 100);
  params.insert(Code::PTco, 50);
  for (const int side : {500, 1000}) {
    RenderDriver driver;
    const auto out = Rendered(driver, params, *SoftShading<T>(side));
    ASSERT_TRUE(out);
    const int from = side / 2 - side / 50, to = side / 2 + side / 50;
    EXPECT_EQ(ShareAtMost(*out, Rect(from, side / 10, to, side * 9 / 10), 0.5), 0.0) << side;
  }
}

TEST(InkCacheTest, TheSetUpRebuildsOnlyWhatChanged) {
  const auto picture = Picture<unsigned char>(300, 200);
  ParameterMap params = ink_test::InkDefaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  const auto data = InkData<unsigned char>(driver);
  const auto renderer = data->strokeRenderer;
  const auto paper = data->paperTexture;
  ASSERT_TRUE(renderer && paper);
  Rendered(driver, params, *picture);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_EQ(data->paperTexture, paper);

  params.insert(Code::CVct, QStringLiteral("RGB: 250 240 200"));
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, renderer);
  EXPECT_EQ(data->paperTexture, paper);

  params.insert(Code::CVpt, FourCC("CVp3"));
  Rendered(driver, params, *picture);
  EXPECT_NE(data->paperTexture, paper);
}

// A copy of the factory data, so a test may take files away.
TYPED_TEST(InkRenderTest, AMissingBrushFailsTheRenderUntilItIsBack) {
  using T = TypeParam;
  DataCopy data;
  RenderOptions options;
  options.dataFolder = data.dir.path();
  const QString brush = data.Path("BrushTextures/InkBrush2-01.png");
  ASSERT_TRUE(QFile::rename(brush, brush + ".away"));
  const auto picture = Picture<T>(200, 150);
  const ParameterMap params = ink_test::InkDefaults();
  RenderDriver driver;
  EXPECT_EQ(int(driver.Render(params, *picture, options).result), -1);
  EXPECT_FALSE(InkData<T>(driver)->brushTextures);
  ASSERT_TRUE(QFile::rename(brush + ".away", brush));
  const auto recovered = Rendered(driver, params, *picture, options);
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*recovered, *Rendered(fresh, params, *picture, options)));
}

TEST(InkFailureTest, AMissingPaperRendersFlat) {
  const auto picture = Picture<unsigned char>(200, 150);
  ParameterMap params = ink_test::InkDefaults();
  ParameterMap none = params;
  none.insert(Code::CVpt, Code::CVp0);
  RenderDriver plainDriver;
  const auto plain = Rendered(plainDriver, none, *picture);

  DataCopy data;
  const QDir papers(data.Path("PaperTextures"));
  for (const QString& file : papers.entryList(QDir::Files)) QFile::remove(papers.filePath(file));
  RenderOptions missing;
  missing.dataFolder = data.dir.path();
  RenderDriver driver;
  EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, missing), *plain));
}

// Cancels at the given progress report of the render.
class CancelAt : public ProgressAbortDelegate {
 public:
  explicit CancelAt(double at) : at_(at) {}
  bool IsAborted() override { return cancelled_; }
  void SetProgress(double fraction, QString) override {
    if (fraction >= at_) cancelled_ = true;
  }

 private:
  double at_;
  std::atomic<bool> cancelled_{false};
};

TEST(InkFailureTest, ACancelGivesOneAndTheNextRenderRebuilds) {
  const auto picture = Picture<unsigned char>(300, 200);
  const ParameterMap params = ink_test::InkDefaults();
  RenderDriver driver;
  CancelAt cancel(0.0);
  RenderOptions cancelled;
  cancelled.delegate = &cancel;
  EXPECT_EQ(int(driver.Render(params, *picture, cancelled).result), 1);
  const auto after = Rendered(driver, params, *picture);
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*after, *Rendered(fresh, params, *picture)));
}

}  // namespace
