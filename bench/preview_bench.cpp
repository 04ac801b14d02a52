// The live preview on a 12-megapixel photograph: an 8-bit JPEG and a 16-bit
// TIFF opened through the stand-alone adapter with its pyramid, painted
// with "Ink|Fine Pen" and "Impasto|Thick Paste" in a 1920 x 1080 view at
// fit, at 100 % (centred) and at fit with device pixel ratio 2.
//
// For each case: the time from Step1 to the first picture and to
// FullResCompleted, as ratios to the final render of the same photo and
// preset; and the longest GUI-thread stall, the largest gap of a 5 ms probe
// timer on the real clock less its period, named by the step whose event
// took longest. Goals: first picture within 1/10 of the final render, full
// preview at fit within 1/3, no stall above 50 ms.
//
// The photographs are generated (MakeSamplePicture8/16 at 4240 x 2830);
// DAUBERY_BENCH_PHOTO names a JPEG to use instead of the generated one.
// Not run by ctest; on a loaded machine the figures are indicative.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host_final_render.h"
#include "filter/general_filter.h"
#include "host/standalone/standalone_host_adapter.h"
#include "image/sample_picture.h"
#include "imageio/image_io_error.h"
#include "imageio/jpeg_codec.h"
#include "imageio/tiff_codec.h"
#include "media/media_registry.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"
#include "ui/preview/tile_renderer.h"
#include "ui/services/clock.h"

namespace {

constexpr int kWidth = 4240;
constexpr int kHeight = 2830;  // 12.0 megapixels
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kProbeMs = 5;
constexpr int kRenderBoundMs = 600000;

struct Preset {
  const char* category;
  const char* name;
};
const Preset kPresets[] = {{"Ink", "Fine Pen"}, {"Impasto", "Thick Paste"}};
enum Photo { kJpeg8 = 0, kTiff16 = 1 };
const char* const kPhotoNames[] = {"8-bit JPEG", "16-bit TIFF"};
enum View { kFit = 0, kActual = 1, kFitRatio2 = 2 };
const char* const kViewNames[] = {"fit", "100 %", "fit, dpr 2"};

// ---- The photographs ----------------------------------------------------------

// Written by the program's own codecs; false when a file cannot be written.
bool WriteJpeg(const std::string& path, const Image<unsigned char>& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  try {
    WriteJpeg(file, picture.buffer, 92, 72, 72, {});
  } catch (const ImageIOException&) {
    std::fclose(file);
    return false;
  }
  return std::fclose(file) == 0;
}

bool WriteTiff16(const std::string& path, const Image<unsigned short>& picture) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  try {
    WriteTiff(fd, path, picture.buffer, TiffWriteOptions());
  } catch (const ImageIOException&) {
    return false;
  }
  return true;
}

struct PhotoFiles {
  QTemporaryDir dir;
  QString paths[2];
  bool ok = false;
};

PhotoFiles& Photos() {
  static PhotoFiles files;
  static bool made = false;
  if (!made) {
    made = true;
    const QByteArray given = qgetenv("DAUBERY_BENCH_PHOTO");
    files.paths[kJpeg8] = given.isEmpty() ? files.dir.filePath(QStringLiteral("photo.jpg")) : QString(given);
    files.paths[kTiff16] = files.dir.filePath(QStringLiteral("photo.tif"));
    files.ok = files.dir.isValid() &&
               (!given.isEmpty() || WriteJpeg(files.paths[kJpeg8].toStdString(), *MakeSamplePicture8(kWidth, kHeight))) &&
               WriteTiff16(files.paths[kTiff16].toStdString(), *MakeSamplePicture16(kWidth, kHeight));
  }
  return files;
}

// ---- Where the GUI thread spends its time ----------------------------------------

// Times every event the GUI thread delivers and keeps the longest, named by
// what it did: a stage boundary of a tile, a start from a renderer timer, a
// repaint, or the Step1 call.
class TimedApplication : public QGuiApplication {
 public:
  using QGuiApplication::QGuiApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0 || !renderer) {
      const bool handled = QGuiApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    step = nullptr;
    const bool lowBefore = renderer->LowResTile().IsBusy();
    const bool fullBefore = renderer->FullResTile().IsBusy();
    QElapsedTimer timer;
    timer.start();
    const bool handled = QGuiApplication::notify(receiver, event);
    const double ms = double(timer.nsecsElapsed()) * 1e-6;
    --depth_;
    if (ms > longestMs) {
      longestMs = ms;
      longestStep = Name(receiver, lowBefore, fullBefore);
    }
    return handled;
  }

  std::string Name(QObject* receiver, bool lowBefore, bool fullBefore) const {
    if (step) return step;
    const bool lowAfter = renderer->LowResTile().IsBusy();
    const bool fullAfter = renderer->FullResTile().IsBusy();
    if (!fullBefore && fullAfter) return "full tile start (source read, first stage set-up)";
    if (!lowBefore && lowAfter) return "quick tile start (source read, first stage set-up)";
    if (dynamic_cast<QFutureWatcherBase*>(receiver)) {
      const char* tile = lowBefore ? "quick" : "full";
      return std::string(tile) + " tile stage boundary (next stage set-up or composite)";
    }
    return std::string("event to ") + receiver->metaObject()->className();
  }

  void Reset() {
    longestMs = 0.0;
    longestStep.clear();
  }

  TileRenderer* renderer = nullptr;
  const char* step = nullptr;  // set by the bench's own handlers
  double longestMs = 0.0;
  std::string longestStep;

 private:
  int depth_ = 0;
};

