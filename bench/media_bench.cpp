// Whole renders of the stroke media on a generated 12-megapixel photo-like
// picture, factory defaults, 8- and 16-bit, in four runs: the job run on
// one thread, all threads, eight threads, and a pool of one thread working
// through the same pieces (the picture is cut into the same pieces at any
// thread count, so this shows what handing them to the pool costs).
// Reports MPix/s, the CPU time of all threads per render
// (beside the wall time it shows how busy the threads were), the
// set-up and tile stages' times, the serial time between the stages, the
// peak resident memory of each render and what was resident before it
// (the source picture; the peak also holds the output); at the
// end, the speed-up of eight and of all threads over one (goals: at least 6x
// on 8 threads, 10x on 15) and,
// when built with DAUBERY_BENCH_IMAGEMAGICK, our time over that of
// ImageMagick's nearest operation on the same picture ("convert -paint 4",
// "-sketch 0x10+120" for the pencil sketch; goal: at most 1). With
// DAUBERY_BENCH_OPENCV, OpenCV's pencilSketch and stylization are timed beside
// colour pencil and stylize, for reference (no goal).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include <sys/resource.h>

#include "filter/general_filter.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "render/pipeline/full_resolution_render.h"

#ifdef DAUBERY_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

constexpr int kWidth = 4240;
constexpr int kHeight = 2830;  // 12.0 megapixels
struct MediumRow {
  int medium;
  const char* name;
  int mode;  // COsm (comics) or STsm (stylize) for the mode rows, else 0
};
const MediumRow kMedia[] = {
    {Code::FiOP, "paint", 0},
    {Code::FiIM, "impasto", 0},
    {Code::FiPA, "pastel", 0},
    {Code::FiPS, "pencil sketch", 0},
    {Code::FiCP, "colour pencil", 0},
    {Code::FiIN, "ink", 0},
    {Code::FiCO, "comics colour", Code::COcm},
    {Code::FiCO, "comics black and white", Code::CObm},
    {Code::FiWA, "watercolour", 0},
    {Code::FiPO, "pointillism", 0},
    {Code::FiST, "stylize colour", Code::STcm},
    {Code::FiST, "stylize line art", Code::STla},
};
constexpr int kMediumCount = int(sizeof kMedia / sizeof kMedia[0]);

enum Run { kOneThread = 0, kAllThreads = 1, kOneThreadAllPieces = 2, kEightThreads = 3 };
const char* const kRunNames[] = {" 1 thread", " all threads", " 1 thread, all pieces", " 8 threads, all pieces"};
// The global pool's threads for each run; 0 leaves the pool as it is. The
// set-up's field passes run on the pool too, so one thread means a pool of one.
const int kRunPoolThreads[] = {1, 0, 1, 8};

template <typename T>
std::shared_ptr<KWImageBuffer> PictureBuffer(const Image<T>& picture) {
  auto buffer = std::make_shared<KWImageBuffer>(picture.GetRect(), int(sizeof(T)), picture.format.totalChannels);
  const Rect& rect = picture.GetRect();
  for (int y = 0; y < rect.Height(); ++y)
    std::memcpy(buffer->ByteAddress(0, y), picture.buffer.ByteAddress(0, y),
                size_t(rect.Width()) * size_t(buffer->pixelBytes));
  return buffer;
}

// Each depth's picture is made on first use, so a run of one depth holds
// only its own in the peak it reports.
const std::shared_ptr<KWImageBuffer>& Source(int bytes) {
  if (bytes == 1) {
    static const auto eight = PictureBuffer(*MakeSamplePicture8(kWidth, kHeight));
    return eight;
  }
  static const auto sixteen = PictureBuffer(*MakeSamplePicture16(kWidth, kHeight));
  return sixteen;
}

