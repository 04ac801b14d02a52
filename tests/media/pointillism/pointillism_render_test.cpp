// Pointillism renders end to end through the full-resolution render, 8- and
// 16-bit, with and without alpha, on the sample picture with the factory
// settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pointillism_test_support.h"

namespace {

using media_test::RenderDriver;
using media_test::Rendered;
using media_test::RenderOptions;
using media_test::SameBytes;
using pointillism_test::Defaults;
using pointillism_test::kFull;
using pointillism_test::Picture;
using pointillism_test::With;
using pointillism_test::WithArea;

template <typename T>
std::shared_ptr<PointillismPipelineData<T>> DotData(const RenderDriver& driver) {
  return media_test::MediumData<PointillismPipelineData, T>(driver);
}

// With POINTILLISM_LOOK_DIR set, the 8-bit render is written there to be
// looked at.
void WriteLook(const Image<unsigned char>& image, const char* name) {
  const char* dir = std::getenv("POINTILLISM_LOOK_DIR");
  if (!dir) return;
  const Rect& r = image.GetRect();
  QImage png(r.Width(), r.Height(), QImage::Format_RGB888);
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      const unsigned char* p = image.PixelAddress(r.left + x, r.top + y);
      png.setPixel(x, y, qRgb(p[0], p[1], p[2]));
    }
  png.save(QString::fromUtf8(dir) + "/" + name);
}

// How many pixels differ from the input, and the largest sample.
template <typename T>
struct Change {
  int64_t differing = 0;
  int largest = 0;
};
template <typename T>
Change<T> ChangeOf(const Image<T>& out, const Image<T>& in) {
  Change<T> c;
  const Rect& r = out.GetRect();
  const int channels = std::min(out.format.totalChannels, in.format.totalChannels);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const T* p = out.PixelAddress(x, y);
      const T* q = in.PixelAddress(x, y);
      bool differs = false;
      for (int k = 0; k < out.format.totalChannels; ++k) c.largest = std::max(c.largest, int(p[k]));
      for (int k = 0; k < channels; ++k) differs = differs || p[k] != q[k];
      c.differing += differs;
    }
  return c;
}

template <typename T>
class PointillismRenderTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PointillismRenderTest, Depths);

TYPED_TEST(PointillismRenderTest, PaintsThePictureWithAndWithoutAlpha) {
  using T = TypeParam;
  const auto opaque = Picture<T>();
  for (const bool alpha : {false, true}) {
    const auto picture = alpha ? media_test::WithAlphaRamp(*opaque) : opaque;
    RenderDriver driver;
    const auto out = Rendered(driver, Defaults(), *picture);
    ASSERT_TRUE(out);
    const Change<T> c = ChangeOf(*out, *picture);
    EXPECT_GT(c.differing, int64_t(out->GetRect().Area()) / 2) << alpha;
    EXPECT_LE(c.largest, kFull<T>) << alpha;
    const auto data = DotData<T>(driver);
    ASSERT_TRUE(data && data->strokeRenderer);
    EXPECT_GT(data->strokeRenderer->backgroundDots.size(), size_t(1000));
    if constexpr (sizeof(T) == 1) WriteLook(*out, alpha ? "pointillism_alpha.png" : "pointillism.png");
  }
}

TYPED_TEST(PointillismRenderTest, RendersAreRepeatableOnAnyPoolSize) {
  media_test::ExpectRepeatableOnAnyThreadCount(Defaults(), *Picture<TypeParam>());
}

// The stress set: longest dots, largest brush, and an area over more than
// half the picture with the largest size and length.
ParameterMap StressParameters() {
  ParameterMap params = Defaults();
  params.insert(Code::PTma, 100);
  params.insert(Code::PTbs, 100);
  return WithArea(params, {{Code::BEsi, 100}, {Code::BEbl, 100}}, QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"));
}

TYPED_TEST(PointillismRenderTest, PieceCountsLeaveNoSeams) {
  using T = TypeParam;
  const auto picture = Picture<T>();
  for (const bool stress : {false, true}) {
    ParameterMap params = stress ? StressParameters() : Defaults();
    params.insert(Code::CVpt, Code::CVp0);
    RenderDriver driver;
    RenderOptions options;
    options.disableCanvas = true;
    options.pieces = 1;
    const auto whole = Rendered(driver, params, *picture, options);
    for (const int pieces : {7, 16}) {
      options.pieces = pieces;
      EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, options), *whole))
          << pieces << " pieces" << (stress ? ", stress set" : "");
    }
    // Blocks after the first only prepare the masks; their tiles paint with
    // the dots the first block placed.
    options.pieces = 1;
    options.blockSide = 256;
    EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, options), *whole)) << (stress ? "stress set" : "");
  }
}

