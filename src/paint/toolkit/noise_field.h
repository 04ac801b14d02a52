// NoiseField<double>: seeded, smooth 2-D lattice noise, optionally periodic
// over an area, for the vignette edge and the texture generator.
//
// Each lattice corner holds a constant plus a linear ramp picked through
// shuffled tables; the four corners of a cell are blended with a fade curve.
// Read-only after construction: evaluation allocates nothing and may run on
// several threads at once. Large (two 4096-entry tables): keep it on the
// stack or as a member, never copy it.
#pragma once

#include <cstdint>
#include <vector>

#include "image/rect.h"

class NewField {
 public:
  virtual ~NewField() = default;
};

template <typename V>
class NoiseField;

template <>
class NoiseField<double> : public NewField {
 public:
  static constexpr int kTableSize = 4096;
  static constexpr int kGradientCount = 256;

  // cellSize is the lattice spacing before scale divides it. A tileable field
  // rounds its cells so that a whole number of them fills the area.
  NoiseField(PointD cellSize, double amplitude, int seed, double scale, bool tileable, int32_t areaWidth,
             int32_t areaHeight, bool quinticFade);
  ~NoiseField() override = default;
  NoiseField(const NoiseField&) = delete;
  NoiseField& operator=(const NoiseField&) = delete;

  // Within [-amplitude, amplitude].
  virtual double ClampedValueAt(Point p) const;
  virtual double ClampedValueAt(PointD p) const;
  // Unclamped: reaches up to 3 x amplitude in magnitude.
  virtual double ValueAt(Point p) const;
  virtual double ValueAt(PointD p) const;

  double Amplitude() const { return amplitude_; }
  double CellWidth() const { return cellWidth_; }
  double CellHeight() const { return cellHeight_; }
  int32_t CellsAcross() const { return cellsAcross_; }
  int32_t CellsDown() const { return cellsDown_; }
  // The shuffled corner value table, for tests.
  const std::vector<double>& GradientValues() const { return gradients_; }

 private:
  bool tileable_;
  uint32_t permutation_[kTableSize];
  int32_t cornerIndex_[kTableSize];
  double amplitude_;
  double cellWidth_ = 1.0;
  double cellHeight_ = 1.0;
  double inverseCellWidth_ = 1.0;
  double inverseCellHeight_ = 1.0;
  int32_t cellsAcross_ = 0;
  int32_t cellsDown_ = 0;
  int32_t valueCount_ = kGradientCount + 2;
  bool quinticFade_;
  std::vector<double> gradients_;
};
