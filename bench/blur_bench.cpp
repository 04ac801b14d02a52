// Multirate blur of a 4000 x 3000 RGB photograph at sigma 1, 3, 10 and 50
// (edge mode 1, bounds = the image), one thread, in 8-bit, 16-bit and float,
// beside a memcpy of the same pixels and, with DAUBERY_BENCH_OPENCV,
// cv::GaussianBlur (ksize 2 ceil(3 sigma) + 1, BORDER_REPLICATE). Each of our
// runs prints its time over the memcpy's (x_memcpy), over OpenCV's (x_opencv)
// and over our own time at sigma 3 (x_sigma3); those reference times are
// measured once, on first use. Goals: x_opencv <= 1.0 at every sigma and
// depth, one thread and eight, and <= 0.2 at sigma 50; x_sigma3 <= 1.5 at 10
// and 50. The 8-thread figures blur 8 strips with BlurSupportRadius margins
// at once, each into a buffer made once by BlurImageFrom, as a render's tile
// gets its blurred source; OpenCV writes into a target it keeps.
// blur_paired_* alternate ours and OpenCV in one loop at sigma 0.5 to 10,
// one thread and eight, 8- and 16-bit, and print the best of each.
#include <benchmark/benchmark.h>

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/sample_picture.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/blur_plan.h"

#if DAUBERY_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;
const Rect kPhoto(0, 0, 4000, 3000);

template <typename T>
Image<T>& Photo() {
  if constexpr (sizeof(T) == 1) {
    static auto photo = MakeSamplePicture8(kPhoto.Width(), kPhoto.Height());
    return *photo;
  } else {
    static auto photo = MakeSamplePicture16(kPhoto.Width(), kPhoto.Height());
    return *photo;
  }
}

// The 16-bit photograph as three float planes on 0..1.
std::vector<std::unique_ptr<SingleChannelImage<float>>>& Planes() {
  static std::vector<std::unique_ptr<SingleChannelImage<float>>> planes = [] {
    std::vector<std::unique_ptr<SingleChannelImage<float>>> p;
    const Image<unsigned short>& photo = Photo<unsigned short>();
    for (int c = 0; c < 3; ++c) {
      p.push_back(std::make_unique<SingleChannelImage<float>>(kPhoto));
      for (int y = kPhoto.top; y < kPhoto.bottom; ++y)
        for (int x = kPhoto.left; x < kPhoto.right; ++x)
          p.back()->At(x, y) = photo.PixelAddress(x, y)[c] / 32768.0f;
    }
    return p;
  }();
  return planes;
}

