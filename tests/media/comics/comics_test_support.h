// Fixtures of the comics tests: factory parameters in either mode and the
// sample picture with and without alpha; the rest is the media's shared
// test helpers.
#pragma once

#include "media/common/media_test_helpers.h"

namespace comics_test {

using media_test::DataCopy;
using media_test::FactoryData;
using media_test::OneStroke;
using media_test::Picture;
using media_test::WithArea;

inline ParameterMap ComicsDefaults(int mode = Code::COcm, int seed = 5) {
  ParameterMap params = media_test::RegisteredDefaults(Code::FiCO, seed);
  params.insert(Code::COsm, mode);
  return params;
}

// The sample picture with an alpha channel that fades from opaque on the
// left to transparent on the right, a hole of alpha 0 included.
template <typename T>
std::shared_ptr<Image<T>> PictureWithAlpha(int width = 600, int height = 400) {
  const auto plain = Picture<T>(width, height);
  auto image = std::make_shared<Image<T>>(PixelFormat::RGBA(), plain->GetRect());
  image->CopyFrom(*plain);
  const int full = sizeof(T) == 1 ? 255 : 32768;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool hole = x > width / 2 && x < width / 2 + 40 && y > 30 && y < 90;
      image->PixelAddress(x, y)[3] = T(hole ? 0 : full - int64_t(full) * x / (2 * width));
    }
  return image;
}

// A wide stroke over more than half the picture.
inline QString WideStroke() { return QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"); }

}  // namespace comics_test