// Peak resident memory since the last reset, from the kernel's high-water mark.
void ResetPeakMemory() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// A line of /proc/self/status such as "VmHWM" in megabytes; 0 when missing.
double StatusMegabytes(const char* field) {
  double kilobytes = 0.0;
  const size_t length = std::strlen(field);
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, field, length) == 0 && line[length] == ':' &&
          std::sscanf(line + length + 1, "%lf", &kilobytes) == 1)
        break;
    std::fclose(f);
  }
  return kilobytes / 1024.0;
}

double PeakMemoryMegabytes() { return StatusMegabytes("VmHWM"); }

// CPU seconds of all the process's threads so far, user and system.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// 32-bit FNV-1a of the output's pixel bytes, row by row: speed work must leave
// it as it was, for every run.
double OutputHash(const KWImageBuffer& buffer) {
  uint32_t hash = 2166136261u;
  const size_t rowBytes = size_t(buffer.rect.Width()) * size_t(buffer.pixelBytes);
  for (int y = buffer.rect.top; y < buffer.rect.bottom; ++y) {
    const unsigned char* row = buffer.ByteAddress(buffer.rect.left, y);
    for (size_t i = 0; i < rowBytes; ++i) hash = (hash ^ row[i]) * 16777619u;
  }
  return double(hash);
}

// Seconds per render by (medium row, bytes, run).
std::map<std::tuple<int, int, int>, double>& Timings() {
  static std::map<std::tuple<int, int, int>, double> timings;
  return timings;
}

// The render's own report of its stages, summed over the blocks: 0 is the
// set-up, the last the tiles; what the total has beyond them is the serial
// reading and preparing between the stages.
struct StageSeconds {
  double stage[3] = {0.0, 0.0, 0.0};
  double total = 0.0;
};
StageSeconds& Stages() {
  static StageSeconds seconds;
  return seconds;
}

void TakeStageTimes(const QByteArray& line) {
  int stage = 0;
  double seconds = 0.0;
  if (std::sscanf(line.constData(), "StageTime[%d]: TimeTaken[%lfs]", &stage, &seconds) == 2) {
    if (stage >= 0 && stage < 3) Stages().stage[stage] += seconds;
  } else if (std::sscanf(line.constData(), "%lf ms - Total Time Taken", &seconds) == 1) {
    Stages().total += seconds * 1e-3;
  }
}

bool Render(const std::shared_ptr<Filter>& filter, const ParameterMap& params, bool multiThreaded,
            const std::shared_ptr<KWImageBuffer>& source, const std::shared_ptr<KWImageBuffer>& destination) {
  FinalRenderingJob job;
  job.filter = filter;
  job.multiThreaded = multiThreaded;
  job.parameters = params;
  job.pixelFormat = PixelFormat::RGB();
  job.filterRect = job.maskRect = job.imageRect = source->rect;
  job.sourceBuffer = source;
  job.destinationBuffer = destination;
  // As the program's own file renders do: no block-sized copy beside the
  // output.
  job.paintInDestination = true;
  return RenderFullResolution(job) == KWResult::kDone;
}

// A medium's first render decodes its brush and paper files; a small
// untimed render first keeps that out of whichever run comes first.
void WarmUp(const std::shared_ptr<Filter>& filter, const ParameterMap& params, int medium, int bytes) {
  static std::set<std::pair<int, int>> warm;
  if (!warm.insert({medium, bytes}).second) return;
  constexpr int kSide = 256;
  const auto source = bytes == 1 ? PictureBuffer(*MakeSamplePicture8(kSide, kSide))
                                 : PictureBuffer(*MakeSamplePicture16(kSide, kSide));
  Render(filter, params, true, source, std::make_shared<KWImageBuffer>(source->rect, bytes, 3));
}