template <typename F>
double BestMs(F&& run, int reps = 3) {
  double best = 1e300;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

size_t Bytes(int depth) { return size_t(kPhoto.Area()) * 3 * size_t(depth); }

double MemcpyMs(int depth) {
  static std::map<int, double> cache;
  if (!cache.count(depth)) {
    std::vector<unsigned char> a(Bytes(depth), 1), b(Bytes(depth));
    cache[depth] = BestMs([&] { std::memcpy(b.data(), a.data(), a.size()); benchmark::DoNotOptimize(b.data()); }, 5);
  }
  return cache[depth];
}

#if DAUBERY_BENCH_OPENCV

cv::Mat CvSource(int depth) {
  if (depth == 1) return cv::Mat(kPhoto.Height(), kPhoto.Width(), CV_8UC3, Photo<unsigned char>().buffer.pixels, size_t(Photo<unsigned char>().buffer.rowBytes));
  cv::Mat m16(kPhoto.Height(), kPhoto.Width(), CV_16UC3, Photo<unsigned short>().buffer.pixels, size_t(Photo<unsigned short>().buffer.rowBytes));
  if (depth == 2) return m16;
  cv::Mat f;
  m16.convertTo(f, CV_32FC3, 1.0 / 32768.0);
  return f;
}

void CvBlur(const cv::Mat& source, cv::Mat& target, float sigma) {
  const int k = 2 * int(std::ceil(3.0 * sigma)) + 1;
  cv::GaussianBlur(source, target, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
}

double OpenCvMs(int depth, float sigma) {
  static std::map<std::pair<int, float>, double> cache;
  const auto key = std::make_pair(depth, sigma);
  if (!cache.count(key)) {
    cv::setNumThreads(1);
    const cv::Mat source = CvSource(depth);
    cv::Mat target;
    cache[key] = BestMs([&] { CvBlur(source, target, sigma); }, 2);
  }
  return cache[key];
}
#endif

double& OursAtSigma3(int depth) {
  static std::map<int, double> ms;
  return ms[depth];
}

// Blurs once: the image's pixels change but the cost does not.
void BlurOnce(int depth, float sigma) {
  if (depth == 1) {
    BlurImage(Photo<unsigned char>(), kPhoto, sigma, sigma, 1, nullptr, nullptr, 0, 1);
  } else if (depth == 2) {
    BlurImage(Photo<unsigned short>(), kPhoto, sigma, sigma, 1, nullptr, nullptr, 0, 1);
  } else {
    BlurPlan plan;
    plan.Build(sigma, sigma, kPhoto, 1);
    for (auto& plane : Planes()) plan.Apply(*plane, nullptr, nullptr, 0, 1);
  }
}

void Ours(benchmark::State& state, int depth, float sigma) {
  BlurOnce(depth, sigma);  // warm the photograph and planes
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    BlurOnce(depth, sigma);
    total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ++runs;
  }
  const double ms = total / double(runs);
  if (sigma == 3.0f) OursAtSigma3(depth) = ms;
  state.counters["ms"] = ms;
  state.counters["x_memcpy"] = ms / MemcpyMs(depth);
  if (OursAtSigma3(depth) > 0) state.counters["x_sigma3"] = ms / OursAtSigma3(depth);
#if DAUBERY_BENCH_OPENCV
  state.counters["x_opencv"] = ms / OpenCvMs(depth, sigma);
#endif
}

// The photograph in horizontal strips, each with its BlurSupportRadius
// margins in a buffer of its own made once. A run blurs every strip from
// the photograph into its buffer, one strip per pool thread, the way a tile
// gets its blurred source; the strips stay there as OpenCV's result stays in
// its target, so neither side allocates or pays first-touch faults in the
// timed loop.
template <typename T>
class StripBlur {
 public:
  StripBlur(float sigma, int count) : sigma_(sigma) {
    const int margin = BlurSupportRadius(sigma);
    for (int i = 0; i < count; ++i) {
      const Rect strip(0, kPhoto.Height() * i / count, kPhoto.Width(), kPhoto.Height() * (i + 1) / count);
      const Rect padded = strip.InflatedXY(0, margin).Intersected(kPhoto);
      pieces_.push_back(Piece{strip, padded, std::make_unique<Image<T>>(Photo<T>().format, padded)});
      pieces_.back().image->CopyFrom(Photo<T>(), padded);  // first touch
    }
  }

  void Run() {
    const Image<T>& photo = Photo<T>();
    QtConcurrent::blockingMap(pieces_, [&](Piece& piece) {
      BlurImageFrom(photo, *piece.image, piece.strip, sigma_, sigma_, 1, nullptr, nullptr, 0, 1);
    });
  }

 private:
  struct Piece {
    Rect strip;
    Rect padded;
    std::unique_ptr<Image<T>> image;
  };
  float sigma_;
  std::vector<Piece> pieces_;
};

void OursEightThreads(benchmark::State& state, float sigma) {
  StripBlur<unsigned char> strips(sigma, 8);
  for (auto _ : state) strips.Run();
}

void Memcpy(benchmark::State& state, int depth) {
  std::vector<unsigned char> a(Bytes(depth), 1), b(Bytes(depth));
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
}

#if DAUBERY_BENCH_OPENCV
void OpenCv(benchmark::State& state, int depth, float sigma, int threads) {
  cv::setNumThreads(threads);
  const cv::Mat source = CvSource(depth);
  cv::Mat target;
  for (auto _ : state) CvBlur(source, target, sigma);
  cv::setNumThreads(1);
}
#endif

#if DAUBERY_BENCH_OPENCV
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Ours and OpenCV's GaussianBlur alternately in one loop, so both meet the
// same load on a shared machine; the best of each is kept. One thread is
// timed in thread CPU time (what a busy machine steals is left out), more
// threads in wall time.
void Paired(benchmark::State& state, int depth, float sigma, int threads) {
  cv::setNumThreads(threads);
  const cv::Mat source = CvSource(depth);
  cv::Mat target;
  // One thread blurs the photograph in place: the same bytes read and
  // written as OpenCV's source to target.
  std::unique_ptr<StripBlur<unsigned char>> strips8;
  std::unique_ptr<StripBlur<unsigned short>> strips16;
  if (threads > 1 && depth == 1) strips8 = std::make_unique<StripBlur<unsigned char>>(sigma, threads);
  if (threads > 1 && depth == 2) strips16 = std::make_unique<StripBlur<unsigned short>>(sigma, threads);
  auto ours = [&] {
    if (strips8)
      strips8->Run();
    else if (strips16)
      strips16->Run();
    else if (depth == 1)
      BlurImage(Photo<unsigned char>(), kPhoto, sigma, sigma, 1, nullptr, nullptr, 0, 1);
    else
      BlurImage(Photo<unsigned short>(), kPhoto, sigma, sigma, 1, nullptr, nullptr, 0, 1);
  };
  auto timed = [&](auto&& run) {
    const double c0 = ThreadCpuMs();
    const auto t0 = Clock::now();
    run();
    return threads == 1 ? ThreadCpuMs() - c0
                        : std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  ours();
  double bestOurs = 1e300, bestPeer = 1e300;
  for (auto _ : state) {
    bestOurs = std::min(bestOurs, timed(ours));
    bestPeer = std::min(bestPeer, timed([&] { CvBlur(source, target, sigma); }));
  }
  cv::setNumThreads(1);
  state.counters["ours_ms"] = bestOurs;
  state.counters["opencv_ms"] = bestPeer;
  state.counters["x_opencv"] = bestOurs / bestPeer;
}
#endif

const char* DepthName(int depth) { return depth == 1 ? "8bit" : depth == 2 ? "16bit" : "float"; }

bool RegisterAll() {
  for (int depth : {1, 2, 4}) {
    const std::string d = DepthName(depth);
    benchmark::RegisterBenchmark(("blur_memcpy_" + d).c_str(), Memcpy, depth)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (float sigma : {1.0f, 3.0f, 10.0f, 50.0f}) {
      const std::string s = std::to_string(int(sigma));
      benchmark::RegisterBenchmark(("blur_ours_" + d + "/sigma" + s).c_str(), Ours, depth, sigma)
          ->Unit(benchmark::kMillisecond)->UseRealTime();
#if DAUBERY_BENCH_OPENCV
      benchmark::RegisterBenchmark(("blur_opencv_" + d + "/sigma" + s).c_str(), OpenCv, depth, sigma, 1)
          ->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
    }
  }
  for (float sigma : {1.0f, 3.0f, 10.0f, 50.0f}) {
    const std::string s = std::to_string(int(sigma));
    benchmark::RegisterBenchmark(("blur_ours_8bit_8threads/sigma" + s).c_str(), OursEightThreads, sigma)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
#if DAUBERY_BENCH_OPENCV
    benchmark::RegisterBenchmark(("blur_opencv_8bit_8threads/sigma" + s).c_str(), OpenCv, 1, sigma, 8)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
  }
#if DAUBERY_BENCH_OPENCV
  for (int threads : {1, 8})
    for (int depth : {1, 2})
      for (float sigma : {0.5f, 1.0f, 2.0f, 3.0f, 5.0f, 10.0f}) {
        char name[64];
        std::snprintf(name, sizeof(name), "blur_paired_%s_%dthreads/sigma%g", DepthName(depth),
                      threads, double(sigma));
        benchmark::RegisterBenchmark(name, Paired, depth, sigma, threads)
            ->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
      }
#endif
  return true;
}

const bool kRegistered = RegisterAll();

}  // namespace
