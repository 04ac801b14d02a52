// The full-resolution render of a 6000 x 4000 photograph through the
// pass-through test medium into job buffers, all threads, default "Favor
// Speed Factor", beside a memcpy of the same bytes: what the block, stage
// and task orchestration costs. Goal: within 3x the memcpy time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <cstring>
#include <memory>
#include <vector>

#include "filter/daubery_filter.h"
#include "params/four_char_code.h"
#include "render/pipeline/full_resolution_render.h"
#include "render/test_media.h"

namespace {

// 24 million pixels; at three channels that is 72 MB per pass for 8-bit samples and 144 MB for
// 16-bit.
const Rect kPhoto(0, 0, 6000, 4000);

// Fills every byte of each row from its position and masks it to 0..127, so a 16-bit sample never
// exceeds 0x7f7f. Byte 20 of row 0 is 140 & 0x7f = 12.
std::shared_ptr<KWImageBuffer> Photo(int bytes) {
  auto buffer = std::make_shared<KWImageBuffer>(kPhoto, bytes, 3);
  for (int y = 0; y < kPhoto.bottom; ++y) {
    unsigned char* row = buffer->ByteAddress(0, y);
    for (int i = 0; i < buffer->rowBytes; ++i) row[i] = (unsigned char)((i * 7 + y * 3) & 0x7f);
  }
  return buffer;
}

void IgnoreLine(const QByteArray&) {}

// Source, destination and filter are built once, before the timed loop, so allocating the buffers
// and filling the source stay out of the figures; only the job is made anew each pass.
void RenderPhoto(benchmark::State& state, int bytes) {
  const auto source = Photo(bytes);
  const auto destination = std::make_shared<KWImageBuffer>(kPhoto, bytes, 3);
  const auto filter = std::make_shared<Daubery>();
  int blocks = 0;
  for (auto _ : state) {
    FinalRenderingJob job;
    job.filter = filter;
    job.parameters.insert(Code::FiMO, test_media::kPassThrough);
    job.pixelFormat = PixelFormat::RGB();
    // All three rectangles cover the whole photo, so nothing is cropped or offset.
    job.filterRect = job.maskRect = job.imageRect = kPhoto;
    job.sourceBuffer = source;
    job.destinationBuffer = destination;
    if (RenderFullResolution(job) != KWResult::kDone) state.SkipWithError("render failed");
    blocks = int(filter->GetPipeline8().SplitIntoTiles(kPhoto, job.parameters).size());
  }
  const double pixels = double(kPhoto.Area()) * double(state.iterations());
  state.counters["MPix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
  state.counters["blocks"] = blocks;
  state.counters["threads"] = QThread::idealThreadCount();
  // Same byte count as BM_Memcpy for the same sample size, so the two bytes-per-second figures
  // compare directly.
  state.SetBytesProcessed(int64_t(kPhoto.Area()) * 3 * bytes * state.iterations());
}

void BM_RenderFullResolution16(benchmark::State& state) { RenderPhoto(state, 2); }
void BM_RenderFullResolution8(benchmark::State& state) { RenderPhoto(state, 1); }

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = size_t(kPhoto.Area()) * 3 * size_t(state.range(0));
  // Both vectors are written on construction, so their pages are already touched when timing
  // starts.
  std::vector<unsigned char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    // With the clobber below, this keeps the compiler from dropping a copy whose result is never
    // read.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

}  // namespace

// Wall-clock time, because the render spreads over several threads and the main thread's CPU time
// would miss their work.
BENCHMARK(BM_RenderFullResolution16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFullResolution8)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument is bytes per sample: 2 pairs with the 16-bit render, 1 with the 8-bit.
BENCHMARK(BM_Memcpy)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyBench"));
  QCoreApplication::setApplicationName(QStringLiteral("render_bench"));
  SetRenderDebugSink(&IgnoreLine);
  // Must run before the benchmarks, whose jobs name the pass-through medium.
  test_media::RegisterTestMedia();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
