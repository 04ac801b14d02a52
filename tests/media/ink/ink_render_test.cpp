// Ink renders end to end through the full-resolution render, 8- and
// 16-bit, on the sample picture with the factory settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

#include "ink_test_support.h"
#include "media/common/media_test_helpers.h"
#include "media/common/render_driver.h"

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

// The settings that reach farthest: the longest strokes, the largest brush
// and an area over more than half the picture at its largest.
ParameterMap StressSettings() {
  ParameterMap p = ink_test::WithArea(ink_test::InkDefaults(),
                                      {{Code::BEsi, 100}, {Code::BEbl, 100}, {Code::BEco, 100}},
                                      QStringLiteral("1 400 0.3 1 2 0.1 0.5 0.9 0.5"));
  p.insert(Code::PTma, 100);
  p.insert(Code::PTbs, 100);
  return p;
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

TYPED_TEST(InkRenderTest, RendersRepeatOnAnyPoolSize) {
  using T = TypeParam;
  const auto picture = Picture<T>();
  const ParameterMap params = ink_test::InkDefaults();
  RenderDriver driver, fresh;
  const auto first = Rendered(driver, params, *picture);
  EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture), *first));
  EXPECT_TRUE(SameBytes(*Rendered(fresh, params, *picture), *first));
  RenderOptions options;
  options.pieces = 8;
  options.threads = 1;
  const auto one = Rendered(driver, params, *picture, options);
  for (int threads : {2, 8}) {
    options.threads = threads;
    EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, options), *one)) << threads;
  }
}

TYPED_TEST(InkRenderTest, PieceCountsLeaveNoSeams) {
  using T = TypeParam;
  const auto picture = Picture<T>();
  const struct {
    const char* name;
    ParameterMap params;
  } cases[] = {{"defaults", ink_test::InkDefaults()}, {"stress", StressSettings()}};
  for (const auto& c : cases) {
    ParameterMap params = c.params;
    params.insert(Code::CVpt, Code::CVp0);
    RenderDriver driver;
    RenderOptions options;
    options.disableCanvas = true;
    options.pieces = 1;
    const auto whole = Rendered(driver, params, *picture, options);
    for (int pieces : {7, 16}) {
      options.pieces = pieces;
      EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, options), *whole)) << c.name << " " << pieces;
    }
    // Blocks after the first only prepare their masks in the set-up.
    options.pieces = 4;
    options.blockSide = 256;
    EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, options), *whole)) << c.name << " blocks";
  }
}

// The ink layers of the two depths agree closely (mean 0.33 of a level,
// 0.16 % of the pixels beyond 3). The finished 8-bit picture moves further
// through the coverage smoothing's truncating mean and the finishing's 8-bit
// steps. Measured with the factory settings: mean 1.04, 98.8 % within 3. The
// bounds hold that, so a new loss shows.
TEST(InkDepthsTest, BothDepthsPlaceTheSameDabsAndInkAlike) {
  const ParameterMap params = ink_test::InkDefaults();
  RenderDriver driver;
  const auto eight = Rendered(driver, params, *Picture<unsigned char>());
  const auto sixteen = Rendered(driver, params, *Picture<unsigned short>());
  const auto a = InkData<unsigned char>(driver)->strokeRenderer;
  const auto b = InkData<unsigned short>(driver)->strokeRenderer;
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(ink_test::SameDabs(a->toneStrokes, b->toneStrokes));
  EXPECT_TRUE(ink_test::SameDabs(a->crossHatchStrokes, b->crossHatchStrokes));
  EXPECT_TRUE(ink_test::SameDabs(a->edgeStrokes, b->edgeStrokes));

  const media_test::DepthComparison within3 = media_test::CompareDepths(*eight, *sixteen, 3);
  RecordProperty("MeanAbsoluteDifference", std::to_string(within3.meanAbsoluteDifference));
  RecordProperty("ShareWithin3", std::to_string(within3.shareWithinTolerance));
  EXPECT_LE(within3.meanAbsoluteDifference, 1.1);
  EXPECT_GE(within3.shareWithinTolerance, 0.985);
}

