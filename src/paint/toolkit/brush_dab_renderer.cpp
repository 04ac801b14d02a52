/*
 * Draws brush dabs as textured quads into a colour tile and a relief layer at the same time. The
 * three public render functions share DrawBrushDabs, which maps each dab, picks an operation by
 * its index and shape, and fills the quad as two triangles. For each span of a triangle GatherSpan
 * samples the texture into a pending list, and PaintPending composes that list into both images
 * with the operation's current colour. Dabs must keep their order, as each composes over what
 * earlier ones left. DabCells can limit the work to marked parts of the layer.
 */
#include "paint/toolkit/brush_dab_renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "paint/toolkit/paint_composite.h"
#include "paint/toolkit/scan_conversion.h"

namespace {

// floor(v + 0.5) in single precision; NaN and far-off values become a vertex
// the scan converter refuses.
int32_t RoundCoordinate(float v) {
  // Halves round up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. The negated comparison
  // below also catches NaN.
  const float r = std::floor(v + 0.5f);
  if (!(std::fabs(r) <= float(scan_detail::kMaxVertexCoordinate))) return INT32_MIN;
  return int32_t(r);
}

// The four corners of a dab's quad with its centre c, vector (dx, dy) and
// half width h, reaching `reach` ahead, rounded as the converter takes them.
void DabCorners(const PointF& c, float dx, float dy, float h, float reach, Point* corners) {
  // The squares are summed in double, so a long vector does not overflow float. A dab without
  // direction is laid out along x.
  const float unitLength = float(std::sqrt(double(dx) * dx + double(dy) * dy));
  const PointF u = unitLength >= 1e-10f ? PointF{dx / unitLength, dy / unitLength} : PointF{1.0f, 0.0f};
  const PointF p{-u.y, u.x};
  auto corner = [&](float along, float side) {
    return Point{RoundCoordinate(c.x + along * u.x + side * p.x), RoundCoordinate(c.y + along * u.y + side * p.y)};
  };
  // The quad starts h behind the centre, so its length is h + reach. With c = (10, 10), dx = 20,
  // dy = 0, h = 4 and reach = 20 the corners are (6, 14), (6, 6), (30, 14), (30, 6). This strip
  // order lets corners 0 to 2 and 1 to 3 form two triangles sharing an edge, and the texture
  // corners in DrawBrushDabs rely on it.
  corners[0] = corner(-h, h);
  corners[1] = corner(-h, -h);
  corners[2] = corner(reach, h);
  corners[3] = corner(reach, -h);
}

// Spans stay within the box of the corners the converter takes, grown by a
// pixel; empty when it takes none.
Rect CornerBox(const Point* corners) {
  bool any = false;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  for (int i = 0; i < 4; ++i) {
    const Point& q = corners[i];
    // A refused corner must not stretch the box, as RoundCoordinate marks it with INT32_MIN.
    if (!scan_detail::VertexInRange(q)) continue;
    left = any ? std::min(left, q.x) : q.x;
    right = any ? std::max(right, q.x) : q.x;
    top = any ? std::min(top, q.y) : q.y;
    bottom = any ? std::max(bottom, q.y) : q.y;
    any = true;
  }
  return any ? Rect(left, top, right, bottom).Inflated(1) : Rect();
}

// paint_detail::CompositePaint over a run of pending pixels, with the
// formats and the colour held in locals: an 8-bit store may alias any field,
// so the shared composite reloads them for every pixel. Every product and
// quotient is of non-negative terms, so unsigned arithmetic gives the same
// values.
template <int kColors, bool kTileAlpha, bool kReliefAlpha, typename Pending, typename T>
void ComposeHeldPixels(const Pending* pending, size_t count, const PixelFormat& tileFormat, const Pixel<T>& color,
                       const PixelFormat& reliefFormat) {
  constexpr int64_t full = paint_detail::kFull<T>;
  const int tileFirst = tileFormat.FirstColorIndex(), tileAlpha = tileFormat.AlphaIndex();
  const int reliefValue = reliefFormat.FirstColorIndex(), reliefAlpha = reliefFormat.AlphaIndex();
  const int colorFirst = color.format.FirstColorIndex();
  const uint64_t alpha = color.data[color.format.AlphaIndex()];
  uint64_t channel[kColors];
  for (int c = 0; c < kColors; ++c) channel[c] = color.data[colorFirst + c];
  for (size_t i = 0; i < count; ++i) {
    const Pending& p = pending[i];
    T* const d = p.tile;
    const uint64_t paint = uint64_t(p.paint), coverage = uint64_t(p.coverage);
    // Coverage and paint count 32768 as full. If full is 255, a colour alpha of 255 at coverage
    // 16384 gives sa = 127.
    const uint64_t sa = alpha * coverage / 32768;
    for (int c = 0; c < kColors; ++c) {
      T& dc = d[tileFirst + c];
      const uint64_t dv = dc;
      // With channel 200 and paint 16384, s is 100; over a tile value of 80 and sa = 127 the
      // result is 80 + 100 - 39 = 141. The products are unsigned but the sum is signed, so it can
      // fall below zero before the clamp.
      const int64_t s = int64_t(channel[c] * paint / 32768);
      dc = static_cast<T>(std::clamp<int64_t>(int64_t(dv) + s - int64_t(dv * sa / uint64_t(full)), 0, full));
    }
    // Alpha grows by the part not yet covered: sa = 127 over 128 gives 127 + 128 - 63 = 192, again
    // with full at 255.
    if (kTileAlpha) {
      T& da = d[tileAlpha];
      const uint64_t av = da;
      da = static_cast<T>(std::clamp<int64_t>(int64_t(sa + av) - int64_t(sa * av / uint64_t(full)), 0, full));
    }
    unsigned short* const e = p.relief;
    // The old relief fades by the coverage before the new height is added: 8192 at coverage 16384
    // and height 5000 becomes 8192 - 4096 + 5000 = 9096.
    const uint64_t value = e[reliefValue];
    e[reliefValue] = static_cast<unsigned short>(
        std::clamp<int64_t>(int64_t(value) + p.height - int64_t(value * coverage / 32768), 0, 32768));
    if (kReliefAlpha) {
      const uint64_t ea = e[reliefAlpha];
      e[reliefAlpha] = static_cast<unsigned short>(
          std::clamp<int64_t>(int64_t(coverage + ea) - int64_t(coverage * ea / 32768), 0, 32768));
    }
  }
}

}  // namespace

