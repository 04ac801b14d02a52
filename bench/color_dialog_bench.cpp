// The colour dialog's gradients: drawing the 260 x 260 field and the strip
// again for each of the six dominant components (the image and its pixmap,
// what a paint does when the cache is stale), and the worst single step of a
// 100-step drag down the strip of a shown dialog, where each step moves the
// strip's marker, draws the field again and updates the editor. Goal: at most
// 16 ms each, one frame of a smooth drag. Offscreen platform unless
// QT_QPA_PLATFORM says otherwise. Not run by ctest.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>

#include "bench_support.h"
#include "ui/controls/color_dialog.h"

namespace {

const char* const kComponentNames[kComponentCount] = {"hue", "saturation", "value",
                                                      "red", "green", "blue"};

void Label(benchmark::State& state) {
  state.SetLabel(kComponentNames[state.range(0)]);
}

void BM_FieldRegenerate(benchmark::State& state) {
  const DominantComponentId component = DominantComponentId(state.range(0));
  int value = 0;
  for (auto _ : state) {
    QPixmap pixmap = QPixmap::fromImage(RenderColorField(component, value, QSize(260, 260)));
    benchmark::DoNotOptimize(pixmap);
    value = (value + 37) % 256;
  }
  Label(state);
}
BENCHMARK(BM_FieldRegenerate)->DenseRange(0, kComponentCount - 1)->Unit(benchmark::kMillisecond);

void BM_StripRegenerate(benchmark::State& state) {
  const DominantComponentId component = DominantComponentId(state.range(0));
  int value = 0;
  for (auto _ : state) {
    QPixmap pixmap = QPixmap::fromImage(RenderColorStrip(component, value, 255 - value, QSize(30, 262)));
    benchmark::DoNotOptimize(pixmap);
    value = (value + 37) % 256;
  }
  Label(state);
}
BENCHMARK(BM_StripRegenerate)->DenseRange(0, kComponentCount - 1)->Unit(benchmark::kMillisecond);

void SendToStrip(QWidget* strip, QEvent::Type type, int row) {
  const QPoint position(15, row);
  QMouseEvent event(type, QPointF(position), strip->mapToGlobal(position),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(strip, &event);
}

// Each iteration is one drag of 100 steps from the top of the strip to its
// bottom; its time is the drag's worst step.
void BM_StripDragWorstStep(benchmark::State& state) {
  const DominantComponentId component = DominantComponentId(state.range(0));
  KWColorDialog dialog(KWColor::FromRGB(230, 120, 20));
  dialog.Editor()->SelectDominantComponent(component);
  dialog.show();
  QApplication::processEvents();
  KWColorLuminancePicker* strip = dialog.Strip();
  const int top = 6;
  const int bottom = strip->height() - 7;
  double worst = 0.0;
  double total = 0.0;
  int steps = 0;
  for (auto _ : state) {
    SendToStrip(strip, QEvent::MouseButtonPress, top);
    double dragWorst = 0.0;
    for (int step = 1; step <= 100; ++step) {
      QElapsedTimer timer;
      timer.start();
      SendToStrip(strip, QEvent::MouseMove, top + (bottom - top) * step / 100);
      const double ms = double(timer.nsecsElapsed()) / 1e6;
      dragWorst = std::max(dragWorst, ms);
      total += ms;
      ++steps;
    }
    SendToStrip(strip, QEvent::MouseButtonRelease, bottom);
    state.SetIterationTime(dragWorst / 1000.0);
    worst = std::max(worst, dragWorst);
  }
  state.counters["worst_step_ms"] = worst;
  state.counters["mean_step_ms"] = total / std::max(1, steps);
  state.counters["field_renders"] = dialog.Field()->ImageRenders();
  state.counters["strip_renders"] = strip->ImageRenders();
  Label(state);
  dialog.hide();
}
BENCHMARK(BM_StripDragWorstStep)
    ->DenseRange(0, kComponentCount - 1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char name[] = "color_dialog_bench";
  static char* qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
