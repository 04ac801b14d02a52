// The source of a 12-megapixel image fetched through the plug-in link, in
// the 500 x 500 tiles the engine asks for, and the same image written back
// in strips of 256 rows, one block in flight, against a memcpy of the same
// bytes. The plug-in is a scripted child that fills each tile row by row,
// so the time is the link's: requests, replies and the copies out of the
// shared buffer. Each iteration announces a new image, so nothing is
// served from the adapter's cache. Then a render thread's progress and
// abort polls during a fetch, and a whole final render through the link
// (source fetched, blocks written back, progress and abort polled) against
// the same render from the job's own buffers in this process.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/remote/remote_host_adapter.h"
#include "ipc/wire/messages.h"
#include "media/media_registry.h"
#include "pixels_peer.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"
#include "services/test_clock.h"
#include "support/ipc/forked_peer.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

void Announce(RemoteHostAdapter& adapter, int id, int bytesPerChannel, int width = kWidth, int height = kHeight) {
  msgImageInfo info;
  info.SetImageId(id);
  info.SetBytesPerChannel(uint8_t(bytesPerChannel));
  const WireRect rect = WireRect::From(Rect(0, 0, width, height));
  info.SetFilterRect(rect);
  info.SetImageBounds(rect);
  info.SetMaskBounds(rect);
  info.SetColorModel(kColorModelRGB);
  info.SetColorChannels(3);
  WireSlot slot(info);
  adapter.OnImageInfo(slot.Base());
}

// Nothing of the adapter's reaches the console or ends the process.
RemoteLinkServices QuietServices(TestClock& clock) {
  RemoteLinkServices services;
  services.clock = &clock;
  services.log = [](const QString&) {};
  services.linkLost = [] {};
  services.exitProcess = [](int) {};
  services.outputOnNewLayer = [] { return 0; };
  return services;
}

// A scripted plug-in in a forked child and the engine's adapter on its
// link, made in that order; members end in the reverse one.
struct Link {
  TestLinkPrefix prefix;
  QTemporaryDir folder;
  TestClock clock;
  std::unique_ptr<PixelsPeer> peer;
  std::unique_ptr<RemoteHostAdapter> adapter;
};

// The link on `server`, or null with the state skipped.
std::unique_ptr<Link> StartLink(benchmark::State& state, const char* server, const PeerScript& script) {
  auto link = std::make_unique<Link>();
  link->peer = std::make_unique<PixelsPeer>(server, script, link->folder.filePath("peer.log").toStdString());
  if (!link->peer->Ready()) {
    state.SkipWithError("the scripted plug-in did not start");
    return nullptr;
  }
  link->adapter = std::make_unique<RemoteHostAdapter>(server, link->peer->Pid(), QuietServices(link->clock));
  if (!link->peer->Connect()) {
    state.SkipWithError("the scripted plug-in did not connect");
    return nullptr;
  }
  return link;
}

PeerScript FastPeer() {
  PeerScript script;
  script.fastFill = true;
  return script;
}

void BM_SourceThroughLink(benchmark::State& state) {
  const int bytesPerChannel = int(state.range(0));
  const std::unique_ptr<Link> link = StartLink(state, "9001", FastPeer());
  if (!link) return;
  RemoteHostAdapter& adapter = *link->adapter;
  KWImageBuffer dst(Rect(0, 0, kWidth, kHeight), bytesPerChannel, 3);
  int id = 1;
  for (auto _ : state) {
    Announce(adapter, id, bytesPerChannel);
    id = 3 - id;
    if (adapter.ReadInputPixels(dst) != KWResult::kDone) {
      state.SkipWithError("the fetch failed");
      break;
    }
    benchmark::DoNotOptimize(dst.pixels);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWidth) * kHeight * 3 * bytesPerChannel);
}
BENCHMARK(BM_SourceThroughLink)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The result of a render going back: strips as the final render hands
// them over, each waiting for the previous one's acknowledgement.
void BM_OutputThroughLink(benchmark::State& state) {
  const int bytesPerChannel = int(state.range(0));
  const std::unique_ptr<Link> link = StartLink(state, "9002", FastPeer());
  if (!link) return;
  RemoteHostAdapter& adapter = *link->adapter;
  Announce(adapter, 1, bytesPerChannel);
  KWImageBuffer result(Rect(0, 0, kWidth, kHeight), bytesPerChannel, 3);
  std::memset(result.pixels, 90, size_t(result.rowBytes) * kHeight);
  constexpr int kStripRows = 256;
  for (auto _ : state) {
    for (int top = 0; top < kHeight; top += kStripRows) {
      const KWImageBuffer strip = result.View(Rect(0, top, kWidth, std::min(top + kStripRows, kHeight)));
      if (adapter.WriteOutputPixels(strip) != KWResult::kDone) {
        state.SkipWithError("a block was not taken");
        return;
      }
    }
  }
  if (adapter.IsAborted()) state.SkipWithError("the plug-in refused a block");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWidth) * kHeight * 3 * bytesPerChannel);
}
BENCHMARK(BM_OutputThroughLink)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A render thread's abort and progress polls while the GUI thread fetches
// the source: none may wait for the requests in flight (goal: each under
// 1 ms). The time is the slowest of 1000 pairs of calls.
void BM_PollsDuringAFetch(benchmark::State& state) {
  const std::unique_ptr<Link> link = StartLink(state, "9004", FastPeer());
  if (!link) return;
  RemoteHostAdapter& adapter = *link->adapter;
  KWImageBuffer dst(Rect(0, 0, kWidth, kHeight), 1, 3);
  double slowestMs = 0.0;
  int64_t overOneMs = 0;
  int id = 1;
  for (auto _ : state) {
    Announce(adapter, id, 1);
    id = 3 - id;
    std::atomic<bool> started{false};
    double slowest = 0.0;
    std::thread worker([&] {
      while (!started.load()) std::this_thread::yield();
      for (int i = 0; i < 1000; ++i) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(adapter.IsAborted());
        adapter.SetProgress(double(i) / 1000.0, QString());
        const double ms = double(timer.nsecsElapsed()) * 1e-6;
        slowest = std::max(slowest, ms);
        overOneMs += ms >= 1.0;
      }
    });
    started = true;
    const KWResult fetched = adapter.ReadInputPixels(dst);
    worker.join();
    if (fetched != KWResult::kDone) {
      state.SkipWithError("the fetch failed");
      return;
    }
    state.SetIterationTime(slowest * 1e-3);
    slowestMs = std::max(slowestMs, slowest);
  }
  state.counters["slowest_ms"] = slowestMs;
  // Pairs of calls of 1 ms or more, over all iterations.
  state.counters["over_1ms"] = double(overOneMs);
}
BENCHMARK(BM_PollsDuringAFetch)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(10);

