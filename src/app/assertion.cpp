#include "app/assertion.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <QVariant>
#include <csignal>
#include <cstdio>
#include <memory>

#include "image/debug_output.h"

namespace {

constexpr const char* kSlotSignature = "KWAssertFailed(QString,uint,QString,void*)";

std::atomic<bool> gContinue{true};
std::atomic<int> gBoxMode{int(AssertionBoxMode::kAutomatic)};
std::atomic<int> gPickupTimeoutMs{2000};
// Serialises worker reports, so boxes come one at a time.
QBasicMutex gReportMutex;
// GUI thread only: a modal box runs its own event loop, and a second box
// delivered inside it would stack on the first.
bool gBoxShowing = false;

bool HasDisplay(const QCoreApplication* app) {
  if (!app->inherits("QGuiApplication")) return false;
  const QString platform = app->property("platformName").toString();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool BoxAvailable(const QCoreApplication* app) {
  const auto mode = AssertionBoxMode(gBoxMode.load());
  if (mode == AssertionBoxMode::kNever) return false;
  if (app->metaObject()->indexOfMethod(kSlotSignature) < 0) return false;
  return mode == AssertionBoxMode::kAlways || HasDisplay(app);
}

// GUI thread. A failed invocation counts as Yes.
int ShowBox(QCoreApplication* app, const QString& file, unsigned line, const QString& function) {
  int answer = kAssertionAnswerYes;
  gBoxShowing = true;
  const bool invoked = QMetaObject::invokeMethod(
      app, "KWAssertFailed", Qt::DirectConnection, Q_ARG(QString, file), Q_ARG(uint, line),
      Q_ARG(QString, function), Q_ARG(void*, static_cast<void*>(&answer)));
  gBoxShowing = false;
  return invoked ? answer : int(kAssertionAnswerYes);
}

void ActOnAnswer(int answer) {
  if (answer == kAssertionAnswerNo)
    gContinue = false;
  else if (answer == kAssertionAnswerDebugger && IsDebuggerAttached())
    BreakIntoDebugger();
}

// One worker report on its way to the GUI thread. Shared, because either
// side may be the last to let go of it.
struct BoxRequest {
  enum State : int { kPending, kTaken, kDetached };

  QString file;
  unsigned line = 0;
  QString function;
  std::atomic<int> state{kPending};
  QSemaphore taken;
  QSemaphore answered;
  int answer = kAssertionAnswerYes;
};

void DeliverOnGuiThread(QCoreApplication* app, const std::shared_ptr<BoxRequest>& request) {
  int expected = BoxRequest::kPending;
  const bool workerWaits = request->state.compare_exchange_strong(expected, BoxRequest::kTaken);
  if (workerWaits) request->taken.release();
  int answer = kAssertionAnswerYes;
  if (gContinue && !gBoxShowing)
    answer = ShowBox(app, request->file, request->line, request->function);
  if (workerWaits) {
    request->answer = answer;
    request->answered.release();
  } else {
    ActOnAnswer(answer);
  }
}

QString Latin1(const char* text) { return QString::fromLatin1(text ? text : ""); }

}  // namespace

AssertionHandlerRegistry& AssertionHandlerRegistry::Instance() {
  static AssertionHandlerRegistry* registry = new AssertionHandlerRegistry;
  return *registry;
}

void AssertionHandlerRegistry::SetHandler(AssertionHandler handler) {
  QMutexLocker lock(&mutex_);
  handler_.swap(handler);
}

void AssertionHandlerRegistry::Report(const char* file, unsigned line, const char* function,
                                      int* result) {
  if (!enabled_) return;
  AssertionHandler handler;
  {
    QMutexLocker lock(&mutex_);
    handler = handler_;
  }
  // Called outside the lock: a handler may wait for another thread's report.
  if (handler) handler(file, line, function, result);
}

bool AssertionHandlerRegistry::IsEnabled() const { return enabled_; }

void AssertionHandlerRegistry::SetEnabled(bool enabled) { enabled_ = enabled; }

QString AssertionMessage(const char* file, unsigned line, const char* function) {
  return QObject::tr("Assertion failed on line %1 in file %2 (function %3).")
      .arg(line)
      .arg(Latin1(file), Latin1(function));
}

void DefaultAssertionHandler(const char* file, unsigned line, const char* function, int*) {
  char text[1024];
  std::snprintf(text, sizeof text, "Assertion failed on line %u in file %s (function %s).", line,
                file ? file : "", function ? function : "");
  DebugOutput(text);
}

void QtAssertionHandler(const char* file, unsigned line, const char* function, int* result) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    DefaultAssertionHandler(file, line, function, result);
    return;
  }
  const QByteArray message = AssertionMessage(file, line, function).toUtf8();

  if (QThread::currentThread() == app->thread()) {
    DebugOutputString(message);
    if (!gContinue || gBoxShowing || !BoxAvailable(app)) return;
    const int answer = ShowBox(app, Latin1(file), line, Latin1(function));
    if (result) {
      *result = answer;
      return;
    }
    ActOnAnswer(answer);
    return;
  }

  QMutexLocker lock(&gReportMutex);
  // Written here, not by the GUI thread: the GUI thread may be blocked on us.
  DebugOutputString(message);
  if (!gContinue || !BoxAvailable(app)) return;

  auto request = std::make_shared<BoxRequest>();
  request->file = Latin1(file);
  request->line = line;
  request->function = Latin1(function);
  const bool posted = QMetaObject::invokeMethod(
      app, [app, request] { DeliverOnGuiThread(app, request); }, Qt::QueuedConnection);
  if (!posted) return;

  if (!request->taken.tryAcquire(1, gPickupTimeoutMs.load())) {
    int expected = BoxRequest::kPending;
    // Not taken in time: go on as after Yes; the GUI thread answers later.
    if (request->state.compare_exchange_strong(expected, BoxRequest::kDetached)) return;
    request->taken.acquire();
  }
  // Taken: the GUI thread is in the box now, not waiting for this thread.
  request->answered.acquire();
  ActOnAnswer(request->answer);
}

void SetAssertionBoxMode(AssertionBoxMode mode) { gBoxMode = int(mode); }

void SetAssertionPickupTimeout(int milliseconds) { gPickupTimeoutMs = milliseconds; }

bool AssertionBoxesContinue() { return gContinue; }

void ResumeAssertionBoxes() { gContinue = true; }

bool IsDebuggerAttached() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return false;
  while (!status.atEnd()) {
    const QByteArray line = status.readLine();
    if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toInt() != 0;
  }
  return false;
}

void BreakIntoDebugger() { std::raise(SIGTRAP); }
