/*
 * Turns a stroke's fractional points into dabs stamped along its path in an overlay image.
 * ScaleFor derives the core diameter and dab distance from the target's diagonal, MakeBrushImage
 * renders one dab, and DabWindow finds the positions where it shows. Live painting goes through
 * Begin and then AddPoint, which relies on the first point and the spacing that Begin stored.
 * Replay walks the finished points again, with a cache that lets strokes share a dab. DrawMask is
 * separate and fills a buffer from a ready mask.
 */
#include "masks/mask_brush_stroke.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <QPainter>

namespace {

// Beyond this a dab would not fit a QImage; treated as out of memory.
constexpr float kMaxBrushSide = 32767.0f;
// Segments with more dabs come only from absurd points; they are skipped.
constexpr double kMaxDabsPerSegment = 1099511627776.0;  // 2^40

float ClampUnit(float v, float lo, float hi) { return v < lo ? lo : std::min(v, hi); }

struct BrushScale {
  float core = 0;       // core diameter R
  int32_t spacing = 1;  // dab distance
};

// For 4000 x 3000 pixels and size 0.25 the diagonal is 5000 and the core 0.3 * 5000 * 0.125 =
// 187.5. Dabs then lie a quarter of the core apart at amount 0 (47 pixels, rounded up) and a
// twentieth at amount 1 or -1 (10 pixels).
BrushScale ScaleFor(int width, int height, float size, float amount) {
  const float w = float(width);
  const float h = float(height);
  BrushScale s;
  s.core = std::max(5.0f, 0.3f * std::sqrt(w * w + h * h) * std::sqrt(size) * size);
  const double spacing = std::ceil((0.25 - 0.2 * std::fabs(double(amount))) * double(s.core));
  s.spacing = spacing < 1.0 ? 1 : spacing > 1e9 ? 1000000000 : int32_t(spacing);
  return s;
}

// Odd side of the dab image.
int BrushSide(float core, float feather) {
  // A core of 187.5 with feather 0.5 has an edge of 0.525 * 187.5 = 98.4, so the sum rounds up to
  // 286 and the side becomes 287. An odd side gives the dab a middle pixel, which Place puts on
  // the stroke position.
  const float featherWidth = std::max(1.0f, (0.95f * feather + 0.05f) * core);
  const float side = std::ceil(core + featherWidth);
  if (!(side <= kMaxBrushSide)) throw std::bad_alloc();
  const int n = int(side);
  return n % 2 == 0 ? n + 1 : n;
}

// Full-image size of a buffer, as the rasteriser counts it.
void TargetSize(const OverlayBuffer& target, float& w, float& h) {
  w = float(target.fullRect.width());
  h = float(target.fullRect.height());
}

// Truncated dab positions (in full-image pixels) whose dab of `side` pixels
// overlaps the buffer's image, and the segment walk that yields them.
class DabWindow {
 public:
  DabWindow(const OverlayBuffer& target, int side)
      : side_(side),
        offsetX_(target.fullRect.x() - target.visibleRect.x()),
        offsetY_(target.fullRect.y() - target.visibleRect.y()) {
    const double half = side / 2;
    // The limits keep at least one dab column or row inside the image. With side 5, width 100 and
    // no offset they are -2 and 101: a dab at -2 covers columns -4 to 0, one at 101 starts at
    // column 99.
    minX_ = half - side + 1 - offsetX_;
    maxX_ = target.image.width() - 1 + half - offsetX_;
    minY_ = half - side + 1 - offsetY_;
    maxY_ = target.image.height() - 1 + half - offsetY_;
  }

  // The buffer point where the dab at (x, y) is drawn, when it shows.
  bool Place(float x, float y, QPoint& at) const {
    // A NaN would pass the range test below, since its comparisons are all false. That range test
    // in turn comes before the casts, so int only receives values near the image.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const double tx = std::trunc(double(x));
    const double ty = std::trunc(double(y));
    if (tx < minX_ || tx > maxX_ || ty < minY_ || ty > maxY_) return false;
    at = QPoint(int(tx) - side_ / 2 + offsetX_, int(ty) - side_ / 2 + offsetY_);
    return true;
  }

