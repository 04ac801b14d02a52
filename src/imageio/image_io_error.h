// The failures of image file reading and writing and their user-facing texts.
#pragma once

#include <QString>
#include <exception>

enum ImageIOError : int {
  UnsupportedFormat = 0,
  FileBusy = 1,
  GeneralError = 2,
  CorruptImage = 3,
  UnsupportedChannels = 4,
  UnsupportedBitDepth = 5,
  CompressionNotSupported = 6,
  WriteFailed = 7,
};

enum class ImageFileFormat : int { Tiff = 1, Jpeg = 2 };

// Carries the complete, translated text shown to the user in `message`;
// what() is never used for display.
class ImageIOException : public std::exception {
 public:
  // The text of the code; only WriteFailed uses the detail.
  ImageIOException(int code, const QString& detail);
  explicit ImageIOException(const QString& text);

  const char* what() const noexcept override;

  QString message;
};

// "13 (Permission denied)": an errno value with its system text.
QString ErrnoDetail(int error);
