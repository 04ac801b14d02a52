// Demo: writes the generated sample picture, reads it back, writes a
// half-size copy and a 16-bit copy of it, and renders it in the media that
// paint, each with its default settings.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QThread>
#include <cstdio>

#include "filter/general_filter.h"
#include "filter/four_char_code.h"
#include "image/bit_depth.h"
#include "image/image_resize.h"
#include "image/sample_picture.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"

namespace {

QImage ToQImage(const Image<unsigned char>& image) {
  QImage out(image.Width(), image.Height(), QImage::Format_RGB888);
  for (int y = 0; y < image.Height(); ++y)
    std::copy_n(image.PixelAddress(image.GetRect().left, image.GetRect().top + y), image.Width() * 3,
                out.scanLine(y));
  return out;
}

QImage ToQImage16(const Image<unsigned short>& image) {
  QImage out(image.Width(), image.Height(), QImage::Format_RGBX64);
  for (int y = 0; y < image.Height(); ++y) {
    const unsigned short* s = image.PixelAddress(image.GetRect().left, image.GetRect().top + y);
    auto* d = reinterpret_cast<quint16*>(out.scanLine(y));
    for (int x = 0; x < image.Width(); ++x, s += 3, d += 4) {
      for (int c = 0; c < 3; ++c) d[c] = quint16((uint32_t(s[c]) * 65535 + 16384) / 32768);
      d[3] = 65535;
    }
  }
  return out;
}

std::shared_ptr<Image<unsigned char>> FromQImage(const QImage& file) {
  const QImage rgb = file.convertToFormat(QImage::Format_RGB888);
  auto image = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), Rect(0, 0, rgb.width(), rgb.height()));
  for (int y = 0; y < rgb.height(); ++y)
    std::copy_n(rgb.constScanLine(y), rgb.width() * 3, image->PixelAddress(0, y));
  return image;
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path)) {
    std::printf("wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return true;
  }
  std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  return false;
}

// The picture painted in one medium with the filter's defaults; empty on failure.
std::shared_ptr<Image<unsigned char>> Paint(const Image<unsigned char>& picture, int medium) {
  FinalRenderingJob job;
  job.filter = CreateFilter(0);
  job.filter->InitParameterMap(job.parameters);
  job.parameters.insert(Code::FiMO, medium);
  job.parameters.insert(Code::RndS, 1);
  job.pixelFormat = picture.format;
  job.filterRect = job.maskRect = job.imageRect = picture.GetRect();
  const int channels = picture.format.totalChannels;
  job.sourceBuffer = std::make_shared<KWImageBuffer>(picture.GetRect(), 1, channels);
  job.destinationBuffer = std::make_shared<KWImageBuffer>(picture.GetRect(), 1, channels);
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(picture.PixelAddress(0, y), picture.Width() * channels, job.sourceBuffer->ByteAddress(0, y));
  const KWResult result = RenderFullResolution(job);
  if (result != KWResult::kDone) {
    std::fprintf(stderr, "render failed (%d)\n", result.Code());
    return nullptr;
  }
  return std::make_shared<Image<unsigned char>>(picture.format, std::move(*job.destinationBuffer));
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
  if (!Save(ToQImage(*MakeSamplePicture8(1200, 800)), out.filePath("sample.png"))) return 1;

  const QImage read(out.filePath("sample.png"));
  if (read.isNull()) {
    std::fprintf(stderr, "could not read the sample back\n");
    return 1;
  }
  auto source = FromQImage(read);
  Image<unsigned char> half(PixelFormat::RGB(), Rect(0, 0, source->Width() / 2, source->Height() / 2));
  KWResult result;
  ImageResize::ScaleBuffer(result, half.buffer, source->buffer, 1, source->format, source->GetRect(),
                           half.GetRect(), 1, QThread::idealThreadCount());
  if (result != KWResult::kDone) {
    std::fprintf(stderr, "resize failed (%d)\n", result.Code());
    return 1;
  }
  Image<unsigned short> deep(PixelFormat::RGB(), half.GetRect());
  for (int y = 0; y < half.Height(); ++y) {
    const unsigned char* s = half.PixelAddress(0, y);
    unsigned short* d = deep.PixelAddress(0, y);
    for (int i = 0; i < half.Width() * 3; ++i) d[i] = To16Bit(s[i]);
  }
  if (!Save(ToQImage(half), out.filePath("sample-half.png"))) return 1;
  if (!Save(ToQImage16(deep), out.filePath("sample-half-16bit.png"))) return 1;

  const struct {
    int code;
    const char* file;
  } media[] = {{Code::FiOP, "oil-paint.png"}, {Code::FiPA, "pastel.png"}};
  for (const auto& m : media) {
    const auto painted = Paint(*source, m.code);
    if (!painted || !Save(ToQImage(*painted), out.filePath(m.file))) return 1;
  }
  return 0;
}
