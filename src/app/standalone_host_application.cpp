#include "app/standalone_host_application.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <utility>

#include "app/assertion.h"
#include "app/batch_progress_dialog.h"
#include "app/command_line_presets.h"
#include "app/file_arguments.h"
#include "app/file_names.h"
#include "app/final_render_report.h"
#include "app/base/filter_window_interface.h"
#include "app/single_instance.h"
#include "app/unsaved_changes.h"
#include "app/usage_feeds.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "host/remote/remote_host_adapter.h"
#include "host/standalone/file_list_render.h"
#include "host/standalone/notifier.h"
#include "host/standalone/render_delegates.h"
#include "host/standalone/standalone_host_adapter.h"
#include "ipc/ipc_names.h"
#include "presets/store/preset_dialog_parent.h"
#include "presets/store/settings_manager.h"
#include "render/pipeline/full_resolution_render.h"
#include "reports/analytics.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"
#include "ui/notify/widget_notifier.h"

namespace {

constexpr int kCloseRetryMs = 5;
// How long the start-up open dialog waits for the window to be placed.
constexpr int kPlacementBoundMs = 2000;

// Runs call once, on the event loop, after window's first expose: the
// window manager's placement (a maximised size, say) arrives before it, and
// a dialog opened earlier is centred over the window's unplaced size.
// Without an expose within the bound it runs all the same.
class ExposeWaiter : public QObject {
 public:
  ExposeWaiter(QWindow* window, std::function<void()> call)
      : QObject(window), call_(std::move(call)) {
    window->installEventFilter(this);
    CurrentClock().SingleShot(kPlacementBoundMs, this, [this] { Run(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
      CurrentClock().SingleShot(0, this, [this] { Run(); });
    return false;
  }

 private:
  void Run() {
    if (!call_) return;
    const std::function<void()> call = std::move(call_);
    call_ = nullptr;
    deleteLater();
    call();
  }

  std::function<void()> call_;
};

// The debugger output is stderr here, which a script reads: the render's
// timing lines appear only when KW_DEBUG asks for them.
void DropRenderTimingLine(const QByteArray&) {}

// Names that are not UTF-8 are printed escaped: their bytes would not
// survive a terminal or a log.
void PrintToStderr(const QString& text) {
  if (text.isEmpty()) return;
  std::fputs(qUtf8Printable(EscapedFileName(text)), stderr);
  if (!text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The batch's messages, which name the files, on stderr.
class StderrNotifier final : public UserNotifier {
 public:
  void Warn(const QString& title, const QString& text) override {
    PrintToStderr(title + QLatin1String(": ") + text);
  }
  void ShowErrorList(const QString& text) override { PrintToStderr(text); }
};

StderrNotifier stderrNotifier;

// Saves over each source and remembers whether every image of the batch
// was rendered and written: the exit code of a script depends on it.
class OutcomeRecordingDelegate : public RenderAndSaveToDiskDelegate {
 public:
  explicit OutcomeRecordingDelegate(ProgressAbortDelegate* progress)
      : RenderAndSaveToDiskDelegate(progress, QString(), QString()) {}

  void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int resultCode,
                   QString& errors) override {
    const int sizeBefore = errors.size();
    RenderAndSaveToDiskDelegate::FinishImage(result, resultCode, errors);
    if (resultCode == KWResult::kDone && errors.size() == sizeBefore) ++savedCount;
  }
  void EndBatch(const QString& errors) override {
    anyError = !errors.isEmpty();
    RenderAndSaveToDiskDelegate::EndBatch(errors);
  }

  bool EveryImageSaved(int requested) const { return !anyError && savedCount == requested; }

  int savedCount = 0;
  bool anyError = false;
};

}  // namespace

bool HasInteractiveDisplay() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

StandaloneHostApplication::StandaloneHostApplication(int& argc, char** argv)
    : BaseGraphicsApplication(argc, argv), startTime_(QDateTime::currentDateTime()) {
  parse_ = ParseCommandLine(arguments(), SupportedFileSuffixes());
  if (qEnvironmentVariableIsEmpty("KW_DEBUG")) SetRenderDebugSink(&DropRenderTimingLine);
  // The preset catalogue links no widgets: its boxes find the window here.
  SetPresetDialogParentSource([this]() -> QWidget* { return MainWindow(); });
  // Installed here, not with the window: command-line renders report too.
  Renderer::SetRenderTimeCounter(&CurrentClockCounter);
  Renderer::SetFinalRenderUsageHook(&RecordFinalRenderReport);

  if (parse_.options.IsCommandLineRender()) {
    // A script's run: nothing may wait for a click.
    SetAssertionBoxMode(AssertionBoxMode::kNever);
    SetNotifier(&stderrNotifier);
  } else if (HasInteractiveDisplay()) {
    notifier_ = std::make_unique<WidgetNotifier>();
    SetNotifier(notifier_.get());
  }
  if (!parse_.usage.isEmpty()) {
    std::fputs(qUtf8Printable(parse_.usage), stdout);
    std::fflush(stdout);
  }
  PrintToStderr(parse_.StderrText());
  if (!parse_.MessageBoxText().isEmpty()) ShowCriticalMessage(parse_.MessageBoxText());

  if (parse_.start) {
    if (parse_.options.serverMode)
      QTimer::singleShot(0, this, &StandaloneHostApplication::startAsServer);
    else
      QTimer::singleShot(0, this, &StandaloneHostApplication::startAsStandAlone);
  } else {
    const int code = parse_.exitCode;
    QTimer::singleShot(0, this, [this, code] { QuitWithCode(code); });
  }
  setQuitOnLastWindowClosed(false);
}

StandaloneHostApplication::~StandaloneHostApplication() {
  // Stops polling and lets go of the segment, so no later start hands its
  // files to a process that is going away.
  handOver_.reset();
  // The window still talks to the filter and the adapter while it goes.
  mainWindow_.reset();
  // The catalogue goes before the application object and the filter whose
  // folders it reads; its destructor joins a running check.
  SettingsManager::ReleaseInstance();
  SetPresetDialogParentSource({});
  Renderer::SetFinalRenderUsageHook(nullptr);
  Renderer::SetRenderTimeCounter(nullptr);
  if (filter_) DestroyGeneralFilter(filter_);
  filter_ = nullptr;
  hostAdapter_.reset();
  SetNotifier(nullptr);
}

IFilterWindow* StandaloneHostApplication::MainWindow() { return mainWindow_.get(); }

std::shared_ptr<IFilterWindow> StandaloneHostApplication::MainWindowShared() { return mainWindow_; }

std::exception_ptr StandaloneHostApplication::TakeFailure() {
  std::exception_ptr failure = failure_;
  failure_ = nullptr;
  return failure;
}

bool StandaloneHostApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return BaseGraphicsApplication::notify(receiver, event);
  } catch (...) {
    // Qt cannot carry an exception through its event loop; leave the loop
    // and let the main routine report it.
    if (!failure_) failure_ = std::current_exception();
    exit(-1);
    return true;
  }
}

std::unique_ptr<IHostAdapter> StandaloneHostApplication::CreateStandaloneHostAdapter() {
  return std::make_unique<StandaloneHostAdapter>();
}

void StandaloneHostApplication::ShowCriticalMessage(const QString& text) {
  if (parse_.options.IsCommandLineRender() || !HasInteractiveDisplay()) {
    PrintToStderr(text);
    return;
  }
  QMessageBox::critical(nullptr, ProductName(), text, QMessageBox::Ok);
}

void StandaloneHostApplication::QuitWithCode(int code) {
  exitCode_ = code;
  exit(code);
}

void StandaloneHostApplication::AddFiles(const QStringList& files) {
  if (hostAdapter_) hostAdapter_->AddFiles(files);
}

void StandaloneHostApplication::KWAssertFailed(QString fileName, uint lineNumber,
                                               QString function, void* result) {
  QMessageBox box(activeWindow());
  box.setText(AssertionMessage(fileName.toLatin1().constData(), lineNumber,
                               function.toLatin1().constData()));
  box.setWindowTitle(applicationName());
  box.setIcon(QMessageBox::Warning);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  box.setInformativeText(QObject::tr("Continue viewing failed assertions?"));
  QPushButton* debugger =
      IsDebuggerAttached() ? box.addButton(QObject::tr("Debugger"), QMessageBox::ActionRole)
                           : nullptr;
  box.exec();
  int answer = kAssertionAnswerYes;
  if (debugger && box.clickedButton() == debugger)
    answer = kAssertionAnswerDebugger;
  else if (box.standardButton(box.clickedButton()) == QMessageBox::No)
    answer = kAssertionAnswerNo;
  if (result) *static_cast<int*>(result) = answer;
}

void StandaloneHostApplication::ShowFileOpenIfNeeded() {
  if (!hostAdapter_ || hostAdapter_->GetHostKind() != IHostAdapter::Standalone ||
      !hostAdapter_->GetImageIDs().isEmpty() || !mainWindow_)
    return;
  // The flag keeps OK, Cancel and close away while the dialog runs; held by
  // a copy, since the window may be dropped meanwhile.
  const std::shared_ptr<IFilterWindow> window = mainWindow_;
  window->SetStartupOpen(true);
  window->showFileOpen();
  window->SetStartupOpen(false);
}

std::unique_ptr<IHostAdapter> StandaloneHostApplication::CreateRemoteHostAdapter(const QString& serverName,
                                                                                int clientPid) {
  RemoteLinkServices services;
  services.linkLost = [this] { OnPluginLost(); };
  services.activateWindow = [] {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) {
      return window->objectName() == QLatin1String("FilterWindow");
    });
    if (found == windows.end()) return;
    (*found)->raise();
    (*found)->activateWindow();
  };
  return std::make_unique<RemoteHostAdapter>(serverName, clientPid, std::move(services));
}

