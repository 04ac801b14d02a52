#include "paint/toolkit/poisson_seeds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include "image/parallel_rows.h"
#include "paint/toolkit/pixel_values.h"

namespace {

constexpr int kTileCount = 5;
constexpr int kMinTileSide = 10;
constexpr int kMaxTileSide = 1000;
constexpr double kSeedDensity = 1.48;
constexpr int kSeedTryIncrement = 2;

// Bin indices stay well inside int, so that cell rectangles built from them
// never overflow; no grid that memory can hold comes near this.
constexpr int32_t kBinIndexLimit = 1 << 29;

// floor(v) as a bin index. Queries about far-off points saturate; NaN lands
// in bin 0.
int32_t FloorToBin(double v) {
  const double f = std::floor(v);
  if (!(f == f)) return 0;
  if (f >= double(kBinIndexLimit)) return kBinIndexLimit;
  if (f <= -double(kBinIndexLimit)) return -kBinIndexLimit;
  return int32_t(f);
}

// Bin columns or rows for a side.
int32_t BinCount(double side, double cell) {
  const double n = std::ceil(side / cell);
  if (!(n >= 1.0)) return 1;
  if (n >= double(kBinIndexLimit)) throw std::bad_alloc();
  return int32_t(n);
}

// Rect::WrappedDistanceSquared, inline for the dart thrower's inner loop.
inline double WrappedSquared(double dx, double dy, double w, double h) {
  double best = dx * dx + dy * dy;
  for (double cx : {dx, dx - w, dx + w}) {
    for (double cy : {dy, dy - h, dy + h}) best = std::min(best, cx * cx + cy * cy);
  }
  return best;
}

// The first index and the count of a run of cells on a ring of n.
struct WrappedRun {
  int first, count;
};

WrappedRun RunOnRing(int from, int to, int n) {
  if (int64_t(to) - from >= n) return WrappedRun{0, n};
  return WrappedRun{from >= 0 && from < n ? from : PositiveModulo(from, n), to - from};
}

}  // namespace

// ---- AccelerationGrid -------------------------------------------------------

AccelerationGrid::AccelerationGrid(const Rect& area, double spacing, int capacity)
    : area_(area),
      spacing_(spacing),
      spacingSquared_(spacing * spacing),
      capacity_(std::clamp(capacity, 1, kBinPoints)) {}

AccelerationGrid::~AccelerationGrid() = default;

double AccelerationGrid::CellSizeFactor(int capacity) {
  // Capacities 1 to 4 by their packings; the rest by area.
  static const double kFactors[] = {0.7071067811865475, 0.9659258262890683, 1.0, 1.4142135623730951};
  const double factor = capacity >= 1 && capacity <= 4 ? kFactors[capacity - 1] : std::sqrt(capacity * 0.5);
  return factor - 1e-5;
}

void AccelerationGrid::AllocateBins(const Rect& binRect) {
  bins_ = std::make_unique<SingleChannelImage<Bin>>(binRect);
  // A query under a square of side 2 r meets about side^2 cells.
  const double side = std::min(64.0, std::ceil(2.0 * spacing_ / cellWidth_) + 2.0);
  candidates_.reserve(size_t(side * side));
  Clear();
}

void AccelerationGrid::Clear() {
  const Rect& r = bins_->GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) bins_->At(x, y).count = 0;
}

bool AccelerationGrid::IsTooClose(PointD p) {
  candidates_.clear();
  const RectD box{p.x - spacing_, p.y - spacing_, p.x + spacing_, p.y + spacing_};
  CellsCovering(box, candidates_);
  for (const Bin* bin : candidates_) {
    for (int i = 0; i < bin->count; ++i)
      if (SquaredDistance(p, bin->points[i]) < spacingSquared_) return true;
  }
  return false;
}

void AccelerationGrid::Insert(PointD p) {
  const Rect& r = bins_->GetRect();
  Point cell = CellOf(p);
  // A point on the far edge rounds into the last cell, never past the grid.
  cell.x = std::clamp(cell.x, r.left, r.right - 1);
  cell.y = std::clamp(cell.y, r.top, r.bottom - 1);
  Bin& bin = bins_->At(cell.x, cell.y);
  if (bin.count < kBinPoints) bin.points[bin.count++] = p;
}

