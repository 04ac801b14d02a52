// The source of a 12-megapixel image fetched through the plug-in link, in
// the 500 x 500 tiles the engine asks for, and the same image written back
// in strips of 256 rows, one block in flight, against a memcpy of the same
// bytes. The plug-in is a scripted child that fills each tile row by row,
// so the time is the link's: requests, replies and the copies out of the
// shared buffer. Each iteration announces a new image, so nothing is
// served from the adapter's cache.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/remote/remote_host_adapter.h"
#include "ipc/wire/messages.h"
#include "pixels_peer.h"
#include "services/test_clock.h"
#include "support/ipc/forked_peer.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

void Announce(RemoteHostAdapter& adapter, int id, int bytesPerChannel) {
  msgImageInfo info;
  info.SetImageId(id);
  info.SetBytesPerChannel(uint8_t(bytesPerChannel));
  const WireRect rect = WireRect::From(Rect(0, 0, kWidth, kHeight));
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

void BM_SourceThroughLink(benchmark::State& state) {
  const int bytesPerChannel = int(state.range(0));
  TestLinkPrefix prefix;
  QTemporaryDir folder;
  TestClock clock;
  PeerScript script;
  script.fastFill = true;
  PixelsPeer peer("9001", script, folder.filePath("peer.log").toStdString());
  if (!peer.Ready()) {
    state.SkipWithError("the scripted plug-in did not start");
    return;
  }
  const RemoteLinkServices services = QuietServices(clock);
  RemoteHostAdapter adapter("9001", peer.Pid(), services);
  if (!peer.Connect()) {
    state.SkipWithError("the scripted plug-in did not connect");
    return;
  }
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
  TestLinkPrefix prefix;
  QTemporaryDir folder;
  TestClock clock;
  PeerScript script;
  script.fastFill = true;
  PixelsPeer peer("9002", script, folder.filePath("peer.log").toStdString());
  if (!peer.Ready()) {
    state.SkipWithError("the scripted plug-in did not start");
    return;
  }
  const RemoteLinkServices services = QuietServices(clock);
  RemoteHostAdapter adapter("9002", peer.Pid(), services);
  if (!peer.Connect()) {
    state.SkipWithError("the scripted plug-in did not connect");
    return;
  }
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