bool SameDots(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const BrushDab &p = a[i], &q = b[i];
    if (!(p.x == q.x && p.y == q.y && p.width == q.width && p.dx == q.dx && p.dy == q.dy)) return false;
    if (std::memcmp(p.color.data, q.color.data, size_t(p.color.format.totalChannels)) != 0) return false;
  }
  return true;
}

TEST(PointillismDepthsTest, BothDepthsPlaceTheSameDots) {
  const ParameterMap params = WithArea(Defaults(), {{Code::BEsi, 40}});
  RenderDriver driver;
  Rendered(driver, params, *Picture<unsigned char>());
  Rendered(driver, params, *Picture<unsigned short>());
  const auto a = DotData<unsigned char>(driver)->strokeRenderer;
  const auto b = DotData<unsigned short>(driver)->strokeRenderer;
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(SameDots(a->backgroundDots, b->backgroundDots));
  ASSERT_EQ(a->layerDots.size(), size_t(1));
  ASSERT_EQ(b->layerDots.size(), size_t(1));
  EXPECT_FALSE(a->layerDots[0].empty());
  EXPECT_TRUE(SameDots(a->layerDots[0], b->layerDots[0]));
}

// The 8-bit steps truncate at whole levels where the 16-bit ones keep the
// fraction, so the finished 8-bit picture comes out about 2 levels off
// (mean 2.04, 89.5 % within 3 and 98.3 % within 4 with the factory
// settings). The dot layer loses 1.3 of it (the floored dab composites 0.8,
// the paper grain's truncation of every thinned sample 0.5); the relief
// light, the canvas over and the write add the rest. The dots are the same
// in both depths (above). The bounds hold the difference where it is, so a
// new loss shows.
TEST(PointillismDepthsTest, FinishedDepthsDifferOnlyByTheTruncatingSteps) {
  const ParameterMap params = Defaults();
  RenderDriver driver;
  const auto eight = Rendered(driver, params, *Picture<unsigned char>());
  const auto sixteen = Rendered(driver, params, *Picture<unsigned short>());
  const media_test::DepthComparison within3 = media_test::CompareDepths(*eight, *sixteen, 3);
  const media_test::DepthComparison within4 = media_test::CompareDepths(*eight, *sixteen, 4);
  RecordProperty("MeanAbsoluteDifference", std::to_string(within3.meanAbsoluteDifference));
  RecordProperty("ShareWithin3", std::to_string(within3.shareWithinTolerance));
  RecordProperty("ShareWithin4", std::to_string(within4.shareWithinTolerance));
  EXPECT_LE(within3.meanAbsoluteDifference, 2.15);
  EXPECT_GE(within3.shareWithinTolerance, 0.88);
  EXPECT_GE(within4.shareWithinTolerance, 0.975);
}

TEST(PointillismCacheTest, TheSetUpRebuildsOnlyWhatChanged) {
  const auto picture = Picture<unsigned char>();
  ParameterMap params = Defaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  const auto data = DotData<unsigned char>(driver);
  const auto renderer = data->strokeRenderer;
  const auto paper = data->paperTexture;
  const auto brushes = data->brushTextures;
  ASSERT_TRUE(renderer && paper && brushes && data->mediumCanvasTexture);

  Rendered(driver, params, *picture);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_EQ(data->paperTexture, paper);

  // A value the dots do not read still rebuilds them, to the same dots.
  params.insert(Code::CVct, QStringLiteral("RGB: 250 240 200"));
  Rendered(driver, params, *picture);
  ASSERT_NE(data->strokeRenderer, renderer);
  EXPECT_TRUE(SameDots(data->strokeRenderer->backgroundDots, renderer->backgroundDots));
  EXPECT_EQ(data->paperTexture, paper);
  EXPECT_EQ(data->brushTextures, brushes);

  params.insert(Code::CVpt, FourCC("CVp3"));
  const auto rebuilt = data->strokeRenderer;
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, rebuilt);
  EXPECT_NE(data->paperTexture, paper);
}

// A copy of the factory data, so a test may take files away.
class DataCopy {
 public:
  DataCopy() {
    for (const char* folder : {"BrushTextures", "PaperTextures"}) {
      QDir(dir.path()).mkpath(folder);
      const QDir from(pointillism_test::FactoryData() + "/" + folder);
      for (const QString& file : from.entryList(QDir::Files))
        QFile::copy(from.filePath(file), dir.path() + "/" + folder + "/" + file);
    }
  }
  QString Path(const QString& file) const { return dir.path() + "/" + file; }
  QTemporaryDir dir;
};

