#include "imageio/written_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imageio/frame_decoder.h"
#include "imageio/imageio_log.h"

namespace {

int KeepTiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  *static_cast<std::string*>(user) = module ? std::string(module) + ": " + text : text;
  return 1;
}

int IgnoreTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Empty when the file is whole; else what is wrong with it.
std::string TiffProblem(const std::string& path, const KWImageBuffer& image) {
  std::string error;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepTiffError, &error);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreTiffWarning, nullptr);
  TIFF* tif = TIFFOpenExt(path.c_str(), "rm", options);
  TIFFOpenOptionsFree(options);
  if (!tif) return error.empty() ? "not a TIFF file" : error;
  std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tif, TIFFClose);
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  if (int64_t(width) != image.rect.Width() || int64_t(height) != image.rect.Height() ||
      samples != image.channels || bits != image.bytesPerSample * 8)
    return "the directory does not describe the image written";
  const bool tiled = TIFFIsTiled(tif);
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const tmsize_t pieceSize = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  if (pieces == 0 || pieceSize <= 0) return "no pixel data";
  std::vector<unsigned char> buffer(static_cast<size_t>(pieceSize));
  for (uint32_t i = 0; i < pieces; ++i) {
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, i, buffer.data(), pieceSize)
                               : TIFFReadEncodedStrip(tif, i, buffer.data(), pieceSize);
    if (got <= 0) return error.empty() ? "pixel data missing" : error;
  }
  return std::string();
}

std::string JpegProblem(const std::string& path, const KWImageBuffer& image) {
  std::unique_ptr<FrameDecoder> decoder = MakeJpegDecoder();
  if (!decoder->Open(path)) return decoder->LastError();
  const FrameDescription d = decoder->Describe();
  decoder.reset();
  if (d.width != image.rect.Width() || d.height != image.rect.Height())
    return "the header does not describe the image written";
  // Entropy-coded data never holds FF D9: only a whole file ends so.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "cannot be opened";
  struct stat st {};
  unsigned char end[2] = {0, 0};
  const bool ended = ::fstat(fd, &st) == 0 && st.st_size >= 2 &&
                     ::pread(fd, end, 2, st.st_size - 2) == 2 && end[0] == 0xFF && end[1] == 0xD9;
  ::close(fd);
  return ended ? std::string() : "the end of the image is missing";
}

}  // namespace

void CheckWrittenFile(const QString& path, ImageFileFormat format, const KWImageBuffer& image,
                      const QString& target) {
  const std::string local = QFile::encodeName(path).toStdString();
  std::string problem;
  try {
    problem = format == ImageFileFormat::Tiff ? TiffProblem(local, image) : JpegProblem(local, image);
  } catch (const ImageIOException&) {
    problem = "it does not read back";
  }
  if (problem.empty()) return;
  qCDebug(lcImageIO, "written file %s: %s", local.c_str(), problem.c_str());
  throw ImageIOException(
      WriteFailed,
      QCoreApplication::translate("ImageIO", "The file written for %1 is incomplete (%2).")
          .arg(target, QString::fromStdString(problem)));
}
