// Failed internal checks: one process-wide registry holds the report handler.
//
// The registry starts with DefaultAssertionHandler, which needs nothing but
// stderr. The program entry installs QtAssertionHandler, which hands reports
// to the application object's slot
//   KWAssertFailed(QString fileName, uint lineNumber, QString function, void* result)
// when that object offers one and a display exists. The slot shows the report
// box for the report and stores the answer (AssertionAnswer) in
// *static_cast<int*>(result); it runs on the GUI thread. Without the slot or
// a display (tests, command line) reports only go to stderr.
//
// Only QtCore: the box itself belongs to the application object.
#pragma once

#include <QMutex>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

// (file, line, function, result). result is null unless the handler answers
// for another thread; then it stores the answer there and does not act on it.
using AssertionHandler =
    std::function<void(const char* file, unsigned line, const char* function, int* result)>;

// The answers of a report box (the codes of Qt's message box for Yes and No).
enum AssertionAnswer : int {
  kAssertionAnswerNone = 0,
  kAssertionAnswerYes = 0x4000,    // keep reporting
  kAssertionAnswerNo = 0x10000,    // stop showing boxes for the rest of the run
  kAssertionAnswerDebugger = 0x1,  // break into the attached debugger
};

// Writes "Assertion failed on line <line> in file <file> (function <function>)."
// to stderr. Ignores result.
void DefaultAssertionHandler(const char* file, unsigned line, const char* function, int* result);

class AssertionHandlerRegistry {
 public:
  // Created on first use and never freed, so reports work during exit too.
  static AssertionHandlerRegistry& Instance();

  void SetHandler(AssertionHandler handler);
  // Calls the handler with the same arguments while enabled; any thread.
  void Report(const char* file, unsigned line, const char* function, int* result);

  // While disabled, reports do nothing.
  bool IsEnabled() const;
  void SetEnabled(bool enabled);

 private:
  AssertionHandlerRegistry() = default;

  mutable QBasicMutex mutex_;
  AssertionHandler handler_ = &DefaultAssertionHandler;
  std::atomic<bool> enabled_{true};
};

// See the top of this header. A report from a worker thread is written to
// stderr on that thread first, so it is recorded even when the GUI thread is
// blocked; the box request then goes to the GUI thread as a queued call.
// The worker waits for the GUI thread to take the request for a bounded
// time (SetAssertionPickupTimeout) and, once taken, for the answer. When the
// GUI thread does not take it in time (it may be waiting for this very
// worker) the worker goes on as after Yes, and the GUI thread shows the box
// later, when it is free, and acts on that answer itself.
void QtAssertionHandler(const char* file, unsigned line, const char* function, int* result);

// The text of a report, translated in the context "QObject".
QString AssertionMessage(const char* file, unsigned line, const char* function);

enum class AssertionBoxMode {
  kAutomatic,  // when the application object has the slot and a display exists
  kAlways,     // whenever the application object has the slot
  kNever,      // stderr only (command-line runs)
};
void SetAssertionBoxMode(AssertionBoxMode mode);
void SetAssertionPickupTimeout(int milliseconds);

// False once the person answered No; Qt reports then only reach stderr.
bool AssertionBoxesContinue();
// Boxes on again after No; tests run many reports in one process.
void ResumeAssertionBoxes();

// A debugger is tracing this process.
bool IsDebuggerAttached();
void BreakIntoDebugger();

#define KW_ASSERT(condition)                                                                 \
  do {                                                                                       \
    if (!(condition))                                                                        \
      AssertionHandlerRegistry::Instance().Report(__FILE__, __LINE__, Q_FUNC_INFO, nullptr); \
  } while (false)