void StandaloneHostApplication::startAsServer() {
  const CommandLineOptions& options = parse_.options;
  // The name becomes part of every segment name of the link.
  if (!IsValidServerName(options.serverName.toStdString())) {
    PrintToStderr(tr("The server name \"%1\" is not 1 to 16 letters or digits.").arg(options.serverName));
    QuitWithCode(kExitCodeCannotRun);
    return;
  }
  try {
    hostAdapter_ = CreateRemoteHostAdapter(options.serverName, options.clientProcessId);
  } catch (const std::exception& e) {
    // No plug-in waits on a link that never opened: no box, only the cause.
    PrintToStderr(tr("Cannot connect to the plug-in \"%1\": %2")
                      .arg(options.serverName, QString::fromLocal8Bit(e.what())));
    QuitWithCode(kExitCodeCannotRun);
    return;
  }
  if (!hostAdapter_) {
    QuitWithCode(kExitCodeCannotRun);
    return;
  }
  filter_ = CreateGeneralFilter(hostAdapter_.get(), 0);

  IHostAdapter* host = hostAdapter_.get();
  connect(host, &IHostAdapter::exitApplication, this, &StandaloneHostApplication::onQuitApp);
  connect(host, &IHostAdapter::showUI, this, &StandaloneHostApplication::RunUI);
  connect(this, &StandaloneHostApplication::filterDialogCanceled, this,
          &StandaloneHostApplication::onCancel);
  connect(this, &StandaloneHostApplication::filterDialogAccepted, this,
          &StandaloneHostApplication::onOK);
  connect(this, &StandaloneHostApplication::filterDialogCanceled, host, &IHostAdapter::onCancel);
  connect(this, &StandaloneHostApplication::filterDialogAccepted, host, &IHostAdapter::onOK);
  connect(host, &IHostAdapter::RenderFiles, this, &StandaloneHostApplication::RenderFilesToHost);
}

