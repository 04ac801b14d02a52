// BuildStrokeDetailMaps on the sample photograph at 800 x 600 and 12 MP
// (4000 x 3000), on every thread of the pool and on one, automatic level at
// quantile 0.9, on the fields of ComputeColorEdgeStrength (unnormalised).
// With DAUBERY_BENCH_OPENCV the
// peer is cv::Canny given the same direction fields scaled to CV_16S as dx
// and dy (the largest component to 32767), L2 magnitude, one thread: with our
// two levels scaled alike (x_canny), and with levels taken by our rule from
// its own magnitude (x_canny_matched), since its magnitude is not our
// strength and its work grows with the edges it keeps. Each ratio is our mean
// time over its best time (goal <= 1.0). Field building and conversion are
// not timed.
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "image/sample_picture.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/stroke_detail_maps.h"

#if DAUBERY_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kQuantile = 0.9f;

struct Fields {
  Rect rect;
  std::unique_ptr<SingleChannelImage<float>> strength, dx, dy;
  float directionScale = 1.0f;  // to CV_16S: the largest component becomes 32767
  explicit Fields(const Rect& r)
      : rect(r),
        strength(std::make_unique<SingleChannelImage<float>>(r)),
        dx(std::make_unique<SingleChannelImage<float>>(r)),
        dy(std::make_unique<SingleChannelImage<float>>(r)) {}
};

std::unique_ptr<Fields> MakeFields(int width, int height) {
  const auto picture = MakeSamplePicture8(width, height);
  auto fields = std::make_unique<Fields>(picture->GetRect());
  ComputeColorEdgeStrength(*picture, *fields->strength, *fields->dx, *fields->dy, false, nullptr, nullptr);
  float largest = 0.0f;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      largest = std::max({largest, std::fabs(fields->dx->At(x, y)), std::fabs(fields->dy->At(x, y))});
  fields->directionScale = largest > 0.0f ? 32767.0f / largest : 1.0f;
  return fields;
}

const Fields& FieldsFor(int width, int height) {
  static std::map<std::pair<int, int>, std::unique_ptr<Fields>> cache;
  auto& entry = cache[{width, height}];
  if (!entry) entry = MakeFields(width, height);
  return *entry;
}

void BuildOnce(const Fields& f, SingleChannelImage<unsigned char>& edges, StrokeDetailMaps& maps) {
  DummyAbortTester abort;
  NullProgressSink sink;
  BuildStrokeDetailMaps(maps, edges, *f.strength, *f.dx, *f.dy, kQuantile, true, &abort, &sink);
}

template <typename F>
double BestMs(F&& run, int reps) {
  double best = 1e300;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

#if DAUBERY_BENCH_OPENCV
struct CannyInput {
  cv::Mat dx, dy;
  double low = 0, high = 0;
};

// matched: Canny's own levels by our rule (the 0.9 quantile of its L2
// magnitude over the interior, low = 0.7 x high), so that both keep a like
// number of edges; otherwise our levels x the direction scale.
CannyInput MakeCannyInput(const Fields& f, bool matched) {
  CannyInput in;
  const int w = f.rect.Width(), h = f.rect.Height();
  in.dx.create(h, w, CV_16S);
  in.dy.create(h, w, CV_16S);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      in.dx.at<short>(y, x) = short(std::lround(f.dx->At(x, y) * f.directionScale));
      in.dy.at<short>(y, x) = short(std::lround(f.dy->At(x, y) * f.directionScale));
    }
  if (matched) {
    std::vector<double> magnitudes;
    for (int y = 1; y + 1 < h; ++y)
      for (int x = 1; x + 1 < w; ++x) magnitudes.push_back(std::hypot(in.dx.at<short>(y, x), in.dy.at<short>(y, x)));
    const size_t k = size_t(std::ceil(magnitudes.size() * double(kQuantile)));
    std::nth_element(magnitudes.begin(), magnitudes.begin() + ptrdiff_t(std::min(k, magnitudes.size() - 1)),
                     magnitudes.end());
    in.high = magnitudes[std::min(k, magnitudes.size() - 1)];
    in.low = 0.7 * in.high;
    return in;
  }
  SingleChannelImage<unsigned char> edges(f.rect);
  StrokeDetailMaps maps;
  BuildOnce(f, edges, maps);
  in.low = maps.lowLevel / 255.0 * f.directionScale;
  in.high = maps.highLevel / 255.0 * f.directionScale;
  return in;
}

double CannyMs(int width, int height, bool matched) {
  static std::map<std::tuple<int, int, bool>, double> cache;
  const auto key = std::make_tuple(width, height, matched);
  if (!cache.count(key)) {
    cv::setNumThreads(1);
    const CannyInput in = MakeCannyInput(FieldsFor(width, height), matched);
    cv::Mat edges;
    cache[key] = BestMs([&] { cv::Canny(in.dx, in.dy, edges, in.low, in.high, true); }, 5);
  }
  return cache[key];
}

void Canny(benchmark::State& state, int width, int height, bool matched) {
  cv::setNumThreads(1);
  const CannyInput in = MakeCannyInput(FieldsFor(width, height), matched);
  cv::Mat edges;
  for (auto _ : state) {
    cv::Canny(in.dx, in.dy, edges, in.low, in.high, true);
    benchmark::DoNotOptimize(edges.data);
  }
  state.counters["edge_pixels"] = double(cv::countNonZero(edges));
}
#endif

// oneThread: as the program's one-thread render, from a task of a pool of
// one thread, so that the row bands find no helper and run in turn.
void DetailMaps(benchmark::State& state, int width, int height, bool oneThread) {
  const Fields& f = FieldsFor(width, height);
  SingleChannelImage<unsigned char> edges(f.rect);
  StrokeDetailMaps maps;
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int poolThreads = pool.maxThreadCount();
  if (oneThread) pool.setMaxThreadCount(1);
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto build = [&] {
      const auto t0 = Clock::now();
      BuildOnce(f, edges, maps);
      total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    if (oneThread) {
      pool.start(build);
      pool.waitForDone();
    } else {
      build();
    }
    ++runs;
  }
  pool.setMaxThreadCount(poolThreads);
  state.counters["threads"] = oneThread ? 1 : QThread::idealThreadCount();
  const double ms = total / double(runs);
  int64_t kept = 0;
  for (int y = f.rect.top; y < f.rect.bottom; ++y)
    for (int x = f.rect.left; x < f.rect.right; ++x) kept += edges.At(x, y) != 0;
  state.counters["ms"] = ms;
  state.counters["edge_pixels"] = double(kept);
  state.counters["high_level"] = maps.highLevel;
#if DAUBERY_BENCH_OPENCV
  state.counters["x_canny"] = ms / CannyMs(width, height, false);
  state.counters["x_canny_matched"] = ms / CannyMs(width, height, true);
#endif
}

bool RegisterAll() {
  const struct { const char* name; int width, height; } sizes[] = {{"800x600", 800, 600}, {"12MP", 4000, 3000}};
  for (const auto& s : sizes) {
    benchmark::RegisterBenchmark((std::string("detail_maps/") + s.name).c_str(), DetailMaps, s.width, s.height, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("detail_maps_one_thread/") + s.name).c_str(), DetailMaps, s.width,
                                 s.height, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#if DAUBERY_BENCH_OPENCV
    benchmark::RegisterBenchmark((std::string("canny_opencv/") + s.name).c_str(), Canny, s.width, s.height, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("canny_opencv_matched/") + s.name).c_str(), Canny, s.width, s.height,
                                 true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
  }
  return true;
}

const bool registered = RegisterAll();

}  // namespace
