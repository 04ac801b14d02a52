// Fixtures of the comics tests: factory parameters in either mode, the
// sample picture with and without alpha, painted-area texts and a copy of
// the factory data that a test may take files from.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>
#include <utility>

#include "filter/four_char_code.h"
#include "filter/parameter_schema.h"
#include "image/image.h"
#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/render_driver.h"

namespace comics_test {

inline QString FactoryData() { return QStringLiteral(DAUBERY_TEXTURE_DATA_DIR); }

inline ParameterMap ComicsDefaults(int mode = Code::COcm, int seed = 5) {
  EnsureRegistered();
  ParameterMap params = media_test::MediumDefaults(Code::FiCO, seed);
  params.insert(Code::COsm, mode);
  return params;
}

template <typename T>
std::shared_ptr<Image<T>> Picture(int width = 600, int height = 400) {
  if constexpr (sizeof(T) == 1)
    return MakeSamplePicture8(width, height);
  else
    return MakeSamplePicture16(width, height);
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

// One painted stroke across the middle of the picture (normalised points).
inline QString OneStroke() { return QStringLiteral("1 60 0.5 1 2 0.2 0.3 0.8 0.6"); }
// A wide stroke over more than half the picture.
inline QString WideStroke() { return QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"); }

inline QString AreaText(std::initializer_list<std::pair<int, QVariant>> values) {
  QMap<int, QVariant> map;
  for (const auto& v : values) map.insert(v.first, v.second);
  MaskLayerSet set;
  set.AddLayer(map);
  return set.ToText();
}

inline ParameterMap WithArea(ParameterMap params, std::initializer_list<std::pair<int, QVariant>> values,
                             const QString& strokes = OneStroke()) {
  params.insert(Code::PBco, AreaText(values));
  params.insert(Code::PBm1, strokes);
  params.insert(Code::PBm2, QStringLiteral("-1"));
  params.insert(Code::PBm3, QStringLiteral("-1"));
  return params;
}

// A copy of the factory data, so a test may take files away.
class DataCopy {
 public:
  DataCopy() {
    for (const char* folder : {"BrushTextures", "PaperTextures"}) {
      QDir(dir.path()).mkpath(folder);
      const QDir from(FactoryData() + "/" + folder);
      for (const QString& file : from.entryList(QDir::Files))
        QFile::copy(from.filePath(file), dir.path() + "/" + folder + "/" + file);
    }
  }
  QString Path(const QString& file) const { return dir.path() + "/" + file; }
  QTemporaryDir dir;
};

}  // namespace comics_test
