/*
 * Reads a just-written file back and turns a failure into one WriteFailed exception. Both format
 * checks answer with a text that is empty when they find nothing wrong, and CheckWrittenFile
 * throws on any other. TIFF goes to the codec's read-back; other formats take the JPEG check of
 * header size and closing bytes.
 */
#include "imageio/written_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <memory>
#include <string>

#include "imageio/frame_decoder.h"
#include "imageio/imageio_log.h"
#include "imageio/tiff_codec.h"

namespace {

std::string JpegProblem(const std::string& path, const KWImageBuffer& image) {
  std::unique_ptr<FrameDecoder> decoder = MakeJpegDecoder();
  if (!decoder->Open(path)) return decoder->LastError();
  const FrameDescription d = decoder->Describe();
  decoder.reset();
  if (d.width != image.rect.Width() || d.height != image.rect.Height())
    return "the header does not describe the image written";
  // Entropy-coded data never holds FF D9: only a whole file ends so.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // O_NOFOLLOW makes the open fail also when the last part of the path is a symbolic link.
  if (fd < 0) return "cannot be opened";
  struct stat st {};
  unsigned char end[2] = {0, 0};
  // The size test comes before the read so that the offset cannot be negative; a file of 5000
  // bytes is read at 4998.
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
    problem = format == ImageFileFormat::Tiff ? TiffReadBackProblem(local, image)
                                               : JpegProblem(local, image);
  } catch (const ImageIOException&) {
    // A reader's exception becomes a problem like the others, so the caller gets WriteFailed
    // naming the target.
    problem = "it does not read back";
  }
  if (problem.empty()) return;
  // The path actually read appears only in this log line, as the message names target instead.
  qCDebug(lcImageIO, "written file %s: %s", local.c_str(), problem.c_str());
  throw ImageIOException(
      WriteFailed,
      QCoreApplication::translate("ImageIO", "The file written for %1 is incomplete (%2).")
          .arg(target, QString::fromStdString(problem)));
}
