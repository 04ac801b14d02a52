/*
 * Checks the tiled Poisson seed generator from its parts up to its whole output: tile size,
 * distance queries in the grids, sampled tiles, then the assembled seeds. Several tests rebuild
 * the expected output themselves, by sampling the five tiles, drawing one per cell and shifting
 * and clipping its points, and compare it with the generator's result exactly and in order. That
 * works only while the sampler arguments, tile seeds and order of draws here match the
 * generator's, so a change to any of them has to be made on both sides.
 */
#include "paint/toolkit/poisson_seeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Counts polls and aborts from poll number `abortAt` on (never when 0).
struct CountingAbort : AbortTester {
  int polls = 0;
  int abortAt = 0;
  bool IsAborted() override { return abortAt > 0 && polls >= abortAt; }
  void ThrowIfAborted() override {
    ++polls;
    if (abortAt > 0 && polls >= abortAt) throw RenderAbortException();
  }
};

std::vector<PointD> Seeds(const Rect& area, double spacing, int seed) {
  std::vector<PointD> out;
  DummyAbortTester never;
  NullProgressSink sink;
  GenerateTiledPoissonSeeds<unsigned char>(out, area, spacing, seed, &never, &sink);
  return out;
}

// The five tiles as the generator samples them.
std::vector<std::vector<PointD>> Tiles(const Rect& tile, double spacing, int seed) {
  std::vector<std::vector<PointD>> tiles(5);
  DummyAbortTester never;
  NullProgressSink sink;
  for (int k = 0; k < 5; ++k) {
    PoissonDiscSampler sampler(tile, spacing, true);
    // The seed must be set before any darts are thrown. Tile seeds wrap at 1000: seed 998 gives
    // 998, 999, 0, 1, 2. A negative seed stays negative, since % keeps the sign: -5 gives -5 to
    // -1.
    sampler.Random().SetSeed((seed + k) % 1000);
    sampler.ThrowDarts(&never, &sink, 0.0, 1.0, 2, 1.48);
    // The second argument divides the coordinates, so 1.0 returns them unchanged.
    sampler.CollectPoints(tiles[k], 1.0);
  }
  return tiles;
}

