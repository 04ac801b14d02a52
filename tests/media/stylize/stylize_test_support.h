// Fixtures of the stylize tests: factory parameters in either mode, the
// sample picture with and without alpha and painted-area texts.
#pragma once

#include <QImage>
#include <QString>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>

#include "filter/four_char_code.h"
#include "filter/parameter_schema.h"
#include "image/image.h"
#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/render_driver.h"

namespace stylize_test {

inline QString FactoryData() { return QStringLiteral(DAUBERY_TEXTURE_DATA_DIR); }

inline ParameterMap StylizeDefaults(int mode = Code::STcm, int seed = 5) {
  EnsureRegistered();
  ParameterMap params = media_test::MediumDefaults(Code::FiST, seed);
  params.insert(Code::STsm, mode);
  return params;
}

template <typename T>
std::shared_ptr<Image<T>> Picture(int width = 600, int height = 400) {
  if constexpr (sizeof(T) == 1)
    return MakeSamplePicture8(width, height);
  else
    return MakeSamplePicture16(width, height);
}

// One painted stroke across the middle of the picture (normalised points).
inline QString OneStroke() { return QStringLiteral("1 60 0.5 1 2 0.2 0.3 0.8 0.6"); }
// A wide stroke over more than half the picture.
inline QString WideStroke() { return QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"); }

inline ParameterMap WithArea(ParameterMap params, std::initializer_list<std::pair<int, QVariant>> values,
                             const QString& strokes = OneStroke()) {
  QMap<int, QVariant> map;
  for (const auto& v : values) map.insert(v.first, v.second);
  MaskLayerSet set;
  set.AddLayer(map);
  params.insert(Code::PBco, set.ToText());
  params.insert(Code::PBm1, strokes);
  params.insert(Code::PBm2, QStringLiteral("-1"));
  params.insert(Code::PBm3, QStringLiteral("-1"));
  return params;
}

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
