/*
 * Gives a failure code its translated text and shows that text through a callback, one box at a
 * time. The exception looks its message up when built; the reporter holds a flag while the
 * callback runs, so a nested report returns at once.
 */
#include "ui/preview/preview_error.h"

#include <QCoreApplication>
#include <utility>

#include "image/kw_result.h"

namespace {

QString MessageForCode(int code) {
  switch (code) {
    case KWResult::kFailed:
      return QCoreApplication::translate(
          "QObject",
          "A general error occurred during previewing.  Restarting the application may fix the "
          "problem.");
    case KWResult::kOutOfMemory:
      return QCoreApplication::translate(
          "QObject", "The filter ran out of available memory while rendering the preview image.");
    default: return QString();
  }
}

void RegisterMetaTypeOnce() {
  // The static runs the registration once; a queued signal needs it to copy its argument.
  static const int id = qRegisterMetaType<PreviewErrorException>("PreviewErrorException");
  (void)id;
}

}  // namespace

PreviewErrorException::PreviewErrorException(int code)
    : message_(MessageForCode(code)), code_(code) {
  RegisterMetaTypeOnce();
}

PreviewErrorReporter::PreviewErrorReporter(ShowBox showBox, QMap<QString, int>& counters)
    : showBox_(std::move(showBox)), counters_(counters) {}

void PreviewErrorReporter::ShowError(const PreviewErrorException& error) {
  if (errorShowing_) return;
  errorShowing_ = true;
  // The flag must fall even when the box throws, or no error shows again.
  struct Lower {
    bool& flag;
    ~Lower() { flag = false; }
  } lower{errorShowing_};
  if (showBox_) showBox_(error.Message());
  // A box that throws skips this count.
  ++counters_[QStringLiteral("PreviewErrorDisplayed")];
}