// Left and top belong to the rectangle, right and bottom don't, so a point on a shared edge falls
// in just one of two neighbouring cells.
bool Inside(const PointD& p, const Rect& r) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Compares coordinates exactly and in order; the same points in another order count as different.
bool SamePoints(const std::vector<PointD>& a, const std::vector<PointD>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// In these cases the side is 20 times the spacing, held between 10 and 1000, except that the
// enormous spacings fall back to 10. The sampler then caps its spacing at a fifth of the side: 300
// on a side of 1000 becomes 200, and 1e12 on a side of 10 becomes 2, so a tile has room for
// several points.
TEST(PoissonSeedsTest, TileSideAndSamplingSpacing) {
  struct Case {
    double spacing;
    int side;
    double samplingSpacing;  // of a tile starting at the origin
  };
  const Case cases[] = {
      {0.3, 10, 0.3},      {0.5, 10, 0.5},        {1.0, 20, 1.0},
      {5.0, 100, 5.0},     {100.0, 1000, 100.0},  {300.0, 1000, 200.0},
      {1e8, 1000, 200.0},  {1e12, 10, 2.0},       {std::numeric_limits<double>::infinity(), 10, 2.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TiledPoissonTileSide(c.spacing), c.side) << c.spacing;
    const PoissonDiscSampler sampler(Rect(0, 0, c.side, c.side), c.spacing, true);
    EXPECT_EQ(sampler.Spacing(), c.samplingSpacing) << c.spacing;
  }
}

TEST(PoissonSeedsTest, PointAtExactlyTheSpacingIsAccepted) {
  struct Case {
    bool tilable;
    PointD stored, probe;
    bool tooClose;
  };
  // Spacing 10 over (0, 0, 100, 100); the tilable grid also measures across
  // the wrapped edges.
  const Case cases[] = {
      {false, {50, 50}, {60, 50}, false},       {false, {50, 50}, {59.999, 50}, true},
      {false, {50, 50}, {56, 58}, false},       {false, {50, 50}, {55.999, 58}, true},
      {true, {50, 50}, {50, 40}, false},        {true, {50, 50}, {50, 40.001}, true},
      {true, {2, 50}, {92, 50}, false},         {true, {2, 50}, {92.001, 50}, true},
      {true, {3, 4}, {97.001, 96}, true},       {true, {1, 1}, {95, 93}, false},
      {false, {2, 50}, {92.001, 50}, false},
  };
  for (const Case& c : cases) {
    const Rect area(0, 0, 100, 100);
    std::unique_ptr<AccelerationGrid> grid;
    if (c.tilable) grid = std::make_unique<AccelerationGridTilable>(area, 10.0, 1);
    else grid = std::make_unique<AccelerationGridNonTilable>(area, 10.0, 1);
    // An empty grid must refuse nothing, so a later refusal can only come from the stored point.
    EXPECT_FALSE(grid->IsTooClose(c.probe));
    grid->Insert(c.stored);
    EXPECT_EQ(grid->IsTooClose(c.probe), c.tooClose)
        << c.tilable << " (" << c.probe.x << ", " << c.probe.y << ")";
  }
}

TEST(PoissonSeedsTest, TileQueryAgreesWithTheCandidateList) {
  for (const Rect& area : {Rect(-7, -7, 20, 20), Rect(0, 0, 10, 10), Rect(3, -2, 60, 41)}) {
    AccelerationGridTilable grid(area, 1.7, 1);
    RandomGenerator rng(area.Width());
    for (int i = 0; i < 4000; ++i) {
      // Probes also a little outside the area, where queries wrap further.
      const PointD p{rng.NextDouble(area.left - 2.0, area.right + 2.0), rng.NextDouble(area.top - 2.0, area.bottom + 2.0)};
      // Both queries have to run before the insert, as a stored point would then be too close to
      // itself. Inserting accepted points as the loop goes compares the queries on grids from
      // empty to crowded.
      ASSERT_EQ(grid.IsTooCloseInTile(p), grid.IsTooClose(p)) << i;
      const bool inside = p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
      if (inside && !grid.IsTooClose(p)) grid.Insert(p);
    }
  }
}

TEST(PoissonSeedsTest, TilesKeepTheSpacingAcrossWrappedEdges) {
  struct Case {
    Rect tile;
    double spacing;
    int seed;
  };
  const Case cases[] = {
      {Rect(0, 0, 20, 20), 1.0, 1},     {Rect(-7, -7, 20, 20), 1.0, 42},
      {Rect(0, 0, 100, 100), 5.0, 7},   {Rect(-13, -13, 400, 400), 20.0, 999},
      {Rect(0, 0, 10, 10), 0.3, -5},    {Rect(3, 2, 20, 20), 1.0, 3},
  };
  for (const Case& c : cases) {
    for (const std::vector<PointD>& tile : Tiles(c.tile, c.spacing, c.seed)) {
      ASSERT_FALSE(tile.empty());
      // The same cap of a fifth of the shorter side that the sampler applies. For a 20 x 20 tile
      // it is 4, so a spacing of 1 stands.
      const double r = std::min(c.spacing, std::min(c.tile.Width(), c.tile.Height()) / 5.0);
      for (size_t i = 0; i < tile.size(); ++i) {
        ASSERT_TRUE(Inside(tile[i], c.tile));
        // Wrapped distance matters because a tile may lie beside a copy of itself, where its right
        // edge meets its own left edge.
        for (size_t j = i + 1; j < tile.size(); ++j)
          ASSERT_GE(c.tile.WrappedDistanceSquared(tile[i], tile[j]), r * r) << c.spacing << " " << i << " " << j;
      }
    }
  }
}

TEST(PoissonSeedsTest, SeedsStayInsideTheArea) {
  struct Case {
    Rect area;
    double spacing;
  };
  // The areas include one of 2 x 2, smaller than any tile, and a spacing far larger than the area.
  // The latter still yields seeds, because 1e12 gives tiles of side 10 sampled at spacing 2.
  const Case cases[] = {
      {Rect(0, 0, 300, 200), 1.0},     {Rect(-9, -9, 217, 131), 2.5},  {Rect(-1, -1, 1, 1), 0.3},
      {Rect(-40, -3, 500, 90), 20.0},  {Rect(5, 5, 19, 19), 1.0},      {Rect(0, 0, 100, 100), 1e12},
  };
  for (const Case& c : cases) {
    const std::vector<PointD> seeds = Seeds(c.area, c.spacing, 11);
    EXPECT_FALSE(seeds.empty()) << c.spacing;
    for (const PointD& p : seeds) ASSERT_TRUE(Inside(p, c.area)) << p.x << ", " << p.y;
  }
}

TEST(PoissonSeedsTest, SameAreaSpacingAndSeedGiveTheSamePoints) {
  const Rect area(-6, -6, 506, 306);
  const std::vector<PointD> first = Seeds(area, 1.5, 77);
  EXPECT_TRUE(SamePoints(first, Seeds(area, 1.5, 77)));
  EXPECT_FALSE(SamePoints(first, Seeds(area, 1.5, 78)));

  std::vector<PointD> wide;
  DummyAbortTester never;
  NullProgressSink sink;
  // The pixel type must not affect the points, and the return value is the number of seeds
  // appended.
  EXPECT_EQ(GenerateTiledPoissonSeeds<unsigned short>(wide, area, 1.5, 77, &never, &sink), int(first.size()));
  EXPECT_TRUE(SamePoints(first, wide));
}

// The five tiles are sampled on the pool; each cell must still be a copy of
// the tile its draw picks, cells row by row, whatever thread sampled it.
TEST(PoissonSeedsTest, CellsAreCopiesOfThePickedTilesInRowOrder) {
  const struct {
    Rect area;
    double spacing;
    int seed;
  } cases[] = {{Rect(0, 0, 230, 170), 1.5, 77}, {Rect(0, 0, 97, 301), 2.0, 998}, {Rect(0, 0, 64, 64), 0.7, 3}};
  for (const auto& c : cases) {
    const int side = TiledPoissonTileSide(c.spacing);
    const std::vector<std::vector<PointD>> tiles = Tiles(Rect(0, 0, side, side), c.spacing, c.seed);
    std::vector<PointD> expected;
    // The picker starts from the plain seed and is drawn once per cell, row by row. The range
    // expression of the inner loop is evaluated once, so a cell makes one draw however many points
    // its tile holds. NextInt must exclude its upper bound, as 5 would index past the last tile.
    RandomGenerator picker(c.seed);
    for (int row = 0; row * side < c.area.bottom; ++row)
      for (int col = 0; col * side < c.area.right; ++col)
        for (const PointD& p : tiles[size_t(picker.NextInt(0, 5))]) {
          const PointD moved{p.x + col * side, p.y + row * side};
          // Clipping comes after the shift and doesn't affect the draws, so a cell that loses
          // points still uses up its turn.
          if (Inside(moved, c.area)) expected.push_back(moved);
        }
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(SamePoints(Seeds(c.area, c.spacing, c.seed), expected)) << c.spacing;
  }
}

TEST(PoissonSeedsTest, AnAreaBeforeTheOriginGrowsItsTiles) {
  // Tiles of (b + d) x (b + d) from (-d, -d) to (b, b); their copies start at
  // (-2d, -2d) and what falls before -d is cut off.
  const int d = 7, b = 20, seed = 5;
  const Rect area(-d, -d, 90, 60);
  const std::vector<std::vector<PointD>> tiles = Tiles(Rect(-d, -d, b, b), 1.0, seed);
  const int side = b + d;
  std::vector<PointD> expected;
  RandomGenerator picker(seed);
  bool clipped = false;
  // With a side of 27 the width of 97 needs 4 columns, which reach from -14 to 94 and so past 90;
  // the height of 67 needs 3 rows, from -14 to 67.
  for (int row = 0; row < int(std::ceil(double(area.Height()) / side)); ++row) {
    for (int col = 0; col < int(std::ceil(double(area.Width()) / side)); ++col) {
      for (const PointD& p : tiles[picker.NextInt(0, 5)]) {
        const PointD q{p.x - d + col * side, p.y - d + row * side};
        if (Inside(q, area)) expected.push_back(q);
        else if (q.x < -d || q.y < -d) clipped = true;
      }
    }
  }
  // Makes sure this case really cuts points off before -d; otherwise the comparison would say
  // nothing about that clipping.
  EXPECT_TRUE(clipped);
  EXPECT_TRUE(SamePoints(Seeds(area, 1.0, seed), expected));
}

TEST(PoissonSeedsTest, AreasAwayFromTheOriginAreCoveredLikeAtTheOrigin) {
  struct Case {
    Rect area;
    double spacing;
    int block;  // every block of this side holds a seed
  };
  const Case cases[] = {
      {Rect(2000, 1500, 6000, 4500), 5.0, 100},
      {Rect(500, 0, 900, 300), 1.0, 10},
      {Rect(0, 25, 300, 90), 1.0, 10},
      {Rect(1000, 1000, 1400, 1300), 50.0, 400},
  };
  for (const Case& c : cases) {
    const std::vector<PointD> seeds = Seeds(c.area, c.spacing, 3);
    const std::vector<PointD> atOrigin = Seeds(Rect(0, 0, c.area.Width(), c.area.Height()), c.spacing, 3);
    // Equal sizes must be established first, because the loop indexes both vectors together.
    ASSERT_EQ(seeds.size(), atOrigin.size());
    for (size_t i = 0; i < seeds.size(); ++i) {
      ASSERT_EQ(seeds[i].x, atOrigin[i].x + c.area.left);
      ASSERT_EQ(seeds[i].y, atOrigin[i].y + c.area.top);
    }
    // Rounds up so a partial block at the edge gets its own counter: a height of 65 in blocks of
    // 10 gives 7 rows, the last one 5 high.
    const int cols = (c.area.Width() + c.block - 1) / c.block, rows = (c.area.Height() + c.block - 1) / c.block;
    std::vector<int> perBlock(size_t(cols) * rows, 0);
    for (const PointD& p : seeds) {
      // Also guards the next line, since a point outside the area could index past the counters.
      ASSERT_TRUE(Inside(p, c.area));
      ++perBlock[size_t(int(p.y - c.area.top) / c.block) * cols + size_t(int(p.x - c.area.left) / c.block)];
    }
    for (int n : perBlock) ASSERT_GT(n, 0) << c.area.left << ", " << c.area.top;
  }
}

// NaN needs its own case because it fails every ordered comparison, so a plain test for spacing <=
// 0 would let it through. Positive infinity isn't listed: it does get a tile side.
TEST(PoissonSeedsTest, SpacingsWithoutMeaningGiveNoSeeds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double spacing : {0.0, -0.0, -1.0, nan, -std::numeric_limits<double>::infinity()}) {
    std::vector<PointD> out;
    DummyAbortTester never;
    NullProgressSink sink;
    EXPECT_EQ(GenerateTiledPoissonSeeds<unsigned char>(out, Rect(-5, -5, 100, 100), spacing, 1, &never, &sink), 0);
    EXPECT_TRUE(out.empty());
  }
}