// Width, reach and corners are worked out as in DrawBrushDabs, so the box encloses the quad drawn
// there; a change to either must be made in both. A width of 0 still gives a quad 2 pixels across.
Rect BrushDabBox(const BrushDab& dab, const WorkToImageTransformF& t) {
  const float s = (t.scaleX + t.scaleY) * 0.5f;
  const float h = 0.5f * std::max(2.0f, s * dab.width);
  const float dx = dab.dx * t.scaleX, dy = dab.dy * t.scaleY;
  Point corners[4];
  DabCorners(t.Map(PointF{dab.x, dab.y}), dx, dy, h, std::max(h, std::sqrt(dx * dx + dy * dy)), corners);
  return CornerBox(corners);
}

template <typename T>
BrushDabRasterizer<T>::BrushDabRasterizer(Image<T>& colorTile, Image<unsigned short>& reliefLayer)
    : clip(colorTile.GetRect().Intersected(reliefLayer.GetRect())), tile_(colorTile), relief_(reliefLayer) {
  corners.reserve(10);
  cornerTexture.reserve(10);
}

template <typename T>
void BrushDabRasterizer<T>::FillTriangleEven(const ColorOperation<T>& op, const StrokePolygon& polygon,
                                             Point* texturePoints) {
  // The flag passed to the converter is the only difference between the even and the odd fill.
  scan_detail::ScanConvertPolygon(polygon.first, texturePoints, polygon.count, clip, false,
                                  [&](int32_t y, int32_t x0, int32_t x1, int64_t u, int64_t v, int64_t su,
                                      int64_t sv) { GatherSpan(op, y, x0, x1, u, v, su, sv); });
  // Pending pixels do not carry the colour, so they are composed before the caller can set the
  // next one on the operation.
  PaintPending(op);
}

