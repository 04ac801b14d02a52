/*
 * Builds shuffled lookup tables from a seed, then evaluates smooth noise by finding the cell of a
 * point and blending its four corners. The constructor fixes the tables, the cell sizes and their
 * inverses; the evaluators only read them. Clamped calls go through ValueAt, and integer points
 * are widened to the double overloads.
 */
#include "paint/toolkit/noise_field.h"

#include <cmath>
#include <utility>

#include "image/random_generator.h"

namespace {

// Cells per period, from a double that may be huge, infinite or NaN (a zero
// cell size): never below 1 and small enough to stay an exact int.
int32_t CellCount(double area, double cell) {
  // Rounds to the nearest whole count: an area of 100 with cells of 30 gives 3, and the
  // constructor then stretches the cells to 33.33.
  const double n = std::floor(area / cell + 0.5);
  if (!(n >= 1.0)) return 1;
  return n > double(1 << 24) ? (1 << 24) : int32_t(n);
}

// Beyond 2^30 cells a coordinate cannot become an int; shifting it by whole
// periods keeps its value (the tables repeat every `period` cells).
double IntoIntRange(double v, double period) {
  if (std::fabs(v) < 1073741824.0) return v;
  if (!std::isfinite(v)) return 0.0;
  return std::fmod(v, period);
}

// Both curves run from 0 to 1 with zero slope at the ends, so neighbouring cells join without a
// crease; the quintic one has zero curvature there too.
double Fade(double t, bool quintic) {
  return quintic ? t * t * t * (t * (6.0 * t - 15.0) + 10.0) : t * t * (3.0 - 2.0 * t);
}

}  // namespace

NoiseField<double>::NoiseField(PointD cellSize, double amplitude, int seed, double scale, bool tileable,
                               int32_t areaWidth, int32_t areaHeight, bool quinticFade)
    : tileable_(tileable), amplitude_(amplitude),
      quinticFade_(quinticFade) {
  for (int i = 0; i < kTableSize; ++i) {
    permutation_[i] = uint32_t(i);
    cornerIndex_[i] = i % kGradientCount;
  }
  RandomGenerator shuffle(seed);
  for (int i = 0; i < kTableSize; ++i) {
    const int j = shuffle.NextInt(kTableSize);
    // Both tables take the same swaps. The permutation keeps each of 0..4095 once, so its entries
    // remain valid indices into cornerIndex_.
    std::swap(permutation_[i], permutation_[j]);
    std::swap(cornerIndex_[i], cornerIndex_[j]);
  }

  gradients_.resize(size_t(valueCount_));
  const double a = amplitude;
  // Spreads the values evenly from -1.2 to 1.2 times the amplitude, as i runs from 0 to 257.
  for (int i = 0; i < valueCount_; ++i) gradients_[size_t(i)] = 1.2 * (2.0 * a * i / 257.0 - a);
  // A fresh generator makes this order depend on the seed alone, not on the draws spent above.
  RandomGenerator shuffleValues(seed);
  for (int i = 0; i < valueCount_; ++i) {
    const int j = shuffleValues.NextInt(valueCount_);
    std::swap(gradients_[size_t(i)], gradients_[size_t(j)]);
  }

  cellWidth_ = cellSize.x;
  cellHeight_ = cellSize.y;
  if (tileable_) {
    cellsAcross_ = CellCount(areaWidth, cellWidth_);
    cellsDown_ = CellCount(areaHeight, cellHeight_);
    cellWidth_ = double(areaWidth) / cellsAcross_;
    cellHeight_ = double(areaHeight) / cellsDown_;
  }
  // Scaling comes after the rounding, so the cell count holds and the period shrinks: width 100 in
  // 3 cells at scale 2 repeats every 50.
  cellWidth_ /= scale;
  cellHeight_ /= scale;
  inverseCellWidth_ = 1.0 / cellWidth_;
  inverseCellHeight_ = 1.0 / cellHeight_;
}

double NoiseField<double>::ValueAt(Point p) const { return ValueAt(PointD{double(p.x), double(p.y)}); }

double NoiseField<double>::ValueAt(PointD p) const {
  const double x = IntoIntRange(p.x * inverseCellWidth_, tileable_ ? cellsAcross_ : kTableSize);
  const double y = IntoIntRange(p.y * inverseCellHeight_, tileable_ ? cellsDown_ : kTableSize);
  const double floorX = std::floor(x);
  const double floorY = std::floor(y);
  const int ix = int(floorX);
  const int iy = int(floorY);
  const double fx = x - floorX, fy = y - floorY;
  // Offsets from the far corners, from -1 up to 0, so each corner's ramp is measured from its own
  // position.
  const double gx = x - (floorX + 1.0), gy = y - (floorY + 1.0);
  const double sx = Fade(fx, quinticFade_), sy = Fade(fy, quinticFade_);

  int x0 = ix, x1 = ix + 1, y0 = iy, y1 = iy + 1;
  if (tileable_) {
    // The last cell's far corner wraps to corner 0, which makes opposite edges meet; the modulo
    // also brings negative cells into range.
    x0 = PositiveModulo(x0, cellsAcross_);
    x1 = PositiveModulo(x1, cellsAcross_);
    y0 = PositiveModulo(y0, cellsDown_);
    y1 = PositiveModulo(y1, cellsDown_);
  }
  // Masking wraps an untiled field every 4096 cells, negatives included: -1 becomes 4095.
  x0 &= 0xFFF;
  x1 &= 0xFFF;
  y0 &= 0xFFF;
  y1 &= 0xFFF;

  const double* g = gradients_.data();
  auto corner = [&](int xa, int yb, double dx, double dy) {
    // Two 12-bit operands keep the XOR inside the table. The result k is at most 255, so k + 2
    // ends at 257, the last value.
    const int k = cornerIndex_[permutation_[xa] ^ uint32_t(yb)];
    // The weights 0.5, 1 and 1 bound a corner at 2.5 times the largest value: 2.5 x 1.2 = 3
    // amplitudes.
    return 0.5 * g[k] + dx * g[k + 1] + dy * g[k + 2];
  };
  const double c00 = corner(x0, y0, fx, fy);
  const double c10 = corner(x1, y0, gx, fy);
  const double c01 = corner(x0, y1, fx, gy);
  const double c11 = corner(x1, y1, gx, gy);
  return (1 - sx) * (1 - sy) * c00 + sx * (1 - sy) * c10 + (1 - sx) * sy * c01 + sx * sy * c11;
}

double NoiseField<double>::ClampedValueAt(Point p) const {
  return ClampedValueAt(PointD{double(p.x), double(p.y)});
}

double NoiseField<double>::ClampedValueAt(PointD p) const {
  const double v = ValueAt(p);
  if (v < -amplitude_) return -amplitude_;
  return v < amplitude_ ? v : amplitude_;
}
