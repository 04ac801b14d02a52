// Throughput of the two stroke renderers on one 2048 x 2048 tile: 100 000
// dabs, or 100 000 four-point ribbons, of width 20 or 100, 8-bit and 16-bit.
// The figure is nominal covered pixels per second: a dab covers about
// width x (length + width), a ribbon width x its chord length.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "image/random_generator.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "paint/toolkit/pixel_values.h"

namespace {

// Each benchmark draws its strokes from a fixed seed, builds a tile with its paint operations, and
// then times only the render call. The nominal area is summed while the strokes are made and
// becomes a rate at the end. The tile is not cleared between iterations, so each one paints over
// the result of the one before.
constexpr int kSide = 2048;
constexpr int kCount = 100000;

std::shared_ptr<Image<unsigned char>> RoundBrush() {
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 64, 64));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The distance from the centre of the 64 x 64 brush, in units of its 32-pixel radius. At
      // (31, 31) it is about 0.022, which gives an alpha of 249; at the corner it is about 1.39,
      // which gives 0.
      const double r = std::hypot((x - 31.5) / 32.0, (y - 31.5) / 32.0);
      // The remainder keeps the texture between 128 and 227, so the cast cannot overflow.
      brush->PixelAddress(x, y)[0] = static_cast<unsigned char>(128 + (x * 7 + y * 3) % 100);
      brush->PixelAddress(x, y)[1] = static_cast<unsigned char>(r < 1.0 ? 255 * (1.0 - r) : 0);
    }
  return brush;
}

// Advances the caller's generator by three calls, so moving or dropping a use changes every stroke
// made after it.
Pixel<unsigned char> Color(RandomGenerator& random) {
  Pixel<unsigned char> c(PixelFormat(kColorModelRGB, 3, true, 1, 1));
  for (int k = 0; k < 3; ++k) c[k] = static_cast<unsigned char>(random.NextInt(256));
  c[3] = 255;
  return c;
}

template <typename T>
struct Tile {
  // The images come before the constructor body, which fills them and then hands them to
  // BuildPaintOperations. The relief is 16-bit whatever T is.
  Image<T> color{PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, kSide, kSide)};
  Image<unsigned short> relief{PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, kSide, kSide)};
  RasterOperationList ops;
  explicit Tile(float width) {
    FillImage(color, Pixel<T>(color.format));
    FillImage(relief, Pixel<unsigned short>(relief.format));
    BuildPaintOperations<T>(color, relief, ops, 8, width, 1.0, 0.5, 5, 0.6f, {RoundBrush()});
  }
};

template <typename T>
void BM_BrushDabs(benchmark::State& state) {
  const float width = float(state.range(0));
  // The fixed seed gives the 8-bit and the 16-bit run the same dabs, so their figures can be
  // compared.
  RandomGenerator random(7);
  std::vector<BrushDab> dabs(kCount);
  double area = 0.0;
  for (BrushDab& d : dabs) {
    d.x = float(random.NextDouble(0, kSide));
    d.y = float(random.NextDouble(0, kSide));
    d.width = width;
    // The length averages one width, so a dab covers about 2 x width x width: 800 pixels at width
    // 20, or some 80 million for all dabs, about 19 layers over the tile.
    const double angle = random.NextDouble(0, 6.283185307179586), length = random.NextDouble(0, 2.0 * width);
    d.dx = float(std::cos(angle) * length);
    d.dy = float(std::sin(angle) * length);
    d.color = Color(random);
    // Parts that fall outside the tile are counted too, which is why the figure is nominal.
    area += double(width) * (length + width);
  }
  Tile<T> tile(width);
  DummyAbortTester abort;
  NullProgressSink progress;
  const WorkToImageTransformF identity;
  for (auto _ : state) {
    RenderBrushDabs<T>(dabs, tile.color, tile.relief, tile.color.GetRect(), tile.ops, identity, &abort, &progress);
    benchmark::DoNotOptimize(tile.color.PixelAddress(0, 0));
  }
  // The area is that of one iteration; this flag multiplies it by the iteration count before
  // dividing by the time.
  state.counters["px/s"] = benchmark::Counter(area, benchmark::Counter::kIsIterationInvariantRate);
}

template <typename T>
void BM_CurveStrokes(benchmark::State& state) {
  const double width = double(state.range(0));
  RandomGenerator random(11);
  std::vector<CurveStroke> strokes(kCount);
  double area = 0.0;
  for (CurveStroke& c : strokes) {
    c.width = width;
    PointD p{random.NextDouble(0, kSide), random.NextDouble(0, kSide)};
    const double angle = random.NextDouble(0, 6.283185307179586), step = width;
    for (int k = 0; k < 4; ++k) {
      c.points.push_back(p);
      // Each step is one width long and turns by another 0.3 radians. The step after the fourth
      // point is unused, so three steps make a chord of about 2.91 widths: 58 pixels at width 20,
      // or a nominal 1164 pixels of area.
      p.x += std::cos(angle + 0.3 * k) * step;
      p.y += std::sin(angle + 0.3 * k) * step;
    }
    c.color = Color(random);
    area += width * std::hypot(c.points[3].x - c.points[0].x, c.points[3].y - c.points[0].y);
  }
  Tile<T> tile{float(width)};
  DummyAbortTester abort;
  const WorkToImageTransform identity;
  for (auto _ : state) {
    RenderCurveStrokes<T>(strokes, tile.color, tile.ops, identity, abort);
    benchmark::DoNotOptimize(tile.color.PixelAddress(0, 0));
  }
  state.counters["px/s"] = benchmark::Counter(area, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_TEMPLATE(BM_BrushDabs, unsigned char)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BrushDabs, unsigned short)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CurveStrokes, unsigned char)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CurveStrokes, unsigned short)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
