// Peak memory of thin pictures: "daubery -no-ui" painting 8 x 30000 and
// 30000 x 8 JPEGs and a 4 x 100000 TIFF with the oil-paint factory preset,
// beside squares of the same pixel count (490 x 490 for 240000 pixels,
// 632 x 632 for 400000). The whole process from start to exit; the peak
// resident memory comes from wait4. Goal: a thin picture at most 2x its
// square's peak. Each child runs under an address-space limit of half the
// machine's memory, so a render that outgrows it fails instead of calling
// the system's out-of-memory killer.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "image/sample_picture.h"
#include "imageio/image_io.h"

namespace {

const char kPreset[] = "-s:factory|Oil Paint|Bold Strokes";

struct Shape {
  int width;
  int height;
  const char* extension;
  int square;  // the side of the square of the same pixel count
};

constexpr Shape kShapes[] = {
    {8, 30000, "jpg", 490}, {30000, 8, "jpg", 490}, {490, 490, "jpg", 490},
    {4, 100000, "tif", 632}, {632, 632, "tif", 632},
};

struct Workspace : BenchWorkspace {
  bool ready = false;

  Workspace() {
    if (!folder.isValid()) return;
    ready = true;
    for (const Shape& s : kShapes) {
      const auto sample = MakeSamplePicture8(s.width, s.height);
      try {
        ImageIO().Save(QString(), Picture(s), ParameterMap(), std::shared_ptr<KWImageBuffer>(sample, &sample->buffer),
                       0.92f);
      } catch (const ImageIOException& e) {
        std::fprintf(stderr, "could not write %s: %s\n", qPrintable(Picture(s)), qPrintable(e.message));
        ready = false;
      }
    }
  }

  QString Picture(const Shape& s) const {
    return folder.filePath(QStringLiteral("%1x%2.%3").arg(s.width).arg(s.height).arg(QLatin1String(s.extension)));
  }
};

const Workspace& TheWorkspace() {
  static const Workspace workspace;
  return workspace;
}

// Half the machine's memory.
rlim_t AddressSpaceLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && pageSize > 0 ? rlim_t(pages) * rlim_t(pageSize) / 2 : RLIM_INFINITY;
}

// Peaks by picture side, for the thin-over-square ratio.
std::map<std::pair<int, int>, double>& Peaks() {
  static std::map<std::pair<int, int>, double> peaks;
  return peaks;
}

void BM_ThinImagePeakMemory(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  const Workspace& workspace = TheWorkspace();
  if (!workspace.ready) {
    state.SkipWithError("no pictures");
    return;
  }
  const std::vector<std::string> environment = workspace.Environment();
  double peak = 0.0;
  for (auto _ : state) {
    const QString copy = workspace.FreshCopy(workspace.Picture(shape),
                                             QStringLiteral("painted.") + QLatin1String(shape.extension));
    const ChildRun run = RunChild(DAUBERY_EXECUTABLE, {"-no-ui", kPreset, copy.toStdString()}, environment,
                                  AddressSpaceLimit());
    if (!run.ok) {
      const std::string message =
          "the program failed, peak " + std::to_string(int64_t(run.peakBytes / (1024.0 * 1024.0))) + " MB";
      state.SkipWithError(message.c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakBytes);
  }
  Peaks()[{shape.width, shape.height}] = peak;
  state.counters["peak MB"] = peak / (1024.0 * 1024.0);
  const auto square = Peaks().find({shape.square, shape.square});
  if (square != Peaks().end() && square->second > 0.0) state.counters["peak/square"] = peak / square->second;
  state.SetLabel(std::to_string(shape.width) + " x " + std::to_string(shape.height) + " " + shape.extension +
                 ", oil paint");
}

}  // namespace

// Squares first, so the thin pictures can be set against them.
BENCHMARK(BM_ThinImagePeakMemory)
    ->Arg(2)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Arg(3)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
