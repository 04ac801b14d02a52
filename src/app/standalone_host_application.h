// StandaloneHostApplication: the one application object of the program.
//
// The constructor reads the command line and schedules the start of its
// mode on the event loop: stand-alone (with the window, or "-no-ui" to
// render the named files with a preset) or engine of the host plug-in
// ("-server:"). Every regular end goes through onQuitApp, which closes the
// usage report and leaves the event loop with the run's exit code: 0 in
// window mode; for "-no-ui" 0 only when every named image was rendered and
// saved, 1 when one was not, 2 when the command line cannot run.
//
// As the plug-in's engine the process lives until the plug-in asks it to
// exit: each show request makes a window, each render request renders the
// plug-in's image and reports its result, and a window that cannot be shown
// is reported as a failed render, so the plug-in never waits for nothing.
//
// Under "-no-ui" nothing waits for a click: messages go to stderr and no
// dialog is shown. Failures thrown from the event loop leave it and are
// handed back by TakeFailure for the main routine to report.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <exception>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "app/command_line.h"

class IGeneralFilter;
class IHostAdapter;
class SingleInstanceHandOver;
class UserNotifier;

class StandaloneHostApplication : public BaseGraphicsApplication {
  Q_OBJECT

 public:
  StandaloneHostApplication(int& argc, char** argv);
  ~StandaloneHostApplication() override;

  IFilterWindow* MainWindow() override;
  std::shared_ptr<IFilterWindow> MainWindowShared() override;

  const CommandLineParse& CommandLine() const { return parse_; }
  IHostAdapter* HostAdapter() const { return hostAdapter_.get(); }
  // The code onQuitApp leaves the event loop with.
  int ExitCode() const { return exitCode_; }
  // A failure that escaped a slot or event handler; rethrown by the caller
  // once the event loop has returned. Null when there was none.
  std::exception_ptr TakeFailure();

  bool notify(QObject* receiver, QEvent* event) override;

 signals:
  void filterDialogAccepted();
  void filterDialogCanceled();
  void filterDialogFailed();

 public slots:
  void KWAssertFailed(QString fileName, uint lineNumber, QString function, void* result);
  // The open dialog when the stand-alone program starts without images,
  // with the window's start-up flag raised around it.
  void ShowFileOpenIfNeeded();

 protected:
  bool event(QEvent* event) override;
  // The adapter over the opened files; a fake one in tests.
  virtual std::unique_ptr<IHostAdapter> CreateStandaloneHostAdapter();
  // The adapter over the plug-in's link (a RemoteHostAdapter, which also
  // serves as the renders' progress and abort delegate); a fake one in
  // tests. What it throws (a channel that cannot be opened) ends the start
  // with exit code 2.
  virtual std::unique_ptr<IHostAdapter> CreateRemoteHostAdapter(const QString& serverName, int clientPid);
  // Shows a critical message box, or writes the text to stderr without a
  // window or a display.
  virtual void ShowCriticalMessage(const QString& text);

 private slots:
  void startAsServer();
  void startAsStandAlone();
  void RunUI();
  void doCommandLineProcessing();
  void RenderFilesToDisk(QList<int> filesToRender);
  void RenderFilesToHost(QList<int> filesToRender);
  void onMainWindowClose();
  void sendSessionSpecs();
  void sendUIUsage();
  void onOK();
  void onCancel();
  void onQuitApp();

 private:
  void QuitWithCode(int code);
  void AddFiles(const QStringList& files);
  // Server mode: the window could not be shown; the plug-in ends its wait
  // on a failed render of the current image.
  void ReportWindowFailureToPlugin();
  // Server mode: the plug-in is gone; tell the user and leave the loop.
  void OnPluginLost();

  CommandLineParse parse_;
  std::unique_ptr<SingleInstanceHandOver> handOver_;
  std::unique_ptr<IHostAdapter> hostAdapter_;
  IGeneralFilter* filter_ = nullptr;
  std::unique_ptr<UserNotifier> notifier_;
  QDateTime startTime_;
  std::shared_ptr<IFilterWindow> mainWindow_;
  bool accepted_ = false;
  bool cancelled_ = false;
  bool quitting_ = false;
  // Server mode: a render of the plug-in's images runs (its waits handle
  // the plug-in's requests, a second render or an exit among them).
  bool renderingToHost_ = false;
  // The exit request came during that render: quit once it returns.
  bool quitAfterRender_ = false;
  bool pluginLost_ = false;
  int exitCode_ = kExitCodeSuccess;
  std::exception_ptr failure_;
};

// True when a GUI platform with a display is in use, so a dialog can be
// seen and answered (not "offscreen" or "minimal").
bool HasInteractiveDisplay();
