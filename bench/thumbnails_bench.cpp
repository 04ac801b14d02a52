// The preset browser's background pictures: 60 thumbnails of 160 x 120 (the
// 31 factory presets and 29 user copies of them with other seeds, resolved
// through a folder-backed preset source) of a 12-megapixel picture with its
// pyramid, rendered by the thumbnail factory once the preview is done, with
// 1, 2, 4 and all workers.
//
// Reports the wall time from the first request to the last picture, the
// thumbnails per second, and the longest stall of the GUI thread seen by a
// 5 ms probe timer while they render (goal: at most 50 ms). The source read
// of SetThumbnailSize runs on the GUI thread by design; it is timed apart.
//
// On a shared machine the figures are indicative only.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/base/application_main_window_info.h"
#include "app/base/filter_window_interface.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "preset_thumbnail_workspace.h"
#include "presets/preset_file.h"
#include "services/settings_sandbox.h"
#include "ui/preview/preset_source.h"
#include "ui/preview/thumbnail_factory.h"
#include "ui/services/clock.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kThumbnails = 60;
const QSize kThumbnailSize(160, 120);
constexpr int kProbeMs = 5;
constexpr int kStallGoalMs = 50;
constexpr int kAllWorkers = 0;  // the argument meaning QThread::idealThreadCount


class BenchClient : public FactoryClient {
 public:
  explicit BenchClient(int* delivered) : delivered_(delivered) {}
  void ReceiveThumbnail(QPixmap) override { ++*delivered_; }

 private:
  int* delivered_;
};

struct Workspace {
  // A filter made and dropped before anything else, as the program starts.
  bool filterMade = CreateFilter(0) != nullptr;
  PresetThumbnailWorkspace shared{kWidth, kHeight, kThumbnails};
};

Workspace& TheWorkspace() {
  static Workspace* workspace = new Workspace();  // freed in main, before the application
  return *workspace;
}

void BM_Thumbnails(benchmark::State& state) {
  Workspace& w = TheWorkspace();
  if (!w.shared.error.isEmpty()) {
    state.SkipWithError(qPrintable(w.shared.error));
    return;
  }
  const int workers = state.range(0) == kAllWorkers ? QThread::idealThreadCount() : int(state.range(0));
  for (auto _ : state) {
    ThumbnailFactory& factory = ThumbnailFactory::Recreate(workers);
    factory.SetPresetSource(w.shared.presets.get());

    QElapsedTimer sizeRead;
    sizeRead.start();
    factory.SetThumbnailSize(kThumbnailSize);
    const double sizeReadMs = double(sizeRead.nsecsElapsed()) / 1e6;

    // The probe: the longest gap between its ticks, less its period.
    QObject probeContext;
    int64_t lastTick = CurrentClock().ElapsedMs();
    int64_t longestGap = 0;
    std::unique_ptr<ClockTimer> probe =
        CurrentClock().CreateTimer(&probeContext, IClock::Repeat::kRepeating, [&] {
          const int64_t now = CurrentClock().ElapsedMs();
          longestGap = std::max(longestGap, now - lastTick);
          lastTick = now;
        });

    int delivered = 0;
    std::vector<std::unique_ptr<BenchClient>> clients;
    for (int i = 0; i < kThumbnails; ++i) clients.push_back(std::make_unique<BenchClient>(&delivered));
    QElapsedTimer wall;
    wall.start();
    probe->Start(kProbeMs);
    lastTick = CurrentClock().ElapsedMs();
    for (int i = 0; i < kThumbnails; ++i)
      factory.RequestThumbnail(clients[size_t(i)].get(), w.shared.keys[i], kThumbnailSize);
    while (delivered < kThumbnails && wall.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, kProbeMs);
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    probe->Stop();
    if (delivered < kThumbnails) {
      state.SkipWithError("not every thumbnail arrived");
      break;
    }
    state.SetIterationTime(wallMs / 1000.0);
    state.counters["workers"] = workers;
    state.counters["thumbs_per_s"] = kThumbnails / (wallMs / 1000.0);
    state.counters["stall_ms"] = double(std::max<int64_t>(0, longestGap - kProbeMs));
    state.counters["size_read_ms"] = sizeReadMs;
    std::printf("thumbnails: %2d workers  %8.1f ms wall  %6.1f/s  longest stall %3lld ms (goal %d)  "
                "SetThumbnailSize %.1f ms\n",
                workers, wallMs, kThumbnails / (wallMs / 1000.0), (long long)std::max<int64_t>(0, longestGap - kProbeMs),
                kStallGoalMs, sizeReadMs);
    clients.clear();
  }
}

}  // namespace

BENCHMARK(BM_Thumbnails)->Arg(1)->Arg(2)->Arg(4)->Arg(kAllWorkers)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyBench"));
  QCoreApplication::setApplicationName(QStringLiteral("thumbnails_bench"));
  RegisterMedia();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete &TheWorkspace();
  return 0;
}
