// Pastel keeps a portrait's eyes under its factory presets: small dark
// features in a flat skin patch get fill strokes narrow enough, and coloured
// enough like the features, that the skin's strokes do not cover them.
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

using media_test::RenderDriver;
using media_test::Rendered;

using media_test::FaceFeature;

// Two irises of 12 pixels and a mouth on a 512-pixel portrait, as large as
// the astronaut's.
constexpr FaceFeature kFeatures[] = {{206, 200, 6, 6, 60, 40, 35}, {306, 200, 6, 6, 60, 40, 35},
                                     {256, 290, 22, 3, 140, 60, 62}};
constexpr unsigned char kSkin[3] = {226, 178, 152};

// The share of its contrast against the skin each feature keeps in out.
std::array<double, 3> ContrastKept(const Image<unsigned char>& out) {
  const double skin = media_test::MeanGrey(out, Rect(60, 60, 452, 140));
  std::array<double, 3> kept{};
  for (size_t i = 0; i < 3; ++i) kept[i] = media_test::ContrastKept(out, kFeatures[i], skin, kSkin);
  return kept;
}

TEST(PastelFaceTest, EyesKeepTheirContrastUnderTheFactoryPresets) {
  // With strokes of one width the eyes kept 0.22 and 0.35 of their contrast
  // under "Broad Chalk", 0.36 and 0.37 with strokes narrowed over them, 0.45
  // and 0.43 once the skin's strokes reached only half their length toward
  // an eye, and 0.54 and 0.54 with the chalk laid thicker; 0.63 and 0.60
  // under "Fine Pastel", 0.56 and 0.56 under "Toned Paper".
  const struct {
    const char* file;
    double eyes, mouth;
  } cases[] = {
      {"Pastel__Broad Chalk.f1s", 0.5, 0.55},
      {"Pastel__Fine Pastel.f1s", 0.55, 0.55},
      {"Pastel__Toned Paper.f1s", 0.5, 0.55},
  };
  const auto face = media_test::FacePicture(kSkin, 512, 512, {kFeatures[0], kFeatures[1], kFeatures[2]});
  for (const auto& c : cases) {
    ParameterMap params = media_test::RegisteredDefaults(Code::FiPA, 1);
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
