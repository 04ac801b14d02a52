// The preset browser's scene with 1,000 presets in 40 categories of 25, laid
// out for a 300-pixel pane with 80 x 60 pictures, every category expanded:
// one LayOutCategories (what every frame of a category's animation runs) and
// one search keystroke (filterTextChanged, alternating "fin" and "fine").
// Goal: each under 16 ms. Pictures come from a source that renders nothing.
//
// Then the real thumbnail factory behind a scene of 60 presets, every one in
// view (31 factory presets and 29 user copies with other seeds), over a
// 12-megapixel photo with its pyramid: after RefreshAllThumbnails, the time
// to the last picture delivered and the longest GUI-thread stall a 1 ms
// probe timer sees, the refresh call included (goal: none above 50 ms).
//
// On a shared machine the figures are indicative only.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>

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
#include "services/test_clock.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/presets/browser_thumbnail_source.h"
#include "ui/presets/category_object.h"
#include "ui/presets/setting_thumbnail.h"
#include "ui/presets/settings_graphics_scene.h"
#include "ui/preview/preset_source.h"
#include "ui/preview/thumbnail_factory.h"
#include "ui/services/clock.h"

namespace {

class StillSource : public BrowserThumbnailSource {
 public:
  QPixmap RequestThumbnail(FactoryClient*, const QString&, const QSize& size) override {
    if (placeholder_.size() != size) SetThumbnailSize(size);
    return placeholder_;
  }
  void SetThumbnailSize(const QSize& size) override {
    placeholder_ = QPixmap(size);
    placeholder_.fill(Qt::lightGray);
  }
  QPixmap PlaceholderPixmap() const override { return placeholder_; }

 private:
  QPixmap placeholder_;
};

struct Browser {
  Browser() {
    host.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 400, 300)));
    general = CreateGeneralFilter(&host, 0);
    scene = std::make_unique<SettingsGraphicsScene>(&source);
    view = std::make_unique<QGraphicsView>(scene.get());
    view->resize(320, 800);
    scene->SetViewWidth(300);
    scene->RefreshAllThumbnails();
    for (int c = 0; c < 40; ++c)
      for (int p = 0; p < 25; ++p)
        scene->AddSetting(QString("c%1p%2").arg(c).arg(p), QString("Category %1").arg(c),
                          QString(p % 2 ? "Fine %1" : "Bold %1").arg(p),
                          QString("Strokes of medium %1 and paper %2").arg(c).arg(p));
    for (CategoryObject* category : scene->categories) category->expand();
    clock.Advance(300);
  }
  ~Browser() {
    view.reset();
    scene.reset();
    DestroyGeneralFilter(general);
  }

  SettingsSandbox sandbox;
  TestClock clock;
  InMemoryHostAdapter host;
  IGeneralFilter* general = nullptr;
  StillSource source;
  std::unique_ptr<SettingsGraphicsScene> scene;
  std::unique_ptr<QGraphicsView> view;
};

void BM_LayOutCategories(benchmark::State& state) {
  Browser browser;
  for (auto _ : state) browser.scene->LayOutCategories();
  state.SetLabel("goal < 16 ms");
}
BENCHMARK(BM_LayOutCategories)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
  Browser browser;
  bool longer = false;
  for (auto _ : state) {
    browser.scene->filterTextChanged(longer ? QStringLiteral("fine") : QStringLiteral("fin"));
    longer = !longer;
  }
  state.SetLabel("goal < 16 ms");
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// ---- Rendering the visible thumbnails ------------------------------------

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kVisiblePresets = 60;
constexpr int kProbeMs = 1;
constexpr int kStallGoalMs = 50;


using RenderWorkspace = PresetThumbnailWorkspace;

RenderWorkspace& TheRenderWorkspace() {
  static RenderWorkspace* workspace = new RenderWorkspace(kPhotoWidth, kPhotoHeight, kVisiblePresets);  // freed in main
  return *workspace;
}

// Every thumbnail holds a picture of the size it needs.
bool AllDelivered(const SettingsGraphicsScene& scene) {
  if (scene.SpinnerCount() != 0) return false;
  for (const auto& entry : scene.settingItems) {
    const SettingThumbnail* thumbnail = entry.second;
    if (thumbnail->needsRender || thumbnail->pixmap().size() != thumbnail->NeededPixelSize())
      return false;
  }
  return true;
}

void BM_RefreshAllThumbnails(benchmark::State& state) {
  RenderWorkspace& w = TheRenderWorkspace();
  if (!w.error.isEmpty()) {
    state.SkipWithError(qPrintable(w.error));
    return;
  }
  for (auto _ : state) {
    ThumbnailFactory& factory = ThumbnailFactory::Recreate(QThread::idealThreadCount());
    factory.SetPresetSource(w.presets.get());
    SettingsGraphicsScene scene;  // the process-wide factory's pictures
    QGraphicsView view(&scene);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two columns of 30 rows, all in view.
    view.resize(320, 4400);
    view.show();
    scene.SetViewWidth(300);
    for (int i = 0; i < kVisiblePresets; ++i)
      scene.AddSetting(w.keys[i], QStringLiteral("Category %1").arg(i / 20),
                       QStringLiteral("Preset %1").arg(i, 2, 10, QChar('0')), QString());
    for (CategoryObject* category : scene.categories) category->expand();
    QElapsedTimer settle;
    settle.start();
    while (scene.IsAnyCategoryAnimating() && settle.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);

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
    probe->Start(kProbeMs);
    QElapsedTimer wall;
    wall.start();
    lastTick = CurrentClock().ElapsedMs();
    scene.RefreshAllThumbnails();
    const double refreshMs = double(wall.nsecsElapsed()) / 1e6;
    const int requested = scene.SpinnerCount();
    while (!AllDelivered(scene) && wall.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, kProbeMs);
    const double lastPictureMs = double(wall.nsecsElapsed()) / 1e6;
    // The probe's own tick after the gap that ended it.
    const int64_t gapNow = CurrentClock().ElapsedMs() - lastTick;
    longestGap = std::max(longestGap, gapNow);
    probe->Stop();
    if (!AllDelivered(scene)) {
      state.SkipWithError("not every thumbnail arrived");
      break;
    }
    const long long stall = (long long)std::max<int64_t>(0, longestGap - kProbeMs);
    state.SetIterationTime(lastPictureMs / 1000.0);
    state.counters["stall_ms"] = double(stall);
    state.counters["refresh_ms"] = refreshMs;
    state.counters["requested"] = requested;
    std::printf("browser thumbnails: %d in view, %d workers  last picture after %8.1f ms  "
                "longest stall %3lld ms (goal %d)  RefreshAllThumbnails %.1f ms\n",
                kVisiblePresets, QThread::idealThreadCount(), lastPictureMs, stall, kStallGoalMs,
                refreshMs);
  }
}
BENCHMARK(BM_RefreshAllThumbnails)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyBench"));
  QCoreApplication::setApplicationName(QStringLiteral("browser_bench"));
  InitArtworkResources();
  RegisterMedia();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete &TheRenderWorkspace();
  return 0;
}
