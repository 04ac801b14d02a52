// Watercolour renders end to end through the full-resolution render, 8- and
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

#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/media_test_helpers.h"
#include "media/common/render_driver.h"
#include "media/watercolor/watercolor_stroke_renderer.h"
#include "media/watercolor/watercolor_traits.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"

namespace {

using media_test::AreasText;
using media_test::FactoryData;
using media_test::OneStroke;
using media_test::Picture;
using media_test::RenderDriver;
using media_test::Rendered;
using media_test::RenderOptions;
using media_test::SameBytes;
using media_test::WithArea;

template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

ParameterMap Defaults(int seed = 5) { return media_test::RegisteredDefaults(Code::FiWA, seed); }

ParameterMap With(ParameterMap params, int key, const QVariant& value) {
  params.insert(key, value);
  return params;
}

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

// With WATERCOLOR_LOOK_DIR set, the 8-bit render is written there to be looked at.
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

TYPED_TEST(WatercolorRenderTest, RendersAreRepeatableOnAnyPoolSize) {
  media_test::ExpectRepeatableOnAnyThreadCount(Defaults(), *Picture<TypeParam>());
}

// Longest strokes, largest brush, and an area over more than half the
// picture with the largest size and length.
ParameterMap StressParameters() {
  ParameterMap params = Defaults();
  params.insert(Code::PTma, 100);
  params.insert(Code::PTbs, 100);
  return WithArea(params, {{Code::BEsi, 100}, {Code::BEbl, 100}}, QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"));
}

TYPED_TEST(WatercolorRenderTest, PieceCountsLeaveNoSeams) {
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
    options.pieces = 1;
    options.blockSide = 256;
    EXPECT_TRUE(SameBytes(*Rendered(driver, params, *picture, options), *whole)) << (stress ? "stress set" : "");
  }
}

TEST(WatercolorDepthsTest, BothDepthsPlaceTheSameStrokes) {
  const ParameterMap params = Defaults();
  RenderDriver driver;
  const auto eight = Rendered(driver, params, *Picture<unsigned char>());
  const auto sixteen = Rendered(driver, params, *Picture<unsigned short>());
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

// Every 8-bit difference is a loss: the finished 8-bit picture comes out
// about 3.5 levels darker with the factory settings (3.2 with the paper
// off, 2.8 with the photo blend off as well). The painted layer itself is
// close: its colours lose 0.36 of a level (the spread colour and every
// stroke's premultiplied colour are truncated to whole levels), the photo
// blend 0.37 more, while its alpha comes out 1.4 levels higher (the over
// floors what each stroke takes off). The finishing lays that denser paint
// over the paper and truncates again, which gives the rest. The strokes are
// the same in both depths (above). The bounds hold that difference where it
// is, so a new loss shows.
TEST(WatercolorDepthsTest, FinishedDepthsDifferOnlyByTheTruncatingSteps) {
  const ParameterMap params = Defaults();
  RenderDriver driver;
  const auto eight = Rendered(driver, params, *Picture<unsigned char>());
  const auto sixteen = Rendered(driver, params, *Picture<unsigned short>());
  const media_test::DepthComparison within3 = media_test::CompareDepths(*eight, *sixteen, 3);
  RecordProperty("MeanAbsoluteDifference", std::to_string(within3.meanAbsoluteDifference));
  RecordProperty("ShareWithin3", std::to_string(within3.shareWithinTolerance));
  EXPECT_LE(within3.meanAbsoluteDifference, 3.6);
  // Half the samples within 3 levels (0.4995 since the wash keeps its tone).
  EXPECT_GE(within3.shareWithinTolerance, 0.48);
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
    const double background = renderer->watercolorStrokes.front().width;
    ASSERT_GT(background, 5.0);
    for (const CurveStroke& s : renderer->layerStrokes[0])
      EXPECT_NEAR(s.width, r.extra < 0.0 ? 5.0 : background + r.extra, 1e-4) << r.size;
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

template <typename T>
void RenderHostileValues() {
  const auto picture = Picture<T>(160, 110);
  const ParameterMap defaults = Defaults();
  QString tenAreas = AreasText({{Code::BEsi, 60}}, 3);
  tenAreas.replace(0, 1, QStringLiteral("10"));
  ParameterMap tenAreaParams = With(defaults, Code::PBco, tenAreas);
  for (int key : {Code::PBm1, Code::PBm2, Code::PBm3}) tenAreaParams.insert(key, OneStroke());
  const struct {
    const char* name;
    ParameterMap params;
  } cases[] = {
      {"ten areas", tenAreaParams},
      {"BEcv 300", WithArea(defaults, {{Code::BEcv, 300}})},
      {"BEcv -300", WithArea(defaults, {{Code::BEcv, -300}})},
      {"BEco 300", WithArea(defaults, {{Code::BEco, 300}})},
      {"BEco -300", WithArea(defaults, {{Code::BEco, -300}})},
      {"BEsi 1000", WithArea(defaults, {{Code::BEsi, 1000}})},
      {"BEsi -1000", WithArea(defaults, {{Code::BEsi, -1000}})},
      {"BEbs 9", WithArea(defaults, {{Code::BEbs, 9}})},
      {"BEbs -20", WithArea(defaults, {{Code::BEbs, -20}})},
      {"PTbp 9", With(defaults, Code::PTbp, 9)},
      {"PTco 1e9", With(defaults, Code::PTco, 1000000000)},
      {"CVpa -500", With(defaults, Code::CVpa, -500)},
      {"COcv -500", With(defaults, Code::COcv, -500)},
      {"COcv 1e9", With(defaults, Code::COcv, 1000000000)},
      {"PTet 1e9, BEpr 1000", With(WithArea(defaults, {{Code::BEpr, 1000}}), Code::PTet, 1000000000)},
      {"PTma 1e9, BEbl 1000", With(WithArea(defaults, {{Code::BEbl, 1000}}), Code::PTma, 1000000000)},
  };
  RenderDriver driver;
  for (const auto& c : cases) EXPECT_EQ(int(driver.Render(c.params, *picture).result), 0) << c.name;
}

TEST(WatercolorHostileValuesTest, RenderAtEightBits) { RenderHostileValues<unsigned char>(); }
TEST(WatercolorHostileValuesTest, RenderAtSixteenBits) { RenderHostileValues<unsigned short>(); }

}  // namespace
