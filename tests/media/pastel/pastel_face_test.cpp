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

struct Feature {
  int x, y, rx, ry;
  unsigned char r, g, b;
};
// Two irises of 12 pixels and a mouth on a 512-pixel portrait, as large as
// the astronaut's.
constexpr Feature kFeatures[] = {{206, 200, 6, 6, 60, 40, 35}, {306, 200, 6, 6, 60, 40, 35},
                                 {256, 290, 22, 3, 140, 60, 62}};
constexpr unsigned char kSkin[3] = {226, 178, 152};

bool Inside(const Feature& f, int x, int y) {
  const double u = double(x - f.x) / f.rx, v = double(y - f.y) / f.ry;
  return u * u + v * v <= 1.0;
}

double Grey(const unsigned char* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

std::shared_ptr<Image<unsigned char>> Face() {
  auto face = media_test::FlatPicture<unsigned char>(kSkin[0], kSkin[1], kSkin[2], 512, 512);
  for (const Feature& f : kFeatures)
    for (int y = f.y - f.ry; y <= f.y + f.ry; ++y)
      for (int x = f.x - f.rx; x <= f.x + f.rx; ++x)
        if (Inside(f, x, y)) {
          unsigned char* p = face->PixelAddress(x, y);
          p[0] = f.r, p[1] = f.g, p[2] = f.b;
        }
  return face;
}

// The share of its contrast against the skin each feature keeps in out.
std::array<double, 3> ContrastKept(const Image<unsigned char>& out) {
  double skin = 0.0;
  int64_t skinCount = 0;
  for (int y = 60; y < 140; ++y)
    for (int x = 60; x < 452; ++x, ++skinCount) skin += Grey(out.PixelAddress(x, y));
  skin /= double(skinCount);
  std::array<double, 3> kept{};
  for (size_t i = 0; i < 3; ++i) {
    const Feature& f = kFeatures[i];
    double sum = 0.0;
    int count = 0;
    for (int y = f.y - f.ry; y <= f.y + f.ry; ++y)
      for (int x = f.x - f.rx; x <= f.x + f.rx; ++x)
        if (Inside(f, x, y)) sum += Grey(out.PixelAddress(x, y)), ++count;
    const unsigned char colour[3] = {f.r, f.g, f.b};
    kept[i] = (skin - sum / count) / (Grey(kSkin) - Grey(colour));
  }
  return kept;
}

TEST(PastelFaceTest, EyesKeepTheirContrastUnderTheFactoryPresets) {
  // With strokes of one width the eyes kept 0.22 and 0.35 of their contrast
  // under "Broad Chalk" (0.36 and 0.37 now), 0.59 and 0.53 under "Fine
  // Pastel", 0.53 and 0.52 under "Toned Paper".
  const struct {
    const char* file;
    double eyes, mouth;
  } cases[] = {
      {"Pastel__Broad Chalk.f1s", 0.33, 0.45},
      {"Pastel__Fine Pastel.f1s", 0.5, 0.5},
      {"Pastel__Toned Paper.f1s", 0.5, 0.5},
  };
  const auto face = Face();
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