void StandaloneHostApplication::ReportWindowFailureToPlugin() {
  if (!parse_.options.serverMode || !hostAdapter_ || pluginLost_) return;
  hostAdapter_->onFinishedRendering(hostAdapter_->GetCurrentImageID(), KWResult::kFailed);
}

void StandaloneHostApplication::OnPluginLost() {
  pluginLost_ = true;
  const QString text = QCoreApplication::translate(
      "RemoteHostAdapter", "An unexpected error has occurred.  The filter will now exit.");
  if (HasInteractiveDisplay())
    PromptMessage(QMessageBox::Critical, ProductName(), text, QMessageBox::Ok, QMessageBox::NoButton,
                  activeWindow());
  else
    PrintToStderr(text);
  quit();
}

void StandaloneHostApplication::startAsStandAlone() {
  const CommandLineOptions& options = parse_.options;
  if (options.presetArguments.isEmpty() && options.showWindow) {
    handOver_ = std::make_unique<SingleInstanceHandOver>(applicationName());
    switch (handOver_->HandOffToRunningInstance(options.files)) {
      case HandOverResult::kHandedOver:
        QuitWithCode(kExitCodeSuccess);
        return;
      case HandOverResult::kOwnWindow:
        PrintToStderr(handOver_->ErrorText());
        break;
      case HandOverResult::kFirstInstance:
        connect(handOver_.get(), &SingleInstanceHandOver::FilesReceived, this,
                [this](const QStringList& files) {
                  AddFiles(files);
                  if (QWidget* window = activeWindow()) window->activateWindow();
                });
        break;
    }
  }

  hostAdapter_ = CreateStandaloneHostAdapter();
  filter_ = CreateGeneralFilter(hostAdapter_.get(), 0);
  hostAdapter_->AddFiles(options.files);

  IHostAdapter* host = hostAdapter_.get();
  connect(this, &StandaloneHostApplication::filterDialogCanceled, this,
          &StandaloneHostApplication::onCancel);
  connect(this, &StandaloneHostApplication::filterDialogAccepted, this,
          &StandaloneHostApplication::onOK);
  connect(this, &StandaloneHostApplication::filterDialogCanceled, this,
          &StandaloneHostApplication::onQuitApp);
  connect(this, &StandaloneHostApplication::filterDialogAccepted, host, &IHostAdapter::onOK);
  connect(this, &StandaloneHostApplication::filterDialogCanceled, host, &IHostAdapter::onCancel);
  connect(host, &IHostAdapter::exitApplication, this, &StandaloneHostApplication::onQuitApp);
  connect(host, &IHostAdapter::RenderFiles, this, &StandaloneHostApplication::RenderFilesToDisk);

  if (options.showWindow)
    QTimer::singleShot(0, this, &StandaloneHostApplication::RunUI);
  else
    QTimer::singleShot(0, this, &StandaloneHostApplication::doCommandLineProcessing);
}

