// Oil paint keeps a portrait's eyes and mouth under its factory presets:
// the fill strokes narrow over small dark features, so the broad skin
// strokes of "Bold Strokes" do not paint them over.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <array>

#include "media/common/media_test_helpers.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "render/render_driver.h"

namespace {

using media_test::FaceFeature;
using media_test::RenderDriver;
using media_test::Rendered;

// Two irises of 12 pixels and a mouth on a 512-pixel portrait, as large as
// the astronaut's.
constexpr FaceFeature kFeatures[] = {{206, 200, 6, 6, 60, 40, 35}, {306, 200, 6, 6, 60, 40, 35},
                                     {256, 290, 22, 3, 140, 60, 62}};
constexpr unsigned char kSkin[3] = {226, 178, 152};

std::array<double, 3> ContrastKept(const Image<unsigned char>& out) {
  const double skin = media_test::MeanGrey(out, Rect(60, 60, 452, 140));
  std::array<double, 3> kept{};
  for (size_t i = 0; i < 3; ++i) kept[i] = media_test::ContrastKept(out, kFeatures[i], skin, kSkin);
  return kept;
}

TEST(PaintFaceTest, EyesAndMouthKeepTheirContrastUnderTheFactoryPresets) {
  // With fill strokes narrowed over them the eyes keep 0.10 and 0.18 of
  // their contrast and the mouth 0.62 under "Bold Strokes", 0.85, 0.83 and
  // 0.82 under "Fine Detail", 0.55, 0.53 and 0.84 under "Heavy Canvas".
  const struct {
    const char* file;
    double eyes, mouth;
  } cases[] = {
      {"Oil Paint__Bold Strokes.f1s", 0.08, 0.5},
      {"Oil Paint__Fine Detail.f1s", 0.7, 0.7},
      {"Oil Paint__Heavy Canvas.f1s", 0.45, 0.7},
  };
  const auto face = media_test::FacePicture(kSkin, 512, 512, {kFeatures[0], kFeatures[1], kFeatures[2]});
  for (const auto& c : cases) {
    ParameterMap params = media_test::RegisteredDefaults(Code::FiOP, 1);
    ASSERT_TRUE(ReadPresetFile(QStringLiteral(DAUBERY_PRESET_DIR "/") + c.file, params)) << c.file;
    RenderDriver driver;
    const auto out = Rendered(driver, params, *face);
    ASSERT_TRUE(out);
    const std::array<double, 3> kept = ContrastKept(*out);
    EXPECT_GE(std::min(kept[0], kept[1]), c.eyes) << c.file << ": " << kept[0] << " " << kept[1];
    EXPECT_GE(kept[2], c.mouth) << c.file << ": " << kept[2];
  }
}

}  // namespace