// Args: medium row, bytes per sample, run.
void BM_MediumRender(benchmark::State& state) {
  const int medium = int(state.range(0));
  const int bytes = int(state.range(1));
  const int run = int(state.range(2));
  const std::shared_ptr<Filter> filter = CreateFilter(0);
  ParameterMap params;
  filter->InitParameterMap(params);
  params.insert(Code::FiMO, kMedia[medium].medium);
  if (kMedia[medium].mode != 0)
    params.insert(kMedia[medium].medium == Code::FiST ? Code::STsm : Code::COsm, kMedia[medium].mode);
  const auto& source = Source(bytes);
  const auto destination = std::make_shared<KWImageBuffer>(source->rect, bytes, 3);
  state.SetLabel(std::string(kMedia[medium].name) + (bytes == 1 ? " 8-bit" : " 16-bit") + kRunNames[run]);

  WarmUp(filter, params, medium, bytes);
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int poolThreads = pool.maxThreadCount();
  if (kRunPoolThreads[run] > 0) pool.setMaxThreadCount(kRunPoolThreads[run]);
  ResetPeakMemory();
  // What the process holds before the render: the source picture and the
  // runtime; the peak adds the render and the output it writes.
  const double heldMegabytes = StatusMegabytes("VmRSS");
  Stages() = StageSeconds();
  QElapsedTimer clock;
  double seconds = 0.0;
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    clock.start();
    if (!Render(filter, params, run != kOneThread, source, destination)) state.SkipWithError("render failed");
    seconds += double(clock.nsecsElapsed()) * 1e-9;
  }
  const double cpuSeconds = ProcessCpuSeconds() - cpuBefore;
  const double pixels = double(source->rect.Area()) * double(state.iterations());
  pool.setMaxThreadCount(poolThreads);
  state.counters["MPix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
  const StageSeconds& stages = Stages();
  const double perRender = 1000.0 / double(state.iterations());
  state.counters["set-up ms"] = stages.stage[0] * perRender;
  state.counters["tiles ms"] = stages.stage[2] * perRender;
  state.counters["between ms"] =
      (stages.total - stages.stage[0] - stages.stage[1] - stages.stage[2]) * perRender;
  state.counters["cpu ms"] = cpuSeconds * perRender;
  state.counters["peak MB"] = PeakMemoryMegabytes();
  state.counters["held MB"] = heldMegabytes;
  state.counters["threads"] = kRunPoolThreads[run] > 0 ? kRunPoolThreads[run] : poolThreads;
  state.counters["output hash"] = OutputHash(*destination);
  Timings()[{medium, bytes, run}] = seconds / double(state.iterations());
}

// The ImageMagick operation each medium is compared with.
QStringList PeerOperation(int medium) {
  if (kMedia[medium].medium == Code::FiPS) return {QStringLiteral("-sketch"), QStringLiteral("0x10+120")};
  return {QStringLiteral("-paint"), QStringLiteral("4")};
}

// Seconds of one convert with the operation on the 8-bit picture, file to
// file; 0 when it did not run.
double ImageMagickSeconds(const QStringList& operation) {
#ifdef DAUBERY_IMAGEMAGICK_CONVERT
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("picture.ppm"));
  const QString output = dir.filePath(QStringLiteral("painted.ppm"));
  QFile file(input);
  if (!file.open(QIODevice::WriteOnly)) return 0.0;
  file.write(QStringLiteral("P6\n%1 %2\n255\n").arg(kWidth).arg(kHeight).toLatin1());
  const KWImageBuffer& picture = *Source(1);
  for (int y = 0; y < kHeight; ++y)
    file.write(reinterpret_cast<const char*>(picture.ByteAddress(0, y)), qint64(kWidth) * 3);
  file.close();
  QProcess convert;
  QElapsedTimer clock;
  clock.start();
  convert.start(QStringLiteral(DAUBERY_IMAGEMAGICK_CONVERT),
                QStringList{input} + operation + QStringList{output});
  if (!convert.waitForFinished(-1) || convert.exitCode() != 0) return 0.0;
  return double(clock.nsecsElapsed()) * 1e-9;
#else
  (void)operation;
  return 0.0;
#endif
}