void StandaloneHostApplication::RunUI() {
  const bool standAlone = !parse_.options.serverMode;
  if (!filter_) {
    ShowCriticalMessage(
        tr("General error processing image.  Reinstalling the product may fix the problem. (2)"));
    emit filterDialogFailed();
    ReportWindowFailureToPlugin();
    // Nobody else would end a stand-alone process without a window.
    if (standAlone) {
      exitCode_ = kExitCodeImageFailed;
      onQuitApp();
    }
    return;
  }
  try {
    Analytics::Instance().StartReporting();
    mainWindow_ = CreateMainWindow(nullptr);
    if (!mainWindow_) {
      PrintToStderr(tr("The filter window is not available in this build. To paint files, run "
                       "the program with -no-ui and a preset: -no-ui \"-s:factory|<category>|"
                       "<name>\" <files>"));
      // What was asked for cannot run here: a script must not take it for
      // success.
      if (standAlone) {
        exitCode_ = kExitCodeCannotRun;
        onQuitApp();
      }
      ReportWindowFailureToPlugin();
      return;
    }
    connect(mainWindow_.get(), &IFilterWindow::mainWindowClosed, this,
            &StandaloneHostApplication::onMainWindowClose);
    // Only a start without files asks for them: files given that then
    // cannot be read have their own message, and a second box would stack
    // over it.
    const bool startsWithoutFiles = hostAdapter_ && hostAdapter_->GetImageIDs().isEmpty();
    mainWindow_->PrepareFilterWindow();
    mainWindow_->show();
    if (startsWithoutFiles) {
      QWindow* handle = mainWindow_->windowHandle();
      if (handle != nullptr && !handle->isExposed())
        new ExposeWaiter(handle, [this] { ShowFileOpenIfNeeded(); });
      else
        ShowFileOpenIfNeeded();
    }
  } catch (...) {
    ShowCriticalMessage(tr("The operation failed."));
    emit filterDialogFailed();
    if (!standAlone) {
      // A half-made window would go on talking to the plug-in's image.
      if (mainWindow_) mainWindow_->hide();
      mainWindow_.reset();
      ReportWindowFailureToPlugin();
    }
    if (standAlone && !(mainWindow_ && mainWindow_->isVisible())) {
      exitCode_ = kExitCodeImageFailed;
      onQuitApp();
    }
  }
}

