// Demo: writes the generated sample picture into the output folder as an
// 8-bit JPEG ("sample.jpg") and a 16-bit TIFF ("sample.tif"), for the
// program to paint from its command line (scripts/demo).
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <memory>

#include "image/sample_picture.h"
#include "imageio/image_io.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;

template <typename T>
bool Save(const std::shared_ptr<Image<T>>& picture, const QString& path) {
  try {
    // The picture's own buffer, kept alive by the picture.
    const std::shared_ptr<KWImageBuffer> pixels(picture, &picture->buffer);
    ImageIO().Save(QString(), path, ParameterMap(), pixels, 0.92f);
  } catch (const ImageIOException& e) {
    std::fprintf(stderr, "could not write %s: %s\n", qPrintable(path), qPrintable(e.message));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("demo-output");
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "could not create %s\n", qPrintable(folder));
    return 1;
  }
  const QDir out(folder);
  const bool written = Save(MakeSamplePicture8(kWidth, kHeight), out.filePath("sample.jpg")) &&
                       Save(MakeSamplePicture16(kWidth, kHeight), out.filePath("sample.tif"));
  return written ? 0 : 1;
}