  // The n dabs from (sx, sy) by (dx, dy), both ends included, n =
  // max(2, trunc(|dx| + |dy|) div spacing); only the visible ones reach
  // `visit`, and only a range around them is walked.
  template <typename Visit>
  void Segment(float sx, float sy, float dx, float dy, int32_t spacing, Visit visit) const {
    const float length = std::fabs(dx) + std::fabs(dy);
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(length)) return;
    const double whole = std::trunc(double(length));
    if (whole / double(spacing) > kMaxDabsPerSegment) return;
    // A move of 100 by 20 with spacing 10 gives 12 dabs and 11 steps. The minimum of 2 keeps n - 1
    // from being zero and makes a short segment draw both its ends.
    const int64_t n = std::max<int64_t>(2, int64_t(whole) / spacing);
    const float stepX = dx / float(n - 1);
    const float stepY = dy / float(n - 1);
    double first = 0;
    double last = double(n - 1);
    Narrow(sx, stepX, minX_, maxX_, first, last);
    Narrow(sy, stepY, minY_, maxY_, first, last);
    if (first > last) return;
    // Each position is computed from the start and not from the previous dab, so skipping the
    // hidden steps does not shift the visible ones.
    for (int64_t j = int64_t(first); j <= int64_t(last); ++j) {
      QPoint at;
      if (Place(sx + float(j) * stepX, sy + float(j) * stepY, at)) visit(at);
    }
  }

 private:
  // Shrinks [first, last] to the steps whose position s + j t can lie in
  // [lo, hi], with a margin for float rounding; the exact test is Place's.
  static void Narrow(float s, float t, double lo, double hi, double& first, double& last) {
    if (t == 0.0f) {
      if (double(s) < lo - 2 || double(s) > hi + 2) last = first - 1;
      return;
    }
    // Solves s + j t for the two limits, each widened by 2 pixels. With s = -1000, t = 10 and
    // limits 0 and 99 this gives 99.8 and 110.1, so steps 98 to 112 remain. A negative t yields
    // the bounds in reverse order, hence the swap.
    double a = (lo - 2 - double(s)) / double(t);
    double b = (hi + 2 - double(s)) / double(t);
    if (a > b) std::swap(a, b);
    first = std::max(first, std::floor(a) - 1);
    last = std::min(last, std::ceil(b) + 1);
  }

  int side_;
  int offsetX_;
  int offsetY_;
  double minX_, maxX_, minY_, maxY_;
};

// Dabs build up where they overlap, so their number and spacing affect the density. When erasing,
// only the dab's alpha counts and its colour has no effect. An abort between two dabs leaves those
// already drawn in the target.
void DrawDabs(OverlayBuffer& target, const QImage& brush, bool erase,
              const std::vector<QPoint>& dabs, AbortTester* abort) {
  if (target.image.isNull() || brush.isNull()) return;
  QPainter painter(&target.image);
  painter.setPen(Qt::NoPen);
  painter.setCompositionMode(erase ? QPainter::CompositionMode_DestinationOut
                                   : QPainter::CompositionMode_SourceOver);
  for (const QPoint& at : dabs) {
    if (abort) abort->ThrowIfAborted();
    painter.drawImage(at, brush);
  }
}

}  // namespace

MaskBrushStroke::MaskBrushStroke(float s, float f, float a)
    : size(ClampUnit(s, 0.0f, 1.0f)), feather(ClampUnit(f, 0.0f, 1.0f)), amount(ClampUnit(a, -1.0f, 1.0f)) {
  // A NaN passes both comparisons; it never reaches the rasteriser.
  if (!std::isfinite(size)) size = 0;
  if (!std::isfinite(feather)) feather = 0;
  if (!std::isfinite(amount)) amount = 0;
}