template <typename T>
void BrushDabRasterizer<T>::FillTriangleOdd(const ColorOperation<T>& op, const StrokePolygon& polygon,
                                            Point* texturePoints) {
  scan_detail::ScanConvertPolygon(polygon.first, texturePoints, polygon.count, clip, true,
                                  [&](int32_t y, int32_t x0, int32_t x1, int64_t u, int64_t v, int64_t su,
                                      int64_t sv) { GatherSpan(op, y, x0, x1, u, v, su, sv); });
  PaintPending(op);
}

template <typename T>
void BrushDabRasterizer<T>::DrawSpan(const ColorOperation<T>& op, int32_t y, int32_t xBegin, int32_t xEnd,
                                     int64_t u, int64_t v, int64_t su, int64_t sv) {
  GatherSpan(op, y, xBegin, xEnd, u, v, su, sv);
  PaintPending(op);
}

template <typename T>
void BrushDabRasterizer<T>::PaintPending(const ColorOperation<T>& op) {
  const PixelFormat& tf = tile_.format;
  const PixelFormat& cf = op.color.format;
  const PixelFormat& rf = relief_.format;
  // Only channels present in both formats can be composed, hence the smaller count.
  const int colors = std::min(tf.colorChannels, cf.colorChannels);
  const PendingPixel* pending = pending_.data();
  // These layouts have a loop with the channel count and alpha tests fixed at compile time. Any
  // other, such as a tile without alpha, takes the general composite pixel by pixel.
  if (colors == 3 && tf.hasAlpha && rf.hasAlpha)
    ComposeHeldPixels<3, true, true>(pending, pendingCount_, tf, op.color, rf);
  else if (colors == 3 && tf.hasAlpha)
    ComposeHeldPixels<3, true, false>(pending, pendingCount_, tf, op.color, rf);
  else if (colors == 1 && tf.hasAlpha && rf.hasAlpha)
    ComposeHeldPixels<1, true, true>(pending, pendingCount_, tf, op.color, rf);
  else
    for (size_t i = 0; i < pendingCount_; ++i) {
      const PendingPixel& p = pending[i];
      paint_detail::CompositePaint(p.tile, tf, op.color, p.paint, p.height, p.coverage, p.relief, rf);
    }
  // Only the count is reset; the buffer keeps its size for the next span.
  pendingCount_ = 0;
}

