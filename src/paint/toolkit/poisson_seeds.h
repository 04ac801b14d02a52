// Poisson-disc seeds: random points no two of which lie closer than a
// spacing, where the strokes, dabs and dots of the media start.
//
// GenerateTiledPoissonSeeds samples five small square tiles whose distances
// wrap at the tile edges, each by dart throwing over an AccelerationGrid, and
// covers the area with copies of randomly chosen tiles, so the cost hardly
// grows with the area. Everything follows from the seed: the same area,
// spacing and seed give the same points in the same order. The five tiles are
// sampled on the pool's free threads (image/parallel_rows.h); each call owns
// its grids and generators, so set-up tasks may call it at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/random_generator.h"
#include "image/rect.h"
#include "image/render_exception.h"

// Bins of points over an area, so that a proximity query looks only at the
// cells under a square of side 2 r around the point.
class AccelerationGrid {
 public:
  static constexpr int kBinPoints = 8;

  // One cell: its points in insertion order.
  struct Bin {
    int32_t count;
    PointD points[kBinPoints];
  };

  virtual ~AccelerationGrid();
  AccelerationGrid(const AccelerationGrid&) = delete;
  AccelerationGrid& operator=(const AccelerationGrid&) = delete;

  virtual double SquaredDistance(PointD a, PointD b) const = 0;
  // a minus b in the grid's metric.
  virtual PointD Difference(PointD a, PointD b) const = 0;
  // (bin column, bin row) of the point.
  virtual Point CellOf(PointD p) const = 0;
  // Appends the bins under the box, row by row.
  virtual void CellsCovering(const RectD& box, std::vector<Bin*>& bins) = 0;

  // True when a stored point lies closer than the spacing; a point exactly
  // at the spacing is not too close.
  bool IsTooClose(PointD p);
  // Stores the point in the bin of its cell.
  void Insert(PointD p);
  // Empties every bin.
  void Clear();

  // How far the cell side falls below the spacing so that a cell holds at
  // most `capacity` points at the spacing.
  static double CellSizeFactor(int capacity);

  const SingleChannelImage<Bin>& Bins() const { return *bins_; }
  const Rect& Area() const { return area_; }
  double Spacing() const { return spacing_; }
  int BinCapacity() const { return capacity_; }
  // The bins and the candidate list's reserved room.
  size_t ByteSize() const;

 protected:
  AccelerationGrid(const Rect& area, double spacing, int capacity);
  // Throws std::bad_alloc when the bins cannot be held.
  void AllocateBins(const Rect& binRect);

  std::unique_ptr<SingleChannelImage<Bin>> bins_;
  std::vector<Bin*> candidates_;
  Rect area_;
  double spacing_ = 0.0;
  double spacingSquared_ = 0.0;
  int32_t capacity_ = 1;
  double cellWidth_ = 0.0;
};

// Square cells in global bin coordinates; distances are plain.
class AccelerationGridNonTilable final : public AccelerationGrid {
 public:
  AccelerationGridNonTilable(const Rect& area, double spacing, int capacity);

  double SquaredDistance(PointD a, PointD b) const override;
  PointD Difference(PointD a, PointD b) const override;
  Point CellOf(PointD p) const override;
  void CellsCovering(const RectD& box, std::vector<Bin*>& bins) override;

  Rect BinRectFor(const Rect& area) const;
};

// Cells that divide the area exactly; distances and queries wrap around the
// area as a torus.
class AccelerationGridTilable final : public AccelerationGrid {
 public:
  AccelerationGridTilable(const Rect& area, double spacing, int capacity);

  double SquaredDistance(PointD a, PointD b) const override;
  PointD Difference(PointD a, PointD b) const override;
  Point CellOf(PointD p) const override;
  void CellsCovering(const RectD& box, std::vector<Bin*>& bins) override;

  // IsTooClose's answer without the candidate list or virtual calls: the
  // dart thrower asks it for every dart.
  bool IsTooCloseInTile(PointD p) const;

 private:
  double cellHeight_ = 0.0;
};

// Dart throwing into an acceleration grid. The owner seeds Random() before
// throwing. A tilable sampler keeps darts inside the area and caps the spacing
// at a fifth of the area's shorter side; otherwise darts land in the area
// grown by 2.5 spacings and only the points inside the area count.
// The area must not be empty and the spacing must be a positive number.
class PoissonDiscSampler {
 public:
  PoissonDiscSampler(const Rect& area, double spacing, bool tilable);

  RandomGenerator& Random() { return random_; }

  // Fills the grid until a point uses up its budget of 20 + tryIncrement
  // (i + 1) tries or the target of W H / (density spacing^2) points is met;
  // returns the accepted points inside the area. Polls abort and reports
  // progress onto [from, to] of sink every 1000 tries.
  int ThrowDarts(AbortTester* abort, ProgressUpdateSink* sink, double from, double to, int tryIncrement,
                 double density);
  // Replaces out with the stored points divided by scale, bins row-major and
  // each bin's points in insertion order.
  void CollectPoints(std::vector<PointD>& out, double scale) const;

  double Spacing() const { return spacing_; }
  const Rect& SamplingArea() const { return samplingArea_; }
  const AccelerationGrid& Grid() const { return *grid_; }
  // Darts thrown so far.
  int64_t Tries() const { return tries_; }

 private:
  bool tilable_;
  Rect area_;
  Rect samplingArea_;
  double spacing_;
  double margin_;
  RandomGenerator random_{0};
  std::unique_ptr<AccelerationGrid> grid_;
  const AccelerationGridTilable* tilableGrid_ = nullptr;  // grid_ when tilable
  int64_t tries_ = 0;
};

// The side of the five sampled tiles: clamp(ceil(20 spacing), 10, 1000), and
// 10 for a spacing whose product lies beyond the int range.
int TiledPoissonTileSide(double spacing);

// Appends the seeds of the area to out and returns out's size. Tiles report
// into [0, 0.5] of sink, laying them out into [0.5, 1]. A spacing that is NaN
// or not positive gives no seeds. RenderAbortException leaves what was
// appended so far in out.
template <typename T>
int GenerateTiledPoissonSeeds(std::vector<PointD>& out, const Rect& area, double spacing, int seed,
                              AbortTester* abort, ProgressUpdateSink* sink);