std::shared_ptr<QImage> MaskBrushStroke::MakeBrushImage(const Rect& scale, const QColor& color) const {
  if (int64_t(scale.Width()) * scale.Height() == 0) return nullptr;
  const BrushScale s = ScaleFor(scale.Width(), scale.Height(), size, amount);
  const int n = BrushSide(s.core, feather);
  auto image = std::make_shared<QImage>(n, n, QImage::Format_ARGB32_Premultiplied);
  if (image->isNull()) throw std::bad_alloc();

  const int half = n / 2;
  // The profile's centre sits one pixel right of and below the middle pixel.
  const float centre = float(half + 1);
  // Distances below t0, as a fraction of the radius, get full strength; from there to the rim a
  // smooth curve falls to zero. Core 187.5, side 287 and feather 0.5 give t0 = 0.153. A large
  // feather makes t0 negative, and then even the centre is weakened. The side always exceeds the
  // core, so 1 - t0 stays positive.
  const float t0 = s.core / float(n) - feather;
  // Squaring drops the sign, so an erasing dab looks like a painting one and DrawDabs gets the
  // direction separately. Amount 1 gives 0.36, a peak alpha of 91; amount -0.5 gives 0.09, an
  // alpha of 22.
  const float strength = (0.6f * amount) * (0.6f * amount);
  // The channels read once: QColor's accessors are not inlined.
  const QColor rgb = color.toRgb();
  const float red = float(rgb.red());
  const float green = float(rgb.green());
  const float blue = float(rgb.blue());
  const float radius = float(half);
  for (int y = 0; y < n; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image->scanLine(y));
    const float dy = float(y) - centre;
    for (int x = 0; x < n; ++x) {
      const float dx = float(x) - centre;
      const float l = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / radius);
      float falloff = 0;
      if (!(l < t0)) {
        const float o = (l - t0) / (1.0f - t0);
        falloff = o * o * (3.0f - 2.0f * o);
      }
      const float u = (1.0f - falloff) * strength;
      // The image format is premultiplied, so the colour channels must carry the same factor as
      // alpha.
      row[x] = qRgba(int(red * u), int(green * u), int(blue * u), int(255.0f * u));
    }
  }
  return image;
}

// Repeats the core formula of ScaleFor and the edge formula of BrushSide; a change to either must
// be made here too, or the reported edge no longer matches the drawn dab.
float MaskBrushStroke::FeatherRadius(const Rect& rect) const {
  const float dx = float(rect.left) - float(rect.right);
  const float dy = float(rect.top) - float(rect.bottom);
  const float diagonal = std::sqrt(dx * dx + dy * dy);
  const float core = std::max(5.0f, 0.3f * diagonal * std::sqrt(size) * size);
  return std::max(1.0f, (0.95f * feather + 0.05f) * core);
}

void MaskBrushStroke::Begin(const QPointF& position, OverlayBuffer& target,
                            const std::shared_ptr<QImage>& brush, const Rect& filterRect) {
  points.clear();
  const float wf = float(filterRect.Width());
  const float hf = float(filterRect.Height());
  if (!(wf > 0) || !(hf > 0)) return;
  points.emplace_back(float(position.x()) / wf, float(position.y()) / hf);

  float ws, hs;
  TargetSize(target, ws, hs);
  spacing = ScaleFor(int(ws), int(hs), size, amount).spacing;
  if (!brush || !(ws > 0) || !(hs > 0)) return;
  DabWindow window(target, brush->width());
  QPoint at;
  if (window.Place(ws * float(points[0].x()), hs * float(points[0].y()), at))
    DrawDabs(target, *brush, amount < 0, {at}, nullptr);
}

void MaskBrushStroke::AddPoint(const QPointF& position, OverlayBuffer& target,
                               const std::shared_ptr<QImage>& brush, const Rect& filterRect) {
  const float wf = float(filterRect.Width());
  const float hf = float(filterRect.Height());
  if (points.empty() || !(wf > 0) || !(hf > 0)) return;
  const QPointF last = points.back();
  // Measured in filter-rectangle pixels against a spacing in buffer pixels.
  const double distance = std::fabs(position.x() - double(wf) * last.x()) +
                          std::fabs(position.y() - double(hf) * last.y());
  const int32_t step = std::max(1, spacing);
  // A shorter move is dropped but `last` stays, so slow movement adds up until it reaches the
  // spacing. With spacing 10, a point 9.9 away is skipped. The negated test also rejects a NaN
  // distance.
  if (!(std::trunc(distance) >= double(step))) return;
  const QPointF next(float(position.x()) / wf, float(position.y()) / hf);
  points.push_back(next);

  float ws, hs;
  TargetSize(target, ws, hs);
  if (!brush || !(ws > 0) || !(hs > 0)) return;
  DabWindow window(target, brush->width());
  const float sx = ws * float(last.x());
  const float sy = hs * float(last.y());
  std::vector<QPoint> dabs;
  window.Segment(sx, sy, ws * float(next.x()) - sx, hs * float(next.y()) - sy, step,
                 [&](const QPoint& at) { dabs.push_back(at); });
  DrawDabs(target, *brush, amount < 0, dabs, nullptr);
}

void MaskBrushStroke::Paint(OverlayBuffer& target, const QColor& color, AbortTester* abort) {
  float ws, hs;
  TargetSize(target, ws, hs);
  if (ws == 0.0f || hs == 0.0f) return;
  spacing = ScaleFor(int(ws), int(hs), size, amount).spacing;
  Replay(target, color, abort);
}

