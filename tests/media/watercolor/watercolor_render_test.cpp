// Watercolour renders end to end through the full-resolution render, 8- and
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
#include <utility>

#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/media_test_helpers.h"
#include "media/watercolor/watercolor_stroke_renderer.h"
#include "media/watercolor/watercolor_strokes.h"
#include "media/watercolor/watercolor_traits.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "render/render_driver.h"

namespace {

using media_test::FactoryData;
using media_test::Picture;
using media_test::RenderDriver;
using media_test::Rendered;
using media_test::RenderOptions;
using media_test::SameBytes;
using media_test::With;
using media_test::WithArea;

template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

ParameterMap Defaults(int seed = 5) { return media_test::RegisteredDefaults(Code::FiWA, seed); }

template <typename T>
std::shared_ptr<WatercolorPipelineData<T>> WatercolorData(const RenderDriver& driver) {
  return media_test::MediumData<WatercolorPipelineData, T>(driver);
}

// Samples that differ from the picture's, and the largest sample.
template <typename T>
struct Change {
  int64_t differing = 0;
  int largest = 0;
};
template <typename T>
Change<T> ChangeOf(const Image<T>& out, const Image<T>& in) {
  Change<T> c;
  const Rect& r = out.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const T* p = out.PixelAddress(x, y);
      const T* q = in.PixelAddress(x, y);
      for (int k = 0; k < out.format.totalChannels; ++k) {
        c.largest = std::max(c.largest, int(p[k]));
        c.differing += p[k] != q[k];
      }
    }
  return c;
}

// With WATERCOLOR_LOOK_DIR set, the 8-bit render is written there to be looked
// at.
void WriteLook(const Image<unsigned char>& image, const char* name) {
  const char* dir = std::getenv("WATERCOLOR_LOOK_DIR");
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

template <typename T>
class WatercolorRenderTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(WatercolorRenderTest, Depths);

TYPED_TEST(WatercolorRenderTest, PaintsThePictureWithAndWithoutAlpha) {
  using T = TypeParam;
  const auto opaque = Picture<T>();
  for (const bool alpha : {false, true}) {
    const auto picture = alpha ? media_test::WithAlphaRamp(*opaque) : opaque;
    RenderDriver driver;
    const auto out = Rendered(driver, Defaults(), *picture);
    ASSERT_TRUE(out);
    const Change<T> c = ChangeOf(*out, *picture);
    EXPECT_GT(c.differing, int64_t(out->GetRect().Area())) << alpha;
    EXPECT_LE(c.largest, kFull<T>) << alpha;
    const auto data = WatercolorData<T>(driver);
    ASSERT_TRUE(data && data->strokeRenderer);
    EXPECT_GT(data->strokeRenderer->watercolorStrokes.size(), 100u);
    EXPECT_GT(data->strokeRenderer->edgeStrokes.size(), 10u);
    if constexpr (sizeof(T) == 1)
      if (!alpha) WriteLook(*out, "watercolor_defaults.png");
  }
}

// A wash glazes over white paper: a flat mid-grey patch painted with the
// factory settings (paper and light on, inclined light with a highlight) may
// come out lighter where the paper shows, never darker.
TYPED_TEST(WatercolorRenderTest, AFlatGreyPatchIsNotDarkened) {
  using T = TypeParam;
  const auto patch = Picture<T>(160, 120);
  const int grey = kFull<T> / 2;
  const Rect& r = patch->GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < 3; ++c) patch->PixelAddress(x, y)[patch->format.FirstColorIndex() + c] = T(grey);
  for (const int inclination : {65, 30}) {
    RenderDriver driver;
    const auto out = Rendered(driver, With(With(Defaults(), Code::INcl, inclination), Code::Brgh, 100), *patch);
    ASSERT_TRUE(out);
    double sum = 0.0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < 3; ++c) sum += out->PixelAddress(x, y)[out->format.FirstColorIndex() + c];
    const double mean = sum / (3.0 * double(r.Area()));
    EXPECT_GE(mean, double(grey)) << inclination;
    EXPECT_LE(mean, 1.2 * double(grey)) << inclination;
  }
}

// Paper left bare between the marks shows the canvas colour: with a
// magenta canvas a flat patch painted at the factory settings must come out
// (almost) without magenta specks. Brushes drawn with their transparent
// borders left one pixel in twenty bare.
TEST(WatercolorCoverTest, AFlatPatchHidesAMagentaCanvas) {
  const auto patch = Picture<unsigned char>(320, 240);
  const Rect& r = patch->GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      unsigned char* p = patch->PixelAddress(x, y) + patch->format.FirstColorIndex();
      p[0] = 110;
      p[1] = 140;
      p[2] = 100;
    }
  RenderDriver driver;
  const auto out = Rendered(driver, With(Defaults(), Code::CVct, QStringLiteral("RGB: 255 0 255")), *patch);
  ASSERT_TRUE(out);
  const Rect inner = r.Inflated(-20);
  int64_t magenta = 0;
  for (int y = inner.top; y < inner.bottom; ++y)
    for (int x = inner.left; x < inner.right; ++x) {
      const unsigned char* p = out->PixelAddress(x, y) + out->format.FirstColorIndex();
      // The patch's own (red + blue) / 2 - green is -35.
      magenta += int(p[0]) + int(p[2]) - 2 * int(p[1]) > -40;
    }
  WriteLook(*out, "watercolor_magenta_canvas.png");
  EXPECT_LE(double(magenta), 0.005 * double(inner.Area())) << magenta << " of " << inner.Area();
}