template <typename T>
void BrushDabRasterizer<T>::GatherSpan(const ColorOperation<T>& op, int32_t y, int32_t xBegin, int32_t xEnd,
                                       int64_t u, int64_t v, int64_t su, int64_t sv) {
  if (xBegin >= xEnd) return;
  const size_t length = size_t(int64_t(xEnd) - xBegin);
  // A span that does not fit first has the waiting pixels composed, so growing the buffer has none
  // to preserve. With 4000 of 4096 entries in use, a span of 200 composes the 4000 and starts
  // again at entry 0.
  if (pendingCount_ + length > pending_.size()) {
    PaintPending(op);
    // No more than the clip can hold: a one-pixel clip needs no page of them.
    if (length > pending_.size())
      pending_.resize(std::max(length, std::min<size_t>(4096, size_t(std::max<int64_t>(clip.Area(), 0)))));
  }
  // Taken only now, because both the composing and the resize above change where the next entry
  // goes.
  PendingPixel* next = pending_.data() + pendingCount_;
  const Image<unsigned short>& texture = *op.texture;
  const Rect& tr = texture.GetRect();
  // Dab positions stay within the second-last column and row; the clamp only
  // guards the neighbour reads should a caller break that.
  const int64_t uLow = int64_t(tr.left) * 65536, uHigh = int64_t(tr.right - 1) * 65536 - 1;
  const int64_t vLow = int64_t(tr.top) * 65536, vHigh = int64_t(tr.bottom - 1) * 65536 - 1;
  // The texture must hold paint, height and coverage in this channel order; DrawBrushDabs checks
  // that there are at least three channels.
  const int paintIndex = 0, heightIndex = 1, coverageIndex = 2;
  // Held in locals: the stores below may alias the images' fields. The
  // weights are non-negative and add up to 65536, so every weighted sum of
  // 16-bit texels fits in 32 unsigned bits.
  const unsigned short* const texels = texture.PixelAddress(tr.left, tr.top);
  const ptrdiff_t texelStride = texture.pixelStride, texelRowStride = texture.rowStride;
  const ptrdiff_t tileStride = tile_.pixelStride, reliefStride = relief_.pixelStride;
  // Rows found for another texture are ignored, and then each pixel is sampled. The pointer is
  // shifted by the top row so that it can be indexed with the texture's own y.
  const std::pair<int32_t, int32_t>* coveredColumns =
      coverageRows_ && coverageRows_->texture == &texture ? coverageRows_->columns.data() - tr.top : nullptr;
  T* d = tile_.PixelAddress(xBegin, y);
  unsigned short* e = relief_.PixelAddress(xBegin, y);
  // The step expressions also run on continue, so texture position and both pixel pointers stay in
  // step with x when a pixel is skipped.
  for (int32_t x = xBegin; x < xEnd; ++x, u += su, v += sv, d += tileStride, e += reliefStride) {
    const int64_t cu = std::clamp(u, uLow, uHigh), cv = std::clamp(v, vLow, vHigh);
    if (coveredColumns) {
      const std::pair<int32_t, int32_t>& columns = coveredColumns[cv >> 16];
      const int32_t column = int32_t(cu >> 16);
      // A row without coverage holds an inverted pair, so every column fails this test.
      if (column < columns.first || column > columns.second) continue;
    }
    const uint32_t fu = uint32_t(cu & 0xFFFF), fv = uint32_t(cv & 0xFFFF);
    const unsigned short* p00 =
        texels + (ptrdiff_t(cu >> 16) - tr.left) * texelStride + (ptrdiff_t(cv >> 16) - tr.top) * texelRowStride;
    const unsigned short* p10 = p00 + texelStride;
    const unsigned short* p01 = p00 + texelRowStride;
    const unsigned short* p11 = p01 + texelStride;
    // One product yields all four weights: fu = fv = 32768 gives hi = 16384 and a quarter for each
    // texel. Deriving the other three by subtraction keeps the sum at exactly 65536 despite the
    // truncation.
    const uint32_t hi = uint32_t((uint64_t(fu) * fv) >> 16);
    const uint32_t w11 = hi, w10 = fu - hi, w01 = fv - hi, w00 = 65536 - fu - fv + hi;
    auto sample = [&](int c) { return int64_t((w00 * p00[c] + w01 * p01[c] + w10 * p10[c] + w11 * p11[c]) >> 16); };
    const int64_t coverage = sample(coverageIndex);
    // Coverage alone decides whether a pixel is painted; its paint and height are then not even
    // sampled. This is why the coverage rows may look at that channel only.
    if (coverage == 0) continue;
    // The writes follow later in PaintPending, so the cache lines can be on their way while the
    // rest of the span is sampled. The result does not depend on it.
    __builtin_prefetch(d, 1);
    __builtin_prefetch(e, 1);
    *next++ = PendingPixel{d, e, sample(paintIndex), sample(heightIndex), coverage};
  }
  pendingCount_ = size_t(next - pending_.data());
}

