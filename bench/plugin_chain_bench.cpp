// A 12-megapixel 8-bit document painted with the factory oil preset through
// the whole plug-in chain: the test host loads the built plug-in, which
// launches the real engine, serves it the source, waits for the render and
// takes the result back; against the same render of the same pixels from
// the job's own buffers in this process (goal: at most 1.15 times its time).
// The engine's start-up (launch to the ping's answer) and the source fetch
// (the first to the last input block the host hands over) are reported
// apart. The process is a subreaper, so each call's engine is reaped here.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "end_to_end_support.h"
#include "filter/general_filter.h"
#include "host/remote/parameter_block_map.h"
#include "ipc/ipc_names.h"
#include "media/media_registry.h"
#include "oil_preset_reference.h"
#include "params/parameter_map.h"
#include "plugin/module_state.h"
#include "plugin/server_proxy.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"
#include "support/plugin_host/test_host.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kImageSeed = 10075;

// Where the plug-in and the engine find what they need; made once in main.
struct ChainSetup {
  std::unique_ptr<end_to_end::ProgramSandbox> sandbox;
  QTemporaryDir folder;  // the plug-in's copy with the engine's symlink, the install setting
  std::string plugin;
  std::unique_ptr<TestDocument> document;
  std::vector<uint8_t> oilPreset;
};
ChainSetup* g_setup = nullptr;

// Best figures over all iterations, for the closing summary.
struct Best {
  double startUpMs = 1e300;
  double chainMs = 1e300;
  double inProcessMs = 1e300;
  double fetchMs = 1e300;
} g_best;

double MsSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) * 1e-6; }

// Every child that has ended, and those ending within `boundMs`; the
// engines are re-parented to this process when their middle process exits.
void ReapEngines(int boundMs) {
  for (int waited = 0; waited <= boundMs; waited += 10) {
    int status = 0;
    pid_t done;
    while ((done = waitpid(-1, &status, WNOHANG)) > 0) {
    }
    if (done < 0) return;  // no child left
    usleep(10000);
  }
}

// The phases of one call as the host sees them, timed around its
// advance-state callback: the first and last input block, the first result
// block, and the time spent inside the callback (the test host's own copies,
// which a host handing out its own rows would not make).
struct CallClock {
  DauberyFilterRecord* record = nullptr;
  DauberyAdvanceStateProc forward = nullptr;
  QElapsedTimer clock;
  qint64 firstInputNs = -1;
  qint64 lastInputNs = -1;
  qint64 firstOutputNs = -1;
  qint64 hostNs = 0;
  int inputBlocks = 0;
} g_call;

bool NonEmpty(const DauberyRect16& r) { return r.right > r.left && r.bottom > r.top; }
bool NonEmpty(const DauberyRect32& r) { return r.right > r.left && r.bottom > r.top; }

bool Asks(const DauberyFilterRecord& r, DauberyRect16 DauberyFilterRecord::*narrow,
          DauberyRect32 DauberyBigDocument::*wide) {
  const DauberyBigDocument* big = r.bigDocumentData;
  return big != nullptr && big->using32BitCoordinates != 0 ? NonEmpty(big->*wide) : NonEmpty(r.*narrow);
}

int16_t TimedAdvanceState() {
  const DauberyFilterRecord& r = *g_call.record;
  const bool input = Asks(r, &DauberyFilterRecord::inRect, &DauberyBigDocument::inRect32);
  const bool output = Asks(r, &DauberyFilterRecord::outRect, &DauberyBigDocument::outRect32);
  const qint64 begin = g_call.clock.nsecsElapsed();
  const int16_t result = g_call.forward();
  const qint64 end = g_call.clock.nsecsElapsed();
  g_call.hostNs += end - begin;
  if (input) {
    if (g_call.firstInputNs < 0) g_call.firstInputNs = begin;
    g_call.lastInputNs = end;
    ++g_call.inputBlocks;
  }
  if (output && g_call.firstOutputNs < 0) g_call.firstOutputNs = begin;
  return result;
}

// The document's pixels, rendered here into the job's own buffers with the
// parameters the engine kept; null when the render failed.
std::shared_ptr<KWImageBuffer> RenderInProcess(const TestDocument& document, const ParameterMap& parameters,
                                               double* ms) {
  FinalRenderingJob job;
  job.filter = CreateFilter(0);
  job.parameters = parameters;
  job.pixelFormat = PixelFormat::RGB();
  job.filterRect = job.maskRect = job.imageRect = document.Bounds();
  job.imageSeed = kImageSeed;
  job.sourceBuffer = std::make_shared<KWImageBuffer>(document.Bounds(), 1, 3);
  const size_t rowBytes = size_t(document.Width()) * 3;
  for (int y = 0; y < document.Height(); ++y)
    std::memcpy(job.sourceBuffer->ByteAddress(0, y), document.Bytes().data() + size_t(y) * rowBytes, rowBytes);
  job.destinationBuffer = std::make_shared<KWImageBuffer>(document.Bounds(), 1, 3);
  QElapsedTimer timer;
  timer.start();
  const KWResult result = RenderFullResolution(job);
  *ms = MsSince(timer);
  return result == KWResult::kDone ? job.destinationBuffer : nullptr;
}

