/*
 * Checks a seeded lattice noise field: that it repeats for equal arguments, how its values are
 * spread, where it tiles and how it bounds its output. Fields are built with a cell size,
 * amplitude, seed, scale and optional tiling area, then sampled at integer and fractional points.
 * Periodicity is tested by shifting a point by whole periods and expecting the same value. The
 * last test feeds in NaN, infinite and huge coordinates, and zero cells and scales.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "paint/toolkit/noise_field.h"

namespace {

using Noise = NoiseField<double>;

// The amplitude is fixed at 1, and the default width and height of 0 go with an untiled field.
std::unique_ptr<Noise> Field(int seed, bool tileable = false, int w = 0, int h = 0, PointD cell = {16, 16},
                             double scale = 1.0, bool quintic = false) {
  return std::make_unique<Noise>(cell, 1.0, seed, scale, tileable, w, h, quintic);
}

TEST(NoiseFieldTest, SameArgumentsGiveTheSameFieldAndTheNextSeedAnother) {
  auto a = Field(7), b = Field(7), c = Field(8);
  EXPECT_EQ(a->GradientValues(), b->GradientValues());
  EXPECT_NE(a->GradientValues(), c->GradientValues());
  int differing = 0;
  for (int y = -40; y < 40; y += 3)
    for (int x = -40; x < 40; x += 3) {
      EXPECT_EQ(a->ValueAt(Point{x, y}), b->ValueAt(Point{x, y}));
      EXPECT_EQ(a->ValueAt(PointD{x + 0.3, y - 0.7}), b->ValueAt(PointD{x + 0.3, y - 0.7}));
      differing += a->ValueAt(Point{x, y}) != c->ValueAt(Point{x, y});
    }
  // The loops visit 27 x 27 = 729 points. Two seeds may agree at some of them by chance, so only
  // more than 500 have to differ.
  EXPECT_GT(differing, 500);
}

TEST(NoiseFieldTest, GradientValuesRunEvenlyOverSixFifthsOfTheAmplitude) {
  Noise field({10, 10}, 2.0, 3, 1.0, false, 0, 0, false);
  std::vector<double> sorted = field.GradientValues();
  ASSERT_EQ(sorted.size(), 258u);
  std::sort(sorted.begin(), sorted.end());
  // With amplitude 2 the ends lie at 6 / 5 * 2 = 2.4 either way. Sorting is needed because the
  // field stores its values shuffled by seed or not, and the test takes no view on their order.
  EXPECT_DOUBLE_EQ(sorted.front(), -2.4);
  EXPECT_DOUBLE_EQ(sorted.back(), 2.4);
}

TEST(NoiseFieldTest, ALatticeCornerIsHalfOneCornerValue) {
  auto field = Field(11);
  const auto& g = field->GradientValues();
  const Point corners[] = {{0, 0}, {16, 32}, {-48, 16}, {160, -160}};
  for (const Point& p : corners) {
    const double v = field->ValueAt(p);
    bool found = false;
    // Which entry a corner picks depends on the seed, so the test searches the first 256 values
    // for one whose half matches exactly.
    for (size_t k = 0; k < 256; ++k) found = found || 0.5 * g[k] == v;
    EXPECT_TRUE(found) << p.x << "," << p.y;
  }
}

TEST(NoiseFieldTest, TileableFieldRepeatsOverItsArea) {
  // Cell counts are rounded to the nearest whole number: 100 / 30 = 3.33 gives 3 and 1024 / 70 =
  // 14.6 gives 15. 5 / 20 would round to 0 and is raised to 1.
  const struct { int w, h; PointD cell; double scale; int across, down; } cases[] = {
      {100, 60, {30, 25}, 1.0, 3, 2},
      {256, 256, {32, 32}, 1.0, 8, 8},
      {1024, 1024, {100, 70}, 2.0, 10, 15},
      {5, 3, {20, 20}, 1.0, 1, 1},  // smaller than half a cell: one cell, never zero
  };
  for (const auto& c : cases) {
    Noise field(c.cell, 1.0, 5, c.scale, true, c.w, c.h, true);
    EXPECT_EQ(field.CellsAcross(), c.across);
    EXPECT_EQ(field.CellsDown(), c.down);
    // The period comes from the field's own count and cell size, since rounding the count means
    // the requested cell need not divide the area.
    const double periodX = field.CellsAcross() * field.CellWidth();
    const double periodY = field.CellsDown() * field.CellHeight();
    for (double y = -7.5; y < 40; y += 6.25)
      for (double x = -9.0; x < 60; x += 5.5) {
        const double v = field.ValueAt(PointD{x, y});
        EXPECT_NEAR(v, field.ValueAt(PointD{x + periodX, y}), 1e-9);
        EXPECT_NEAR(v, field.ValueAt(PointD{x, y + periodY}), 1e-9);
        EXPECT_NEAR(v, field.ValueAt(PointD{x - 2 * periodX, y - periodY}), 1e-9);
      }
  }
}

TEST(NoiseFieldTest, UntiledFieldRepeatsEvery4096CellsNegativesIncluded) {
  auto field = Field(2, false, 0, 0, {4, 4});
  for (int x = -20; x < 20; x += 3) {
    // 4096 cells of 4 make a period of 16384. Negative x matters because % in C++ keeps the
    // dividend's sign, so a plain remainder would give a negative index.
    EXPECT_EQ(field->ValueAt(Point{x, 5}), field->ValueAt(Point{x + 4096 * 4, 5}));
    EXPECT_EQ(field->ValueAt(Point{x, 5}), field->ValueAt(Point{x, 5 - 4096 * 4}));
  }
}

TEST(NoiseFieldTest, ClampedValuesStayWithinTheAmplitudeWhileRawOnesMayNot) {
  bool exceeded = false;
  for (int seed = 0; seed < 40; ++seed) {
    Noise field({8, 8}, 1.5, seed, 1.0, false, 0, 0, seed % 2 == 1);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const PointD p{x * 1.37, y * 1.41};
        const double raw = field.ValueAt(p);
        const double clamped = field.ClampedValueAt(p);
        exceeded = exceeded || std::fabs(raw) > 1.5;
        // Raw values may reach three times the amplitude, 3 * 1.5 = 4.5. Odd seeds run the quintic
        // variant, so the bound covers both.
        ASSERT_LE(std::fabs(raw), 4.5 + 1e-12);
        ASSERT_EQ(clamped, std::clamp(raw, -1.5, 1.5));
      }
  }
  // Without a raw value beyond 1.5 the clamp comparison above would prove nothing.
  EXPECT_TRUE(exceeded);
}

TEST(NoiseFieldTest, HostileCoordinatesAndCellsStayFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto plain = Field(1);
  auto tiled = Field(1, true, 64, 64);
  for (const Noise* f : {plain.get(), tiled.get()})
    for (PointD p : {PointD{nan, 0}, PointD{0, nan}, PointD{1e300, -1e300}, PointD{inf, 3}, PointD{3e10, 7}}) {
      EXPECT_TRUE(std::isfinite(f->ValueAt(p)));
      EXPECT_LE(std::fabs(f->ClampedValueAt(p)), 1.0);
    }
  // A zero cell and a zero scale must not turn infinities into ints.
  Noise zeroCell({0, 0}, 1.0, 1, 1.0, true, 100, 100, false);
  // 100 / 0 is infinite, so the count stops at its cap of 16777216.
  EXPECT_EQ(zeroCell.CellsAcross(), 1 << 24);
  EXPECT_FALSE(std::isnan(zeroCell.ValueAt(PointD{3, 4})));
  Noise zeroScale({10, 10}, 1.0, 1, 0.0, false, 0, 0, false);
  EXPECT_TRUE(std::isfinite(zeroScale.ValueAt(PointD{3, 4})));
}

}  // namespace
