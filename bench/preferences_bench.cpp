// PreferencesDialog::GetBackgroundBrush per call with the checkerboard at
// grid size 30 (a 60 x 60 tile): it reads the settings store and paints the
// tile each time, once per preview paint. Goal: under 0.1 ms a call.
// Settings live in a sandbox; not run by ctest.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBrush>
#include <QSettings>
#include <cstdio>

#include "bench_support.h"
#include "params/settings_keys.h"
#include "services/settings_sandbox.h"
#include "ui/preferences/preferences_dialog.h"

namespace {

void BM_BackgroundBrushGrid30(benchmark::State& state) {
  {
    QSettings settings;
    WriteSetting(settings, SharedSettings::kPreviewMatte, 0);
    WriteSetting(settings, SharedSettings::kPreviewCheckerboardSize, 30);
    WriteSetting(settings, SharedSettings::kPreviewCheckerboardColor1, "RGB: 204 204 204 ");
    WriteSetting(settings, SharedSettings::kPreviewCheckerboardColor2, "RGB: 255 255 255 ");
  }
  for (auto _ : state) {
    QBrush brush;
    PreferencesDialog::GetBackgroundBrush(brush);
    benchmark::DoNotOptimize(brush.textureImage().constBits());
  }
}
BENCHMARK(BM_BackgroundBrushGrid30)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Velquor"));
  QCoreApplication::setApplicationName(QStringLiteral("Daubery 4"));
  SettingsSandbox sandbox;
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& time : reporter.times)
    std::printf("%s: best %.4f ms a call (goal < 0.1 ms)\n", time.first.c_str(), time.second / 1000.0);
  return 0;
}
