// Colour pencil renders end to end through the full-resolution render, 8-
// and 16-bit, with and without alpha, on the sample picture with the
// factory settings.
// The properties every medium shares run in shared_render_properties_test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "color_pencil_test_support.h"
#include "media/common/media_test_helpers.h"
#include "params/four_char_code.h"
#include "render/render_driver.h"

namespace {

using color_pencil_test::Defaults;
using media_test::DataCopy;
using media_test::Picture;
using media_test::RenderDriver;
using media_test::RenderOptions;
using media_test::Rendered;
using media_test::SameBytes;

template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

// The sample with an alpha that falls from full at the left to a quarter
// at the right.
template <typename T>
std::shared_ptr<Image<T>> PictureWithAlpha(int width = 600, int height = 400) {
  const auto opaque = Picture<T>(width, height);
  auto picture = std::make_shared<Image<T>>(PixelFormat(kColorModelRGB, 3, true, 1, 1), opaque->GetRect());
  picture->CopyFrom(*opaque);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture->PixelAddress(x, y)[3] = T(kFull<T> - int64_t(kFull<T>) * 3 * x / (4 * width));
  return picture;
}

template <typename T>
std::shared_ptr<ColorPencilPipelineData<T>> PencilData(const RenderDriver& driver) {
  return std::dynamic_pointer_cast<ColorPencilPipelineData<T>>(driver.PipelineData<T>());
}

// How many pixels differ from the first one, and the largest sample.
template <typename T>
struct Spread {
  int64_t differing = 0;
  int largest = 0;
};
template <typename T>
Spread<T> SpreadOf(const Image<T>& image) {
  Spread<T> s;
  const Rect& r = image.GetRect();
  const T* first = image.PixelAddress(r.left, r.top);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const T* p = image.PixelAddress(x, y);
      bool differs = false;
      for (int c = 0; c < image.format.totalChannels; ++c) {
        s.largest = std::max(s.largest, int(p[c]));
        differs = differs || p[c] != first[c];
      }
      s.differing += differs;
    }
  return s;
}

template <typename T>
class ColorPencilRenderTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ColorPencilRenderTest, Depths);

TYPED_TEST(ColorPencilRenderTest, DrawsThePictureWithAndWithoutAlpha) {
  using T = TypeParam;
  for (const bool alpha : {false, true}) {
    const auto picture = alpha ? PictureWithAlpha<T>() : Picture<T>();
    ParameterMap params = Defaults();
    RenderDriver driver;
    const auto out = Rendered(driver, params, *picture);
    ASSERT_TRUE(out);
    const Spread<T> s = SpreadOf(*out);
    // Marks beyond the lit canvas everywhere but a few pixels.
    EXPECT_GT(s.differing, int64_t(out->GetRect().Area()) / 2) << alpha;
    EXPECT_LE(s.largest, kFull<T>) << alpha;
    if (!alpha) continue;
    // Off: opaque; on: the input alpha.
    EXPECT_EQ(out->PixelAddress(599, 10)[3], T(kFull<T>));
    params.insert(Code::CVpr, true);
    const auto kept = Rendered(driver, params, *picture);
    for (const int x : {0, 300, 599}) EXPECT_EQ(kept->PixelAddress(x, 10)[3], picture->PixelAddress(x, 10)[3]) << x;
  }
}

// Mean of each colour channel away from the border.
std::array<double, 3> MeanColor(const Image<unsigned char>& image) {
  std::array<double, 3> sum = {0.0, 0.0, 0.0};
  const Rect r = image.GetRect().Inflated(-20);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < 3; ++c) sum[size_t(c)] += image.PixelAddress(x, y)[c];
  for (double& v : sum) v /= double(r.Area());
  return sum;
}

