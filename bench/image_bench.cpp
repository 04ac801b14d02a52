// Resize and bit-depth conversion of a 4000 x 3000 RGB photograph, beside a
// memcpy of the same pixels (what memory bandwidth allows) and, when built
// with DAUBERY_BENCH_OPENCV, OpenCV on the same data. Ends with a summary of
// the ratios; run with --benchmark_repetitions=5 on a busy machine.
#include <benchmark/benchmark.h>

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "image/fixed_halving.h"
#include "image/image.h"
#include "image/image_resize.h"
#include "image/resample.h"

#if DAUBERY_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The photograph starts at (0, 0), so rowBytes times its height covers the whole buffer;
// PhotoBytes and Memcpy rely on that.
const Rect kPhotoRect(0, 0, 4000, 3000);
const Rect kMegapixel(0, 0, 1155, 866);
// The mild down-scales of the working images and the preview pyramid.
const Rect kTwoThirds(0, 0, 2667, 2000);
// Exactly 2:1 in both directions. main compares against this rectangle to decide which target also
// gets the float-pass and AVX2 variants, so changing its size changes what those variants measure.
const Rect kHalf(0, 0, 2000, 1500);
// 4000 / 3 is cut to 1333, so the horizontal ratio is slightly above 3 while the vertical one is
// exactly 3.
const Rect kThird(0, 0, 1333, 1000);
const Rect kQuarter(0, 0, 1000, 750);
const Rect kEighth(0, 0, 500, 375);

// Smooth gradients with some grain, filled once per sample type.
template <typename T>
const Image<T>& Photo() {
  // Built on the first call for each T and kept until the process ends, so references and cv::Mat
  // headers onto its pixels stay valid. The benchmarks call Photo before their timed loops, which
  // keeps the filling out of the measurements.
  static const Image<T>* photo = [] {
    auto* image = new Image<T>(PixelFormat::RGB(), kPhotoRect);
    // Full scale is 255 for 8-bit samples and 32768, not 65535, for 16-bit ones. The largest
    // product below, 6998 * 32768, still fits an int.
    const int top = sizeof(T) == 1 ? 255 : 32768;
    uint32_t grain = 1;
    for (int y = kPhotoRect.top; y < kPhotoRect.bottom; ++y) {
      T* p = image->PixelAddress(kPhotoRect.left, y);
      for (int x = kPhotoRect.left; x < kPhotoRect.right; ++x, p += 3) {
        // The unsigned product wraps modulo 2^32, and the fixed start value gives the same grain
        // in every run. The top four bits, 0 to 15, become noise from -8 to 7.
        grain = grain * 1664525u + 1013904223u;
        const int noise = int(grain >> 28) - 8;
        // Noise is scaled to the sample range: 7 adds 7 * 255 / 256 = 6 in 8-bit and 896 in
        // 16-bit. The clamp is needed at the edges, where x = 3999 gives 254 + 6 = 260 and must
        // stop at 255 instead of wrapping in T.
        p[0] = T(std::clamp((x * top) / 4000 + noise * top / 256, 0, top));
        p[1] = T(std::clamp((y * top) / 3000 + noise * top / 256, 0, top));
        p[2] = T(std::clamp(((x + y) * top) / 7000 - noise * top / 256, 0, top));
      }
    }
    return image;
  }();
  return *photo;
}

// Counts source bytes, including any row padding. The resize and conversion benchmarks all report
// throughput against this figure, whatever the size of their output, so their rates can be
// compared.
template <typename T>
int64_t PhotoBytes() {
  return int64_t(Photo<T>().buffer.rowBytes) * kPhotoRect.Height();
}

int Threads(bool all) { return all ? QThread::idealThreadCount() : 1; }

