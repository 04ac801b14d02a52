// The real effect window on the offscreen platform at 1920 x 1080, switched
// from a small picture to a generated 12-megapixel photo-like picture
// (4240 x 2830) fitted to the view, as a click in the strip switches it, in
// the cheapest and the heaviest medium of media_bench (stylize colour and
// watercolour, 8-bit on all threads, on this machine class), factory
// defaults otherwise.
//
// For each medium: the time from the switch to the first painted picture
// and to the painted full-resolution preview, as ratios to
// RenderFullResolution of the same picture and parameters; and the longest
// GUI-thread stall in each pass, the largest gap of a 5 ms probe timer on
// the real clock less its period, named by the event that took longest.
// Goals: the first picture within 1/10 of the render, the full preview
// within 1/3, no stall above 50 ms. The switch's own share (the file read
// and the pyramid, until the window's quick step) is printed beside them.
//
// Then, on the large picture, the medium's Brush Size control (the shown
// slider of the size key) as the user moves it: one change, timed to the
// first updated picture (goal: within 1/10 of the render) and to the full
// preview; and a drag of 20 steps over two seconds, with the number of
// quick pictures shown during it and the time from its last step to the
// full preview, which must show the last value: the picture then shown is
// compared with a fresh render of the same parameters.
//
// Settings go to a temporary folder. Not run by ctest; on a loaded machine
// the figures are indicative.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/base_graphics_application.h"
#include "bench_support.h"
#include "host_final_render.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/standalone/standalone_host_adapter.h"
#include "image/sample_picture.h"
#include "imageio/image_io.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_scene.h"
#include "ui/preview/preview_tile.h"
#include "ui/preview/preview_view.h"
#include "ui/preview/tile_renderer.h"
#include "ui/services/clock.h"
#include "ui/controls/slider_control.h"
#include "ui/window/effect/daubery_dialog.h"
#include "ui/window/filter_window.h"

namespace {

constexpr int kWidth = 4240;
constexpr int kHeight = 2830;  // 12.0 megapixels
constexpr int kSmallWidth = 640;
constexpr int kSmallHeight = 480;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr int kProbeMs = 5;
constexpr int kBoundMs = 600000;
// After the full preview: the paint that shows it comes within this.
constexpr int kLastPaintBoundMs = 2000;
// The drag: steps of the size control, this far apart.
constexpr int kDragSteps = 20;
constexpr int kDragStepMs = 100;
// After the drag's last full preview, no render for this long ends it.
constexpr int kQuietMs = 800;

struct Medium {
  const char* name;
  int code;
  int modeKey;  // 0, or the key of the medium's mode
  int mode;
};
const Medium kMedia[] = {
    {"stylize colour", Code::FiST, Code::STsm, Code::STcm},
    {"watercolour", Code::FiWA, 0, 0},
};

// ---- The pictures ----------------------------------------------------------------

struct Pictures {
  QTemporaryDir dir;
  QString small;
  QString large;
  bool ok = false;
};

bool SavePicture(const std::shared_ptr<Image<unsigned char>>& picture, const QString& path) {
  try {
    ImageIO().Save(QString(), path, ParameterMap(), std::shared_ptr<KWImageBuffer>(picture, &picture->buffer),
                   0.92f);
  } catch (const ImageIOException&) {
    return false;
  }
  return true;
}

Pictures& GeneratedPictures() {
  static Pictures pictures;
  static bool made = false;
  if (!made) {
    made = true;
    pictures.small = pictures.dir.filePath(QStringLiteral("small.jpg"));
    pictures.large = pictures.dir.filePath(QStringLiteral("large.jpg"));
    pictures.ok = pictures.dir.isValid() &&
                  SavePicture(MakeSamplePicture8(kSmallWidth, kSmallHeight), pictures.small) &&
                  SavePicture(MakeSamplePicture8(kWidth, kHeight), pictures.large);
  }
  return pictures;
}

// ---- Where the GUI thread spends its time -------------------------------------------

// The application object as the program's: the strip and the thumbnails
// reach the window through MainWindowShared. It times every event the GUI
// thread delivers, keeps the longest, and reports each finished paint of
// the preview's viewport.
class BenchApplication : public BaseGraphicsApplication {
 public:
  using BaseGraphicsApplication::BaseGraphicsApplication;

  std::shared_ptr<IFilterWindow> MainWindowShared() override { return window; }
  IFilterWindow* MainWindow() override { return window.get(); }