size_t AccelerationGrid::ByteSize() const {
  return size_t(bins_->buffer.rowBytes) * size_t(bins_->Height()) + candidates_.capacity() * sizeof(Bin*);
}

// ---- AccelerationGridNonTilable ---------------------------------------------

AccelerationGridNonTilable::AccelerationGridNonTilable(const Rect& area, double spacing, int capacity)
    : AccelerationGrid(area, spacing, capacity) {
  cellWidth_ = spacing_ * CellSizeFactor(capacity_);
  for (double v : {double(area.left), double(area.top), double(area.right), double(area.bottom)})
    if (!(std::fabs(std::floor(v / cellWidth_)) < double(kBinIndexLimit))) throw std::bad_alloc();
  AllocateBins(BinRectFor(area));
}

double AccelerationGridNonTilable::SquaredDistance(PointD a, PointD b) const {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

PointD AccelerationGridNonTilable::Difference(PointD a, PointD b) const { return PointD{a.x - b.x, a.y - b.y}; }

Point AccelerationGridNonTilable::CellOf(PointD p) const {
  return Point{FloorToBin(p.x / cellWidth_), FloorToBin(p.y / cellWidth_)};
}

Rect AccelerationGridNonTilable::BinRectFor(const Rect& area) const {
  const Point a = CellOf(PointD{double(area.left), double(area.top)});
  const Point b = CellOf(PointD{double(area.right), double(area.bottom)});
  return Rect(a.x, a.y, b.x + 1, b.y + 1);
}

void AccelerationGridNonTilable::CellsCovering(const RectD& box, std::vector<Bin*>& bins) {
  const Point a = CellOf(PointD{box.left, box.top});
  const Point b = CellOf(PointD{box.right, box.bottom});
  const Rect& g = bins_->GetRect();
  const int x0 = std::max(a.x, g.left), x1 = int(std::min<int64_t>(int64_t(b.x) + 1, g.right));
  const int y0 = std::max(a.y, g.top), y1 = int(std::min<int64_t>(int64_t(b.y) + 1, g.bottom));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) bins.push_back(&bins_->At(x, y));
}

// ---- AccelerationGridTilable ------------------------------------------------

AccelerationGridTilable::AccelerationGridTilable(const Rect& area, double spacing, int capacity)
    : AccelerationGrid(area, spacing, capacity) {
  const double s = spacing_ * CellSizeFactor(capacity_);
  const double w = area.Width(), h = area.Height();
  const int32_t nx = BinCount(w, s), ny = BinCount(h, s);
  cellWidth_ = w / nx;
  cellHeight_ = h / ny;
  AllocateBins(Rect(0, 0, nx, ny));
}

double AccelerationGridTilable::SquaredDistance(PointD a, PointD b) const {
  return area_.WrappedDistanceSquared(a, b);
}

PointD AccelerationGridTilable::Difference(PointD a, PointD b) const { return area_.WrappedOffset(a, b); }

Point AccelerationGridTilable::CellOf(PointD p) const {
  return Point{FloorToBin((p.x - area_.left) / cellWidth_), FloorToBin((p.y - area_.top) / cellHeight_)};
}

void AccelerationGridTilable::CellsCovering(const RectD& box, std::vector<Bin*>& bins) {
  const Point a = CellOf(PointD{box.left, box.top});
  const Point b = CellOf(PointD{box.right, box.bottom});
  const Rect cells(a.x, a.y, b.x + 1, b.y + 1);
  for (const Rect& piece : bins_->GetRect().SplitWrapped(cells))
    for (int y = piece.top; y < piece.bottom; ++y)
      for (int x = piece.left; x < piece.right; ++x) bins.push_back(&bins_->At(x, y));
}

bool AccelerationGridTilable::IsTooCloseInTile(PointD p) const {
  // The cells of CellsCovering, visited in place.
  const Point a = CellOf(PointD{p.x - spacing_, p.y - spacing_});
  const Point b = CellOf(PointD{p.x + spacing_, p.y + spacing_});
  const Rect& g = bins_->GetRect();
  const WrappedRun xs = RunOnRing(a.x, b.x + 1, g.right), ys = RunOnRing(a.y, b.y + 1, g.bottom);
  const double w = area_.Width(), h = area_.Height();
  for (int j = 0, y = ys.first; j < ys.count; ++j, y = y + 1 == g.bottom ? 0 : y + 1) {
    const Bin* row = bins_->PixelAddress(0, y);
    for (int i = 0, x = xs.first; i < xs.count; ++i, x = x + 1 == g.right ? 0 : x + 1) {
      const Bin& bin = row[x];
      for (int k = 0; k < bin.count; ++k)
        if (WrappedSquared(p.x - bin.points[k].x, p.y - bin.points[k].y, w, h) < spacingSquared_) return true;
    }
  }
  return false;
}