// Samples of the render that differ from the host's document.
int64_t DifferentSamples(const KWImageBuffer& render, const TestDocument& document) {
  int64_t different = 0;
  const size_t rowBytes = size_t(document.Width()) * 3;
  for (int y = 0; y < document.Height(); ++y) {
    const uint8_t* painted = document.Bytes().data() + size_t(y) * rowBytes;
    const uint8_t* expected = render.ByteAddress(0, y);
    for (size_t i = 0; i < rowBytes; ++i) different += painted[i] != expected[i];
  }
  return different;
}

// Launch to the ping's answer and the engine's channel opened, through the
// plug-in's own endpoint, which finds the engine by the install setting.
void BM_EngineStartUp(benchmark::State& state) {
  for (auto _ : state) {
    double ms = 0.0;
    {
      ServerProxy proxy;
      QElapsedTimer timer;
      timer.start();
      try {
        proxy.Connect();
      } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        break;
      }
      ms = MsSince(timer);
      proxy.SendExit();
    }
    state.SetIterationTime(ms * 1e-3);
    g_best.startUpMs = std::min(g_best.startUpMs, ms);
    ReapEngines(6000);
  }
  ResetModuleState();
}
BENCHMARK(BM_EngineStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Sums over a benchmark's iterations, in ms.
struct Phases {
  double chain = 0, inProcess = 0, host = 0, beforeFetch = 0, fetch = 0, render = 0, writeBack = 0;
};

// The time is the whole filter call (prepare, start, continue, finish) as
// the host sees it. "ratio" is the sum of those over the in-process
// renders', "best_ratio" the fastest of each, "ratio_without_host" the same
// as "ratio" less the time inside the test host's callback. The phases:
// "before_fetch_ms" (launch, ping, image information, parameters, up to
// the first source tile), "fetch_ms", "render_ms" (last source tile to the
// first result block), "write_back_ms" (to the end of finish).
// "cold_in_process_ms" is this process's first render, which loads the
// brushes and papers as every engine does. "different_samples" must be 0.
void BM_PaintThroughPluginAgainstInProcess(benchmark::State& state) {
  const TestDocument& original = *g_setup->document;
  Phases sum;
  double coldMs = 0.0;
  int64_t different = 0;
  int blocks = 0;
  for (auto _ : state) {
    TestHost host(original);
    std::string error;
    if (!host.Load(g_setup->plugin, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    // Play mode 0 without a descriptor: a silent render with the stored parameters.
    host.SetDescriptor(0, {}, false);
    host.SetStoredParameters(g_setup->oilPreset);
    g_call = CallClock();
    g_call.record = &host.Record();
    g_call.forward = host.Record().advanceState;
    host.Record().advanceState = &TimedAdvanceState;
    g_call.clock.start();
    const TestHost::Run run = host.RunFilter(1 << 20);
    const qint64 endNs = g_call.clock.nsecsElapsed();
    if (!run.committed || g_call.firstInputNs < 0 || g_call.firstOutputNs < 0) {
      state.SkipWithError("the call through the plug-in failed");
      break;
    }
    ParameterMap parameters;
    const std::vector<uint8_t> stored = host.StoredParameters();
    if (!DecodeParameterBlock(stored.data(), stored.size(), parameters)) {
      state.SkipWithError("no parameters came back");
      break;
    }
    if (coldMs == 0.0 && !RenderInProcess(original, parameters, &coldMs)) {
      state.SkipWithError("the in-process render failed");
      break;
    }
    double inProcessMs = 0.0;
    const std::shared_ptr<KWImageBuffer> expected = RenderInProcess(original, parameters, &inProcessMs);
    if (!expected) {
      state.SkipWithError("the in-process render failed");
      break;
    }
    different += DifferentSamples(*expected, host.Document());
    const double chainMs = double(endNs) * 1e-6;
    state.SetIterationTime(chainMs * 1e-3);
    sum.chain += chainMs;
    sum.inProcess += inProcessMs;
    sum.host += double(g_call.hostNs) * 1e-6;
    sum.beforeFetch += double(g_call.firstInputNs) * 1e-6;
    sum.fetch += double(g_call.lastInputNs - g_call.firstInputNs) * 1e-6;
    sum.render += double(g_call.firstOutputNs - g_call.lastInputNs) * 1e-6;
    sum.writeBack += double(endNs - g_call.firstOutputNs) * 1e-6;
    blocks = g_call.inputBlocks;
    g_best.chainMs = std::min(g_best.chainMs, chainMs);
    g_best.inProcessMs = std::min(g_best.inProcessMs, inProcessMs);
    g_best.fetchMs = std::min(g_best.fetchMs, double(g_call.lastInputNs - g_call.firstInputNs) * 1e-6);
    ReapEngines(6000);
  }
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["in_process_ms"] = sum.inProcess / n;
  state.counters["cold_in_process_ms"] = coldMs;
  state.counters["host_ms"] = sum.host / n;
  state.counters["before_fetch_ms"] = sum.beforeFetch / n;
  state.counters["fetch_ms"] = sum.fetch / n;
  state.counters["render_ms"] = sum.render / n;
  state.counters["write_back_ms"] = sum.writeBack / n;
  state.counters["input_blocks"] = blocks;
  state.counters["ratio"] = sum.inProcess > 0.0 ? sum.chain / sum.inProcess : 0.0;
  state.counters["ratio_without_host"] = sum.inProcess > 0.0 ? (sum.chain - sum.host) / sum.inProcess : 0.0;
  state.counters["best_ratio"] = g_best.inProcessMs > 0.0 ? g_best.chainMs / g_best.inProcessMs : 0.0;
  state.counters["different_samples"] = double(different);
}
BENCHMARK(BM_PaintThroughPluginAgainstInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The plug-in beside "Velquor Daubery 4", a symlink to the build's engine,
// and the install setting naming the engine for the plug-in's static twin;
// the host's environment is the end-to-end sandbox's with a link prefix of
// this run's own. False when any of it cannot be made.
bool MakeSetup(ChainSetup& setup) {
  setup.sandbox = std::make_unique<end_to_end::ProgramSandbox>();
  if (!setup.sandbox->IsValid() || !setup.folder.isValid()) return false;
  const QProcessEnvironment environment = setup.sandbox->HeadlessEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_DIRS", "DAUBERY_DATA_DIR"})
    unsetenv(name);
  for (const QString& key : environment.keys())
    setenv(key.toLocal8Bit().constData(), environment.value(key).toLocal8Bit().constData(), 1);
  setenv("DAUBERY_IPC_PREFIX", ("pluginchain" + std::to_string(getpid())).c_str(), 1);

  const QDir folder(setup.folder.path());
  const QString plugin = folder.filePath(QStringLiteral("VelquorDaubery4Filter.so"));
  if (!QFile::copy(QStringLiteral(DAUBERY_PLUGIN_LIBRARY), plugin)) return false;
  if (!QFile::link(QStringLiteral(DAUBERY_EXECUTABLE), folder.filePath(QStringLiteral("Velquor Daubery 4"))))
    return false;
  setup.plugin = plugin.toStdString();
  if (!folder.mkpath(QStringLiteral("etc/Velquor"))) return false;
  QFile settings(folder.filePath(QStringLiteral("etc/Velquor/Daubery 4.conf")));
  if (!settings.open(QIODevice::WriteOnly)) return false;
  settings.write(QByteArray("[General]\nServerPath=") + DAUBERY_EXECUTABLE + "\n");
  settings.close();
  setenv("XDG_CONFIG_DIRS", folder.filePath(QStringLiteral("etc")).toLocal8Bit().constData(), 1);

  setup.document = std::make_unique<TestDocument>(kWidth, kHeight, 1, false, false);
  setup.document->FillPattern(3);
  setup.oilPreset = OilPresetReference();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  RegisterMedia();
  benchmark::Initialize(&argc, argv);
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 1;
  ChainSetup setup;
  if (!MakeSetup(setup)) {
    std::fprintf(stderr, "the plug-in's folder or the sandbox could not be made\n");
    return 1;
  }
  g_setup = &setup;
  benchmark::RunSpecifiedBenchmarks();
  // The best of each figure measured, on a shared machine the least disturbed.
  if (g_best.startUpMs < 1e300) std::printf("best engine start-up: %.1f ms\n", g_best.startUpMs);
  if (g_best.chainMs < 1e300)
    std::printf("best whole call: %.1f ms, in process: %.1f ms, ratio %.3f, source fetch %.1f ms\n", g_best.chainMs,
                g_best.inProcessMs, g_best.chainMs / g_best.inProcessMs, g_best.fetchMs);
  const std::vector<std::string> left = ListSegments(LinkPrefix() + "-");
  if (!left.empty()) std::printf("%zu segments left\n", left.size());
  return 0;
}