void StandaloneHostApplication::onMainWindowClose() {
  if (!mainWindow_) return;
  if (mainWindow_->isVisible()) {
    QTimer::singleShot(kCloseRetryMs, this, &StandaloneHostApplication::onMainWindowClose);
    return;
  }
  const bool cancelled = mainWindow_->WindowResult() != 0;
  mainWindow_.reset();
  if (cancelled)
    emit filterDialogCanceled();
  else
    emit filterDialogAccepted();
}

void StandaloneHostApplication::onOK() { accepted_ = true; }

void StandaloneHostApplication::onCancel() { cancelled_ = true; }

void StandaloneHostApplication::sendUIUsage() { SendUIUsage(Analytics::Instance()); }

void StandaloneHostApplication::sendSessionSpecs() {
  SendSessionSpecs(Analytics::Instance(), hostAdapter_.get(), startTime_,
                   QDateTime::currentDateTime());
}

void StandaloneHostApplication::onQuitApp() {
  if (renderingToHost_) {
    // The adapter has raised the abort: the render ends at its next test.
    quitAfterRender_ = true;
    return;
  }
  if (quitting_) return;
  quitting_ = true;
  const int kind = hostAdapter_ ? hostAdapter_->GetHostKind() : 0;
  const bool report = kind != IHostAdapter::Plugin || hostAdapter_->WasUIShown();
  if (kind == IHostAdapter::Standalone) {
    const bool unsaved = filter_ && HasUnsavedChanges(GeneralFilter::Instance());
    cancelled_ = unsaved;
    accepted_ = !unsaved;
  }
  Analytics& analytics = Analytics::Instance();
  if (report) {
    sendSessionSpecs();
    AddExitPathEntries(analytics, cancelled_, accepted_);
  }
  analytics.FlushAtQuit();
  exit(exitCode_);
}