// ---- PoissonDiscSampler -----------------------------------------------------

PoissonDiscSampler::PoissonDiscSampler(const Rect& area, double spacing, bool tilable)
    : tilable_(tilable), area_(area), samplingArea_(area), spacing_(spacing) {
  if (tilable_) {
    spacing_ = std::min(spacing_, std::min(area.Width(), area.Height()) / 5.0);
    margin_ = 2.5 * spacing_;
    auto grid = std::make_unique<AccelerationGridTilable>(area, spacing_, 1);
    tilableGrid_ = grid.get();
    grid_ = std::move(grid);
  } else {
    margin_ = 2.5 * spacing_;
    samplingArea_.Inflate(CeilToInt(margin_));
    grid_ = std::make_unique<AccelerationGridNonTilable>(samplingArea_, spacing_, 1);
  }
}

int PoissonDiscSampler::ThrowDarts(AbortTester* abort, ProgressUpdateSink* sink, double from, double to,
                                   int tryIncrement, double density) {
  const Rect& s = samplingArea_;
  const double cells = double(int64_t(s.Width()) * s.Height());
  // The target saturates; NaN leaves 0, which only the budget ends.
  const int target = CeilToInt(cells / (density * spacing_ * spacing_));
  const double left = s.left, right = s.right, top = s.top, bottom = s.bottom;
  int accepted = 0, lastReported = 0, inside = 0;
  int64_t n = 0;
  for (;;) {
    const int64_t budget = 20 + int64_t(tryIncrement) * (int64_t(accepted) + 1);
    bool placed = false;
    for (int64_t t = 0; t < budget; ++t) {
      if (++n % 1000 == 0) {
        if (abort) abort->ThrowIfAborted();
        if (accepted != lastReported) {
          lastReported = accepted;
          if (target > 0 && sink) sink->SetProgress(from + double(accepted) / target * (to - from));
        }
      }
      const double x = random_.NextDouble(left, right);
      const double y = random_.NextDouble(top, bottom);
      if (tilableGrid_ ? tilableGrid_->IsTooCloseInTile(PointD{x, y}) : grid_->IsTooClose(PointD{x, y})) continue;
      grid_->Insert(PointD{x, y});
      if (x >= area_.left && x < area_.right && y >= area_.top && y < area_.bottom) ++inside;
      placed = true;
      break;
    }
    if (!placed) break;
    if (++accepted == target) break;
  }
  tries_ += n;
  return inside;
}

void PoissonDiscSampler::CollectPoints(std::vector<PointD>& out, double scale) const {
  out.clear();
  const double inverse = 1.0 / scale;
  const SingleChannelImage<AccelerationGrid::Bin>& bins = grid_->Bins();
  const Rect& r = bins.GetRect();
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const AccelerationGrid::Bin& bin = bins.At(x, y);
      for (int i = 0; i < bin.count; ++i) {
        const PointD& p = bin.points[i];
        if (!tilable_ && !(p.x >= area_.left && p.x < area_.right && p.y >= area_.top && p.y < area_.bottom))
          continue;
        out.push_back(PointD{p.x * inverse, p.y * inverse});
      }
    }
  }
}

// ---- Tiled seeds ------------------------------------------------------------

int TiledPoissonTileSide(double spacing) {
  const double c = std::ceil(20.0 * spacing);
  // Beyond the int range the value would become the smallest int, which the
  // clamp raises to the smallest side.
  if (!(c >= double(INT_MIN) && c <= double(INT_MAX))) return kMinTileSide;
  return std::clamp(int(c), kMinTileSide, kMaxTileSide);
}