TimedApplication* App() { return static_cast<TimedApplication*>(QCoreApplication::instance()); }

// ---- One opened photograph ---------------------------------------------------------

struct Session {
  int photo = -1;
  std::unique_ptr<StandaloneHostAdapter> host;
  IGeneralFilter* general = nullptr;

  ~Session() { Close(); }
  void Close() {
    if (general) DestroyGeneralFilter(general);
    general = nullptr;
    host.reset();
    photo = -1;
  }
  bool Open(int which) {
    if (photo == which) return true;
    Close();
    if (!Photos().ok) return false;
    host = std::make_unique<StandaloneHostAdapter>(nullptr);
    host->AddFiles({Photos().paths[which]});
    const QList<int> ids = host->GetImageIDs();
    if (ids.isEmpty()) return false;
    // Selected as the user would, which builds the pyramid.
    QEventLoop loop;
    QObject::connect(host.get(), &IHostAdapter::ImagePyramidDone, &loop, &QEventLoop::quit);
    if (!host->SelectImage(ids.front(), true)) return false;
    CurrentClock().SingleShot(kRenderBoundMs, &loop, [&loop] { loop.quit(); });
    loop.exec();
    general = CreateGeneralFilter(host.get(), 0);
    photo = which;
    return general != nullptr;
  }
  bool LoadPreset(const Preset& preset) {
    GeneralFilter& filter = *GeneralFilter::Instance();
    return filter.LoadSettingByName(true, QString::fromLatin1(preset.category), QString::fromLatin1(preset.name)) ==
           KWResult::kDone;
  }
};

Session& CurrentSession() {
  static Session session;
  return session;
}

struct Figures {
  double finalMs = 0.0;
  double firstMs[3] = {0, 0, 0};
  double fullMs[3] = {0, 0, 0};
  double stallMs[3] = {0, 0, 0};
  std::string stallStep[3];
};
std::map<std::pair<int, int>, Figures>& AllFigures() {
  static std::map<std::pair<int, int>, Figures> figures;
  return figures;
}

// Args: photo, preset. The final render of the whole photo, at its depth.
void BM_FinalRender(benchmark::State& state) {
  const int photo = int(state.range(0));
  const Preset& preset = kPresets[state.range(1)];
  state.SetLabel(std::string(kPhotoNames[photo]) + " " + preset.category + "|" + preset.name);
  Session& session = CurrentSession();
  if (!session.Open(photo) || !session.LoadPreset(preset)) {
    state.SkipWithError("photo or preset not loaded");
    return;
  }
  IHostAdapter& host = *session.host;
  AllFigures()[{photo, int(state.range(1))}].finalMs = TimeHostFinalRender(state, host);
}

