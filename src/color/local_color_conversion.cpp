/*
 * Tests the pair of spaces case by case; KWColor::ConvertTo fills `out` with the source components
 * beforehand, so a pair that matches no case comes back as those.
 */
#include "color/local_color_conversion.h"

#include <cmath>

#include "color/kw_color.h"
#include "image/color_conversion.h"

void ConvertColorLocally(int32_t sourceSpace, const int16_t in[4], int32_t targetSpace,
                         int16_t out[4]) {
  if (sourceSpace == targetSpace) {
    for (int i = 0; i < 4; ++i) out[i] = in[i];
    return;
  }
  if (sourceSpace == kColorSpaceRGB && targetSpace == kColorSpaceGray) {
    // The added 1 rounds the mean to the nearest integer: 10, 10, 12 gives 33 / 3 = 11.
    const int16_t grey = int16_t((int(in[0]) + in[1] + in[2] + 1) / 3);
    for (int i = 0; i < 4; ++i) out[i] = grey;
    return;
  }
  if (sourceSpace == kColorSpaceCMYK && targetSpace == kColorSpaceRGB) {
    double ink[4];
    for (int i = 0; i < 4; ++i) ink[i] = (255.0 - in[i]) / 255.0;
    double rgb[3];
    CmykToRgb(ink, rgb);  // clamps each channel to 0..1
    for (int i = 0; i < 3; ++i) out[i] = int16_t(std::trunc(255.0 * rgb[i]));
    out[3] = 255;
  }
}
