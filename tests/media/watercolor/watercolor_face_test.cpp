// Watercolour keeps a portrait's eyes and mouth under its factory presets:
// on a 1024-pixel face, as large as the astronaut's enlarged, irises and a
// mouth the washes' blur takes away still come out as darker marks.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <array>

#include "media/common/media_test_helpers.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "render/render_driver.h"

namespace {

using media_test::FaceFeature;
using media_test::RenderDriver;
using media_test::Rendered;

// Two irises of 14 pixels, a nostril and a thin mouth.
constexpr FaceFeature kFeatures[] = {{412, 400, 7, 6, 60, 40, 35},
                                     {612, 400, 7, 6, 60, 40, 35},
                                     {530, 520, 4, 3, 95, 55, 50},
                                     {512, 620, 40, 4, 140, 60, 62}};
constexpr unsigned char kSkin[3] = {226, 178, 152};

// The share of its contrast against the skin each feature keeps in out.
std::array<double, 4> ContrastKept(const Image<unsigned char>& out) {
  const double skin = media_test::MeanGrey(out, Rect(120, 120, 904, 280));
  std::array<double, 4> kept{};
  for (size_t i = 0; i < kept.size(); ++i) kept[i] = media_test::ContrastKept(out, kFeatures[i], skin, kSkin);
  return kept;
}

TEST(WatercolorFaceTest, EyesAndMouthKeepTheirContrastUnderTheFactoryPresets) {
  // Each bound sits a little below what its preset keeps. Without the small
  // marks laid over the washes, "Loose Wash" kept at most a fifth of an
  // eye's contrast and a twentieth of the nostril's.
  const struct {
    const char* file;
    double eyes, nostril, mouth;
  } cases[] = {
      {"Watercolor__Loose Wash.f1s", 0.6, 0.3, 0.65},
      {"Watercolor__Cold-Press Paper.f1s", 0.4, 0.3, 0.65},
      {"Watercolor__Fine Wash.f1s", 0.35, 0.25, 0.6},
  };
  const auto face =
      media_test::FacePicture(kSkin, 1024, 1024, {kFeatures[0], kFeatures[1], kFeatures[2], kFeatures[3]});
  for (const auto& c : cases) {
    ParameterMap params = media_test::RegisteredDefaults(Code::FiWA, 1);
    ASSERT_TRUE(ReadPresetFile(QStringLiteral(DAUBERY_PRESET_DIR "/") + c.file, params)) << c.file;
    RenderDriver driver;
    const auto out = Rendered(driver, params, *face);
    ASSERT_TRUE(out);
    const std::array<double, 4> kept = ContrastKept(*out);
    EXPECT_GE(std::min(kept[0], kept[1]), c.eyes) << c.file << ": " << kept[0] << " " << kept[1];
    EXPECT_GE(kept[2], c.nostril) << c.file << ": " << kept[2];
    EXPECT_GE(kept[3], c.mouth) << c.file << ": " << kept[3];
  }
}

}  // namespace
