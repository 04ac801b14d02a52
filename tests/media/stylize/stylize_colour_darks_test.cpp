// The colour presets keep the darks of a mostly mid-toned picture dark. Its
// few small darks draw no cluster of their own, so every dark above the
// shadow cut took the lightness of the darkest cluster, a mean of a wide
// region well above them.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <vector>

#include "image/color_conversion.h"
#include "media/common/media_test_helpers.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"

namespace {

using media_test::RenderDriver;
using media_test::Rendered;

constexpr int kWidth = 480, kHeight = 320;

// A painted landscape's shadows: small soft navy blots (L* 10 at their
// middle) melting into a wide passage of dark blue (L* 34 to 44) and into
// the lighter blues above it (L* 44 to 85). The blots' middles, under 1 % of
// the picture, are its only pixels below L* 20.
struct Blot {
  int x, y, radius;
};

std::vector<Blot> Blots() {
  std::vector<Blot> blots;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 8; ++column)
      blots.push_back({30 + column * 58 + (row % 2) * 20, 40 + row * 75, 6 + (column % 3)});
  return blots;
}

std::shared_ptr<Image<unsigned char>> DarkLandscape() {
  const double navy[3] = {18, 26, 58};
  auto image = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), Rect(0, 0, kWidth, kHeight));
  const std::vector<Blot> blots = Blots();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double t = 0.5 + 0.25 * std::sin(x * 0.021) + 0.25 * std::sin(y * 0.033 + 1.0);
      double c[3];
      if (y >= kHeight * 2 / 3)
        c[0] = 55 + 24 * t, c[1] = 80 + 24 * t, c[2] = 125 + 24 * t;
      else
        c[0] = 80 + 110 * t, c[1] = 105 + 110 * t, c[2] = 150 + 90 * t;
      for (const Blot& blot : blots) {
        const double d = std::hypot(x - blot.x, y - blot.y) / blot.radius;
        if (d >= 1.0) continue;
        const double w = 1.0 - d * d;
        for (int k = 0; k < 3; ++k) c[k] += w * (navy[k] - c[k]);
      }
      unsigned char* p = image->PixelAddress(x, y);
      for (int k = 0; k < 3; ++k) p[k] = (unsigned char)std::lround(c[k]);
    }
  return image;
}

double Lightness(const unsigned char* p) {
  const double rgb[3] = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
  double lab[3];
  RgbToLab(rgb, lab);
  return lab[0];
}

struct DarksCase {
  const char* file;
};

class StylizeColourDarksTest : public ::testing::TestWithParam<DarksCase> {};

// Where the picture is below L* 20 the render stays below 30. With the
// shadow cut at grey 25 those pixels came out at a mean L* of 30.5 under
// Fine Lines and 36.5 under Bold Lines; with the cut at grey 44 and 47
// they were at 19.8 and 19.4, but a dark road split into black stripes. With
// the cut at grey 31, twelve and ten clusters and less brightness they are
// at 28.7 and 29.5.
TEST_P(StylizeColourDarksTest, SmallDarksStayDark) {
  ParameterMap params = media_test::RegisteredDefaults(Code::FiST, 1);
  ASSERT_TRUE(ReadPresetFile(QStringLiteral(DAUBERY_PRESET_DIR "/") + QString::fromLatin1(GetParam().file), params));
  const auto photo = DarkLandscape();
  RenderDriver driver;
  const auto out = Rendered(driver, params, *photo);
  ASSERT_TRUE(out);
  double sum = 0.0;
  int count = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Lightness(photo->PixelAddress(x, y)) < 20.0) {
        sum += Lightness(out->PixelAddress(x, y));
        ++count;
      }
  ASSERT_GT(count, 0);
  EXPECT_LT(sum / count, 30.0);
}

INSTANTIATE_TEST_SUITE_P(FactoryPresets, StylizeColourDarksTest,
                         ::testing::Values(DarksCase{"Stylize__Fine Lines.f1s"}, DarksCase{"Stylize__Bold Lines.f1s"}));

}  // namespace