// Seconds of OpenCV's operation on the 8-bit picture; 0 without OpenCV.
double OpenCvSeconds(int medium) {
#ifdef DAUBERY_BENCH_OPENCV
  const KWImageBuffer& picture = *Source(1);
  cv::Mat source(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y) std::memcpy(source.ptr(y), picture.ByteAddress(0, y), size_t(kWidth) * 3);
  cv::Mat grey, colour;
  QElapsedTimer clock;
  clock.start();
  if (medium == Code::FiCP) cv::pencilSketch(source, grey, colour);
  else cv::stylization(source, colour);
  return double(clock.nsecsElapsed()) * 1e-9;
#else
  (void)medium;
  return 0.0;
#endif
}

void PrintOpenCvPeers() {
  const auto& t = Timings();
  for (const auto& [medium, operation] : {std::pair<int, const char*>{Code::FiCP, "cv::pencilSketch"},
                                          std::pair<int, const char*>{Code::FiST, "cv::stylization"}}) {
    for (int row = 0; row < kMediumCount; ++row) {
      if (kMedia[row].medium != medium) continue;
      const auto all = t.find({row, 1, kAllThreads});
      if (all == t.end()) continue;
      const double peer = OpenCvSeconds(medium);
      if (peer > 0.0)
        std::printf("%s 8-bit, all threads: %.3f s; %s: %.3f s\n", kMedia[row].name, all->second, operation, peer);
      break;
    }
  }
}

void PrintSummary() {
  const auto& t = Timings();
  std::printf("\n");
  for (int medium = 0; medium < kMediumCount; ++medium)
    for (int bytes : {1, 2}) {
      const auto one = t.find({medium, bytes, kOneThread}), all = t.find({medium, bytes, kAllThreads});
      const auto eight = t.find({medium, bytes, kEightThreads});
      const auto pieces = t.find({medium, bytes, kOneThreadAllPieces});
      if (one != t.end() && eight != t.end() && eight->second > 0.0)
        std::printf("%s %d-bit: %.2fx faster on 8 threads than on 1\n", kMedia[medium].name, 8 * bytes,
                    one->second / eight->second);
      if (one != t.end() && all != t.end() && all->second > 0.0)
        std::printf("%s %d-bit: %.2fx faster on %d threads than on 1\n", kMedia[medium].name, 8 * bytes,
                    one->second / all->second, QThread::idealThreadCount());
      if (one != t.end() && pieces != t.end() && one->second > 0.0)
        std::printf("%s %d-bit: the pieces on a pool of one cost %.2fx the one-thread job\n", kMedia[medium].name,
                    8 * bytes, pieces->second / one->second);
    }
  std::map<QStringList, double> peers;
  for (int medium = 0; medium < kMediumCount; ++medium) {
    if (!t.count({medium, 1, kAllThreads}) && !t.count({medium, 2, kAllThreads})) continue;
    const QStringList operation = PeerOperation(medium);
    if (!peers.count(operation)) {
      peers[operation] = ImageMagickSeconds(operation);
      if (peers[operation] > 0.0)
        std::printf("convert %s: %.3f s\n", qPrintable(operation.join(' ')), peers[operation]);
    }
    const double peer = peers[operation];
    if (peer <= 0.0) continue;
    for (int bytes : {1, 2}) {
      const auto all = t.find({medium, bytes, kAllThreads});
      if (all != t.end())
        std::printf("%s %d-bit, all threads: %.3f s, %.2f x convert's time\n", kMedia[medium].name, 8 * bytes,
                    all->second, all->second / peer);
    }
  }
}

}  // namespace

BENCHMARK(BM_MediumRender)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kMediumCount - 1, 1), {1, 2},
                   {kAllThreads, kOneThread, kOneThreadAllPieces, kEightThreads}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyBench"));
  QCoreApplication::setApplicationName(QStringLiteral("media_bench"));
  SetRenderDebugSink(&TakeStageTimes);
  RegisterMedia();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  PrintOpenCvPeers();
  return 0;
}
