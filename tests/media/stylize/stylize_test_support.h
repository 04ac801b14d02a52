// Fixtures of the stylize tests: factory parameters in either mode, the
// sample picture with and without alpha and painted-area texts.
#pragma once

#include <QImage>
#include <QString>
#include <cstdlib>

#include "image/image.h"
#include "media/common/media_test_helpers.h"
#include "params/four_char_code.h"

namespace stylize_test {

using media_test::FactoryData;
using media_test::OneStroke;
using media_test::Picture;
using media_test::WithArea;

inline ParameterMap StylizeDefaults(int mode = Code::STcm, int seed = 5) {
  ParameterMap params = media_test::RegisteredDefaults(Code::FiST, seed);
  params.insert(Code::STsm, mode);
  return params;
}

// A wide stroke over more than half the picture.
inline QString WideStroke() { return QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"); }

// With STYLIZE_LOOK_DIR set, an 8-bit render is written there to be looked at.
inline void WriteLook(const Image<unsigned char>& image, const char* name) {
  const char* dir = std::getenv("STYLIZE_LOOK_DIR");
  if (!dir) return;
  const Rect& r = image.GetRect();
  QImage png(r.Width(), r.Height(), QImage::Format_RGB888);
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      const unsigned char* p = image.PixelAddress(r.left + x, r.top + y);
      png.setPixel(x, y, qRgb(p[0], p[1], p[2]));
    }
  png.save(QString::fromUtf8(dir) + "/" + name);
}

}  // namespace stylize_test
