/*
 * Builds the text a user reads when image reading or writing fails. The text is translated while
 * the exception is constructed, so a handler only has to show or extend its message.
 */
#include "imageio/image_io_error.h"

#include <QCoreApplication>
#include <cstring>

namespace {

QString MessageForCode(int code, const QString& detail) {
  // Context and English text together form the lookup key, so rewording a text here detaches it
  // from its existing translations.
  const char* const context = "QObject";
  switch (code) {
    case UnsupportedFormat:
      return QCoreApplication::translate(context, "Unsupported image format.");
    case FileBusy:
      return QCoreApplication::translate(
          context, "Error reading image. Another process may be working on the image.");
    case GeneralError:
      return QCoreApplication::translate(context, "Image IO Error.");
    case CorruptImage:
      return QCoreApplication::translate(context, "The image may be corrupt.");
    case UnsupportedChannels:
      return QCoreApplication::translate(context, "Only 3 channel RGB images are supported.");
    case UnsupportedBitDepth:
      return QCoreApplication::translate(context, "Unsupported bit depth.");
    case CompressionNotSupported:
      return QCoreApplication::translate(
          context,
          "Image Compression not supported on this version of Windows. Please update WIC library");
    case WriteFailed:
      return QCoreApplication::translate(context,
                                         "Unable to write image. Please make sure it is not open "
                                         "in another application. %1")
          .arg(detail);
    // The code arrives as a plain int, so values outside the enumeration are possible and still
    // get a text.
    default:
      return QCoreApplication::translate(context, "General ImageIO error.");
  }
}

}  // namespace

ImageIOException::ImageIOException(int code, const QString& detail)
    : message(MessageForCode(code, detail)) {}

ImageIOException::ImageIOException(const QString& text) : message(text) {}

const char* ImageIOException::what() const noexcept { return "ImageIOException"; }

// The system text is copied into a QString at once, because a later strerror call may overwrite
// its buffer.
QString ErrnoDetail(int error) {
  return QStringLiteral("%1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}