template <typename T>
void BrushDabRasterizer<T>::FindCoverageRows(const Image<unsigned short>& texture, CoverageRows& out) {
  const Rect& r = texture.GetRect();
  // Set before the early return, so that the caller's comparison does not start the search again
  // for the same texture.
  out.texture = &texture;
  out.columns.assign(size_t(std::max(0, r.Height())), {INT32_MAX, INT32_MIN});
  // Such a texture keeps its inverted pairs, which skip every pixel.
  if (r.Width() < 2 || r.Height() < 2 || texture.format.totalChannels < 3) return;
  // The first and last covered texel of each row; a block of rows y and
  // y + 1 can be covered only from the column before the first to the last.
  std::vector<std::pair<int32_t, int32_t>> texels(size_t(r.Height()), {INT32_MAX, INT32_MIN});
  for (int y = r.top; y < r.bottom; ++y) {
    const unsigned short* p = texture.PixelAddress(r.left, y);
    auto& row = texels[size_t(y - r.top)];
    for (int x = r.left; x < r.right; ++x, p += texture.pixelStride)
      if (p[2] != 0) {
        row.first = std::min(row.first, x);
        // x only grows, so the last assignment is the largest covered column.
        row.second = x;
      }
  }
  for (int y = r.top; y + 1 < r.bottom; ++y) {
    const auto& a = texels[size_t(y - r.top)];
    const auto& b = texels[size_t(y + 1 - r.top)];
    // Sampling at column c also reads c + 1, so a texel in column 3 already counts from column 2.
    // If row y covers 5 to 9 and row y + 1 covers 3 to 7, the entry becomes {2, 9}. Two empty rows
    // leave first above last and the entry inverted.
    const int32_t first = std::min(a.first, b.first), last = std::max(a.second, b.second);
    if (first <= last) out.columns[size_t(y - r.top)] = {first - 1, last};
  }
}

// Column and row counts round up, so a width of 100 with side 32 gives 4 columns, the last 4
// pixels wide. A side below 1 becomes 1, which keeps the divisions valid, and an empty area has no
// cells at all.
DabCells::DabCells(const Rect& area, int side)
    : area_(area.IsEmpty() ? Rect() : area),
      side_(std::max(1, side)),
      columns_(area_.IsEmpty() ? 0 : (area_.Width() + side_ - 1) / side_),
      rows_(area_.IsEmpty() ? 0 : (area_.Height() + side_ - 1) / side_),
      marked_(size_t(columns_) * size_t(rows_), 0) {}

void DabCells::Mark(const Point& p) { Mark(Rect(p.x, p.y, p.x + 1, p.y + 1)); }

void DabCells::Mark(const Rect& r) {
  const Rect meet = r.Intersected(area_);
  if (meet.IsEmpty()) return;
  // Right and bottom are exclusive, so the last pixel is one less: with side 32, a rectangle from
  // 0 to 32 marks only column 0. Cutting to the area first keeps the indices inside marked_.
  const int c0 = (meet.left - area_.left) / side_, c1 = (meet.right - 1 - area_.left) / side_;
  const int r0 = (meet.top - area_.top) / side_, r1 = (meet.bottom - 1 - area_.top) / side_;
  for (int row = r0; row <= r1; ++row)
    for (int column = c0; column <= c1; ++column) marked_[size_t(row) * size_t(columns_) + size_t(column)] = 1;
}

// Cells at the right and bottom edge are trimmed to the area. Column and row are not checked here.
Rect DabCells::Cell(int column, int row) const {
  const int left = area_.left + column * side_, top = area_.top + row * side_;
  return Rect(left, top, std::min(area_.right, left + side_), std::min(area_.bottom, top + side_));
}