void StandaloneHostApplication::doCommandLineProcessing() {
  GeneralFilter* filter = GeneralFilter::Instance();
  const QList<int> ids = hostAdapter_->GetImageIDs();
  if (!filter_ || !filter) {
    PrintToStderr(
        tr("General error processing image.  Reinstalling the product may fix the problem. (2)"));
    exitCode_ = kExitCodeCannotRun;
    onQuitApp();
    return;
  }
  if (ids.isEmpty()) {
    PrintToStderr(tr("No image files to render were named."));
    exitCode_ = kExitCodeCannotRun;
    onQuitApp();
    return;
  }

  QList<ParameterMap> perFile;
  QString error;
  const ParameterMap base = filter->CurrentParameters();
  if (!LoadFilePresetParameters(*filter_, base, parse_.filePresets, &perFile, &error)) {
    PrintToStderr(error);
    exitCode_ = kExitCodeCannotRun;
    onQuitApp();
    return;
  }
  // Every image gets the preset named for its file, not only the first.
  for (int id : ids) {
    const int index = FileIndexForImagePath(parse_.options.files, hostAdapter_->GetImageFilePath(id));
    if (index >= 0 && index < perFile.size()) hostAdapter_->SetImageParameters(id, perFile[index]);
  }
  RenderFilesToDisk(ids);
}

void StandaloneHostApplication::RenderFilesToDisk(QList<int> filesToRender) {
  auto dialog = std::make_unique<StandAloneProgressAbort>(hostAdapter_->HasMultipleImages());
  if (parse_.options.showWindow) dialog->show();
  auto delegate = std::make_unique<OutcomeRecordingDelegate>(dialog.get());
  auto renderer = std::make_unique<Renderer>();
  renderer->RenderFileList(delegate.get(), filesToRender);
  if (parse_.options.IsCommandLineRender())
    exitCode_ = std::max(exitCode_, CommandLineRunExitCode(
                                        parse_, delegate->EveryImageSaved(filesToRender.size())));
  onQuitApp();
  renderer.reset();
  delegate.reset();
  dialog.reset();
}

void StandaloneHostApplication::RenderFilesToHost(QList<int> filesToRender) {
  IHostAdapter* host = hostAdapter_.get();
  if (!host) return;
  if (renderingToHost_) {
    // Its waits handle the plug-in's messages; one render at a time.
    PrintToStderr(tr("A render request during a render was ignored."));
    return;
  }
  if (filesToRender.isEmpty()) {
    // The plug-in waits for a verdict all the same.
    host->onFinishedRendering(0, KWResult::kFailed);
    return;
  }
  auto* progress = dynamic_cast<ProgressAbortDelegate*>(host);
  KWResult result = KWResult::kFailed;
  if (progress) {
    renderingToHost_ = true;
    try {
      RemoteRenderDelegate delegate(progress, QString(), QString());
      Renderer renderer;
      result = renderer.RenderHostFileList(&delegate, filesToRender);
    } catch (const std::bad_alloc&) {
      result = KWResult::kOutOfMemory;
    } catch (const std::exception& e) {
      PrintToStderr(tr("The render failed: %1").arg(QString::fromLocal8Bit(e.what())));
      result = KWResult::kFailed;
    }
    renderingToHost_ = false;
  }
  if (quitAfterRender_) {
    // The plug-in asked to exit and waits for nothing more.
    onQuitApp();
    return;
  }
  if (pluginLost_) return;
  host->onFinishedRendering(filesToRender.first(), result);
}

bool StandaloneHostApplication::event(QEvent* event) {
  if (event->type() != QEvent::FileOpen ||
      (hostAdapter_ && hostAdapter_->GetHostKind() == IHostAdapter::Plugin))
    return BaseGraphicsApplication::event(event);
  event->accept();
  if (!hostAdapter_) return true;
  const QString path = static_cast<QFileOpenEvent*>(event)->file();
  const QFileInfo info(path);
  QStringList files;
  if (info.isDir()) {
    ScanFolder(files, path);
  } else if (info.isFile() && SupportedFileSuffixes().contains(info.suffix().toLower())) {
    files.append(path);
  } else if (HasInteractiveDisplay()) {
    QMessageBox::critical(activeWindow(), ProductName(), WrongFormatFileMessage(info.fileName()),
                          QMessageBox::Ok);
  } else {
    PrintToStderr(WrongFormatFileMessage(info.fileName()));
  }
  hostAdapter_->AddFiles(files);
  return true;
}