// Args: photo, preset, view.
void BM_Preview(benchmark::State& state) {
  const int photo = int(state.range(0));
  const int presetIndex = int(state.range(1));
  const int view = int(state.range(2));
  const Preset& preset = kPresets[presetIndex];
  state.SetLabel(std::string(kPhotoNames[photo]) + " " + preset.category + "|" + preset.name + ", " +
                 kViewNames[view]);
  Session& session = CurrentSession();
  if (!session.Open(photo) || !session.LoadPreset(preset)) {
    state.SkipWithError("photo or preset not loaded");
    return;
  }
  GeneralFilter& general = *GeneralFilter::Instance();
  const QSize out = general.GetOutputSize();
  const double dpr = view == kFitRatio2 ? 2.0 : 1.0;
  const double zoom =
      view == kActual ? 1.0 : std::min(double(kViewWidth) / out.width(), double(kViewHeight) / out.height());
  const QRectF scene(0, 0, out.width(), out.height());
  const QRectF exposed = view == kActual ? QRectF((out.width() - kViewWidth) / 2, (out.height() - kViewHeight) / 2,
                                                 kViewWidth, kViewHeight)
                                         : scene;
  Figures& figures = AllFigures()[{photo, presetIndex}];
  TimedApplication& app = *App();

  for (auto _ : state) {
    // Every pass starts cold: no set-up kept from an earlier render.
    general.GetFilter()->GetPipeline8().Reset(true);
    TileRenderer renderer;
    renderer.SetDevicePixelRatio(dpr);
    QPoint offset;
    renderer.SetGeometry(offset, exposed, scene, QRectF(0, 0, kViewWidth, kViewHeight), zoom);

    QEventLoop loop;
    QElapsedTimer sinceStep1;
    double firstMs = -1.0, fullMs = -1.0;
    const auto picture = [&] {
      if (firstMs < 0.0) firstMs = double(sinceStep1.nsecsElapsed()) * 1e-6;
    };
    QObject::connect(&renderer.LowResTile(), &PreviewTile::processDone, &loop, picture);
    QObject::connect(&renderer.FullResTile(), &PreviewTile::processDone, &loop, picture);
    QObject::connect(&renderer, &TileRenderer::FullResCompleted, &loop, [&] {
      fullMs = double(sinceStep1.nsecsElapsed()) * 1e-6;
      loop.quit();
    });
    QObject::connect(&renderer, &TileRenderer::renderingError, &loop, [&](const PreviewErrorException&) {
      state.SkipWithError("preview failed");
      loop.quit();
    });
    // The preview repaints on every new pixmap.
    QObject::connect(&renderer, &TileRenderer::newPixmapAvailable, &loop, [&] {
      const char* outer = app.step;
      app.step = "repaint (CurrentPixmap: pixmap and display correction)";
      renderer.CurrentPixmap(QPoint());
      app.step = outer;
    });

    // The probe: the largest gap between two of its 5 ms ticks.
    int64_t lastTick = -1, longestGap = 0;
    auto probe = CurrentClock().CreateTimer(&loop, IClock::Repeat::kRepeating, [&] {
      const int64_t now = CurrentClock().ElapsedMs();
      if (lastTick >= 0) longestGap = std::max(longestGap, now - lastTick);
      lastTick = now;
    });
    app.renderer = &renderer;
    app.Reset();
    probe->Start(kProbeMs);
    CurrentClock().SingleShot(kProbeMs * 2, &loop, [&] {
      app.step = "Step1 (quick source read and start)";
      sinceStep1.start();
      try {
        renderer.Step1();
      } catch (...) {
        state.SkipWithError("Step1 threw");
        loop.quit();
      }
      app.step = nullptr;
    });
    CurrentClock().SingleShot(kRenderBoundMs, &loop, [&] {
      state.SkipWithError("no full picture in time");
      loop.quit();
    });
    loop.exec();
    probe->Stop();
    app.renderer = nullptr;
    renderer.AbortRendering();

    state.SetIterationTime(std::max(0.0, fullMs) * 1e-3);
    figures.firstMs[view] = firstMs;
    figures.fullMs[view] = fullMs;
    figures.stallMs[view] = double(std::max<int64_t>(0, longestGap - kProbeMs));
    figures.stallStep[view] = app.longestStep + " (" + std::to_string(int(app.longestMs + 0.5)) + " ms)";
  }
  if (figures.finalMs > 0.0) {
    state.counters["first/final"] = figures.firstMs[view] / figures.finalMs;
    state.counters["full/final"] = figures.fullMs[view] / figures.finalMs;
  }
  state.counters["stall ms"] = figures.stallMs[view];
}

void RegisterAll() {
  for (int photo : {kJpeg8, kTiff16})
    for (int preset = 0; preset < 2; ++preset) {
      benchmark::RegisterBenchmark("BM_FinalRender", BM_FinalRender)
          ->Args({photo, preset})
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
      for (int view : {kFit, kActual, kFitRatio2})
        benchmark::RegisterBenchmark("BM_Preview", BM_Preview)
            ->Args({photo, preset, view})
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

void PrintSummary() {
  std::printf("\nPreview against the final render (goals: first picture <= 0.10, full at fit <= 0.33, "
              "stall <= 50 ms)\n");
  for (const auto& [key, f] : AllFigures()) {
    const Preset& preset = kPresets[key.second];
    std::printf("%s %s|%s: final render %.0f ms\n", kPhotoNames[key.first], preset.category, preset.name, f.finalMs);
    for (int view : {kFit, kActual, kFitRatio2}) {
      const double first = f.finalMs > 0 ? f.firstMs[view] / f.finalMs : 0.0;
      const double full = f.finalMs > 0 ? f.fullMs[view] / f.finalMs : 0.0;
      const bool fit = view != kActual;
      std::printf("  %-11s first %6.0f ms (%.3f %s)  full %6.0f ms (%.3f%s)  stall %3.0f ms %s: %s\n",
                  kViewNames[view], f.firstMs[view], first, first <= 0.10 ? "ok" : "OVER", f.fullMs[view], full,
                  fit ? (full <= 1.0 / 3.0 ? " ok" : " OVER") : "", f.stallMs[view],
                  f.stallMs[view] <= 50.0 ? "ok" : "OVER", f.stallStep[view].c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char name[] = "preview_bench";
  static char* qtArgv[] = {name, nullptr};
  TimedApplication app(qtArgc, qtArgv);
  RegisterMedia();
  CreateFilter(0);
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary();
  CurrentSession().Close();
  return 0;
}
