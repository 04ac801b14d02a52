// Poisson-disc seeds over a 12-megapixel area (4000 x 3000 from (-d, -d)),
// with d = 0 and with d = the fill strokes' margin ceil(size) for the brush
// size that gives the spacing at the Paint density 0.9, at spacings 1, 2, 5,
// 20 and 50. The peer is a plain Bridson sampler (k = 30) over the same area
// and spacing, written here.
//
// Printed: seeds/s; tries per accepted point (over the five tiles, or over
// Bridson's candidates); the peak grid bytes; x_memcpy, our time over a
// memcpy of the produced points (16 bytes each); vs_bridson, our seeds per
// second over Bridson's. Goal: vs_bridson > 1 at every spacing and >= 20 at
// spacings 1 to 5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "paint/toolkit/poisson_seeds.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 4000, kHeight = 3000, kSeed = 12345;

// The seed area's margin when these seeds feed the fill strokes.
int FillMargin(double spacing) { return int(std::ceil(spacing / ((1.0 - 0.9) * 0.6000000000000001 + 0.2))); }

Rect AreaFor(bool margin, double spacing) {
  const int d = margin ? FillMargin(spacing) : 0;
  return Rect(-d, -d, kWidth - d, kHeight - d);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- The peer: Bridson's sampler, k = 30 ------------------------------------

struct BridsonResult {
  size_t points = 0;
  double seconds = 0.0;
  double triesPerPoint = 0.0;
  size_t gridBytes = 0;
};

// splitmix64: a fast, decent generator for the peer.
struct FastRandom {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
};

size_t Bridson(std::vector<PointD>& out, const Rect& area, double r, uint64_t seed, uint64_t& candidates,
               size_t& gridBytes) {
  const double cell = r / std::sqrt(2.0);
  const int gw = int(std::ceil(area.Width() / cell)), gh = int(std::ceil(area.Height() / cell));
  std::vector<int32_t> grid(size_t(gw) * gh, -1);
  gridBytes = grid.size() * sizeof(int32_t);
  std::vector<int32_t> active;
  FastRandom rng{seed};
  const double r2 = r * r;
  auto cellX = [&](double x) { return std::min(gw - 1, int((x - area.left) / cell)); };
  auto cellY = [&](double y) { return std::min(gh - 1, int((y - area.top) / cell)); };
  auto add = [&](PointD p) {
    grid[size_t(cellY(p.y)) * gw + cellX(p.x)] = int32_t(out.size());
    active.push_back(int32_t(out.size()));
    out.push_back(p);
  };
  out.clear();
  candidates = 0;
  add(PointD{area.left + rng.Uniform() * area.Width(), area.top + rng.Uniform() * area.Height()});
  while (!active.empty()) {
    const size_t slot = size_t(rng.Next() % active.size());
    const PointD c = out[size_t(active[slot])];
    bool found = false;
    for (int k = 0; k < 30 && !found; ++k) {
      ++candidates;
      const double angle = rng.Uniform() * 6.283185307179586;
      const double radius = r * (1.0 + rng.Uniform());
      const PointD p{c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
      if (!(p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom)) continue;
      const int cx = cellX(p.x), cy = cellY(p.y);
      bool clear = true;
      for (int y = std::max(0, cy - 2); y <= std::min(gh - 1, cy + 2) && clear; ++y) {
        for (int x = std::max(0, cx - 2); x <= std::min(gw - 1, cx + 2); ++x) {
          const int32_t i = grid[size_t(y) * gw + x];
          if (i < 0) continue;
          const double dx = out[size_t(i)].x - p.x, dy = out[size_t(i)].y - p.y;
          if (dx * dx + dy * dy < r2) {
            clear = false;
            break;
          }
        }
      }
      if (clear) {
        add(p);
        found = true;
      }
    }
    if (!found) {
      active[slot] = active.back();
      active.pop_back();
    }
  }
  return out.size();
}

BridsonResult RunBridson(const Rect& area, double spacing) {
  BridsonResult result;
  std::vector<PointD> points;
  uint64_t candidates = 0;
  const Clock::time_point start = Clock::now();
  result.points = Bridson(points, area, spacing, kSeed, candidates, result.gridBytes);
  result.seconds = Seconds(Clock::now() - start);
  result.triesPerPoint = double(candidates) / double(result.points);
  return result;
}

// Bridson's figures, from its own benchmark or measured on first use.
std::map<std::pair<bool, double>, BridsonResult>& BridsonCache() {
  static std::map<std::pair<bool, double>, BridsonResult> cache;
  return cache;
}

const BridsonResult& BridsonFor(bool margin, double spacing) {
  auto& cache = BridsonCache();
  auto it = cache.find({margin, spacing});
  if (it == cache.end()) it = cache.emplace(std::make_pair(margin, spacing), RunBridson(AreaFor(margin, spacing), spacing)).first;
  return it->second;
}

// ---- Reference figures of our seeds -----------------------------------------

// The five tiles as the generator samples them: tries per accepted point and
// the largest grid.
std::pair<double, size_t> TileFigures(const Rect& area, double spacing) {
  const int b = TiledPoissonTileSide(spacing);
  const Rect tile(area.left, area.top, b, b);
  DummyAbortTester never;
  NullProgressSink sink;
  int64_t tries = 0, accepted = 0;
  size_t gridBytes = 0;
  for (int k = 0; k < 5; ++k) {
    PoissonDiscSampler sampler(tile, spacing, true);
    sampler.Random().SetSeed((kSeed + k) % 1000);
    accepted += sampler.ThrowDarts(&never, &sink, 0.0, 1.0, 2, 1.48);
    tries += sampler.Tries();
    gridBytes = std::max(gridBytes, sampler.Grid().ByteSize());
  }
  return {double(tries) / double(accepted), gridBytes};
}

// Best of three memcpys of `count` points into a touched destination.
double MemcpySeconds(size_t count) {
  std::vector<PointD> from(count, PointD{1.0, 2.0}), to(count);
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const Clock::time_point start = Clock::now();
    std::memcpy(static_cast<void*>(to.data()), from.data(), count * sizeof(PointD));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

const double kSpacings[] = {1.0, 2.0, 5.0, 20.0, 50.0};

void BM_BridsonSeeds(benchmark::State& state) {
  const bool margin = state.range(0) != 0;
  const double spacing = kSpacings[state.range(1)];
  BridsonResult result;
  for (auto _ : state) {
    result = RunBridson(AreaFor(margin, spacing), spacing);
    state.SetIterationTime(result.seconds);
  }
  BridsonCache()[{margin, spacing}] = result;
  state.counters["seeds/s"] = benchmark::Counter(double(result.points) / result.seconds);
  state.counters["tries/pt"] = result.triesPerPoint;
  state.counters["grid_B"] = double(result.gridBytes);
  state.counters["seeds"] = double(result.points);
  state.SetLabel(margin ? "d = margin" : "d = 0");
}

void BM_TiledPoissonSeeds(benchmark::State& state) {
  const bool margin = state.range(0) != 0;
  const double spacing = kSpacings[state.range(1)];
  const Rect area = AreaFor(margin, spacing);
  DummyAbortTester never;
  NullProgressSink sink;
  size_t count = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    std::vector<PointD> out;
    const Clock::time_point start = Clock::now();
    count = size_t(GenerateTiledPoissonSeeds<unsigned char>(out, area, spacing, kSeed, &never, &sink));
    benchmark::DoNotOptimize(out.data());
    seconds += Seconds(Clock::now() - start);
  }
  const double perRun = seconds / double(state.iterations());
  const std::pair<double, size_t> tiles = TileFigures(area, spacing);
  const BridsonResult& peer = BridsonFor(margin, spacing);
  state.counters["seeds/s"] = benchmark::Counter(double(count) / perRun);
  state.counters["tries/pt"] = tiles.first;
  state.counters["grid_B"] = double(tiles.second);
  state.counters["seeds"] = double(count);
  state.counters["x_memcpy"] = perRun / MemcpySeconds(count);
  state.counters["vs_bridson"] = (double(count) / perRun) / (double(peer.points) / peer.seconds);
  state.SetLabel(margin ? "d = margin" : "d = 0");
}

void Arguments(benchmark::internal::Benchmark* b) {
  for (int margin : {0, 1})
    for (int s = 0; s < 5; ++s) b->Args({margin, s});
  b->ArgNames({"margin", "spacing_index"});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BridsonSeeds)->Apply(Arguments)->UseManualTime()->Iterations(1);
BENCHMARK(BM_TiledPoissonSeeds)->Apply(Arguments);

}  // namespace
