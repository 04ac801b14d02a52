// K-means training on an 800 x 600 working image and Segment throughput on
// 12-megapixel tiles. A clustering pass is timed from the progress reports
// that open each pass, so the Lab conversion (its own benchmark) stays out
// of it. With DAUBERY_BENCH_OPENCV, cv::kmeans on the same Lab data, one
// thread, timed per iteration.
#include <benchmark/benchmark.h>

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "image/color_conversion.h"
#include "image/sample_picture.h"
#include "paint/analysis/segmenter.h"

#if DAUBERY_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;

const Rect kWorkingRect(0, 0, 800, 600);
constexpr int kPasses = 3;

const Image<unsigned char>& WorkingImage() {
  static const auto image = MakeSamplePicture8(kWorkingRect.Width(), kWorkingRect.Height());
  return *image;
}

// The first report that reaches 0.3 ends the conversion; the next one
// opens the first clustering pass.
struct PassClock : ProgressUpdateSink {
  void SetProgress(double fraction) override {
    if (reachedPasses) return;
    if (!converted) {
      if (fraction < 0.3) return;
      converted = true;
      conversionEnd = Clock::now();
      return;
    }
    reachedPasses = true;
    firstPass = Clock::now();
  }
  bool converted = false;
  bool reachedPasses = false;
  Clock::time_point conversionEnd;
  Clock::time_point firstPass;
};

void TrainPass(benchmark::State& state) {
  const int clusters = int(state.range(0));
  // A negative threshold makes every pass run.
  Segmenter<unsigned char, unsigned char> segmenter(kPasses, -1, kWorkingRect);
  double conversionSeconds = 0;
  for (auto _ : state) {
    PassClock clock;
    const Clock::time_point start = Clock::now();
    segmenter.Train(WorkingImage(), clusters, 0.0, 1, nullptr, &clock);
    const Clock::time_point end = Clock::now();
    conversionSeconds += std::chrono::duration<double>(clock.conversionEnd - start).count();
    state.SetIterationTime(std::chrono::duration<double>(end - clock.firstPass).count() / kPasses);
  }
  state.counters["conversion_ms"] = 1e3 * conversionSeconds / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * kWorkingRect.Area());
}
BENCHMARK(TrainPass)->Arg(3)->Arg(8)->Arg(12)->UseManualTime()->Unit(benchmark::kMillisecond);

void TrainConversion(benchmark::State& state) {
  Segmenter<unsigned char, unsigned char> segmenter(0, -1, kWorkingRect);
  for (auto _ : state) segmenter.Train(WorkingImage(), 8, 0.0, 1, nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * kWorkingRect.Area());
}
BENCHMARK(TrainConversion)->Unit(benchmark::kMillisecond);

#if DAUBERY_BENCH_OPENCV
// The working image's Lab colours as N x 3 floats.
const cv::Mat& LabSamples() {
  static const cv::Mat samples = [] {
    const Image<unsigned char>& image = WorkingImage();
    cv::Mat m(int(kWorkingRect.Area()), 3, CV_32F);
    int row = 0;
    for (int y = 0; y < kWorkingRect.bottom; ++y)
      for (int x = 0; x < kWorkingRect.right; ++x, ++row) {
        const unsigned char* p = image.PixelAddress(x, y);
        const float rgb[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
        RgbToLabF(rgb, m.ptr<float>(row));
      }
    return m;
  }();
  return samples;
}

// Time of (1 + kPasses) iterations less that of one, per iteration, so the
// random start and the final compactness stay out.
void OpenCvKmeansIteration(benchmark::State& state) {
  cv::setNumThreads(1);
  const int clusters = int(state.range(0));
  const cv::Mat& samples = LabSamples();
  cv::Mat labels, centres;
  auto run = [&](int iterations) {
    cv::setRNGSeed(1);
    const Clock::time_point start = Clock::now();
    cv::kmeans(samples, clusters, labels, cv::TermCriteria(cv::TermCriteria::COUNT, iterations, 0), 1,
               cv::KMEANS_RANDOM_CENTERS, centres);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  for (auto _ : state) {
    const double one = run(1);
    const double more = run(1 + kPasses);
    state.SetIterationTime(std::max(0.0, more - one) / kPasses);
  }
  state.SetItemsProcessed(state.iterations() * kWorkingRect.Area());
}
BENCHMARK(OpenCvKmeansIteration)->Arg(3)->Arg(8)->Arg(12)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

template <typename T>
std::shared_ptr<Image<T>> Picture12MP();
template <>
std::shared_ptr<Image<unsigned char>> Picture12MP() {
  static const auto picture = MakeSamplePicture8(4000, 3000);
  return picture;
}
template <>
std::shared_ptr<Image<unsigned short>> Picture12MP() {
  static const auto picture = MakeSamplePicture16(4000, 3000);
  return picture;
}

// Tiles of a 12-megapixel picture, each copied out of the picture and
// segmented in place as the tile tasks do: on the thread pool (argument 1)
// or one after another on this thread (argument 0).
template <typename T>
void SegmentTiles(benchmark::State& state) {
  const auto picture = Picture12MP<T>();
  Segmenter<T, unsigned char> segmenter(3, 100, picture->GetRect());
  segmenter.Train(WorkingImage(), 8, 0.1, 1, nullptr, nullptr);
  const std::vector<Rect> tiles = picture->GetRect().SplitIntoTiles(512);
  auto segment = [&](const Rect& r) {
    Image<T> tile(picture->format, r);
    tile.CopyFrom(*picture);
    segmenter.Segment(tile, nullptr, nullptr);
    benchmark::DoNotOptimize(tile.buffer.pixels);
  };
  for (auto _ : state) {
    if (state.range(0)) {
      QtConcurrent::blockingMap(tiles, segment);
    } else {
      for (const Rect& r : tiles) segment(r);
    }
  }
  state.counters["MP/s"] = benchmark::Counter(
      double(state.iterations()) * double(picture->GetRect().Area()) * 1e-6, benchmark::Counter::kIsRate);
}
BENCHMARK_TEMPLATE(SegmentTiles, unsigned char)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(SegmentTiles, unsigned short)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