  bool notify(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    // The viewport paints inside its window's update request.
    const bool viewportPaint = viewport && receiver == viewport && type == QEvent::Paint;
    if (depth_++ > 0) {
      const bool handled = BaseGraphicsApplication::notify(receiver, event);
      --depth_;
      if (viewportPaint && viewportPainted) viewportPainted();
      return handled;
    }
    // Read before the delivery: a receiver may delete itself in its handler.
    const char* className = receiver->metaObject()->className();
    QElapsedTimer timer;
    timer.start();
    const bool handled = BaseGraphicsApplication::notify(receiver, event);
    const double ms = double(timer.nsecsElapsed()) * 1e-6;
    --depth_;
    if (ms > longestMs) {
      longestMs = ms;
      longestEvent = std::string("event ") + std::to_string(int(type)) + " to " + className;
    }
    if (viewportPaint && viewportPainted) viewportPainted();
    return handled;
  }

  void ResetLongest() {
    longestMs = 0.0;
    longestEvent.clear();
  }

  std::shared_ptr<IFilterWindow> window;
  QObject* viewport = nullptr;
  std::function<void()> viewportPainted;
  double longestMs = 0.0;
  std::string longestEvent;

 private:
  int depth_ = 0;
};

BenchApplication* App() { return static_cast<BenchApplication*>(QCoreApplication::instance()); }

// The program's own window. Switching images is the strip's business; the
// bench calls the same slot.
class BenchWindow : public DauberyDialog {
 public:
  using FilterWindow::previewView;
  using FilterWindow::UpdateForNewImageSelected;
};

// Pumps events until done() or the bound; false at the bound.
bool PumpUntil(const std::function<bool()>& done, int boundMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// ---- One window with both pictures ----------------------------------------------------

struct Session {
  std::unique_ptr<StandaloneHostAdapter> host;
  IGeneralFilter* general = nullptr;
  std::shared_ptr<BenchWindow> window;
  PreviewView* view = nullptr;
  int smallId = -1;
  int largeId = -1;

  ~Session() { Close(); }
  void Close() {
    view = nullptr;
    if (window) {
      window->hide();
      App()->window.reset();
      App()->viewport = nullptr;
      window.reset();
    }
    if (general) DestroyGeneralFilter(general);
    general = nullptr;
    host.reset();
  }

  // Null when the window shows the small picture, else what failed.
  const char* Open() {
    if (window && view) return nullptr;
    Close();
    if (!GeneratedPictures().ok) return "pictures not written";
    host = std::make_unique<StandaloneHostAdapter>(nullptr);
    host->AddFiles({GeneratedPictures().small, GeneratedPictures().large});
    const QList<int> ids = host->GetImageIDs();
    if (ids.size() != 2) return "pictures not opened";
    smallId = ids[0];
    largeId = ids[1];
    general = CreateGeneralFilter(host.get(), 0);
    window = std::make_shared<BenchWindow>();
    App()->window = window;
    window->PrepareFilterWindow();
    // The offscreen screen is 800 x 600: a maximised window would take that.
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(0, 0, kWindowWidth, kWindowHeight);
    window->show();
    view = window->previewView;
    if (!view) {
      Close();
      return "the window has no preview view";
    }
    App()->viewport = view->viewport();
    // The first picture shown, the window settles.
    if (!PumpUntil([this] { return host->GetCurrentImageID() == smallId; }, kBoundMs) || !Settle())
      return "the small picture was not shown";
    return nullptr;
  }

  // Idle: no renderer of the window busy for half a second.
  bool Settle() {
    QElapsedTimer quiet;
    quiet.start();
    return PumpUntil(
        [&] {
          if (window->AnyRendererBusy()) quiet.restart();
          return quiet.elapsed() > 500;
        },
        kBoundMs);
  }

  // The medium with factory defaults, on both pictures, shown on the small one.
  bool UseMedium(const Medium& medium) {
    GeneralFilter& filter = *GeneralFilter::Instance();
    ParameterMap params = NewParameterMap();
    filter.GetFilter()->InitParameterMap(params);
    params.insert(Code::FiMO, medium.code);
    if (medium.modeKey != 0) params.insert(medium.modeKey, medium.mode);
    if (filter.LoadSetting(params) != KWResult::kDone) return false;
    for (int id : {smallId, largeId}) host->SetImageParameters(id, filter.CurrentParameters());
    window->OnNewSettingLoaded();
    return Settle();
  }

  bool Show(int id) {
    const int shown = host->GetCurrentImageID();
    if (shown == id) return true;
    window->UpdateForNewImageSelected(shown, id);
    return PumpUntil([this, id] { return host->GetCurrentImageID() == id; }, kBoundMs) && Settle();
  }

  // The current medium's size control: the shown slider of the size key.
  SliderControl* SizeControl() {
    for (SliderControl* control : window->findChildren<SliderControl*>()) {
      if (control->Keys().contains(Code::PTbs) && control->isVisibleTo(window.get())) return control;
    }
    return nullptr;
  }

  // What the preview shows now.
  QImage Shown() const { return view->viewport()->grab().toImage(); }
};

Session& CurrentSession() {
  static Session session;
  return session;
}

struct Figures {
  double finalMs = 0.0;
  double switchCallMs = 0.0;  // the switch call itself, on the GUI thread
  double stepMs = -1.0;  // the window's quick step: the switch's own share ends
  double firstMs = -1.0;
  double fullMs = -1.0;
  double quickStallMs = 0.0;
  double fullStallMs = 0.0;
  std::string quickStallEvent;
  std::string fullStallEvent;
  bool fitted = false;
  bool pictureShown = false;
};
Figures& FiguresOf(int medium) {
  static Figures figures[2];
  return figures[medium];
}

// The session with the medium set; null, with the benchmark skipped, when
// either fails.
Session* OpenSession(benchmark::State& state, int medium) {
  Session& session = CurrentSession();
  if (const char* failure = session.Open()) {
    state.SkipWithError(failure);
    return nullptr;
  }
  if (!session.UseMedium(kMedia[medium])) {
    state.SkipWithError("the medium was not set");
    return nullptr;
  }
  return &session;
}

// Args: medium. The final render of the large picture with the parameters
// the window used.
void BM_FinalRender(benchmark::State& state) {
  const int medium = int(state.range(0));
  state.SetLabel(kMedia[medium].name);
  Session* opened = OpenSession(state, medium);
  if (!opened) return;
  Session& session = *opened;
  IHostAdapter& host = *session.host;
  if (host.GetCurrentImageID() != session.largeId || !session.Settle()) {
    state.SkipWithError("the large picture is not the window's current one");
    return;
  }
  FiguresOf(medium).finalMs = TimeHostFinalRender(state, host);
}

// What the preview did after a change, or after the last of a series.
struct Timeline {
  double stepMs = -1.0;  // the window's quick step
  double firstMs = -1.0;  // the first picture painted from a finished tile
  double fullMs = -1.0;  // the full preview painted
  int64_t quickGap = 0;  // the probe's longest gap in each pass
  int64_t fullGap = 0;
  std::string quickEvent;
  std::string fullEvent;
  int picturesBefore = 0;  // pictures painted before the last change
  bool timedOut = false;
};

// Runs the changes kDragStepMs apart, the first kDragStepMs after the
// start, with a 5 ms probe running, and pumps until the full preview after
// the last change has been painted; with untilQuiet, until no full preview
// followed for kQuietMs, the last one counting. Times are from the last
// change.
Timeline MeasureChanges(Session& session, const std::vector<std::function<void()>>& changes, bool untilQuiet) {
  BenchApplication& app = *App();
  PreviewRenderer& renderer = session.view->PreviewScene()->Renderer();
  auto* tiles = dynamic_cast<TilePreviewRenderer*>(&renderer);
  Timeline timeline;
  if (!tiles || changes.empty()) {
    timeline.timedOut = true;
    return timeline;
  }
  QEventLoop loop;
  QElapsedTimer sinceLast;
  size_t done = 0;
  bool newPicture = false, fullPending = false;
  int64_t lastTick = -1, longestGap = 0;
  const auto now = [&] { return double(sinceLast.nsecsElapsed()) * 1e-6; };
  const auto afterLast = [&] { return done == changes.size(); };
  const auto stallEvent = [&] {
    return app.longestEvent + " (" + std::to_string(int(app.longestMs + 0.5)) + " ms)";
  };
  std::unique_ptr<ClockTimer> quiet;

  QMetaObject::Connection step = QObject::connect(session.window.get(), &FilterWindow::FilterStep1, &loop, [&] {
    if (afterLast() && timeline.stepMs < 0.0) timeline.stepMs = now();
  });
  // A tile's finished result, not the stand-in the quick step shows at once.
  const auto painted = [&] { newPicture = true; };
  QMetaObject::Connection quickTile =
      QObject::connect(&tiles->Tiles().LowResTile(), &PreviewTile::processDone, &loop, painted);
  QMetaObject::Connection fullTile =
      QObject::connect(&tiles->Tiles().FullResTile(), &PreviewTile::processDone, &loop, painted);
  QMetaObject::Connection full = QObject::connect(&renderer, &PreviewRenderer::FullResCompleted, &loop, [&] {
    if (!afterLast() || timeline.stepMs < 0.0) return;
    fullPending = true;
    if (!untilQuiet) CurrentClock().SingleShot(kLastPaintBoundMs, &loop, [&] { loop.quit(); });
  });
  app.viewportPainted = [&] {
    if (!newPicture) return;
    newPicture = false;
    if (!afterLast()) {
      ++timeline.picturesBefore;
      return;
    }
    if (timeline.stepMs < 0.0) return;
    if (timeline.firstMs < 0.0) {
      timeline.firstMs = now();
      // The quick pass ends here; the full pass's stall starts afresh.
      timeline.quickGap = longestGap;
      timeline.quickEvent = stallEvent();
      longestGap = 0;
      app.ResetLongest();
    }
    if (fullPending) {
      fullPending = false;
      timeline.fullMs = now();
      timeline.fullGap = longestGap;
      timeline.fullEvent = stallEvent();
      if (!untilQuiet) loop.quit();
      else quiet->Start(kQuietMs);
    }
  };
  quiet = CurrentClock().CreateTimer(&loop, IClock::Repeat::kSingleShot, [&] {
    if (session.window->AnyRendererBusy()) quiet->Start(kQuietMs);
    else loop.quit();
  });
  auto probe = CurrentClock().CreateTimer(&loop, IClock::Repeat::kRepeating, [&] {
    const int64_t tick = CurrentClock().ElapsedMs();
    if (lastTick >= 0) longestGap = std::max(longestGap, tick - lastTick);
    lastTick = tick;
  });
  auto stepper = CurrentClock().CreateTimer(&loop, IClock::Repeat::kRepeating, [&] {
    if (afterLast()) return;
    if (done + 1 == changes.size()) {
      app.ResetLongest();
      longestGap = 0;
      sinceLast.start();
    }
    changes[done]();
    ++done;
  });
  CurrentClock().SingleShot(kBoundMs, &loop, [&] {
    timeline.timedOut = true;
    loop.quit();
  });
  probe->Start(kProbeMs);
  stepper->Start(kDragStepMs);
  loop.exec();
  stepper->Stop();
  probe->Stop();
  quiet->Stop();
  app.viewportPainted = nullptr;
  QObject::disconnect(step);
  QObject::disconnect(quickTile);
  QObject::disconnect(fullTile);
  QObject::disconnect(full);
  return timeline;
}

double StallMs(int64_t gap) { return double(std::max<int64_t>(0, gap - kProbeMs)); }

// Args: medium. From the small picture to the large one.
void BM_WindowSwitch(benchmark::State& state) {
  const int medium = int(state.range(0));
  state.SetLabel(kMedia[medium].name);
  Session* opened = OpenSession(state, medium);
  if (!opened) return;
  Session& session = *opened;
  Figures& figures = FiguresOf(medium);

  for (auto _ : state) {
    if (!session.Show(session.smallId)) {
      state.SkipWithError("small picture not shown");
      return;
    }
    const Timeline timeline = MeasureChanges(
        session,
        {[&] {
          QElapsedTimer call;
          call.start();
          session.window->UpdateForNewImageSelected(session.smallId, session.largeId);
          figures.switchCallMs = double(call.nsecsElapsed()) * 1e-6;
        }},
        false);
    if (timeline.timedOut) state.SkipWithError("no full preview in time");
    state.SetIterationTime(std::max(0.0, timeline.fullMs) * 1e-3);
    figures.stepMs = timeline.stepMs;
    figures.firstMs = timeline.firstMs;
    figures.fullMs = timeline.fullMs;
    figures.quickStallMs = StallMs(timeline.quickGap);
    figures.quickStallEvent = timeline.quickEvent;
    figures.fullStallMs = StallMs(timeline.fullGap);
    figures.fullStallEvent = timeline.fullEvent;
    figures.fitted = session.view->IsZoomFit();
    // The middle of the view shows the picture, not the background.
    const QImage shown = session.Shown();
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    figures.pictureShown = middle != session.view->PreviewScene()->BackgroundColor();
  }
  if (figures.finalMs > 0.0) {
    state.counters["first/final"] = figures.firstMs / figures.finalMs;
    state.counters["full/final"] = figures.fullMs / figures.finalMs;
  }
  state.counters["stall ms"] = std::max(figures.quickStallMs, figures.fullStallMs);
}

struct SizeFigures {
  double firstMs = -1.0;  // one change
  double fullMs = -1.0;
  int dragPictures = -1;  // quick pictures shown during the drag
  double dragFullMs = -1.0;  // from the drag's last step
  bool lastValueShown = false;
  int lastValue = -1;
};
SizeFigures& SizeFiguresOf(int medium) {
  static SizeFigures figures[2];
  return figures[medium];
}

struct SizeSession {
  Session* session = nullptr;
  SliderControl* control = nullptr;
};

// The medium's session on the large picture with its size control, the
// benchmark labelled with the medium; no control, with the benchmark
// skipped, when the session, the picture or the control is missing.
SizeSession OpenSizeSession(benchmark::State& state, int medium) {
  state.SetLabel(kMedia[medium].name);
  Session* session = OpenSession(state, medium);
  if (!session) return {};
  if (!session->Show(session->largeId)) {
    state.SkipWithError("large picture not shown");
    return {};
  }
  SliderControl* control = session->SizeControl();
  if (!control) state.SkipWithError("no shown Brush Size control");
  return {session, control};
}

// A value of the size control ten away from where it is.
int Away(double value) { return value > 50.0 ? int(value) - 10 : int(value) + 10; }

// Args: medium. One change of the size control on the large picture.
void BM_BrushSizeChange(benchmark::State& state) {
  const int medium = int(state.range(0));
  const SizeSession opened = OpenSizeSession(state, medium);
  if (!opened.control) return;
  Session& session = *opened.session;
  SliderControl* control = opened.control;
  SizeFigures& figures = SizeFiguresOf(medium);
  for (auto _ : state) {
    const int to = Away(control->Value());
    const Timeline timeline = MeasureChanges(session, {[&] { control->EmitValueChanged(to); }}, false);
    if (timeline.timedOut) state.SkipWithError("no full preview in time");
    state.SetIterationTime(std::max(0.0, timeline.fullMs) * 1e-3);
    figures.firstMs = timeline.firstMs;
    figures.fullMs = timeline.fullMs;
  }
  const double finalMs = FiguresOf(medium).finalMs;
  if (finalMs > 0.0) {
    state.counters["first/final"] = figures.firstMs / finalMs;
    state.counters["full/final"] = figures.fullMs / finalMs;
  }
}

// Args: medium. A two-second drag of the size control in 20 steps.
void BM_BrushSizeDrag(benchmark::State& state) {
  const int medium = int(state.range(0));
  const SizeSession opened = OpenSizeSession(state, medium);
  if (!opened.control) return;
  Session& session = *opened.session;
  SliderControl* control = opened.control;
  if (!session.Settle()) {
    state.SkipWithError("the window did not settle");
    return;
  }
  SizeFigures& figures = SizeFiguresOf(medium);
  for (auto _ : state) {
    // Twenty steps of two towards the far end of the range.
    const int from = int(control->Value());
    const int direction = from > 50 ? -2 : 2;
    std::vector<std::function<void()>> steps;
    for (int i = 1; i <= kDragSteps; ++i) {
      const int value = from + direction * i;
      steps.push_back([control, value] { control->EmitValueChanged(value); });
    }
    figures.lastValue = from + direction * kDragSteps;
    const Timeline timeline = MeasureChanges(session, steps, true);
    if (timeline.timedOut) state.SkipWithError("no full preview in time");
    state.SetIterationTime(std::max(0.0, timeline.fullMs) * 1e-3);
    figures.dragPictures = timeline.picturesBefore;
    figures.dragFullMs = timeline.fullMs;
    // The picture shown against a fresh render of the same parameters:
    // a redraw with nothing changed paints the same picture again.
    const QImage shown = session.Shown();
    const Timeline again =
        MeasureChanges(session, {[&] { session.window->TriggerRedraw(RedrawContentChanged); }}, true);
    figures.lastValueShown = !again.timedOut && int(control->Value()) == figures.lastValue && session.Shown() == shown;
  }
  state.counters["pictures"] = figures.dragPictures;
}

void RegisterAll() {
  for (int medium = 0; medium < 2; ++medium) {
    // Each benchmark once: the figures are single runs of a slow window.
    const auto once = [](benchmark::internal::Benchmark* b, int arg) {
      b->Arg(arg)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    // The preview first: the render then finds the large picture current.
    benchmark::RegisterBenchmark("BM_WindowSwitch", BM_WindowSwitch)
        ->Arg(medium)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FinalRender", BM_FinalRender)
        ->Arg(medium)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    // On the large picture the switch left shown.
    once(benchmark::RegisterBenchmark("BM_BrushSizeChange", BM_BrushSizeChange), medium);
    once(benchmark::RegisterBenchmark("BM_BrushSizeDrag", BM_BrushSizeDrag), medium);
  }
}

void PrintSummary() {
  std::printf("\nThe window's switch to a 12-megapixel picture at fit, against the final render "
              "(goals: first picture <= 0.10, full <= 0.33, stall <= 50 ms)\n");
  for (int medium = 0; medium < 2; ++medium) {
    const Figures& f = FiguresOf(medium);
    if (f.finalMs <= 0.0 || f.firstMs < 0.0 || f.fullMs < 0.0) {
      std::printf("%s: not measured (render %.0f ms, quick step %.0f ms, first picture %.0f ms, full %.0f ms)\n",
                  kMedia[medium].name, f.finalMs, f.stepMs, f.firstMs, f.fullMs);
      continue;
    }
    const double first = f.finalMs > 0 ? f.firstMs / f.finalMs : 0.0;
    const double full = f.finalMs > 0 ? f.fullMs / f.finalMs : 0.0;
    std::printf("%s: final render %.0f ms; %s%s\n", kMedia[medium].name, f.finalMs, f.fitted ? "fit" : "NOT FIT",
                f.pictureShown ? "" : ", NO PICTURE SHOWN");
    std::printf("  switch to quick step %5.0f ms (the switch call itself %.0f ms)\n", f.stepMs, f.switchCallMs);
    std::printf("  first picture        %5.0f ms (%.3f %s)  stall %3.0f ms %s: %s\n", f.firstMs, first,
                first <= 0.10 ? "ok" : "OVER", f.quickStallMs, f.quickStallMs <= 50.0 ? "ok" : "OVER",
                f.quickStallEvent.c_str());
    std::printf("  full preview         %5.0f ms (%.3f %s)  stall %3.0f ms %s: %s\n", f.fullMs, full,
                full <= 1.0 / 3.0 ? "ok" : "OVER", f.fullStallMs, f.fullStallMs <= 50.0 ? "ok" : "OVER",
                f.fullStallEvent.c_str());
  }
  std::printf("\nThe Brush Size control on that picture (goal: first updated picture <= 0.10 of the final render)\n");
  for (int medium = 0; medium < 2; ++medium) {
    const SizeFigures& s = SizeFiguresOf(medium);
    const double finalMs = FiguresOf(medium).finalMs;
    if (finalMs <= 0.0 || s.firstMs < 0.0 || s.fullMs < 0.0) {
      std::printf("%s: one change not measured (render %.0f ms, first %.0f ms, full %.0f ms)\n", kMedia[medium].name,
                  finalMs, s.firstMs, s.fullMs);
    } else {
      const double first = s.firstMs / finalMs;
      std::printf("%s: one change: first updated picture %5.0f ms (%.3f %s), full preview %5.0f ms (%.3f)\n",
                  kMedia[medium].name, s.firstMs, first, first <= 0.10 ? "ok" : "OVER", s.fullMs, s.fullMs / finalMs);
    }
    std::printf("%s: drag of %d steps in %.1f s: %d quick pictures shown during it; last step to full preview "
                "%.0f ms, %s\n",
                kMedia[medium].name, kDragSteps, kDragSteps * kDragStepMs / 1000.0, s.dragPictures, s.dragFullMs,
                s.lastValueShown ? "showing the last value" : "NOT SHOWING THE LAST VALUE");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window reads and writes its settings: never the user's own.
  static QTemporaryDir settingsHome;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome.path()));
  static int qtArgc = 1;
  static char name[] = "window_bench";
  static char* qtArgv[] = {name, nullptr};
  BenchApplication app(qtArgc, qtArgv);
  RegisterMedia();
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary();
  CurrentSession().Close();
  return 0;
}
