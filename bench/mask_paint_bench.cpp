// The mask painter at fit zoom of a 12-megapixel photo in a 1920 x 1080
// view: each mouse move of a 200-point stroke (its dabs and the item's
// repaint), mean and longest, for brush sizes 4, 40 and 100 (goal: longest
// under 16 ms); and the overlay rebuild after a zoom change with three
// areas of 20 strokes each (goal: under 100 ms). Offscreen unless
// QT_QPA_PLATFORM says otherwise. Not run by ctest.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QStringList>
#include <algorithm>
#include <ctime>
#include <memory>

#include "bench_support.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "masks/mask_layer_set.h"
#include "params/four_char_code.h"
#include "services/test_clock.h"
#include "ui/masks/in_preview_paint_control.h"

namespace {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;

// This thread's processor time in ms: on a shared machine the wall time of
// a single move mostly measures the other processes.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The photo's filter and a view fitting it, with the painter over it.
struct Setup {
  Setup() {
    host.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, kPhotoWidth, kPhotoHeight)));
    general = CreateGeneralFilter(&host, 0);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1920, 1080);
    const double fit = std::min(1920.0 / kPhotoWidth, 1080.0 / kPhotoHeight);
    view.setTransform(QTransform::fromScale(fit, fit));
    view.show();
    control = std::make_unique<InPreviewPaintControl>(
        Code::PBco, QVector<int>{Code::PBm1, Code::PBm2, Code::PBm3}, nullptr, nullptr);
    scene.addItem(control->GraphicsItem());
    QApplication::processEvents();
  }
  ~Setup() {
    scene.removeItem(control->GraphicsItem());
    control.reset();
    DestroyGeneralFilter(general);
  }
  void Send(QEvent::Type type, QPoint at) {
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
  }

  InMemoryHostAdapter host;
  IGeneralFilter* general = nullptr;
  QGraphicsScene scene{0, 0, kPhotoWidth, kPhotoHeight};
  QGraphicsView view{&scene};
  std::unique_ptr<InPreviewPaintControl> control;
};

// Each iteration is one stroke of 200 moves; its time is the longest move.
void BM_StrokeMove(benchmark::State& state) {
  Setup setup;
  TestClock clock;
  setup.control->SetBrushSize(int(state.range(0)));
  setup.control->SetValueWithKey(Code::PBco, QStringLiteral("0"));
  double worst = 0, total = 0, worstCpu = 0, totalCpu = 0;
  int moves = 0;
  for (auto _ : state) {
    setup.control->Reset();
    clock.Advance(1000);
    const QPoint start(300, 540);
    setup.Send(QEvent::MouseButtonPress, start);
    double strokeWorst = 0;
    for (int i = 1; i <= 200; ++i) {
      QElapsedTimer timer;
      const double cpuStart = ThreadCpuMs();
      timer.start();
      setup.Send(QEvent::MouseMove, start + QPoint(6 * i, (i % 20) * 3));
      setup.view.viewport()->repaint();
      const double ms = double(timer.nsecsElapsed()) / 1e6;
      const double cpu = ThreadCpuMs() - cpuStart;
      strokeWorst = std::max(strokeWorst, ms);
      worstCpu = std::max(worstCpu, cpu);
      total += ms;
      totalCpu += cpu;
      ++moves;
    }
    setup.Send(QEvent::MouseButtonRelease, start + QPoint(1200, 0));
    state.SetIterationTime(strokeWorst / 1000.0);
    worst = std::max(worst, strokeWorst);
  }
  state.counters["worst_move_ms"] = worst;
  state.counters["mean_move_ms"] = total / std::max(1, moves);
  state.counters["worst_move_cpu_ms"] = worstCpu;
  state.counters["mean_move_cpu_ms"] = totalCpu / std::max(1, moves);
}
BENCHMARK(BM_StrokeMove)->Arg(4)->Arg(40)->Arg(100)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

QString Strokes(int count, double y) {
  QStringList parts{QString::number(count)};
  for (int i = 0; i < count; ++i) {
    parts << "0.3" << "0.5" << "1" << "20";
    for (int p = 0; p < 20; ++p)
      parts << QString::number(0.05 + 0.045 * p) << QString::number(y + 0.002 * i);
  }
  return parts.join(' ');
}

// A zoom change, then the rebuild, the current area's redraw and the
// hover images of all three areas.
void BM_OverlayRebuildAfterZoom(benchmark::State& state) {
  Setup setup;
  TestClock clock;
  MaskLayerSet set;
  for (int i = 0; i < 3; ++i) set.AddLayer({});
  setup.control->SetValueWithKey(Code::PBco, set.ToText());
  setup.control->SetValueWithKey(Code::PBm1, Strokes(20, 0.2));
  setup.control->SetValueWithKey(Code::PBm2, Strokes(20, 0.5));
  setup.control->SetValueWithKey(Code::PBm3, Strokes(20, 0.8));
  const double fit = std::min(1920.0 / kPhotoWidth, 1080.0 / kPhotoHeight);
  bool zoomed = false;
  double worstCpu = 0;
  for (auto _ : state) {
    clock.Advance(2000);
    zoomed = !zoomed;
    setup.view.setTransform(QTransform::fromScale(zoomed ? fit * 0.8 : fit, zoomed ? fit * 0.8 : fit));
    QElapsedTimer timer;
    const double cpuStart = ThreadCpuMs();
    timer.start();
    setup.control->RebuildBufferAndBrush(false);
    setup.control->UpdateCurrentMask();
    setup.control->UpdateHoverMask(true);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    worstCpu = std::max(worstCpu, ThreadCpuMs() - cpuStart);
  }
  state.counters["worst_cpu_ms"] = worstCpu;
}
BENCHMARK(BM_OverlayRebuildAfterZoom)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char name[] = "mask_paint_bench";
  static char* qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
