// The program as a user runs it from a script: "daubery -no-ui" painting a
// generated 12-megapixel JPEG with the factory default preset (oil paint),
// the whole process from start to exit. Reports the wall time and the
// process's peak resident memory, also as a multiple of the 16-bit image's
// own size (width x height x 4 channels x 2 bytes; goal: at most 4x). Built
// with DAUBERY_BENCH_IMAGEMAGICK, it also times ImageMagick's
// "convert in.jpg -paint 4 out.jpg" on the same file and reports our time
// over theirs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "image/sample_picture.h"
#include "imageio/image_io.h"

namespace {

constexpr int kWidth = 4240;
constexpr int kHeight = 2830;  // 12.0 megapixels
const char kPreset[] = "-s:factory|Default|Factory Default";

// The picture and the program's home for the whole run.
struct Workspace : BenchWorkspace {
  QString picture;  // pristine; each run paints a copy
  bool ready = false;

  Workspace() {
    if (!folder.isValid()) return;
    picture = folder.filePath(QStringLiteral("picture.jpg"));
    const auto sample = MakeSamplePicture8(kWidth, kHeight);
    try {
      ImageIO().Save(QString(), picture, ParameterMap(),
                     std::shared_ptr<KWImageBuffer>(sample, &sample->buffer), 0.92f);
      ready = true;
    } catch (const ImageIOException& e) {
      std::fprintf(stderr, "could not write %s: %s\n", qPrintable(picture), qPrintable(e.message));
    }
  }
};

const Workspace& TheWorkspace() {
  static const Workspace workspace;
  return workspace;
}

double& ProgramSeconds() {
  static double seconds = 0.0;
  return seconds;
}

void BM_CommandLineRender(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  if (!workspace.ready) {
    state.SkipWithError("no picture");
    return;
  }
  const std::vector<std::string> environment = workspace.Environment();
  double peak = 0.0;
  for (auto _ : state) {
    const QString copy = workspace.FreshCopy(workspace.picture, QStringLiteral("painted.jpg"));
    const ChildRun run =
        RunChild(DAUBERY_EXECUTABLE, {"-no-ui", kPreset, copy.toStdString()}, environment);
    if (!run.ok) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakBytes);
    if (ProgramSeconds() == 0.0 || run.seconds < ProgramSeconds()) ProgramSeconds() = run.seconds;
  }
  const double imageBytes = double(kWidth) * double(kHeight) * 4.0 * 2.0;
  state.counters["peak MB"] = peak / (1024.0 * 1024.0);
  state.counters["peak/image16"] = peak / imageBytes;
  state.SetLabel("12 MPix JPEG, factory default (oil paint)");
}

#ifdef DAUBERY_IMAGEMAGICK_CONVERT
double& ConvertSeconds() {
  static double seconds = 0.0;
  return seconds;
}

void BM_ImageMagickPaint(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  if (!workspace.ready) {
    state.SkipWithError("no picture");
    return;
  }
  const std::vector<std::string> environment = workspace.Environment();
  const std::string output = workspace.folder.filePath(QStringLiteral("convert.jpg")).toStdString();
  double peak = 0.0;
  for (auto _ : state) {
    const ChildRun run =
        RunChild(DAUBERY_IMAGEMAGICK_CONVERT,
                 {workspace.picture.toStdString(), "-paint", "4", output}, environment);
    if (!run.ok) {
      state.SkipWithError("convert failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakBytes);
    if (ConvertSeconds() == 0.0 || run.seconds < ConvertSeconds()) ConvertSeconds() = run.seconds;
  }
  state.counters["peak MB"] = peak / (1024.0 * 1024.0);
  state.SetLabel("convert in.jpg -paint 4 out.jpg");
}
#endif

}  // namespace

BENCHMARK(BM_CommandLineRender)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
#ifdef DAUBERY_IMAGEMAGICK_CONVERT
BENCHMARK(BM_ImageMagickPaint)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
#endif

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
#ifdef DAUBERY_IMAGEMAGICK_CONVERT
  if (ProgramSeconds() > 0.0 && ConvertSeconds() > 0.0)
    std::printf("\ndaubery -no-ui: %.3f s, convert -paint 4: %.3f s, %.2f x convert's time\n",
                ProgramSeconds(), ConvertSeconds(), ProgramSeconds() / ConvertSeconds());
#endif
  return 0;
}