namespace {

// Without cells a dab is filled over the whole clip, with them only inside the marked ones.
// Without listed all dabs are visited in order, otherwise only the given indices in the order of
// that list.
template <typename T>
void DrawBrushDabs(const std::vector<BrushDab>& dabs, Image<T>& colorTile, Image<unsigned short>& reliefLayer,
                   const Rect& bounds, const RasterOperationList& ops, const WorkToImageTransformF& t,
                   AbortTester* abort, ProgressUpdateSink* progress, const DabCells* cells,
                   const std::vector<uint32_t>* listed = nullptr) {
  if (ops.size() < 2) throw RenderException("brush dabs need at least one pair of operations");
  const std::vector<ColorOperation<T>*> colorOps = ColorOperationsOf<T>(ops);
  // Each sample reads a 2 x 2 block and channels 0 to 2, so anything smaller is refused before a
  // pixel is drawn.
  for (const ColorOperation<T>* op : colorOps)
    if (op->texture->Width() < 2 || op->texture->Height() < 2 || op->texture->format.totalChannels < 3)
      throw RenderException("brush dab texture too small");

  BrushDabRasterizer<T> r(colorTile, reliefLayer);
  // Kept aside because the clip of the rasterizer is replaced for each cell below.
  const Rect whole = r.clip;
  // Over a layer, most of a dab's quad lies outside its brush: each
  // operation's empty texels are found once, on its first dab. A small
  // target skips that.
  constexpr int64_t kCoverageRowsArea = 128 * 128;
  // An empty list turns the coverage rows off: a clip of 100 x 100 is below the limit of 16384
  // pixels, one of 200 x 100 is not.
  std::vector<typename BrushDabRasterizer<T>::CoverageRows> coverageRows(
      whole.Area() >= kCoverageRowsArea ? colorOps.size() : 0);
  // Operations go in twos, and with an odd count the last one is not picked: 5 operations make 2
  // pairs.
  const size_t pairs = colorOps.size() / 2;
  const size_t total = dabs.size();
  const float s = (t.scaleX + t.scaleY) * 0.5f;
  size_t drawn = 0;
  r.corners.resize(4);
  r.cornerTexture.resize(4);
  const size_t steps = listed ? listed->size() : total;
  for (size_t step = 0; step < steps; ++step) {
    // n is the index in the full list, and it also chooses the operation, so a listed dab is drawn
    // with the same brush as in a full render.
    const size_t n = listed ? size_t((*listed)[step]) : step;
    if (n >= total) throw RenderException("brush dab index past the list");
    const BrushDab& dab = dabs[n];
    const float w = std::max(2.0f, s * dab.width);
    const float dx = dab.dx * t.scaleX, dy = dab.dy * t.scaleY;
    const PointF c = t.Map(PointF{dab.x, dab.y});
    // Only the centre decides, even if the quad reaches into the bounds. The half-open test gives
    // a centre on the shared edge of two adjoining bounds to just one of them, and a NaN centre
    // fails it and is skipped.
    if (!(c.x >= float(bounds.left) && c.x < float(bounds.right) && c.y >= float(bounds.top) &&
          c.y < float(bounds.bottom)))
      continue;
    // drawn counts only dabs that pass the test above, so the first one drawn and then every
    // fiftieth reports progress and can abort. The fraction itself is taken from the place in the
    // whole list.
    if (drawn % 50 == 0) {
      if (progress) progress->SetProgress(double(n) / double(total));
      if (abort) abort->ThrowIfAborted();
    }

    const float h = 0.5f * w;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float reach = std::max(h, length);
    // The reach is compared with the half width: for w = 20 a length of 15 gives 1.5 and picks the
    // second operation of the pair, while 14 gives 1.4 and picks the first. A dot has ratio 1.
    const bool elongated = double(reach) / (0.5 * double(w)) >= 1.5;
    const size_t opIndex = 2 * (n % pairs) + (elongated ? 1 : 0);
    ColorOperation<T>& op = *colorOps[opIndex];
    op.SetColor(StrokeColorFor<T>(dab.color));
    if (!coverageRows.empty()) {
      typename BrushDabRasterizer<T>::CoverageRows& rows = coverageRows[opIndex];
      if (rows.texture != op.texture.get()) BrushDabRasterizer<T>::FindCoverageRows(*op.texture, rows);
      // Set anew for every dab, as the operation, and with it the texture, can change from one to
      // the next.
      r.UseCoverageRows(&rows);
    }

    // The last texture position is the second-last column and row, since sampling reads one texel
    // further: a texture 100 wide spans 0 to 98.
    const int32_t tw = op.texture->Width() - 2, th = op.texture->Height() - 2;
    DabCorners(c, dx, dy, h, reach, r.corners.data());
    // Columns run along the dab and rows across it, matching corner by corner the order of
    // DabCorners.
    r.cornerTexture[0] = Point{0, th};
    r.cornerTexture[1] = Point{0, 0};
    r.cornerTexture[2] = Point{tw, th};
    r.cornerTexture[3] = Point{tw, 0};
    if (!cells) {
      r.FillTriangleEven(op, StrokePolygon{3, &r.corners[0]}, &r.cornerTexture[0]);
      r.FillTriangleOdd(op, StrokePolygon{3, &r.corners[1]}, &r.cornerTexture[1]);
    } else {
      // Clipping never moves a pixel's texture position, so each cell gets
      // the pixels the whole layer would.
      const Rect box = CornerBox(r.corners.data());
      // With no corner in range there is nothing to fill, so the cells need not be searched.
      if (!box.IsEmpty())
        cells->ForEachMarked(box, [&](const Rect& cell) {
          // The grid cells do not overlap, so a pixel is composed once per fill even when the quad
          // spans several of them.
          r.clip = cell.Intersected(whole);
          r.FillTriangleEven(op, StrokePolygon{3, &r.corners[0]}, &r.cornerTexture[0]);
          r.FillTriangleOdd(op, StrokePolygon{3, &r.corners[1]}, &r.cornerTexture[1]);
        });
    }
    ++drawn;
  }
}

}  // namespace

