/*
 * Wraps the life of the process in one exception barrier. Control enters at DauberyMain, passes
 * through RunMainRoutine, which does the process-wide setup, and reaches RunStandaloneApplication,
 * which builds the application object and runs its event loop. Setup has to come first because Qt
 * reads its platform choice when the application object is constructed. A failure travels back as
 * an exception to RunMainRoutine, where its type selects the text that ReportFatal prints. The
 * environment variable QT_QPA_PLATFORM links the two ends: what setup writes there also decides
 * later whether a message box may appear.
 */
#include "app/main_routine.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include "app/assertion.h"
#include "app/base/base_graphics_application.h"
#include "app/file_names.h"
#include "app/standalone_host_application.h"
#include "media/media_registry.h"
#include "params/settings_keys.h"

// The macro only marks the literal for translation. Its context "QObject" has to match the
// QObject::tr call in ReportFatal, or the lookup finds no translation.
const char kRuntimeErrorText[] =
    QT_TRANSLATE_NOOP("QObject", "A general error occurred at runtime. Please try again.");
const char kOutOfMemoryText[] = QT_TRANSLATE_NOOP(
    "QObject",
    "Application ran out of memory. Please reduce the size of your image or install more memory. "
    "If you are using a 32-bit OS, upgrade to a 64-bit OS.");
const char kGeneralFailureText[] = QT_TRANSLATE_NOOP(
    "QObject",
    "A general error occurred while starting the application.  Reinstalling may fix the problem.");

namespace {

// A prefix test, so an argument with anything appended to "-no-ui" counts as well.
bool IsNoUiArgument(const QString& argument) { return argument.startsWith(QLatin1String("-no-ui")); }

// "-h" only prints the usage: it needs no display either.
bool IsWindowlessArgument(const QString& argument) {
  return IsNoUiArgument(argument) || argument == QLatin1String("-h") ||
         argument == QLatin1String("--help");
}

bool IsServerArgument(const QString& argument) { return argument.startsWith(QLatin1String("-server:")); }

// After "--" every argument is a path, whatever it starts with.
bool IsEndOfOptions(const QString& argument) { return argument == QLatin1String("--"); }

bool IsCommandLineRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i] ? argv[i] : "");
    if (IsEndOfOptions(argument)) return false;
    if (IsWindowlessArgument(argument)) return true;
  }
  return false;
}

// Reads the environment at the time of the call, so it also sees an "offscreen" that
// PrepareQtPlatform set earlier in this run.
bool DisplayAvailable() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
  return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

int ReportFatal(const char* text, const char* detail, bool commandLineRun) {
  // Written before anything that could allocate: this may be the answer to
  // running out of memory.
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  if (detail && *detail) std::fprintf(stderr, "(%s)\n", detail);
  std::fflush(stderr);
  if (!commandLineRun) {
    // Building the box allocates and may throw again; letting that out of the handler would lose
    // the -1 result.
    try {
      ShowFatalMessageBox(ProductConstants::CompanyName().toUtf8(),
                          QObject::tr(text).toUtf8(), nullptr);
    } catch (...) {
      // The text is on stderr already.
    }
  }
  return -1;
}

}  // namespace

QByteArray ChooseQtPlatform(const QStringList& arguments, const QByteArray& environmentPlatform,
                            bool hasDisplay) {
  // Empty means "change nothing", so a platform set by the user is never overwritten.
  if (!environmentPlatform.isEmpty()) return QByteArray();
  bool noUi = false;
  bool server = false;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (IsEndOfOptions(argument)) break;
    // Returns at once, so an explicit platform wins even over a "-no-ui" seen earlier in the loop.
    if (argument == QLatin1String("-platform") || argument.startsWith(QLatin1String("-platform=")))
      return QByteArray();
    if (IsWindowlessArgument(argument)) noUi = true;
    if (IsServerArgument(argument)) server = true;
  }
  // The plug-in may start its engine where no display is set (a headless
  // host); the engine's window then goes nowhere rather than failing.
  return noUi || (server && !hasDisplay) ? QByteArray("offscreen") : QByteArray();
}

QByteArray ChooseQtPlatform(const QStringList& arguments, const QByteArray& environmentPlatform) {
  const bool hasDisplay = !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
  return ChooseQtPlatform(arguments, environmentPlatform, hasDisplay);
}

void PrepareQtPlatform(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i] ? argv[i] : ""));
  const QByteArray platform = ChooseQtPlatform(arguments, qgetenv("QT_QPA_PLATFORM"));
  if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
}

void ShowFatalMessageBox(const QByteArray& caption, const QByteArray& message, QWidget* owner) {
  // QApplication aborts the process when it cannot reach a display, and no catch would stop that.
  if (!DisplayAvailable()) return;
  const QString title = QString::fromUtf8(caption);
  const QString text = QString::fromUtf8(message);
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMessageBox::critical(owner, title, text, QMessageBox::Ok);
    return;
  }
  // A core application without widgets cannot show a box, and Qt allows only one application
  // object at a time.
  if (QCoreApplication::instance()) return;
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "daubery";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QMessageBox::critical(owner, title, text, QMessageBox::Ok);
}

int RunMainRoutine(int& argc, char** argv, const std::function<int(int&, char**)>& body) {
  // Before any argument or file name becomes a QString.
  KeepFileNameBytes();
  // Taken before the body runs, since Qt removes the arguments it recognises from argv, and kept
  // outside the try so that the handlers can use it.
  const bool commandLineRun = IsCommandLineRun(argc, argv);
  try {
    AssertionHandlerRegistry::Instance().SetHandler(&QtAssertionHandler);
    PrepareQtPlatform(argc, argv);
    PrepareHighDpiAttributes();
    // The program knows its media; the filters it makes only look them up.
    RegisterMedia();
    return body(argc, argv);
  } catch (const std::runtime_error& e) {
    // The specific types must stay ahead of std::exception, their base. A std::logic_error, for
    // example, falls through to the general text.
    return ReportFatal(kRuntimeErrorText, e.what(), commandLineRun);
  } catch (const std::bad_alloc&) {
    return ReportFatal(kOutOfMemoryText, nullptr, commandLineRun);
  } catch (const std::exception& e) {
    return ReportFatal(kGeneralFailureText, e.what(), commandLineRun);
  } catch (...) {
    return ReportFatal(kGeneralFailureText, nullptr, commandLineRun);
  }
}

int RunStandaloneApplication(int& argc, char** argv) {
  StandaloneHostApplication application(argc, argv);
  const int code = application.exec();
  // Rethrown only after the loop has returned, as exceptions must not cross Qt's event loop.
  // Unwinding destroys the application, so ShowFatalMessageBox then builds its temporary one.
  if (std::exception_ptr failure = application.TakeFailure()) std::rethrow_exception(failure);
  return code;
}

int DauberyMain(int& argc, char** argv) {
  return RunMainRoutine(argc, argv, &RunStandaloneApplication);
}
