// A failed preview pass, carried from where it is found (a tile whose stage
// jobs reduce to an error, or the scene running out of memory) to the one
// message box that tells the user, and PreviewErrorReporter, which shows
// that box once at a time and counts it for the usage report.
//
// The exception is a copyable value: it is thrown, and it travels as the
// argument of queued renderingError signals (registered as a metatype on
// first construction). GUI thread only for the reporter.
#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <exception>
#include <functional>

class PreviewErrorException : public std::exception {
 public:
  // The user-visible text for a KWResult code: -1 and -108 have one, every
  // other code an empty text.
  explicit PreviewErrorException(int code = 0);

  const QString& Message() const { return message_; }
  int Code() const { return code_; }

 private:
  QString message_;
  int code_;
};

Q_DECLARE_METATYPE(PreviewErrorException)

class PreviewErrorReporter {
 public:
  // Shows one message box with the text and returns when the user has
  // closed it (its event loop may report again). The window's is
  // PreviewErrorBox (preview_error_box.h), through the prompt service.
  using ShowBox = std::function<void(const QString& message)>;

  // The counts go into counters (the process's UsageCounters in the
  // program); both must outlive the reporter.
  PreviewErrorReporter(ShowBox showBox, QMap<QString, int>& counters);

  // Shows the error's box, unless one is open already: an error that comes
  // while the box is open is dropped, without a box and without a count.
  void ShowError(const PreviewErrorException& error);

  bool ErrorShowing() const { return errorShowing_; }

 private:
  ShowBox showBox_;
  QMap<QString, int>& counters_;
  bool errorShowing_ = false;
};