template <typename T>
void RenderBrushDabs(const std::vector<BrushDab>& dabs, Image<T>& colorTile, Image<unsigned short>& reliefLayer,
                     const Rect& bounds, const RasterOperationList& ops, const WorkToImageTransformF& t,
                     AbortTester* abort, ProgressUpdateSink* progress) {
  DrawBrushDabs(dabs, colorTile, reliefLayer, bounds, ops, t, abort, progress, nullptr);
}

template <typename T>
void RenderBrushDabsInCells(const std::vector<BrushDab>& dabs, Image<T>& colorTile, Image<unsigned short>& reliefLayer,
                            const Rect& bounds, const RasterOperationList& ops, const WorkToImageTransformF& t,
                            AbortTester* abort, ProgressUpdateSink* progress, const DabCells& cells) {
  DrawBrushDabs(dabs, colorTile, reliefLayer, bounds, ops, t, abort, progress, &cells);
}

template <typename T>
void RenderListedBrushDabs(const std::vector<BrushDab>& dabs, const std::vector<uint32_t>& listed, Image<T>& colorTile,
                           Image<unsigned short>& reliefLayer, const Rect& bounds, const RasterOperationList& ops,
                           const WorkToImageTransformF& t) {
  // This variant has no abort or progress, so it runs to the end of the list unless an exception
  // is thrown.
  DrawBrushDabs(dabs, colorTile, reliefLayer, bounds, ops, t, nullptr, nullptr, nullptr, &listed);
}

// The template bodies are in this source file, so callers elsewhere can link only against the
// pixel types instantiated here. The class lines cover its members, while each function template
// needs its own.
template class BrushDabRasterizer<unsigned char>;
template class BrushDabRasterizer<unsigned short>;
template void RenderBrushDabs<unsigned char>(const std::vector<BrushDab>&, Image<unsigned char>&,
                                             Image<unsigned short>&, const Rect&, const RasterOperationList&,
                                             const WorkToImageTransformF&, AbortTester*, ProgressUpdateSink*);
template void RenderBrushDabs<unsigned short>(const std::vector<BrushDab>&, Image<unsigned short>&,
                                              Image<unsigned short>&, const Rect&, const RasterOperationList&,
                                              const WorkToImageTransformF&, AbortTester*, ProgressUpdateSink*);
template void RenderBrushDabsInCells<unsigned char>(const std::vector<BrushDab>&, Image<unsigned char>&,
                                                    Image<unsigned short>&, const Rect&, const RasterOperationList&,
                                                    const WorkToImageTransformF&, AbortTester*, ProgressUpdateSink*,
                                                    const DabCells&);
template void RenderBrushDabsInCells<unsigned short>(const std::vector<BrushDab>&, Image<unsigned short>&,
                                                     Image<unsigned short>&, const Rect&, const RasterOperationList&,
                                                     const WorkToImageTransformF&, AbortTester*, ProgressUpdateSink*,
                                                     const DabCells&);
template void RenderListedBrushDabs<unsigned char>(const std::vector<BrushDab>&, const std::vector<uint32_t>&,
                                                   Image<unsigned char>&, Image<unsigned short>&, const Rect&,
                                                   const RasterOperationList&, const WorkToImageTransformF&);
template void RenderListedBrushDabs<unsigned short>(const std::vector<BrushDab>&, const std::vector<uint32_t>&,
                                                    Image<unsigned short>&, Image<unsigned short>&, const Rect&,
                                                    const RasterOperationList&, const WorkToImageTransformF&);