// Dense strokes cover a dark passage: the white paper must not show
// through every dab's transparent margin (a patch at level 22 came out
// at 97, a third of it paper).
TEST(ColorPencilToneTest, AFlatDarkPatchStaysDark) {
  for (const int size : {25, 45, 90}) {
    ParameterMap params = Defaults();
    params.insert(Code::PTbs, size);
    RenderDriver driver;
    const auto out = Rendered(driver, params, *media_test::FlatPicture<unsigned char>(20, 20, 26, 320, 240));
    ASSERT_TRUE(out);
    const std::array<double, 3> mean = MeanColor(*out);
    for (int c = 0; c < 3; ++c) EXPECT_LT(mean[size_t(c)], 50.0) << "brush " << size << " channel " << c;
  }
}

// A saturated red keeps its colour rather than fading toward the paper.
TEST(ColorPencilToneTest, AFlatSaturatedPatchKeepsItsChroma) {
  ParameterMap params = Defaults();
  RenderDriver driver;
  const auto out = Rendered(driver, params, *media_test::FlatPicture<unsigned char>(200, 30, 40, 320, 240));
  ASSERT_TRUE(out);
  const std::array<double, 3> mean = MeanColor(*out);
  EXPECT_GT(mean[0] - mean[1], 0.75 * 170.0);
  EXPECT_GT(mean[0] - mean[2], 0.75 * 160.0);
}

// A mid-tone patch keeps its tone: the pencil's own grey must not shade
// every dash darker (patches came out 4 to 5 L* darker than the photo), and
// the blend with the photo must not lift light dashes into glints.
TEST(ColorPencilToneTest, AFlatMidTonePatchKeepsItsTone) {
  ParameterMap params = Defaults();
  params.insert(Code::CVpa, 0);
  params.insert(Code::COcb, 0);
  params.insert(Code::COsb, 0);
  RenderDriver driver;
  const int level[3] = {110, 150, 90};
  const auto out = Rendered(driver, params, *media_test::FlatPicture<unsigned char>(110, 150, 90, 320, 240));
  ASSERT_TRUE(out);
  const std::array<double, 3> mean = MeanColor(*out);
  for (int c = 0; c < 3; ++c) EXPECT_GT(mean[size_t(c)], level[c] - 8.0) << "channel " << c;
  // No dash much lighter than the patch beside the paper left between them.
  const Rect r = out->GetRect().Inflated(-20);
  int64_t glints = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const unsigned char* p = out->PixelAddress(x, y);
      glints += p[1] > 200 && p[1] < 250;
    }
  EXPECT_LT(double(glints), 0.01 * double(r.Area()));
}

// The pencil's brush images are one flat, matte tone inside the mark (a
// grey that varies a lot reads as lit, bevelled dashes once the blend with
// the photo raises its contrast), and each mark fades in and out at its
// ends instead of ending in a hard cut.
TEST(ColorPencilBrushTest, MarksAreMatteAndFadeAtTheirEnds) {
  for (const char* file : {"ColorPencilBrush-00.png", "ColorPencilBrush-01.png", "ColorPencilBrush-10.png"}) {
    const QImage image =
        QImage(media_test::FactoryData() + "/BrushTextures/" + file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull()) << file;
    double sum = 0.0, squares = 0.0, count = 0.0;
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        if (qAlpha(p) > 0) left = std::min(left, x), right = std::max(right, x);
        if (qAlpha(p) < 128) continue;
        sum += qRed(p);
        squares += double(qRed(p)) * qRed(p);
        count += 1.0;
      }
    ASSERT_GT(count, 0.0) << file;
    const double mean = sum / count;
    EXPECT_GT(mean, 0.8 * 255.0) << file;
    EXPECT_LT(std::sqrt(std::max(0.0, squares / count - mean * mean)), 0.08 * 255.0) << file;
    auto columnsAlpha = [&](int from, int to) {
      double a = 0.0;
      for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y) a += qAlpha(image.pixel(x, y));
      return a / double(to - from);
    };
    const int span = right - left + 1, edge = std::max(1, span / 25);
    const double middle = columnsAlpha(left + span * 2 / 5, left + span * 3 / 5);
    EXPECT_LT(columnsAlpha(left, left + edge), 0.4 * middle) << file;
    EXPECT_LT(columnsAlpha(right + 1 - edge, right + 1), 0.4 * middle) << file;
  }
}

