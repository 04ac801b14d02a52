// Pointillism renders end to end through the full-resolution render, 8- and
// 16-bit, with and without alpha, on the sample picture with the factory
// settings.
// The properties every medium shares run in shared_render_properties_test.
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
using media_test::FlatPicture;
using media_test::SameBytes;
using pointillism_test::Defaults;
using pointillism_test::kFull;
using pointillism_test::Picture;
using pointillism_test::WithArea;

// Casts the driver's pipeline data to the sample type T, for reading the dots and textures a
// render left behind. The depth test fetches both types from one driver after two renders, so it
// relies on each depth keeping its own data.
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
      // The image rectangle may start away from the origin while a QImage starts at 0, so the
      // offset goes on the reading side only. Alpha is dropped: an RGB888 image has no place for
      // it.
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
  // Output and input may differ in channel count, so pixels are compared over the channels both
  // have, while the largest sample is taken over all output channels. With four against three,
  // alpha is checked for range but not for change. Both images are read at the same coordinates,
  // so the input has to cover the output's rectangle.
  const int channels = std::min(out.format.totalChannels, in.format.totalChannels);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const T* p = out.PixelAddress(x, y);
      const T* q = in.PixelAddress(x, y);
      bool differs = false;
      for (int k = 0; k < out.format.totalChannels; ++k) c.largest = std::max(c.largest, int(p[k]));
      for (int k = 0; k < channels; ++k) differs = differs || p[k] != q[k];
      // Adds one per pixel, however many of its channels differ, so the count can be held against
      // the area.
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
    // More than half the pixels have to change.
    EXPECT_GT(c.differing, int64_t(out->GetRect().Area()) / 2) << alpha;
    EXPECT_LE(c.largest, kFull<T>) << alpha;
    const auto data = DotData<T>(driver);
    ASSERT_TRUE(data && data->strokeRenderer);
    // Canvas, grain or light could change enough pixels by themselves; the dot count shows that
    // dots were really placed.
    EXPECT_GT(data->strokeRenderer->backgroundDots.size(), size_t(1000));
    // WriteLook takes 8-bit images, so the 16-bit instantiation would not compile with a plain if.
    if constexpr (sizeof(T) == 1) WriteLook(*out, alpha ? "pointillism_alpha.png" : "pointillism.png");
  }
}

// The share of pixels whose brightest sample exceeds the level (8-bit), and
// the largest spread between the samples of one pixel.
template <typename T>
struct Spread {
  double overLevel = 0.0;
  int largestSpread = 0;
};
template <typename T>
Spread<T> SpreadOf(const Image<T>& image, int level) {
  Spread<T> s;
  const Rect& r = image.GetRect();
  int64_t over = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const T* p = image.PixelAddress(x, y);
      // Only the three colour samples count; an opaque alpha would otherwise push every pixel over
      // the level.
      const int hi = std::max({int(p[0]), int(p[1]), int(p[2])}), lo = std::min({int(p[0]), int(p[1]), int(p[2])});
      // The level is given in 8-bit steps and scaled to the depth, multiplying first so that the
      // division loses less than one step. Level 255 gives kFull itself, which suits a caller that
      // wants just the spread.
      over += hi > level * kFull<T> / 255;
      s.largestSpread = std::max(s.largestSpread, hi - lo);
    }
  s.overLevel = double(over) / double(r.Area());
  return s;
}

TYPED_TEST(PointillismRenderTest, AFlatDarkPatchIsCoveredByDots) {
  // The dots overlap: the white canvas must not show between them as flecks.
  using T = TypeParam;
  RenderDriver driver;
  const auto out = Rendered(driver, Defaults(), *FlatPicture<T>(25, 25, 30));
  ASSERT_TRUE(out);
  // The patch's brightest sample is 30, so a limit of 90 leaves 60 levels for paint and light,
  // while bare white canvas lies far above it. Up to 1 % of the pixels may still exceed it.
  EXPECT_LT(SpreadOf(*out, 90).overLevel, 0.01);
}

TYPED_TEST(PointillismRenderTest, AFlatGreyPatchStaysGrey) {
  using T = TypeParam;
  RenderDriver driver;
  const auto out = Rendered(driver, Defaults(), *FlatPicture<T>(128, 128, 128));
  ASSERT_TRUE(out);
  // A few levels for the warm highlight and the lightness round trip; coloured
  // dots spread by tens.
  EXPECT_LE(SpreadOf(*out, 255).largestSpread, 6 * kFull<T> / 255);
}

// Compares the lists position by position with exact floats, so the same dots in another order
// count as different. The colour length comes from the first list's dab, and the second must hold
// as many bytes.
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
  // The painted area gives the renderer a dot layer besides the background, so both kinds of list
  // are compared.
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
  // Two empty layers would compare equal and prove nothing.
  EXPECT_FALSE(a->layerDots[0].empty());
  EXPECT_TRUE(SameDots(a->layerDots[0], b->layerDots[0]));
}

TEST(PointillismCacheTest, TheSetUpRebuildsOnlyWhatChanged) {
  const auto picture = Picture<unsigned char>();
  ParameterMap params = Defaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  // Fetched once and read after each later render, so the test counts on the driver updating this
  // same object. The copied handles below must keep the old parts alive: the first renderer's dots
  // are read again after its replacement.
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
  // The renderer was already replaced above, so a new handle is needed here; compared with the
  // first one, the check would pass even without another rebuild.
  const auto rebuilt = data->strokeRenderer;
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, rebuilt);
  EXPECT_NE(data->paperTexture, paper);
}

// A copy of the factory data, so a test may take files away.
class DataCopy {
 public:
  // The folder member exists before this body runs, and its files vanish with the object, which
  // must therefore outlive the renders using it. The subfolders are made first because QFile::copy
  // does not create them.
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
  // The failed load leaves no brush set behind, so the next render on this driver has to load it
  // again.
  EXPECT_FALSE(DotData<unsigned char>(driver)->brushTextures);
  ASSERT_TRUE(QFile::rename(brush + ".away", brush));
  const auto recovered = Rendered(driver, params, *picture, options);
  RenderDriver fresh;
  // A driver that never failed gives the reference; equal bytes show that nothing of the failed
  // render lingers.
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
  // Rendered without the options, hence without the cancelling delegate, so the same driver can
  // run to the end. Anything half-built that the abort left in use would show against the fresh
  // driver's bytes.
  const auto recovered = Rendered(driver, params, *picture);
  RenderDriver fresh;
  EXPECT_TRUE(SameBytes(*recovered, *Rendered(fresh, params, *picture)));
}

}  // namespace