void MaskBrushStroke::Replay(OverlayBuffer& target, const QColor& color, AbortTester* abort) const {
  BrushCache cache;
  Replay(target, color, abort, cache);
}

void MaskBrushStroke::Replay(OverlayBuffer& target, const QColor& color, AbortTester* abort,
                             BrushCache& cache) const {
  float ws, hs;
  TargetSize(target, ws, hs);
  if (!(ws > 0) || !(hs > 0) || points.empty()) return;
  const BrushScale scale = ScaleFor(int(ws), int(hs), size, amount);
  // The side is computed without an image so that positions can be collected first; a stroke with
  // no visible dab returns before one is made. It must match the side MakeBrushImage uses for the
  // same values.
  const DabWindow window(target, BrushSide(scale.core, feather));

  std::vector<QPoint> dabs;
  auto keep = [&](const QPoint& at) { dabs.push_back(at); };
  QPoint at;
  if (window.Place(ws * float(points[0].x()), hs * float(points[0].y()), at)) keep(at);
  for (size_t k = 1; k < points.size(); ++k) {
    if (abort) abort->ThrowIfAborted();
    const float sx = ws * float(points[k - 1].x());
    const float sy = hs * float(points[k - 1].y());
    window.Segment(sx, sy, ws * float(points[k].x()) - sx, hs * float(points[k].y()) - sy,
                   scale.spacing, keep);
  }
  if (dabs.empty()) return;
  const int scaleWidth = int(ws);
  const int scaleHeight = int(hs);
  // Strokes of one area mostly share their brush values: one dab serves them.
  const QRgb rgba = color.rgba();
  if (!cache.brush || cache.width != scaleWidth || cache.height != scaleHeight ||
      cache.size != size || cache.feather != feather || cache.amount != amount || cache.color != rgba) {
    // Dropping the old dab first means the two are not both held by the cache during the
    // allocation. If MakeBrushImage throws, the cache is left empty and not paired with the wrong
    // values.
    cache.brush.reset();
    cache.brush = MakeBrushImage(Rect(0, 0, scaleWidth, scaleHeight), color);
    cache.width = scaleWidth;
    cache.height = scaleHeight;
    cache.size = size;
    cache.feather = feather;
    cache.amount = amount;
    cache.color = rgba;
  }
  if (cache.brush) DrawDabs(target, *cache.brush, amount < 0, dabs, abort);
}

void PaintStrokes(const std::vector<MaskBrushStrokePtr>& strokes, OverlayBuffer& target,
                  AbortTester* abort, const QColor& color) {
  // The copied pointers keep the strokes alive and the loop steady if the list changes meanwhile;
  // the stroke objects themselves are still shared.
  const std::vector<MaskBrushStrokePtr> copy = strokes;
  float ws, hs;
  TargetSize(target, ws, hs);
  if (ws == 0.0f || hs == 0.0f) return;
  MaskBrushStroke::BrushCache cache;
  // Order matters: an erasing stroke removes only what is already in the target, so later strokes
  // can paint over the gap.
  for (const MaskBrushStrokePtr& stroke : copy) {
    if (!stroke) continue;
    stroke->spacing = ScaleFor(int(ws), int(hs), stroke->size, stroke->amount).spacing;
    stroke->Replay(target, color, abort, cache);
  }
}

void OverlayBuffer::DrawMask(const SingleChannelImage<unsigned char>* mask, const QColor& color) {
  if (image.isNull()) return;
  image.fill(Qt::transparent);
  if (!mask) return;
  const int ox = visibleRect.x() - fullRect.x();
  const int oy = visibleRect.y() - fullRect.y();
  // Works in pixels relative to fullRect. With the visible part starting at 100 and an image 50
  // wide, mask columns 100 to 149 are used.
  const Rect shown = mask->GetRect().Intersected(Rect(ox, oy, ox + image.width(), oy + image.height()));
  if (shown.IsEmpty()) return;
  const QColor rgb = color.toRgb();
  for (int i = 0; i < shown.Height(); ++i) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(i));
    const unsigned char* m = mask->PixelAddress(shown.left, shown.top + i);
    for (int j = 0; j < shown.Width(); ++j, m += mask->pixelStride) {
      const float f = float(*m) / 255.0f;
      row[j] = qRgba(int(float(rgb.red()) * f), int(float(rgb.green()) * f),
                     int(float(rgb.blue()) * f), *m);
    }
  }
}