TEST(PointillismFailureTest, AMissingBrushFailsTheRenderUntilItIsBack) {
  DataCopy data;
  RenderOptions options;
  options.dataFolder = data.dir.path();
  const QString brush = data.Path("BrushTextures/PointillismBrush-2.png");
  ASSERT_TRUE(QFile::rename(brush, brush + ".away"));
  const auto picture = Picture<unsigned char>(200, 150);
  const ParameterMap params = Defaults();
  RenderDriver driver;
  EXPECT_EQ(int(driver.Render(params, *picture, options).result), -1);
  EXPECT_FALSE(DotData<unsigned char>(driver)->brushTextures);
  ASSERT_TRUE(QFile::rename(brush + ".away", brush));
  const auto recovered = Rendered(driver, params, *picture, options);
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*recovered, *Rendered(fresh, params, *picture, options)));
}

class AbortAtOnce : public ProgressAbortDelegate {
 public:
  bool IsAborted() override { return true; }
  void SetProgress(double, QString) override {}
};

// The delegate is polled on a timer while a stage runs: the picture is large
// enough for the set-up to outlast the first poll.
TEST(PointillismFailureTest, AnAbortGivesOneAndTheNextRenderRebuilds) {
  const auto picture = Picture<unsigned char>();
  const ParameterMap params = Defaults();
  RenderDriver driver;
  AbortAtOnce cancel;
  RenderOptions options;
  options.delegate = &cancel;
  EXPECT_EQ(int(driver.Render(params, *picture, options).result), 1);
  const auto recovered = Rendered(driver, params, *picture);
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*recovered, *Rendered(fresh, params, *picture)));
}

template <typename T>
void RenderHostileValues() {
  const auto picture = Picture<T>(160, 110);
  const ParameterMap defaults = Defaults();
  QString tenAreas = pointillism_test::AreasText({{Code::BEsi, 60}}, 3);
  tenAreas.replace(0, 1, QStringLiteral("10"));
  ParameterMap tenAreaParams = With(defaults, Code::PBco, tenAreas);
  for (int key : {Code::PBm1, Code::PBm2, Code::PBm3}) tenAreaParams.insert(key, pointillism_test::OneStroke());
  const struct {
    const char* name;
    ParameterMap params;
  } cases[] = {
      {"ten areas", tenAreaParams},
      {"BEcv -300", WithArea(defaults, {{Code::BEcv, -300}})},
      {"BEcv 300", WithArea(defaults, {{Code::BEcv, 300}})},
      {"BEco -300", WithArea(defaults, {{Code::BEco, -300}})},
      {"BEco 300", WithArea(defaults, {{Code::BEco, 300}})},
      {"BEsi -1000", WithArea(defaults, {{Code::BEsi, -1000}})},
      {"BEsi 1000", WithArea(defaults, {{Code::BEsi, 1000}})},
      {"BEbl 1e30", WithArea(defaults, {{Code::BEbl, 1e30}})},
      {"PTco 1e9", With(defaults, Code::PTco, 1000000000)},
      {"PTma -1e9", With(defaults, Code::PTma, -1000000000)},
      {"PTet 1e6", With(defaults, Code::PTet, 1000000)},
      {"COcv -500", With(defaults, Code::COcv, -500)},
      {"CVpa 1e6", With(defaults, Code::CVpa, 1000000)},
      {"PTth -1e6", With(defaults, Code::PTth, -1000000)},
      {"PTth 1e6", With(defaults, Code::PTth, 1000000)},
      {"BEbt 1000, BEpr -1000", WithArea(defaults, {{Code::BEbt, 1000}, {Code::BEpr, -1000}})},
  };
  RenderDriver driver;
  for (const auto& c : cases) EXPECT_EQ(int(driver.Render(c.params, *picture).result), 0) << c.name;
  // Brush sizes far beyond the slider are held to it.
  const int result = driver.Render(With(defaults, Code::PTbs, 10000000), *picture).result;
  EXPECT_TRUE(result == 0 || result == -108) << result;
}

TEST(PointillismHostileValuesTest, RenderAtEightBits) { RenderHostileValues<unsigned char>(); }
TEST(PointillismHostileValuesTest, RenderAtSixteenBits) { RenderHostileValues<unsigned short>(); }

}  // namespace
