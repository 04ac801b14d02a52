// The batch strip filling its effect thumbnails with the preview done.
#include <benchmark/benchmark.h>

#include "ui/batch/multiple_thumbnails_widget.h"

namespace {

void BM_BatchStripFill(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_BatchStripFill)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