TEST(ColorPencilDepthsTest, BothDepthsPlaceTheSameStrokes) {
  const ParameterMap params = Defaults();
  RenderDriver driver;
  Rendered(driver, params, *Picture<unsigned char>());
  Rendered(driver, params, *Picture<unsigned short>());
  const auto a = PencilData<unsigned char>(driver)->strokeRenderer;
  const auto b = PencilData<unsigned short>(driver)->strokeRenderer;
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->fillDabs.size(), b->fillDabs.size());
  for (size_t i = 0; i < a->fillDabs.size(); ++i) {
    const BrushDab &p = a->fillDabs[i], &q = b->fillDabs[i];
    ASSERT_TRUE(p.x == q.x && p.y == q.y && p.width == q.width && p.dx == q.dx && p.dy == q.dy) << i;
    ASSERT_EQ(std::memcmp(p.color.data, q.color.data, size_t(p.color.format.totalChannels)), 0) << i;
  }
  ASSERT_EQ(a->edgeStrokes.size(), b->edgeStrokes.size());
  for (size_t i = 0; i < a->edgeStrokes.size(); ++i) {
    ASSERT_EQ(a->edgeStrokes[i].width, b->edgeStrokes[i].width) << i;
    ASSERT_EQ(a->edgeStrokes[i].points.size(), b->edgeStrokes[i].points.size()) << i;
  }
}

TEST(ColorPencilCacheTest, TheSetUpRebuildsOnlyWhatChanged) {
  const auto picture = Picture<unsigned char>();
  ParameterMap params = Defaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  const auto data = PencilData<unsigned char>(driver);
  const auto renderer = data->strokeRenderer;
  const auto paper = data->paperTexture;
  ASSERT_TRUE(renderer && paper && data->mediumCanvasTexture);

  Rendered(driver, params, *picture);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_EQ(data->paperTexture, paper);

  params.insert(Code::CVct, QStringLiteral("RGB: 250 240 200"));
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, renderer);
  EXPECT_EQ(data->paperTexture, paper);

  params.insert(Code::CVpt, FourCC("CVp3"));
  const auto rebuilt = data->strokeRenderer;
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, rebuilt);
  EXPECT_NE(data->paperTexture, paper);
}

// A copy of the factory data, so a test may take files away.
TEST(ColorPencilFailureTest, AMissingBrushFailsTheRenderUntilItIsBack) {
  DataCopy data;
  RenderOptions options;
  options.dataFolder = data.dir.path();
  const QString brush = data.Path("BrushTextures/ColorPencilBrush-10.png");
  ASSERT_TRUE(QFile::rename(brush, brush + ".away"));
  const auto picture = Picture<unsigned char>(200, 150);
  const ParameterMap params = Defaults();
  RenderDriver driver;
  EXPECT_EQ(int(driver.Render(params, *picture, options).result), -1);
  EXPECT_FALSE(PencilData<unsigned char>(driver)->brushTextures);
  ASSERT_TRUE(QFile::rename(brush + ".away", brush));
  const auto recovered = Rendered(driver, params, *picture, options);
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*recovered, *Rendered(fresh, params, *picture, options)));
}

TEST(ColorPencilFailureTest, APaperThatDoesNotLoadRendersFlat) {
  const auto picture = Picture<unsigned char>(200, 150);
  ParameterMap params = Defaults();
  params.insert(Code::CVpt, Code::CVp0);
  RenderDriver none;
  const auto plain = Rendered(none, params, *picture);
  DataCopy data;
  ASSERT_TRUE(QFile::remove(data.Path("PaperTextures/Canvas.png")));
  RenderOptions missing;
  missing.dataFolder = data.dir.path();
  params.insert(Code::CVpt, Code::CVp1);
  RenderDriver driver;
  EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, missing), *plain));
}

class AbortAtOnce : public ProgressAbortDelegate {
 public:
  bool IsAborted() override { return true; }
  void SetProgress(double, QString) override {}
};

TEST(ColorPencilFailureTest, AnAbortGivesOneAndTheNextRenderRebuilds) {
  const auto picture = Picture<unsigned char>(200, 150);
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

}  // namespace
