// Ink draws a soft mid-grey sky as strokes under every factory preset: a
// nib of scattered dots, stretched along every long tone stroke and laid
// over and over, left a field of tiny curls and specks where a hatching
// belongs.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>

#include "media/common/media_test_helpers.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "render/render_driver.h"

namespace {

using media_test::Grey;
using media_test::RenderDriver;
using media_test::Rendered;

// A blue-grey sky growing lighter from left to right, like a storm's.
std::shared_ptr<Image<unsigned char>> SkyPicture(int width, int height) {
  auto image = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), Rect(0, 0, width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = 70 + 50 * x / width;
      unsigned char* p = image->PixelAddress(x, y);
      p[0] = static_cast<unsigned char>(v - 10), p[1] = static_cast<unsigned char>(v);
      p[2] = static_cast<unsigned char>(v + 30);
    }
  return image;
}

constexpr int kWindow = 24;

// How much the render's edges share one orientation, window by window: near
// 1 in a hatching, near 0 in a field of specks and curls. The mean over the
// windows of the area.
double MeanCoherence(const Image<unsigned char>& out, const Rect& area) {
  double sum = 0.0;
  int windows = 0;
  for (int top = area.top; top + kWindow <= area.bottom; top += kWindow)
    for (int left = area.left; left + kWindow <= area.right; left += kWindow) {
      double a = 0.0, b = 0.0, c = 0.0;
      for (int y = top; y < top + kWindow; ++y)
        for (int x = left; x < left + kWindow; ++x) {
          const double gx = Grey(out.PixelAddress(x + 1, y)) - Grey(out.PixelAddress(x - 1, y));
          const double gy = Grey(out.PixelAddress(x, y + 1)) - Grey(out.PixelAddress(x, y - 1));
          a += gx * gx, b += gx * gy, c += gy * gy;
        }
      if (!(a + c > 0.0)) continue;
      sum += std::sqrt((a - c) * (a - c) + 4.0 * b * b) / (a + c);
      ++windows;
    }
  return windows > 0 ? sum / windows : 0.0;
}

// The share of the area's pixels darker than half the paper's grey.
double InkedShare(const Image<unsigned char>& out, const Rect& area) {
  double paper = 0.0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) paper = std::max(paper, Grey(out.PixelAddress(x, y)));
  int inked = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (Grey(out.PixelAddress(x, y)) < 0.5 * paper) ++inked;
  return double(inked) / double(area.Area());
}

struct MidTonePreset {
  const char* file;
};

class InkMidToneTest : public ::testing::TestWithParam<MidTonePreset> {};

// The dotted nib inked 0.55 of the sky at a coherence of 0.12 under the
// brush pen, 0.35 at 0.09 under the fine pen and 0.43 at 0.12 on the aged
// paper; the double-line nib 0.64 at 0.28, 0.61 at 0.35 and 0.62 at 0.34.
TEST_P(InkMidToneTest, ASoftSkyComesOutAsHatching) {
  const auto sky = SkyPicture(480, 320);
  ParameterMap params = media_test::RegisteredDefaults(Code::FiIN, 1);
  ASSERT_TRUE(ReadPresetFile(QStringLiteral(DAUBERY_PRESET_DIR "/") + QString::fromLatin1(GetParam().file), params));
  RenderDriver driver;
  const auto out = Rendered(driver, params, *sky);
  ASSERT_TRUE(out);
  // Inside the margins, where every stroke can reach.
  const Rect inner(40, 40, 440, 280);
  EXPECT_GT(InkedShare(*out, inner), 0.4);
  EXPECT_GT(MeanCoherence(*out, inner), 0.25);
}

INSTANTIATE_TEST_SUITE_P(FactoryPresets, InkMidToneTest,
                         ::testing::Values(MidTonePreset{"Ink__Bold Brush Pen.f1s"}, MidTonePreset{"Ink__Fine Pen.f1s"},
                                           MidTonePreset{"Ink__Aged Paper.f1s"}));

}  // namespace