// A face painted with large loose washes keeps its eyes and mouth: small
// dark features in a flat skin patch get strokes small enough that the
// skin's washes do not cover them.
TEST(WatercolorFaceTest, EyesAndMouthSurviveALooseWash) {
  // At a photo's size the strokes are built on a reduced copy, where an eye
  // is a few pixels across and the washes' blur all but removes it.
  const unsigned char skinColour[3] = {226, 178, 152};
  const media_test::FaceFeature features[] = {
      {375, 300, 15, 7, 45, 32, 28}, {625, 300, 15, 7, 45, 32, 28}, {500, 500, 45, 5, 120, 40, 42}};
  const auto face = media_test::FacePicture(skinColour, 1000, 750, {features[0], features[1], features[2]});
  ParameterMap params = Defaults(1);
  // Big, loose washes on a rough paper, written out here rather than read
  // from a factory preset, so the bounds below keep their meaning when the
  // presets are retuned.
  for (const auto& [key, value] :
       {std::pair<int, QVariant>{Code::PTbs, 50}, {Code::PTbp, 3}, {Code::PTet, 25}, {Code::PTco, 32},
        {Code::PTma, 70}, {Code::COcv, 40}, {Code::CVpa, 70}, {Code::CVcs, 30}, {Code::COsb, -24}, {Code::CObb, 6}})
    params = With(params, key, value);
  params = With(params, Code::CVpt, FourCC("CVpG"));
  RenderDriver driver;
  const auto out = Rendered(driver, params, *face);
  ASSERT_TRUE(out);
  WriteLook(*out, "watercolor_face.png");
  const double skin = media_test::MeanGrey(*out, Rect(100, 100, 900, 200));
  // The share of its contrast against the skin that each feature keeps.
  double kept[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < 3; ++i) {
    const media_test::FaceFeature& f = features[i];
    kept[i] = media_test::ContrastKept(*out, f, skin, skinColour);
    // Nor is the paper left bare beside it, where strokes that stopped at
    // the feature did not reach.
    const double beside = media_test::MeanGrey(*out, Rect(f.x + f.rx + 4, f.y - f.ry, f.x + f.rx + 60, f.y + f.ry + 1));
    EXPECT_LE(beside, skin + 7.0) << f.x << "," << f.y;
  }
  // Without the narrow strokes over them the eyes kept a fifth of their
  // contrast and the mouth about half (0.53); the narrow strokes take a
  // softened colour, so a thin mouth keeps a little less than its darkest
  // pixels would give.
  EXPECT_GE(0.5 * (kept[0] + kept[1]), 0.25) << kept[0] << " " << kept[1];
  EXPECT_GE(std::min(kept[0], kept[1]), 0.15) << kept[0] << " " << kept[1];
  EXPECT_GE(kept[2], 0.6);
}

TEST(WatercolorDepthsTest, BothDepthsPlaceTheSameStrokes) {
  const ParameterMap params = Defaults();
  RenderDriver driver;
  Rendered(driver, params, *Picture<unsigned char>());
  Rendered(driver, params, *Picture<unsigned short>());
  const auto a = WatercolorData<unsigned char>(driver)->strokeRenderer;
  const auto b = WatercolorData<unsigned short>(driver)->strokeRenderer;
  ASSERT_TRUE(a && b);
  for (const auto& lists : {std::make_pair(&a->watercolorStrokes, &b->watercolorStrokes),
                            std::make_pair(&a->edgeStrokes, &b->edgeStrokes)}) {
    ASSERT_EQ(lists.first->size(), lists.second->size());
    for (size_t i = 0; i < lists.first->size(); ++i) {
      const CurveStroke &p = (*lists.first)[i], &q = (*lists.second)[i];
      ASSERT_EQ(p.width, q.width) << i;
      ASSERT_EQ(p.points.size(), q.points.size()) << i;
      for (size_t k = 0; k < p.points.size(); ++k)
        ASSERT_TRUE(p.points[k].x == q.points[k].x && p.points[k].y == q.points[k].y) << i;
      ASSERT_EQ(std::memcmp(p.color.data, q.color.data, size_t(p.color.format.totalChannels)), 0) << i;
    }
  }
}

