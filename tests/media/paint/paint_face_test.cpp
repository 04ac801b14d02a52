// Oil paint keeps a portrait's eyes and mouth under its factory presets:
// the fill strokes narrow over small dark features and go on last, over
// the full strokes and the edge strokes, so the broad skin strokes of "Bold
// Strokes" do not paint them over.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <array>

#include "media/common/portrait_face.h"
#include "params/four_char_code.h"

namespace {

TEST(PaintFaceTest, EyesAndMouthKeepTheirContrastUnderTheFactoryPresets) {
  // With the narrowed strokes laid last the eyes keep 0.50 and 0.41 of
  // their contrast and the mouth 0.73 under "Bold Strokes", 0.79, 0.87 and
  // 0.79 under "Fine Detail", 0.66, 0.72 and 0.85 under "Heavy Canvas".
  const struct {
    const char *file;
    double eyes, mouth;
  } cases[] = {
      {"Oil Paint__Bold Strokes.f1s", 0.35, 0.62},
      {"Oil Paint__Fine Detail.f1s", 0.7, 0.7},
      {"Oil Paint__Heavy Canvas.f1s", 0.55, 0.75},
  };
  for (const auto &c : cases) {
    std::array<double, 3> kept{};
    ASSERT_TRUE(media_test::PortraitContrastKept(
        Code::FiOP, QStringLiteral(DAUBERY_PRESET_DIR "/") + c.file, kept))
        << c.file;
    EXPECT_GE(std::min(kept[0], kept[1]), c.eyes)
        << c.file << ": " << kept[0] << " " << kept[1];
    EXPECT_GE(kept[2], c.mouth) << c.file << ": " << kept[2];
  }
}

} // namespace