// floatPass: exact halvings take the float pass instead of the integer one;
// avx2: the integer pass keeps to its AVX2 kernels. Both sides write into an
// output made once and reused (OpenCV keeps its dst Mat after the first
// call), so neither pays for allocation or first-touch page faults in the
// timed loop.
template <typename T>
void ResizeOurs(benchmark::State& state, Rect to, bool allThreads, bool floatPass = false, bool avx2 = false) {
  const Image<T>& photo = Photo<T>();
  Image<T> out(PixelFormat::RGB(), to);
  // Both switches outlive this call and all benchmarks share one process, so the earlier values
  // are kept and put back after the loop. Without that, a float-pass or AVX2 run would change the
  // runs that follow it.
  const bool previous = SetResampleFixedHalving(!floatPass);
  const bool previousWidest = fixed_halving::SetAvx512Kernels(!avx2);
  for (auto _ : state) {
    KWResult result;
    ImageResize::ScaleBuffer(result, out.buffer, photo.buffer, int(sizeof(T)), photo.format, kPhotoRect, to,
                             kResampleLinear, Threads(allThreads));
    benchmark::DoNotOptimize(result);
    // Makes the compiler treat the output pixels as read, so the writes cannot be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
  fixed_halving::SetAvx512Kernels(previousWidest);
  SetResampleFixedHalving(previous);
  state.SetBytesProcessed(state.iterations() * PhotoBytes<T>());
}

void ConvertOurs(benchmark::State& state) {
  const Image<unsigned short>& photo = Photo<unsigned short>();
  Image<unsigned char> out(PixelFormat::RGB(), kPhotoRect);
  for (auto _ : state) {
    photo.CopyTo8Bit(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * PhotoBytes<unsigned short>());
}

// Copies the photograph's block in one piece, or in one band per thread.
template <typename T>
void Memcpy(benchmark::State& state, bool allThreads) {
  const Image<T>& photo = Photo<T>();
  const size_t bytes = size_t(PhotoBytes<T>());
  // The vector zero-fills its storage, so the pages are touched before timing starts.
  std::vector<unsigned char> out(bytes);
  const int bands = Threads(allThreads);
  std::vector<int> bandIndex;
  for (int i = 0; i < bands; ++i) bandIndex.push_back(i);
  for (auto _ : state) {
    if (bands == 1) {
      std::memcpy(out.data(), photo.buffer.pixels, bytes);
    } else {
      // Returns only when every band is copied, so an iteration covers the whole block.
      QtConcurrent::blockingMap(bandIndex, [&](int band) {
        // Each band ends where the next begins, so rounding leaves neither gap nor overlap: 100
        // bytes in 3 bands give 0-33, 33-66 and 66-100. Multiplying before dividing makes the last
        // band end exactly at bytes.
        const size_t from = bytes * size_t(band) / size_t(bands), to = bytes * size_t(band + 1) / size_t(bands);
        std::memcpy(out.data() + from, photo.buffer.pixels + from, to - from);
      });
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

#if DAUBERY_BENCH_OPENCV
// A header over the photograph's own pixels, with no copy and no ownership. It must only serve as
// a source, since writing through it would alter the picture for every later benchmark.
template <typename T>
cv::Mat PhotoMat() {
  const Image<T>& photo = Photo<T>();
  return cv::Mat(kPhotoRect.Height(), kPhotoRect.Width(), sizeof(T) == 1 ? CV_8UC3 : CV_16UC3,
                 photo.buffer.pixels, size_t(photo.buffer.rowBytes));
}

template <typename T>
void ResizeOpenCV(benchmark::State& state, Rect to, int interpolation, bool allThreads) {
  // OpenCV's thread count is a process-wide setting, so each OpenCV benchmark sets it again
  // instead of inheriting the previous one's.
  cv::setNumThreads(allThreads ? cv::getNumberOfCPUs() : 1);
  const cv::Mat photo = PhotoMat<T>();
  cv::Mat out;
  for (auto _ : state) {
    cv::resize(photo, out, cv::Size(to.Width(), to.Height()), 0, 0, interpolation);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * PhotoBytes<T>());
}

void ConvertOpenCV(benchmark::State& state) {
  cv::setNumThreads(cv::getNumberOfCPUs());
  const cv::Mat photo = PhotoMat<unsigned short>();
  cv::Mat out;
  for (auto _ : state) {
    // The factor maps the 16-bit full scale of 32768 to 255.
    photo.convertTo(out, CV_8U, 255.0 / 32768.0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * PhotoBytes<unsigned short>());
}
#endif

// Holds benchmark names, which the summary uses as keys into the reporter's times. A name that
// differs from the registered one drops its line silently.
struct Comparison {
  std::string ours;
  std::vector<std::string> others;
};

// Real time is needed because CPU time counts the main thread only and would miss work done on
// pool threads.
template <typename F>
void Register(const std::string& name, F function) {
  benchmark::RegisterBenchmark(name.c_str(), function)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  struct Target { const char* name; Rect rect; };
  const Target targets[] = {{"1mp", kMegapixel}, {"two_thirds", kTwoThirds}, {"half", kHalf},
                             {"third", kThird},     {"quarter", kQuarter},      {"eighth", kEighth}};
  std::vector<Comparison> comparisons;

  for (const bool all : {true, false}) {
    const std::string threads = all ? "all_threads" : "one_thread";
    for (const Target& target : targets) {
      for (const int bits : {8, 16}) {
        const std::string what = "resize_" + std::to_string(bits) + "bit_to_" + target.name + "/" + threads;
        Comparison c{"daubery/" + what, {}};
        const Rect to = target.rect;
        // The lambdas run long after these loops have ended, so they capture by value; a reference
        // to a loop variable would dangle.
        if (bits == 8) Register(c.ours, [to, all](benchmark::State& s) { ResizeOurs<unsigned char>(s, to, all); });
        else Register(c.ours, [to, all](benchmark::State& s) { ResizeOurs<unsigned short>(s, to, all); });
        if (to == kHalf) {
          const std::string name = "daubery_float_pass/" + what;
          if (bits == 8)
            Register(name, [to, all](benchmark::State& s) { ResizeOurs<unsigned char>(s, to, all, true); });
          else
            Register(name, [to, all](benchmark::State& s) { ResizeOurs<unsigned short>(s, to, all, true); });
          c.others.push_back(name);
          const std::string avx2 = "daubery_avx2/" + what;
          if (bits == 8)
            Register(avx2, [to, all](benchmark::State& s) { ResizeOurs<unsigned char>(s, to, all, false, true); });
          else
            Register(avx2, [to, all](benchmark::State& s) { ResizeOurs<unsigned short>(s, to, all, false, true); });
          c.others.push_back(avx2);
        }
#if DAUBERY_BENCH_OPENCV
        for (const auto& method : {std::make_pair("area", int(cv::INTER_AREA)), std::make_pair("linear", int(cv::INTER_LINEAR))}) {
          const std::string name = "opencv_" + std::string(method.first) + "/" + what;
          const int interpolation = method.second;
          if (bits == 8)
            Register(name, [to, interpolation, all](benchmark::State& s) { ResizeOpenCV<unsigned char>(s, to, interpolation, all); });
          else
            Register(name, [to, interpolation, all](benchmark::State& s) { ResizeOpenCV<unsigned short>(s, to, interpolation, all); });
          c.others.push_back(name);
        }
#endif
        // Refers to the copies registered once per thread setting after the target loop. They move
        // the full source, so the same time stands beside every target size.
        c.others.push_back("memcpy_" + std::to_string(bits) + "bit/" + threads);
        comparisons.push_back(c);
      }
    }
    Register("memcpy_8bit/" + threads, [all](benchmark::State& s) { Memcpy<unsigned char>(s, all); });
    Register("memcpy_16bit/" + threads, [all](benchmark::State& s) { Memcpy<unsigned short>(s, all); });
  }

  Register("daubery/convert_16_to_8bit", ConvertOurs);
  Comparison convert{"daubery/convert_16_to_8bit", {}};
#if DAUBERY_BENCH_OPENCV
  Register("opencv/convert_16_to_8bit", ConvertOpenCV);
  convert.others.push_back("opencv/convert_16_to_8bit");
#endif
  convert.others.push_back("memcpy_16bit/one_thread");
  comparisons.push_back(convert);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nSummary (best real time; ratio > 1 means the other takes longer than ours):\n");
  for (const Comparison& c : comparisons) {
    const auto ours = reporter.times.find(c.ours);
    // A benchmark left out by a command-line filter has no time and is skipped, here and for the
    // others below.
    if (ours == reporter.times.end()) continue;
    std::printf("  %-46s %8.2f ms\n", c.ours.c_str(), ours->second);
    for (const std::string& other : c.others) {
      const auto it = reporter.times.find(other);
      if (it == reporter.times.end()) continue;
      // With ours at 4 ms and the other at 6 ms, the ratio is 1.50.
      std::printf("      %-42s %8.2f ms  ratio %.2f\n", other.c_str(), it->second, it->second / ours->second);
    }
  }
  return 0;
}