namespace {

// The seeds of `area` laid out from its own corner, each moved by `shift`
// on output; only shifted points inside `keep` are appended.
void LayTiledSeeds(std::vector<PointD>& out, const Rect& area, const Rect& keep, PointD shift, double spacing,
                   int seed, AbortTester* abort, ProgressUpdateSink* sink) {
  const int b = TiledPoissonTileSide(spacing);
  // The tile runs from the area's corner to (b, b).
  if (int64_t(b) - area.left > INT32_MAX || int64_t(b) - area.top > INT32_MAX) throw std::bad_alloc();
  const Rect tile = Rect::FromCorners(Point{area.left, area.top}, Point{b, b});
  const double tileW = tile.Width(), tileH = tile.Height();

  // The tiles draw from streams of their own, so they are sampled on the
  // pool; a tile is a few hundred seeds, so only the caller polls the abort
  // tester and reports, before and after them.
  if (abort) abort->ThrowIfAborted();
  std::vector<PointD> tiles[kTileCount];
  ForEachIndexBand(kTileCount, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      PoissonDiscSampler sampler(tile, spacing, true);
      sampler.Random().SetSeed(int((int64_t(seed) + k) % 1000));
      sampler.ThrowDarts(nullptr, nullptr, 0.0, 1.0, kSeedTryIncrement, kSeedDensity);
      sampler.CollectPoints(tiles[k], 1.0);
      // Every copy adds the area's corner first; do it once per point.
      for (PointD& p : tiles[k]) {
        p.x += area.left;
        p.y += area.top;
      }
    }
  }, 1);
  if (sink) sink->SetProgress(0.5);

  const int64_t cols = int64_t(std::ceil((double(area.right) - area.left) / tileW));
  const int64_t rows = int64_t(std::ceil((double(area.bottom) - area.top) / tileH));
  RandomGenerator picker(seed);

  // Room for everything the drawn tiles could add, counted with a copy of the
  // picker, so that the list never grows while the tiles are laid.
  {
    RandomGenerator counter = picker;
    size_t room = 0;
    for (int64_t cell = 0; cell < rows * cols; ++cell) room += tiles[counter.NextInt(0, kTileCount)].size();
    out.reserve(out.size() + room);
  }

  const double keepLeft = keep.left, keepRight = keep.right, keepTop = keep.top, keepBottom = keep.bottom;
  for (int64_t row = 0; row < rows; ++row) {
    if (sink) sink->SetProgress(0.5 + 0.5 * double(row) / double(rows));
    const double offsetY = double(row) * tileH;
    for (int64_t col = 0; col < cols; ++col) {
      if (abort) abort->ThrowIfAborted();
      const std::vector<PointD>& points = tiles[picker.NextInt(0, kTileCount)];
      const double offsetX = double(col) * tileW;
      for (const PointD& p : points) {
        const double x = p.x + offsetX + shift.x, y = p.y + offsetY + shift.y;
        if (x >= keepLeft && x < keepRight && y >= keepTop && y < keepBottom) out.push_back(PointD{x, y});
      }
    }
  }
}

int GenerateSeeds(std::vector<PointD>& out, const Rect& area, double spacing, int seed, AbortTester* abort,
                  ProgressUpdateSink* sink) {
  if (!(spacing > 0.0)) return int(out.size());
  const int b = TiledPoissonTileSide(spacing);
  if (area.left < b && area.top < b) {
    LayTiledSeeds(out, area, area, PointD{0.0, 0.0}, spacing, seed, abort, sink);
  } else {
    // A tile from a corner at or beyond (b, b) would be empty: lay the seeds
    // out from the origin and move them back.
    const int64_t width = int64_t(area.right) - area.left, height = int64_t(area.bottom) - area.top;
    if (width > INT32_MAX || height > INT32_MAX) throw std::bad_alloc();
    const Rect moved(0, 0, int32_t(width), int32_t(height));
    LayTiledSeeds(out, moved, area, PointD{double(area.left), double(area.top)}, spacing, seed, abort, sink);
  }
  return int(out.size());
}

}  // namespace

template <typename T>
int GenerateTiledPoissonSeeds(std::vector<PointD>& out, const Rect& area, double spacing, int seed,
                              AbortTester* abort, ProgressUpdateSink* sink) {
  return GenerateSeeds(out, area, spacing, seed, abort, sink);
}

template int GenerateTiledPoissonSeeds<unsigned char>(std::vector<PointD>&, const Rect&, double, int,
                                                      AbortTester*, ProgressUpdateSink*);
template int GenerateTiledPoissonSeeds<unsigned short>(std::vector<PointD>&, const Rect&, double, int,
                                                       AbortTester*, ProgressUpdateSink*);