void BM_MemcpyOfTheSameBytes(benchmark::State& state) {
  const size_t bytes = size_t(kWidth) * kHeight * 3 * size_t(state.range(0));
  std::vector<unsigned char> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyOfTheSameBytes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One final render of the filter's defaults over a width x height picture,
// through the adapter (host set) or from the job's own buffers; its time in
// ms, or a negative value when it failed.
double TimeRender(RemoteHostAdapter* host, const std::shared_ptr<KWImageBuffer>& source, int width, int height,
                  int bytesPerChannel) {
  FinalRenderingJob job;
  const std::shared_ptr<Filter> filter = CreateFilter(0);
  filter->InitParameterMap(job.parameters);
  job.filter = filter;
  job.pixelFormat = PixelFormat::RGB();
  job.filterRect = job.maskRect = job.imageRect = Rect(0, 0, width, height);
  job.imageSeed = 10075;
  job.multiThreaded = true;
  job.dropPipelineData = true;
  if (host) {
    job.host = host;
    // Progress and abort go over the link, as in the engine.
    job.delegate = host;
  } else {
    job.sourceBuffer = source;
    job.destinationBuffer = std::make_shared<KWImageBuffer>(job.filterRect, bytesPerChannel, 3);
  }
  QElapsedTimer timer;
  timer.start();
  const KWResult result = RenderFullResolution(job);
  const double ms = double(timer.nsecsElapsed()) * 1e-6;
  return result == KWResult::kDone ? ms : -1.0;
}

// The time is the render through the link; "ratio" is its total over the
// in-process render's of the same pixels, "best_ratio" the same of the
// fastest of each (goal: at most 1.1).
void BM_RenderThroughLinkAgainstInProcess(benchmark::State& state) {
  const int bytesPerChannel = int(state.range(0));
  constexpr int kRenderWidth = 2000;
  constexpr int kRenderHeight = 1500;
  // The generated picture, not a flat fill: the render's strokes follow it.
  const std::unique_ptr<Link> link = StartLink(state, "9003", PeerScript());
  if (!link) return;
  RemoteHostAdapter& adapter = *link->adapter;
  auto source = std::make_shared<KWImageBuffer>(Rect(0, 0, kRenderWidth, kRenderHeight), bytesPerChannel, 3);
  // The first render of a process loads the brushes and papers: not the
  // link's time.
  std::memset(source->pixels, 128, size_t(source->rowBytes) * size_t(kRenderHeight));
  if (TimeRender(nullptr, source, kRenderWidth, kRenderHeight, bytesPerChannel) < 0.0) {
    state.SkipWithError("the in-process render failed");
    return;
  }
  double linkMs = 0.0;
  double inProcessMs = 0.0;
  double bestLinkMs = 1e300;
  double bestInProcessMs = 1e300;
  int id = 1;
  for (auto _ : state) {
    Announce(adapter, id, bytesPerChannel, kRenderWidth, kRenderHeight);
    id = 3 - id;
    const double throughLink = TimeRender(&adapter, nullptr, kRenderWidth, kRenderHeight, bytesPerChannel);
    // The pixels the link delivered, so both renders see the same picture.
    if (throughLink < 0.0 || adapter.ReadInputPixels(*source) != KWResult::kDone) {
      state.SkipWithError("the render through the link failed");
      return;
    }
    const double inProcess = TimeRender(nullptr, source, kRenderWidth, kRenderHeight, bytesPerChannel);
    if (inProcess < 0.0) {
      state.SkipWithError("the in-process render failed");
      return;
    }
    state.SetIterationTime(throughLink * 1e-3);
    linkMs += throughLink;
    inProcessMs += inProcess;
    bestLinkMs = std::min(bestLinkMs, throughLink);
    bestInProcessMs = std::min(bestInProcessMs, inProcess);
  }
  state.counters["in_process_ms"] = inProcessMs / double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["ratio"] = inProcessMs > 0.0 ? linkMs / inProcessMs : 0.0;
  // The fastest of each, less disturbed by other work on the machine.
  state.counters["best_ratio"] = bestInProcessMs > 0.0 ? bestLinkMs / bestInProcessMs : 0.0;
}
BENCHMARK(BM_RenderThroughLinkAgainstInProcess)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  RegisterMedia();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