TEST(PoissonSeedsTest, AbortKeepsWhatWasAppended) {
  const Rect area(-4, -4, 200, 120);
  const std::vector<PointD> full = Seeds(area, 1.0, 9);
  CountingAbort counter;
  NullProgressSink sink;
  std::vector<PointD> out;
  // A run that never aborts measures the total number of polls, which then serves as the abort
  // point below. This relies on a repeated run polling equally often.
  GenerateTiledPoissonSeeds<unsigned char>(out, area, 1.0, 9, &counter, &sink);
  ASSERT_GT(counter.polls, 10);

  // Abort at the last cell: every earlier cell's points stay, in order.
  CountingAbort late;
  late.abortAt = counter.polls;
  std::vector<PointD> partial;
  EXPECT_THROW(GenerateTiledPoissonSeeds<unsigned char>(partial, area, 1.0, 9, &late, &sink), RenderAbortException);
  ASSERT_FALSE(partial.empty());
  ASSERT_LT(partial.size(), full.size());
  // The strict size check above keeps the end iterator within full. Points appended before the
  // exception must be a prefix of the complete result.
  EXPECT_TRUE(SamePoints(partial, std::vector<PointD>(full.begin(), full.begin() + long(partial.size()))));

  CountingAbort early;
  early.abortAt = 1;
  std::vector<PointD> none;
  EXPECT_THROW(GenerateTiledPoissonSeeds<unsigned char>(none, area, 1.0, 9, &early, &sink), RenderAbortException);
  EXPECT_TRUE(none.empty());
}