// A flat patch of the given 8-bit colour at either depth.
template <typename T>
std::shared_ptr<Image<T>> FlatPatch(int red, int green, int blue, int width = 160, int height = 120) {
  auto image = std::make_shared<Image<T>>(PixelFormat::RGB(), Rect(0, 0, width, height));
  Pixel<T> colour(image->format);
  const int rgb[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) colour.data[c] = T(rgb[c] * Full<T>() / 255);
  image->FillRect(colour, image->GetRect());
  return image;
}

template <typename T>
double MeanColourFraction(const Image<T>& image) {
  const Rect& r = image.GetRect();
  const int first = image.format.FirstColorIndex();
  double sum = 0.0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < image.format.colorChannels; ++c) sum += image.PixelAddress(x, y)[first + c];
  return sum / (double(r.Area()) * image.format.colorChannels * Full<T>());
}

// Navy (CIELAB L* 19) is a dark tone: it must be inked like the neutral grey
// of its lightness, not left as blank paper because its blue channel is
// bright; at a coverage that cross-hatches such tones it lies well below mid
// grey (0.47 of white is L* 50).
TYPED_TEST(InkRenderTest, ANavyPatchIsInkedLikeTheGreyOfItsLightness) {
  using T = TypeParam;
  const auto navy = FlatPatch<T>(1, 39, 114);
  const auto grey = FlatPatch<T>(46, 46, 46);
  for (const int coverage : {40, 50, 60}) {
    ParameterMap params = ink_test::InkDefaults();
    params.insert(Code::PTco, coverage);
    RenderDriver driver;
    const auto inked = Rendered(driver, params, *navy);
    const auto reference = Rendered(driver, params, *grey);
    ASSERT_TRUE(inked && reference);
    EXPECT_LE(MeanColourFraction(*inked), MeanColourFraction(*reference) + 0.02) << coverage;
    if (coverage >= 60) {
      EXPECT_LT(MeanColourFraction(*inked), 0.47) << coverage;
    }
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

template <typename T>
void ExpectHostileValuesRender() {
  const auto picture = Picture<T>(160, 120);
  const ParameterMap defaults = ink_test::InkDefaults();
  const struct {
    int key;
    QVariant value;
  } values[] = {{Code::PTbp, -20}, {Code::PTbp, 9}, {Code::PTbs, 10000000}, {Code::PTma, INT_MAX},
                {Code::PTet, INT_MIN}, {Code::PTco, 100000}, {Code::PIsd, INT_MIN}, {Code::CObb, 1e9},
                {Code::COcb, -1e9}, {Code::PSrc, -100}, {Code::BKva, 100}};
  RenderDriver driver;
  for (const auto& v : values) {
    ParameterMap params = defaults;
    params.insert(v.key, v.value);
    EXPECT_EQ(int(driver.Render(params, *picture).result), 0) << FourCCToText(v.key).c_str();
  }
  const struct {
    int key;
    QVariant value;
  } areaValues[] = {{Code::BEsd, 1e30}, {Code::BEbs, -20}, {Code::BEbs, 9}, {Code::BEsi, -1e9},
                    {Code::BEpr, 1e9}};
  for (const auto& v : areaValues) {
    const ParameterMap params = ink_test::WithArea(defaults, {{v.key, v.value}});
    EXPECT_EQ(int(driver.Render(params, *picture).result), 0) << FourCCToText(v.key).c_str();
  }
  // Ten areas declared, with stroke texts in all three slots.
  ParameterMap many = ink_test::WithArea(defaults, {{Code::BEsi, 50}});
  const QString text = many.value(Code::PBco).toString();
  many.insert(Code::PBco, QStringLiteral("10") + text.mid(text.indexOf(' ')));
  many.insert(Code::PBm2, ink_test::OneStroke());
  many.insert(Code::PBm3, ink_test::OneStroke());
  EXPECT_EQ(int(driver.Render(many, *picture).result), 0);
}

TEST(InkHostileValuesTest, OutOfRangeValuesRenderAtEightBits) { ExpectHostileValuesRender<unsigned char>(); }
TEST(InkHostileValuesTest, OutOfRangeValuesRenderAtSixteenBits) { ExpectHostileValuesRender<unsigned short>(); }

}  // namespace
