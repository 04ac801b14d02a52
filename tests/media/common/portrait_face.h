// A 512-pixel portrait with two 12-pixel irises and a mouth, as large as a
// head-and-shoulders photo's, rendered under a medium's factory preset: how
// much of its contrast against the skin each feature keeps.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <array>
#include <initializer_list>

#include "media/common/media_test_helpers.h"
#include "presets/preset_file.h"
#include "render/render_driver.h"

namespace media_test {

inline constexpr FaceFeature kPortraitFeatures[] = {
    {206, 200, 6, 6, 60, 40, 35},
    {306, 200, 6, 6, 60, 40, 35},
    {256, 290, 22, 3, 140, 60, 62}};
inline constexpr unsigned char kPortraitSkin[3] = {226, 178, 152};

// Left eye, right eye, mouth; false when the preset does not read or render.
inline bool PortraitContrastKept(int medium, const QString &presetFile,
                                 std::array<double, 3> &kept) {
  static const auto face = FacePicture(
      kPortraitSkin, 512, 512,
      {kPortraitFeatures[0], kPortraitFeatures[1], kPortraitFeatures[2]});
  ParameterMap params = RegisteredDefaults(medium, 1);
  if (!ReadPresetFile(presetFile, params))
    return false;
  RenderDriver driver;
  const auto out = Rendered(driver, params, *face);
  if (!out)
    return false;
  const double skin = MeanGrey(*out, Rect(60, 60, 452, 140));
  for (size_t i = 0; i < kept.size(); ++i)
    kept[i] = ContrastKept(*out, kPortraitFeatures[i], skin, kPortraitSkin);
  return true;
}

// The least share of their contrast both eyes and the mouth keep under a
// factory preset file of the test data's preset folder.
struct PortraitBounds {
  const char *file;
  double eyes, mouth;
};

inline void ExpectPortraitFeaturesKept(int medium,
                                       std::initializer_list<PortraitBounds> cases) {
  for (const PortraitBounds &c : cases) {
    std::array<double, 3> kept{};
    ASSERT_TRUE(PortraitContrastKept(
        medium, QStringLiteral(DAUBERY_PRESET_DIR "/") + c.file, kept))
        << c.file;
    EXPECT_GE(std::min(kept[0], kept[1]), c.eyes)
        << c.file << ": " << kept[0] << " " << kept[1];
    EXPECT_GE(kept[2], c.mouth) << c.file << ": " << kept[2];
  }
}

} // namespace media_test
