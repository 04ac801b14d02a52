// The application object under test conditions, started as a process of its
// own by application_tests. The scenario comes from DAUBERY_PROBE_SCENARIO;
// the command line is the program's own. Events are printed to stdout, one
// per line, in the order they happen.
//
//   window-close  a stand-in main window that closes itself (result from
//                 DAUBERY_PROBE_WINDOW_RESULT, 1 when absent; with
//                 DAUBERY_PROBE_UNREADABLE its files turn out unreadable)
//   window-quit   the window stays; the host adapter asks to quit
//   window-wait   the window stays until files are handed over to it
//   no-window     the build's own main-window factory (none)
//   throw-runtime, throw-other, throw-bad-alloc
//                 a slot throws that failure
//   oom-at-start  the application object's constructor runs out of memory
//   assert-gui, assert-worker
//                 a failed check on the GUI thread or on a pool thread
//   assert-worker-box
//                 a pool thread's check while the GUI thread waits for that
//                 thread, with report boxes on (the box answers at once)
#include <QDir>
#include <QLibraryInfo>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "app/assertion.h"
#include "app/base/filter_window_interface.h"
#include "app/main_routine.h"
#include "app/standalone_host_application.h"
#include "filter/general_filter.h"
#include "host/standalone/standalone_host_adapter.h"
#include "presets/store/preset_dialog_parent.h"
#include "presets/store/settings_manager.h"
#include "reports/analytics.h"