TEST(PoissonSeedsTest, NonTilableSamplerKeepsOnlyItsArea) {
  const Rect area(10, 20, 70, 60);
  PoissonDiscSampler sampler(area, 3.0, false);
  // The sampler works on an area 8 wider on each side here, but the count from ThrowDarts and the
  // collected points cover the requested area only.
  EXPECT_EQ(sampler.SamplingArea(), Rect(2, 12, 78, 68));
  sampler.Random().SetSeed(4);
  DummyAbortTester never;
  NullProgressSink sink;
  const int inside = sampler.ThrowDarts(&never, &sink, 0.0, 1.0, 2, 1.48);
  std::vector<PointD> points;
  sampler.CollectPoints(points, 1.0);
  EXPECT_EQ(int(points.size()), inside);
  ASSERT_GT(inside, 50);
  for (size_t i = 0; i < points.size(); ++i) {
    ASSERT_TRUE(Inside(points[i], area));
    for (size_t j = i + 1; j < points.size(); ++j) {
      const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
      // The spacing is 3, so squared distances are compared with 9, without wrapping across the
      // edges.
      ASSERT_GE(dx * dx + dy * dy, 9.0);
    }
  }
  std::vector<PointD> halved;
  sampler.CollectPoints(halved, 2.0);
  ASSERT_EQ(halved.size(), points.size());
  // Indexing the first point is allowed because more than 50 were required above. Halving is exact
  // in binary floating point at these magnitudes, so plain equality holds.
  EXPECT_EQ(halved[0].x, points[0].x * 0.5);
}

}  // namespace