TEST(WatercolorCacheTest, TheSetUpRebuildsOnlyWhatChanged) {
  const auto picture = Picture<unsigned char>(300, 200);
  ParameterMap params = Defaults();
  RenderDriver driver;
  Rendered(driver, params, *picture);
  const auto data = WatercolorData<unsigned char>(driver);
  const auto renderer = data->strokeRenderer;
  const auto paper = data->paperTexture;
  ASSERT_TRUE(renderer && paper && data->canvasTexture);
  Rendered(driver, params, *picture);
  EXPECT_EQ(data->strokeRenderer, renderer);
  EXPECT_EQ(data->paperTexture, paper);
  params.insert(Code::CVct, QStringLiteral("RGB: 250 240 200"));
  Rendered(driver, params, *picture);
  EXPECT_NE(data->strokeRenderer, renderer);
  EXPECT_EQ(data->paperTexture, paper);
}

// A copy of the factory data, so a test may take files away.
class DataCopy {
 public:
  DataCopy() {
    for (const char* folder : {"BrushTextures", "PaperTextures"}) {
      QDir(dir.path()).mkpath(folder);
      const QDir from(FactoryData() + "/" + folder);
      for (const QString& file : from.entryList(QDir::Files))
        QFile::copy(from.filePath(file), dir.path() + "/" + folder + "/" + file);
    }
  }
  QString Path(const QString& file) const { return dir.path() + "/" + file; }
  QTemporaryDir dir;
};

TEST(WatercolorFailureTest, AMissingBrushFailsTheRenderUntilItIsBack) {
  DataCopy data;
  RenderOptions options;
  options.dataFolder = data.dir.path();
  const QString brush = data.Path("BrushTextures/WatercolorBrush3-01.png");
  ASSERT_TRUE(QFile::rename(brush, brush + ".away"));
  const auto picture = Picture<unsigned char>(200, 150);
  const ParameterMap params = Defaults();
  RenderDriver driver;
  EXPECT_EQ(int(driver.Render(params, *picture, options).result), -1);
  EXPECT_FALSE(WatercolorData<unsigned char>(driver)->brushTextures);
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

TEST(WatercolorFailureTest, AnAbortGivesOneAndTheNextRenderRebuilds) {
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

TEST(WatercolorAreaTest, ABrushStyleBeyondTheLastUsesTheLast) {
  const auto picture = Picture<unsigned char>(200, 150);
  RenderDriver driver;
  const auto last = Rendered(driver, WithArea(Defaults(), {{Code::BEbs, 3}}), *picture);
  EXPECT_TRUE(SameBytes(*Rendered(driver, WithArea(Defaults(), {{Code::BEbs, 9}}), *picture), *last));
  EXPECT_FALSE(SameBytes(*Rendered(driver, WithArea(Defaults(), {{Code::BEbs, 0}}), *picture), *last));
}

TEST(WatercolorAreaTest, AreaSizesFollowBEsi) {
  // The working brush is above the 5 px minimum here, so the background's
  // strokes are as wide as the brush.
  const auto picture = Picture<unsigned char>(600, 400);
  const struct {
    int size;
    double extra;  // over the background's stroke width; below 0: exactly 5
  } rows[] = {{-100, -1.0}, {0, 2.5}};
  for (const auto& r : rows) {
    RenderDriver driver;
    Rendered(driver, WithArea(Defaults(), {{Code::BEsi, r.size}}), *picture);
    const auto renderer = WatercolorData<unsigned char>(driver)->strokeRenderer;
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->layerStrokes.size(), 1u);
    ASSERT_FALSE(renderer->layerStrokes[0].empty());
    ASSERT_FALSE(renderer->layerEdgeStrokes[0].empty());
    // Strokes beside a strong edge are halved, those over fine detail
    // narrowed; the widest keep the size.
    const auto widest = [](const std::vector<CurveStroke>& list) {
      double w = 0.0;
      for (const CurveStroke& s : list) w = std::max(w, s.width);
      return w;
    };
    const double background = widest(renderer->watercolorStrokes);
    ASSERT_GT(background, 5.0);
    const double expected = r.extra < 0.0 ? 5.0 : background + r.extra;
    EXPECT_NEAR(widest(renderer->layerStrokes[0]), expected, 1e-4) << r.size;
    for (const CurveStroke& s : renderer->layerStrokes[0]) {
      EXPECT_LE(s.width, expected + 1e-4) << r.size;
      EXPECT_GE(s.width, 0.5 * kDetailSmallest * expected - 1e-4) << r.size;
    }
  }
}

TEST(WatercolorAreaTest, AnInactiveAreaGetsEmptyLists) {
  const auto picture = Picture<unsigned char>(200, 150);
  RenderDriver driver;
  Rendered(driver, WithArea(Defaults(), {{Code::BEsi, 20}}, QStringLiteral("0")), *picture);
  const auto renderer = WatercolorData<unsigned char>(driver)->strokeRenderer;
  ASSERT_TRUE(renderer);
  ASSERT_EQ(renderer->layerStrokes.size(), 1u);
  EXPECT_TRUE(renderer->layerStrokes[0].empty());
  EXPECT_TRUE(renderer->layerEdgeStrokes[0].empty());
}

}  // namespace