namespace {

void Print(const QString& line) {
  std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

QString FilterState() {
  return GeneralFilter::Instance() ? QStringLiteral("filter alive") : QStringLiteral("filter gone");
}

QString Scenario() { return qEnvironmentVariable("DAUBERY_PROBE_SCENARIO"); }

class ProbeAdapter : public StandaloneHostAdapter {
 public:
  ~ProbeAdapter() override { Print(QStringLiteral("adapter destroyed, ") + FilterState()); }
  void AddFiles(QStringList paths) override {
    Print(QStringLiteral("adapter add %1").arg(paths.size()));
    for (const QString& path : paths) Print(QStringLiteral("file ") + path);
    StandaloneHostAdapter::AddFiles(paths);
    if (++calls_ > 1 && !paths.isEmpty() && Scenario() == QLatin1String("window-wait"))
      QTimer::singleShot(0, this, [this] { emit exitApplication(); });
  }

 private:
  int calls_ = 0;
};

class ProbeWindow : public IFilterWindow {
 public:
  ~ProbeWindow() override { Print(QStringLiteral("window destroyed, ") + FilterState()); }
  void PrepareFilterWindow() override {
    Print(QStringLiteral("window prepared"));
    Print(PresetDialogParent() == this ? QStringLiteral("preset boxes over the window")
                                       : QStringLiteral("preset boxes elsewhere"));
    // The window takes the catalogue, as the real one does.
    QObject::connect(&SettingsManager::Instance(), &QObject::destroyed,
                     [] { Print(QStringLiteral("catalogue destroyed, ") + FilterState()); });
    // Stands in for the first image update finding the files unreadable.
    if (qEnvironmentVariableIsSet("DAUBERY_PROBE_UNREADABLE"))
      QTimer::singleShot(0, this, [] {
        IHostAdapter* host = GeneralFilter::Instance()->GetHostAdapter();
        host->RemoveImages(host->GetImageIDs());
        Print(QStringLiteral("files unreadable"));
      });
  }
  void showFileOpen() override {
    const bool exposed = windowHandle() != nullptr && windowHandle()->isExposed();
    Print(QStringLiteral("file-open dialog, startup flag %1, window exposed %2")
              .arg(IsStartupOpen() ? 1 : 0)
              .arg(exposed ? 1 : 0));
  }
};

class ProbeApplication : public StandaloneHostApplication {
  Q_OBJECT

 public:
  ProbeApplication(int& argc, char** argv) : StandaloneHostApplication(argc, argv) {
    // Read under the program's own name, before the probe takes its own.
    const QVariant highDpi = QSettings().value(QStringLiteral("FilterDialog/Enable High DPI"));
    Print(QStringLiteral("stored high dpi %1 %2")
              .arg(QLatin1String(highDpi.typeName()), highDpi.toBool() ? "on" : "off"));
    // Keeps the probes of parallel tests apart: the name scopes the
    // single-instance segment and the settings.
    if (qEnvironmentVariableIsSet("DAUBERY_PROBE_NAME"))
      setApplicationName(qEnvironmentVariable("DAUBERY_PROBE_NAME"));
    Print(libraryPaths().contains(QLibraryInfo::location(QLibraryInfo::PluginsPath))
              ? QStringLiteral("toolkit plug-in folder kept")
              : QStringLiteral("toolkit plug-in folder lost"));
    Print(libraryPaths().value(0) == applicationDirPath()
              ? QStringLiteral("program folder first")
              : QStringLiteral("program folder not first"));
    Print(styleSheet().contains(QLatin1String("QProgressBar::chunk"))
              ? QStringLiteral("style sheet applied")
              : QStringLiteral("no style sheet"));
    Print(QStringLiteral("icon sizes %1").arg(ApplicationIcon().availableSizes().size()));
    const QString scenario = Scenario();
    if (scenario == QLatin1String("oom-at-start")) throw std::bad_alloc();
    if (scenario.startsWith(QLatin1String("throw-")))
      QTimer::singleShot(0, this, [scenario] {
        if (scenario == QLatin1String("throw-runtime")) throw std::runtime_error("probe failure");
        if (scenario == QLatin1String("throw-bad-alloc")) throw std::bad_alloc();
        throw 42;
      });
    if (scenario == QLatin1String("assert-gui"))
      QTimer::singleShot(0, this, [] { KW_ASSERT(1 + 1 == 3); });
    if (scenario.startsWith(QLatin1String("assert-worker"))) {
      if (scenario == QLatin1String("assert-worker-box")) {
        SetAssertionBoxMode(AssertionBoxMode::kAlways);
        SetAssertionPickupTimeout(200);
      }
      QTimer::singleShot(0, this, [] {
        QtConcurrent::run([] { KW_ASSERT(2 + 2 == 5); }).waitForFinished();
        Print(QStringLiteral("worker finished"));
      });
    }
  }

 public slots:
  // Stands in for the report box, which would wait for a click.
  void KWAssertFailed(QString, uint lineNumber, QString, void* result) {
    Print(QStringLiteral("assertion box for line %1").arg(lineNumber));
    if (result) *static_cast<int*>(result) = kAssertionAnswerYes;
  }
 public:

  std::shared_ptr<IFilterWindow> CreateMainWindow(QWidget* parent) override {
    const QString scenario = Scenario();
    if (!scenario.startsWith(QLatin1String("window-")))
      return StandaloneHostApplication::CreateMainWindow(parent);
    auto window = std::make_shared<ProbeWindow>();
    Print(QStringLiteral("window created, flags 0x%1").arg(int(MainWindowFlags()), 8, 16, QLatin1Char('0')));
    ProbeWindow* raw = window.get();
    if (scenario == QLatin1String("window-close")) {
      const int result = qEnvironmentVariableIsSet("DAUBERY_PROBE_WINDOW_RESULT")
                             ? qEnvironmentVariableIntValue("DAUBERY_PROBE_WINDOW_RESULT")
                             : 1;
      QTimer::singleShot(20, raw, [raw, result] {
        raw->SetWindowResult(result);
        raw->hide();
        Print(QStringLiteral("window closed"));
        emit raw->mainWindowClosed();
      });
    } else if (scenario == QLatin1String("window-quit")) {
      QTimer::singleShot(20, this, [this] {
        Print(QStringLiteral("adapter asks to quit"));
        emit HostAdapter()->exitApplication();
      });
    }
    // Never left behind by a failed test.
    QTimer::singleShot(60000, this, [this] { emit HostAdapter()->exitApplication(); });
    return window;
  }

 protected:
  std::unique_ptr<IHostAdapter> CreateStandaloneHostAdapter() override {
    return std::make_unique<ProbeAdapter>();
  }
};

int RunProbe(int& argc, char** argv) {
  int code = 0;
  {
    ProbeApplication application(argc, argv);
    code = application.exec();
    Print(QStringLiteral("event loop ended %1").arg(code));
    if (std::exception_ptr failure = application.TakeFailure()) std::rethrow_exception(failure);
  }
  for (const AnalyticsEntry& entry : Analytics::Instance().Log())
    Print(QStringLiteral("entry %1 %2 %3").arg(entry.kind, entry.field, entry.value));
  return code;
}

}  // namespace

int main(int argc, char** argv) { return RunMainRoutine(argc, argv, &RunProbe); }

#include "application_probe.moc"
