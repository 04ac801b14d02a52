// The program with a stand-in main window: the real application object,
// whose window only prints "window" when it is made and "received <path>"
// for every image the host adapter gains afterwards. Started twice by
// app_end_to_end_tests to see a second start hand its files to the first.
//
// DAUBERY_PROBE_APPLICATION_NAME, when set, replaces the application name,
// so the probe's hand-over never meets that of another run or of the real
// program. The probe ends by itself after a minute.
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/base/filter_window_interface.h"
#include "app/main_routine.h"
#include "app/standalone_host_application.h"
#include "host/host_adapter.h"

namespace {

constexpr int kLifetimeMs = 60000;

class ProbeWindow : public IFilterWindow {
 public:
  using IFilterWindow::IFilterWindow;
  void PrepareFilterWindow() override {}
  void showFileOpen() override {}
};

void PrintLine(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

class ProbeApplication : public StandaloneHostApplication {
 public:
  ProbeApplication(int& argc, char** argv) : StandaloneHostApplication(argc, argv) {
    const QString name = qEnvironmentVariable("DAUBERY_PROBE_APPLICATION_NAME");
    if (!name.isEmpty()) setApplicationName(name);
  }

  std::shared_ptr<IFilterWindow> CreateMainWindow(QWidget* parent) override {
    auto window = std::make_shared<ProbeWindow>(parent);
    if (IHostAdapter* host = HostAdapter()) {
      connect(host, &IHostAdapter::FilesAdded, window.get(), [host](QList<int> ids) {
        for (int id : ids) PrintLine(QStringLiteral("received ") + host->GetImageFilePath(id));
      });
    }
    PrintLine(QStringLiteral("window"));
    return window;
  }
};

}  // namespace

int main(int argc, char** argv) {
  return RunMainRoutine(argc, argv, [](int& count, char** arguments) {
    ProbeApplication app(count, arguments);
    QTimer::singleShot(kLifetimeMs, &app, [] { QCoreApplication::exit(3); });
    const int code = app.exec();
    if (std::exception_ptr failure = app.TakeFailure()) std::rethrow_exception(failure);
    return code;
  });
}
