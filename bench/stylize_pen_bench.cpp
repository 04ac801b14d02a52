// The pen passes of a stylize render of the 12-megapixel picture: every
// background stroke of the render's set-up rasterised through the coverage
// collector into a sink that only counts, and the same lines' pieces straight
// into that sink. The difference is what the collector costs; at the end it
// is printed as a share of the render's time on one thread (goal: at most
// 25 %).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <map>
#include <memory>

#include "image/random_generator.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "media/stylize/pen_rasterizer.h"
#include "media/stylize/stylize_stroke_renderer.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "render/pipeline/full_resolution_render.h"
#include "render/render_driver.h"

namespace {

constexpr int kWidth = 4240;
constexpr int kHeight = 2830;  // 12.0 megapixels

class CountingSink final : public KWRasterize::IDrawPixel {
 public:
  void DrawPixel(const int point[2], double coverage) override {
    count += point[0] + point[1] >= 0 && coverage >= 0.0 ? 1 : 0;
  }
  int64_t count = 0;
};

struct PenLines {
  std::vector<std::vector<PenSample>> lines;
  Rect bounds;
  double renderSeconds = 0.0;  // the whole render on one thread
};

// Renders the picture once on one thread and turns the background strokes
// into pen lines as the renderer does (style 0, the default pen width).
const PenLines& Lines() {
  static const PenLines lines = [] {
    PenLines made;
    const auto picture = MakeSamplePicture8(kWidth, kHeight);
    media_test::RenderDriver driver;
    const ParameterMap params = media_test::MediumDefaults(Code::FiST, 1);
    media_test::RenderOptions options;
    options.threads = 1;
    options.pieces = 1;
    QElapsedTimer clock;
    clock.start();
    if (driver.Render(params, *picture, options).result != KWResult::kDone) return made;
    made.renderSeconds = double(clock.nsecsElapsed()) * 1e-9;
    const auto* data = dynamic_cast<const StylizePipelineData<unsigned char>*>(
        driver.PipelineData<unsigned char>().get());
    if (!data || !data->strokeRenderer || !data->workingImage) return made;
    made.bounds = picture->GetRect();
    const Rect work = data->workingImage->GetRect();
    WorkToImageTransform t;
    t.workX = work.left;
    t.workY = work.top;
    t.scaleX = double(kWidth) / double(work.Width());
    t.scaleY = double(kHeight) / double(work.Height());
    const float w = float(GetIntParameter(params, Code::STpw)) * 0.01f;
    const float e = float(GetIntParameter(params, Code::STss)) * 0.01f;
    RandomGenerator random(1);
    for (const CurveStroke& stroke : data->strokeRenderer->backgroundStrokes) {
      std::vector<PenSample> samples;
      StylizeStrokeRenderer<unsigned char, unsigned char>::PenSamples(
          stroke, 0, random.NextDouble(0.0, double(e)), 1.0, 0.1f + 0.59999996f * w, t, samples);
      made.lines.push_back(std::move(samples));
    }
    return made;
  }();
  return lines;
}

std::map<bool, double>& Seconds() {
  static std::map<bool, double> seconds;
  return seconds;
}

// Arg: 1 through the collector, 0 the pieces alone.
void BM_PenCoverage(benchmark::State& state) {
  const bool collected = state.range(0) != 0;
  const PenLines& pen = Lines();
  if (pen.lines.empty()) {
    state.SkipWithError("the stylize render made no pen lines");
    return;
  }
  CountingSink sink;
  QElapsedTimer clock;
  double seconds = 0.0;
  for (auto _ : state) {
    clock.start();
    for (const auto& line : pen.lines) {
      if (collected) RasterizeWideLine(sink, pen.bounds, line, 1.5);
      else RasterizeWideLinePieces(sink, pen.bounds, line, 1.5);
    }
    seconds += double(clock.nsecsElapsed()) * 1e-9;
  }
  benchmark::DoNotOptimize(sink.count);
  state.SetLabel(collected ? "through the collector" : "pieces only");
  state.counters["lines"] = double(pen.lines.size());
  Seconds()[collected] = seconds / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_PenCoverage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyBench"));
  QCoreApplication::setApplicationName(QStringLiteral("stylize_pen_bench"));
  SetRenderDebugSink([](const QByteArray&) {});
  RegisterMedia();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const auto& s = Seconds();
  if (s.count(true) && s.count(false) && Lines().renderSeconds > 0.0)
    std::printf("\nthe collector: %.3f s of the %.3f s stylize render on one thread (%.1f %%; goal at most 25 %%)\n",
                s.at(true) - s.at(false), Lines().renderSeconds,
                100.0 * (s.at(true) - s.at(false)) / Lines().renderSeconds);
  return 0;
}
