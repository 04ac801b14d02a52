/*
 * Paints the stroke lists into a colour layer and a height layer, first for the background and
 * then for each active mask layer. Fill dabs go first, then traced strokes, edge strokes and
 * detail dabs. Each traced or edge stroke also takes up the paint under its start, and
 * LayerPickups works those colours out for the whole image, so that separately painted tiles
 * agree. PreparePickups stores them in pickups_; Render uses them when scale, image, format, brush
 * size and seed match, and otherwise works out its own.
 */
#include "media/impasto/impasto_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "image/parallel_rows.h"
#include "masks/mask_layer_set.h"
#include "media/common/blurred_source.h"
#include "media/common/dab_reach.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_tile_task.h"
#include "media/impasto/impasto_operation.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_rasterizer.h"
#include "params/four_char_code.h"
#include "render/stages/stage_family.h"

using namespace Code;

namespace {

constexpr double kPhotorealismBias = 0.2;
// Also sets how often a pass checks for an abort, so a larger value makes cancelling slower.
constexpr int kProgressEvery = 50;

// The texture side of one pass as the builders clamp it.
int TextureSide(float width) {
  // Compared as a double before the cast, so no width can overflow int: 12.3 gives 13, 0.4 and NaN
  // give 1, infinity gives 32767.
  const double side = std::ceil(double(width));
  return side >= 1.0 ? (side <= 32767.0 ? int(side) : 32767) : 1;
}

// The textures of one pass are sized by the brush, which comes from outside
// input: textures that cannot fit in memory are refused before they are
// allocated. Three 16-bit samples a texel, for every variant.
void RequirePassMemory(float width) {
  const int side = TextureSide(width);
  RequireWorkingMemory(Rect(0, 0, side, side),
                       int64_t(ImpastoStrokeRenderer<unsigned char, unsigned char>::kOperationsPerPass) * 3 * 2);
}

// Each variant of a pass once, on the pool when asked: their textures are
// drawn apart.
template <class Make>
void ForEachVariant(int count, bool onPool, Make&& make) {
  // On the pool, make runs for several m at once, so it may touch only what belongs to its own m.
  // The callers draw their random numbers beforehand for that reason.
  auto run = [&](int begin, int end) {
    for (int m = begin; m < end; ++m) make(m);
  };
  if (onPool) ForEachIndexBand(count, run, 1);
  else run(0, count);
}

double PassPressure(int m, int count, double from, double to) {
  return std::clamp(from + std::clamp(double(m + 1) / double(count), 0.0, 1.0) * (to - from), 0.0, 1.0);
}

// The builders choose an image by m modulo the list's size and use it directly, so an empty list
// or a null entry has to stop here.
void RequireImages(const BrushImageList& images) {
  if (images.empty()) throw RenderException("no brush images for the impasto operations");
  for (const auto& image : images)
    if (!image) throw RenderException("missing brush image");
}

// Gives an area its own layer with the format and rectangle of the background's, so the two line
// up when composited. The memory is checked before the image is allocated.
template <typename T>
Image<T> ClearedLike(const Image<T>& layer) {
  RequireWorkingMemory(layer.GetRect(), int64_t(layer.format.totalChannels) * int64_t(sizeof(T)));
  Image<T> image(layer.format, layer.GetRect());
  FillImage(image, Pixel<T>(image.format));
  return image;
}

// An index past the end gives one shared empty list. It is static, so the returned reference stays
// valid.
template <typename V>
const std::vector<V>& ListAt(const std::vector<std::vector<V>>& lists, int i) {
  static const std::vector<V> kNone;
  return size_t(i) < lists.size() ? lists[size_t(i)] : kNone;
}

// The numbers the three passes of one layer differ by.
struct LayerValues {
  float width;      // of the brush textures, image pixels
  float coverage;   // c
  float variation;  // v
};

// The background's values, and an area's from its own relative amounts.
LayerValues BackgroundValues(const StrokeSettings& settings) {
  const ParameterMap& params = settings.parameters;
  return LayerValues{2.0f * settings.brushSize, float(PercentParameter(params, PTco)) * 0.01f,
                     float(PercentParameter(params, COcv)) * 0.01f};
}

// Only the size has a floor of its own: with a brush of 20 and a minimum of 3, a relative size of
// -0.5 gives a width of 20, while -1 falls to the minimum and gives 6.
LayerValues AreaValues(const StrokeSettings& settings, const LayerParameters& area) {
  const LayerValues back = BackgroundValues(settings);
  return LayerValues{2.0f * std::max(settings.minBrushSize, (1.0f + area.GetRelativeAmount(BEsi)) * settings.brushSize),
                     AdjustFractionByRelative(back.coverage, area.GetRelativeAmount(BEco)),
                     AdjustFractionByRelative(back.variation, area.GetRelativeAmount(BEcv))};
}

template <typename T>
struct LayerTargets {
  // Both layers are held by reference and must outlive this struct.
  Image<T>& paint;
  Image<unsigned short>& height;
  Rect image;  // the render's image; the padding stays within its reach
};

// How far a curved stroke reaches from its first control point, in image
// pixels: the curve stays inside its control points' hull.
int CurveReach(const std::vector<CurveStroke>& strokes, const WorkToImageTransform& t) {
  // Points (0,0) and (3,4) with width 2 at scale 2 reach (5 + 1) * 2 + 2 = 14 pixels. The larger
  // axis scale is used, so uneven scaling cannot make the reach too short.
  double longest = 0.0;
  for (const CurveStroke& s : strokes) {
    if (s.points.empty()) continue;
    const PointD a = s.points.front();
    double farthest = 0.0;
    for (const PointD& p : s.points) farthest = std::max(farthest, std::hypot(p.x - a.x, p.y - a.y));
    longest = std::max(longest, farthest + 0.5 * s.width);
  }
  const double scale = std::max(std::fabs(t.scaleX), std::fabs(t.scaleY));
  return MarginPixels(longest * scale + 2.0);
}

// Grows a box over the dabs and curves as their renderers draw them.
class StrokeExtent {
 public:
  void AddDabs(const std::vector<BrushDab>& dabs, const WorkToImageTransformF& t) {
    const float s = (t.scaleX + t.scaleY) * 0.5f;
    for (const BrushDab& dab : dabs) {
      // As the dab renderer draws it: a quad within reach + half width of
      // its mapped start centre.
      const float h = 0.5f * std::max(2.0f, s * dab.width);
      // A dab 10 wide at scale 1 with direction (3,4) has h = 5 and a reach of 5, so the box grows
      // 10 pixels each way from its centre.
      const float dx = dab.dx * t.scaleX, dy = dab.dy * t.scaleY;
      const PointF c = t.Map(PointF{dab.x, dab.y});
      Add(double(c.x), double(c.y), double(std::max(h, std::sqrt(dx * dx + dy * dy))) + double(h));
    }
  }

  void AddCurves(const std::vector<CurveStroke>& strokes, const WorkToImageTransform& t) {
    for (const CurveStroke& stroke : strokes) AddCurve(stroke, t);
  }

  void AddCurve(const CurveStroke& stroke, const WorkToImageTransform& t) {
    if (stroke.points.empty()) return;
    // The ribbon's edges lie within the half width of the control points;
    // their inner handles within a third of an edge's chord beyond, less
    // than a third of the width plus the longest step between points.
    double chord = 0.0;
    PointD previous = t.Map(stroke.points.front());
    for (const PointD& point : stroke.points) {
      const PointD p = t.Map(point);
      chord = std::max(chord, std::hypot(p.x - previous.x, p.y - previous.y));
      previous = p;
    }
    // A stroke 8 wide at scale 1 whose longest step is 30 pixels grows by 4 + 30 = 34 around every
    // control point. With a single point the chord is 0 and only the half width counts.
    const double grow = std::fabs(0.5 * (t.scaleX + t.scaleY) * stroke.width) + chord;
    for (const PointD& point : stroke.points) {
      const PointD p = t.Map(point);
      Add(p.x, p.y, grow);
    }
  }

  // Once one item has been too far off or not finite, this stays true and later items no longer
  // change the box.
  bool Unbounded() const { return !bounded_; }

  Rect Bounds() const {
    // Empty when nothing was added as well as when the box is unbounded, so a caller that must
    // tell the two apart needs Unbounded or the lists themselves.
    if (!bounded_ || !(left_ <= right_ && top_ <= bottom_)) return Rect();
    constexpr double kSpare = 4.0;
    // Rounds outward after adding the spare pixels: a left edge of 10.3 becomes 6 and a right edge
    // of 20.2 becomes 25.
    return Rect(int32_t(std::floor(left_ - kSpare)), int32_t(std::floor(top_ - kSpare)),
                int32_t(std::ceil(right_ + kSpare)), int32_t(std::ceil(bottom_ + kSpare)));
  }

 private:
  void Add(double x, double y, double grow) {
    constexpr double kFar = double(1 << 28);
    // Written as a negated test so that NaN also counts as unbounded. The limit of 2^28 keeps the
    // casts in Bounds within 32 bits.
    if (!(std::fabs(x) + grow < kFar && std::fabs(y) + grow < kFar)) bounded_ = false;
    if (!bounded_) return;
    left_ = std::min(left_, x - grow);
    top_ = std::min(top_, y - grow);
    right_ = std::max(right_, x + grow);
    bottom_ = std::max(bottom_, y + grow);
  }

  bool bounded_ = true;
  // The inverted infinite start lets the first item set all four edges, and leaves left above
  // right when nothing was added.
  double left_ = HUGE_VAL, top_ = HUGE_VAL, right_ = -HUGE_VAL, bottom_ = -HUGE_VAL;
};

// The box of the pixels one curve can paint; everything when it is not
// finite or too far off.
Rect CurveBox(const CurveStroke& stroke, const WorkToImageTransform& t, const Rect& everything) {
  StrokeExtent extent;
  extent.AddCurve(stroke, t);
  return extent.Unbounded() ? everything : extent.Bounds();
}

// An unbounded stroke takes the whole rectangle as its box, so it is drawn rather than dropped
// when its extent cannot be told.
bool StrokeMeets(const CurveStroke& stroke, const WorkToImageTransform& t, const Rect& rect) {
  return !CurveBox(stroke, t, rect).Intersected(rect).IsEmpty();
}

// The padded rectangle cut to what the strokes can reach. Every stroke start
// lies inside the cut, so culling and pickups see the same pixels, and
// nothing paints the part left out: the layer keeps its pixels.
Rect WithinStrokeExtent(const Rect& padded, const Rect& layer, const std::vector<BrushDab>& fills,
                        const std::vector<CurveStroke>& traced, const std::vector<CurveStroke>& edges,
                        const WorkToImageTransformF& dabTransform, const WorkToImageTransform& curveTransform) {
  const Rect bounds = ImpastoStrokeExtent(fills, traced, edges, dabTransform, curveTransform);
  // Empty bounds with strokes in the lists can mean an extent that could not be bounded, and
  // cutting by it could lose paint, so the full padding is kept.
  if (bounds.IsEmpty() && !(fills.empty() && traced.empty() && edges.empty())) return padded;
  return padded.Intersected(bounds.United(layer));
}

template <class Operation>
RasterOperationList CopiesOf(const RasterOperationList& ops) {
  RasterOperationList copies;
  copies.reserve(ops.size());
  // The static cast relies on every entry being of the named type, which holds because each list
  // of PassOperations is filled by one builder only. A copy still points at the targets of its
  // source.
  for (const auto& op : ops) copies.push_back(std::make_shared<Operation>(static_cast<const Operation&>(*op)));
  return copies;
}

// The operations of a layer's three passes over one pair of targets.
template <typename T>
struct PassOperations {
  RasterOperationList fills, traced, edges;

  // Copies sharing the textures: the operations keep each stroke's colours,
  // so every band of work draws with its own.
  PassOperations(const PassOperations& o)
      : fills(CopiesOf<PaintOperation<T>>(o.fills)),
        traced(CopiesOf<ImpastoOperation<T>>(o.traced)),
        edges(CopiesOf<ImpastoOperation<T>>(o.edges)) {}

  // Builds all three passes for one pair of targets, which must outlive the operations. The same
  // values and seed must be used for the pickups and for the painting, or a stroke would pick up
  // paint that is not what the layer shows.
  PassOperations(Image<T>& paint, Image<unsigned short>& height, const LayerValues& v, int seed,
                 const BrushTexture& group, const Rect& image, bool onPool = false) {
    const int count = ImpastoStrokeRenderer<T, unsigned char>::kOperationsPerPass;
    const float width = TextureSizeWithinImage(v.width, image);
    const double c = double(v.coverage);
    const double contrast = 0.5 + 0.5 * double(v.variation);
    // Has to precede the builders below, because they are what allocates the textures.
    RequirePassMemory(v.width);
    // Coverage raises pressure and strength: with c = 0.6 the fills go up to a pressure of 0.40
    // and both stroke passes up to 0.55, while the strength is 0.8 for traced strokes and 0.74 for
    // edge strokes.
    BuildImpastoPaintOperations<T>(paint, height, fills, count, width, 0.25, 0.25 + 0.25 * c, 1.0, seed,
                                   group.GetSlot(0), onPool);
    BuildImpastoOperations<T>(paint, height, traced, count, width, 0.25, 0.25 + 0.5 * c, 0.5 + 0.5 * c, contrast,
                              seed, group.GetSlot(1), onPool);
    BuildImpastoOperations<T>(paint, height, edges, count, width, 0.25, 0.25 + 0.5 * c, 0.5 + 0.4 * c, contrast, seed,
                              group.GetSlot(2), onPool);
  }
};

const PixelFormat kHeightFormat(kColorModelGray, 1, true, 0, 1);

// Pickup colours are stored as bare components, so a set made for another channel order or count
// would be read into the wrong channels. Every field has to agree before Render uses one.
bool SameFormat(const PixelFormat& a, const PixelFormat& b) {
  return a.colorModel == b.colorModel && a.colorChannels == b.colorChannels && a.hasAlpha == b.hasAlpha &&
         a.straightAlpha == b.straightAlpha && a.alphaLast == b.alphaLast && a.totalChannels == b.totalChannels;
}

// Item numbers, ascending, under every square of a grid over an area that
// their box meets.
class BoxBuckets {
  // Boxes per band of the squares they meet: a few divisions each.
  static constexpr int64_t kBoxesPerBand = 4096;

 public:
  // Rounds up so that a partial last square is covered: a width of 130 with squares of 64 gives 3
  // columns. An empty area gives no squares, and At then finds nothing.
  BoxBuckets(const Rect& area, int side)
      : area_(area.IsEmpty() ? Rect() : area),
        side_(side),
        columns_(area_.IsEmpty() ? 0 : (area_.Width() + side - 1) / side),
        rows_(area_.IsEmpty() ? 0 : (area_.Height() + side - 1) / side),
        lists_(size_t(columns_) * size_t(rows_)) {}

  // Every box under its number, on the pool when asked: the squares each
  // box meets are worked out in bands of boxes, then each band of grid rows
  // goes through the boxes in order, so the lists are the same.
  void AddAll(const std::vector<Rect>& boxes, bool onPool) {
    // AddAll is meant to run once per grid, since a second call would append numbers counted from
    // 0 again and break the ascending order.
    struct Squares {
      int top, bottom, left, right;  // inclusive; top > bottom for none
    };
    std::vector<Squares> squares(boxes.size());
    auto findSquares = [&](int begin, int end) {
      for (size_t item = size_t(begin); item < size_t(end); ++item) {
        const Rect meet = boxes[item].Intersected(area_);
        // Right and bottom edges are exclusive, hence the -1: a box from 0 to 64 with squares of
        // 64 falls in row 0 only. The values for an empty meeting make both loops of addRows run
        // zero times.
        squares[item] = meet.IsEmpty() ? Squares{1, 0, 0, -1}
                                       : Squares{(meet.top - area_.top) / side_, (meet.bottom - 1 - area_.top) / side_,
                                                 (meet.left - area_.left) / side_,
                                                 (meet.right - 1 - area_.left) / side_};
      }
    };
    auto addRows = [&](int begin, int end) {
      for (size_t item = 0; item < squares.size(); ++item) {
        const Squares& s = squares[item];
        // Cuts the box to the rows of this band, so two bands never append to the same list and no
        // lock is needed.
        const int top = std::max(begin, s.top), bottom = std::min(end - 1, s.bottom);
        for (int row = top; row <= bottom; ++row)
          for (int column = s.left; column <= s.right; ++column)
            lists_[size_t(row) * size_t(columns_) + size_t(column)].push_back(uint32_t(item));
      }
    };
    if (onPool) {
      // All squares must be known before any row is filled, because every row band reads the
      // squares of all boxes.
      ForEachIndexBand(int(boxes.size()), findSquares, kBoxesPerBand);
      ForEachIndexBand(rows_, addRows, 1);
    } else {
      findSquares(0, int(boxes.size()));
      addRows(0, rows_);
    }
  }

  // The list belongs to the whole square, so an item in it need not cover p, and callers have to
  // test its box again.
  const std::vector<uint32_t>& At(const Point& p) const {
    static const std::vector<uint32_t> kNone;
    if (!area_.Contains(p)) return kNone;
    return lists_[size_t((p.y - area_.top) / side_) * size_t(columns_) + size_t((p.x - area_.left) / side_)];
  }

 private:
  Rect area_;
  int side_, columns_, rows_;
  std::vector<std::vector<uint32_t>> lists_;
};

constexpr int kBucketSide = 64;

// What RenderImpastoStrokes would pick up for every stroke of one layer if
// the layers were padded as a render over the whole image pads them: two
// stroke reaches around the image, cut to what the strokes reach. Each
// start is worked out on a pixel of its own: the fills that reach it, then
// the strokes before it whose box holds it, with their own pickups. A
// stroke's pickup needs only those of the strokes under its start, so the
// strokes are taken a level at a time, one past the highest under them.
template <typename T>
ImpastoPickups<T> LayerPickups(const std::vector<BrushDab>& fills, const std::vector<CurveStroke>& traced,
                               const std::vector<CurveStroke>& edges, const LayerValues& v, float brushSize, int seed,
                               const BrushTexture& group, const WorkToImageTransformF& dabTransform,
                               const WorkToImageTransform& curveTransform, const Rect& image, const PixelFormat& format,
                               bool onPool, AbortTester* abort) {
  const size_t tracedCount = traced.size();
  const size_t total = tracedCount + edges.size();
  // The buckets and level lists keep stroke numbers in 32 bits.
  if (total > size_t(UINT32_MAX)) throw RenderException("too many impasto strokes");
  ImpastoPickups<T> out;
  out.colors.assign(total, Pixel<T>(format));
  // Drawn stays 0 for strokes culled below, and RenderImpastoStrokes skips those without looking
  // at their colour.
  out.drawn.assign(total, 0);
  if (total == 0) return out;
  // One numbering runs through both lists, traced strokes first: with 100 traced strokes, number
  // 105 is edge stroke 5. RenderImpastoStrokes gets the matching offset in its first argument.
  auto strokeAt = [&](size_t k) -> const CurveStroke& { return k < tracedCount ? traced[k] : edges[k - tracedCount]; };

  const int reach = std::max(CurveReach(traced, curveTransform), CurveReach(edges, curveTransform));
  // A reach of 40 pads the image by 80, unless the maximum margin is smaller. The cut to the
  // strokes' extent below then keeps the bucket grids from covering empty padding.
  const Rect reachable = WithinImageReach(image.Inflated(std::min(2 * reach, kMaximumMarginPixels)), image, image);
  const Rect everywhere = WithinStrokeExtent(reachable, image, fills, traced, edges, dabTransform, curveTransform);
  const Rect culling = everywhere.Inflated(MarginPixels(2.0 * double(brushSize)));

  // The passes that work out one stroke or dab at a time, each writing only
  // its own, go to the pool in bands when asked.
  auto forEach = [onPool](size_t count, int64_t minimumItems, const std::function<void(int, int)>& work) {
    if (onPool) ForEachIndexBand(int(count), work, minimumItems);
    else work(0, int(count));
  };
  std::vector<Point> starts(total);
  std::vector<Rect> boxes(total);  // empty for a stroke not drawn
  forEach(total, 64, [&](int begin, int end) {
    for (size_t k = size_t(begin); k < size_t(end); ++k) {
      const CurveStroke& stroke = strokeAt(k);
      if (stroke.points.empty()) continue;
      const PointD start = curveTransform.Map(stroke.points.front());
      // The negated test also drops a start that is NaN, and whatever passes lies within the
      // culling rectangle, so the casts below stay in range.
      if (!(start.x >= double(culling.left) && start.x < double(culling.right) && start.y >= double(culling.top) &&
            start.y < double(culling.bottom)))
        continue;
      out.drawn[k] = 1;
      // Rounds to the nearest pixel, 12.4 to 12 and 12.5 to 13. A start in the culling margin is
      // moved to the nearest pixel of the region, the same rule the painting without pickups
      // follows.
      starts[k] =
          everywhere.ClampPoint(Point{int32_t(std::floor(start.x + 0.5)), int32_t(std::floor(start.y + 0.5))});
      boxes[k] = CurveBox(stroke, curveTransform, everywhere);
    }
  });
  BoxBuckets strokeBuckets(everywhere, kBucketSide);
  strokeBuckets.AddAll(boxes, onPool);
  if (abort) abort->ThrowIfAborted();

  std::vector<std::vector<uint32_t>> under(total);
  forEach(total, 64, [&](int begin, int end) {
    for (size_t k = size_t(begin); k < size_t(end); ++k) {
      if (!out.drawn[k]) continue;
      for (const uint32_t m : strokeBuckets.At(starts[k])) {
        // The list ascends, so the first number not below k ends the search. Only earlier strokes
        // count, and therefore no chain of pickups can run in a circle.
        if (m >= k) break;
        if (boxes[m].Contains(starts[k])) under[k].push_back(m);
      }
    }
  });
  std::vector<int> level(total, 0);
  int levels = 0;
  for (size_t k = 0; k < total; ++k) {
    if (!out.drawn[k]) continue;
    // Every m is below k, so its level is already final. If stroke 1 lies over 0, stroke 2 over 0
    // and 1, and stroke 3 over 0, the levels are 0, 1, 2 and 1.
    for (const uint32_t m : under[k]) level[k] = std::max(level[k], level[m] + 1);
    levels = std::max(levels, level[k] + 1);
  }
  // Strokes of one level never lie under one another's starts, so their order within the level
  // does not affect the result.
  std::vector<std::vector<uint32_t>> byLevel(static_cast<size_t>(levels));
  for (size_t k = 0; k < total; ++k)
    if (out.drawn[k]) byLevel[size_t(level[k])].push_back(uint32_t(k));

  // Grown by the dabs' reach, as PaintLayerStrokes does for its layers, so a dab that starts
  // outside the region but reaches into it still counts.
  const Rect dabBounds = everywhere.Inflated(DabReach(fills, dabTransform));
  std::vector<Rect> dabBoxes(fills.size());
  forEach(fills.size(), 1024, [&](int begin, int end) {
    for (size_t n = size_t(begin); n < size_t(end); ++n) dabBoxes[n] = BrushDabBox(fills[n], dabTransform);
  });
  // Held for the whole of it: the shared textures live as long as someone
  // holds them.
  Image<T> scratch(format, Rect(0, 0, 1, 1));
  // Both one-pixel images only serve as targets for building the prototype and must outlive it;
  // the real targets are given for each stroke later.
  Image<unsigned short> scratchHeight(kHeightFormat, Rect(0, 0, 1, 1));
  // The operations are made beside the fills' buckets: neither reads the
  // other.
  std::unique_ptr<const PassOperations<T>> made;
  BoxBuckets fillBuckets(everywhere, kBucketSide);
  forEach(2, 1, [&](int begin, int end) {
    for (int part = begin; part < end; ++part) {
      if (part == 0)
        made = std::make_unique<const PassOperations<T>>(scratch, scratchHeight, v, seed, group, image, onPool);
      else fillBuckets.AddAll(dabBoxes, onPool);
    }
  });
  const PassOperations<T>& prototype = *made;
  // The fills under every start first, all side by side; then the strokes
  // over them, a level at a time.
  const size_t pixelChannels = size_t(std::min(format.totalChannels, 6));
  const size_t heightChannels = size_t(kHeightFormat.totalChannels);
  // Stroke k owns the components from k * pixelChannels on, so with 4 channels stroke 3 has 12 to
  // 15. Bands write separate ranges and need no lock.
  std::vector<T> filled(total * pixelChannels, T(0));
  std::vector<unsigned short> filledHeight(total * heightChannels, 0);
  std::vector<uint32_t> drawnList;
  for (size_t k = 0; k < total; ++k)
    if (out.drawn[k]) drawnList.push_back(uint32_t(k));
  auto fill = [&](int begin, int end) {
    PassOperations<T> ops(prototype);
    std::vector<uint32_t> reaching;
    for (int i = begin; i < end; ++i) {
      const uint32_t k = drawnList[size_t(i)];
      const Point p = starts[k];
      reaching.clear();
      // The bucket lists ascend, so the dabs that reach the pixel are painted in their original
      // order, which decides what ends up on top.
      for (const uint32_t n : fillBuckets.At(p))
        if (dabBoxes[n].Contains(p)) reaching.push_back(n);
      // Without a dab the zeros from the allocation stand as the pixel's colour and height.
      if (reaching.empty()) continue;
      // The one-pixel image keeps the pixel's place in image coordinates, so dabs and strokes are
      // drawn through the ordinary transforms.
      const Rect pixel(p.x, p.y, p.x + 1, p.y + 1);
      Image<T> paint(format, pixel);
      FillImage(paint, Pixel<T>(format));
      Image<unsigned short> height(kHeightFormat, pixel);
      FillImage(height, Pixel<unsigned short>(kHeightFormat));
      RenderListedBrushDabs<T>(fills, reaching, paint, height, dabBounds, ops.fills, dabTransform);
      std::copy_n(paint.PixelAddress(p.x, p.y), pixelChannels, filled.begin() + ptrdiff_t(k * pixelChannels));
      std::copy_n(height.PixelAddress(p.x, p.y), heightChannels,
                  filledHeight.begin() + ptrdiff_t(k * heightChannels));
    }
  };
  if (onPool)
    ForEachIndexBand(int(drawnList.size()), fill, 16);
  else
    fill(0, int(drawnList.size()));

  // Levels go upwards because a stroke needs the finished pickup colours of everything under its
  // start, and those all lie on lower levels.
  for (const std::vector<uint32_t>& strokes : byLevel) {
    if (abort) abort->ThrowIfAborted();
    auto work = [&](int begin, int end) {
      PassOperations<T> ops(prototype);
      const std::vector<ColorOperation<T>*> tracedOps = ColorOperationsOf<T>(ops.traced);
      const std::vector<ColorOperation<T>*> edgeOps = ColorOperationsOf<T>(ops.edges);
      for (int i = begin; i < end; ++i) {
        const uint32_t k = strokes[size_t(i)];
        const Point p = starts[k];
        const Rect pixel(p.x, p.y, p.x + 1, p.y + 1);
        Image<T> paint(format, pixel);
        FillImage(paint, Pixel<T>(format));
        // Starts from the paint the fills left on this pixel, so the strokes go over them just as
        // they do in the layer.
        std::copy_n(filled.begin() + ptrdiff_t(k * pixelChannels), pixelChannels, paint.PixelAddress(p.x, p.y));
        Image<unsigned short> height(kHeightFormat, pixel);
        std::copy_n(filledHeight.begin() + ptrdiff_t(k * heightChannels), heightChannels,
                    height.PixelAddress(p.x, p.y));
        StrokeRasterizer rasterizer(pixel);
        // Replays the earlier strokes in painting order on this one pixel, each with its own
        // finished pickup.
        for (const uint32_t m : under[k]) {
          const bool edge = m >= tracedCount;
          const size_t index = edge ? m - tracedCount : m;
          const std::vector<ColorOperation<T>*>& list = edge ? edgeOps : tracedOps;
          // The variant must be the one RenderImpastoStrokes uses, which counts within each list:
          // with 100 traced strokes, stroke 103 takes edge variant 3 modulo the number of
          // variants.
          auto& op = static_cast<ImpastoOperation<T>&>(*list[index % list.size()]);
          // The copied operations still point at the prototype's scratch images, so both targets
          // are set before each stroke.
          op.colorTarget = &paint;
          op.heightTarget = &height;
          op.SetColor(StrokeColorFor<T>(strokeAt(m).color));
          op.SetPickupColor(out.colors[m]);
          RasterizeBezierStroke<T>(rasterizer, strokeAt(m), op, true, curveTransform);
        }
        Pixel<T> picked(format);
        std::copy_n(paint.PixelAddress(p.x, p.y), pixelChannels, picked.components);
        // Taken after all strokes below and before stroke k itself, which is the moment at which
        // it would meet the paint.
        out.colors[k] = picked;
      }
    };
    // On this thread alone: a level is a few dozen strokes, well under a
    // millisecond, and a pool barrier for each of some 200 levels cost more
    // than it shared out, the more so on a busy machine.
    work(0, int(strokes.size()));
  }
  return out;
}

template <typename T>
void PaintLayerStrokes(const LayerTargets<T>& targets, const std::vector<BrushDab>& fills,
                       const std::vector<CurveStroke>& traced, const std::vector<CurveStroke>& edges,
                       const std::vector<BrushDab>& detail, const ImpastoPickups<T>& pickups, const LayerValues& v,
                       float brushSize, int seed,
                       const BrushTexture& group, const WorkToImageTransformF& dabTransform,
                       const WorkToImageTransform& curveTransform, AbortTester* abort, ProgressUpdateSink* fillProgress,
                       ProgressUpdateSink* tracedProgress, ProgressUpdateSink* edgeProgress) {
  // The strokes pick up what they would over the whole image, so the layers
  // need no padding: the fills that reach them, then the strokes that do.
  PassOperations<T> ops(targets.paint, targets.height, v, seed, group, targets.image);
  // Covers both layers, so dabs that touch only one of them are kept too. The dabs' reach is added
  // because they can start outside and still reach in.
  const Rect layers = targets.paint.GetRect().United(targets.height.GetRect());
  RenderBrushDabs<T>(fills, targets.paint, targets.height, layers.Inflated(DabReach(fills, dabTransform)), ops.fills,
                     dabTransform, abort, fillProgress);
  RenderImpastoStrokes<T>(traced, targets.paint, ops.traced, curveTransform, brushSize, abort, tracedProgress,
                          &pickups, 0);
  // Edge strokes follow the traced ones in the pickups, so their offset is the full number of
  // traced strokes, including those not drawn.
  RenderImpastoStrokes<T>(edges, targets.paint, ops.edges, curveTransform, brushSize, abort, edgeProgress, &pickups,
                          traced.size());
  // Detail dabs go on last, over the strokes, and use the fills' operations. LayerPickups does not
  // take them into account, so no stroke picks up their colour.
  if (!detail.empty())
    RenderBrushDabs<T>(detail, targets.paint, targets.height, layers.Inflated(DabReach(detail, dabTransform)),
                       ops.fills, dabTransform, abort, nullptr);
}

}  // namespace

// Gives one box over all three lists in image pixels. A single stroke too far off or not finite
// makes the whole result empty, not just its own part, so callers have to handle an empty box with
// strokes present.
Rect ImpastoStrokeExtent(const std::vector<BrushDab>& fills, const std::vector<CurveStroke>& traced,
                         const std::vector<CurveStroke>& edges, const WorkToImageTransformF& dabTransform,
                         const WorkToImageTransform& curveTransform) {
  StrokeExtent extent;
  extent.AddDabs(fills, dabTransform);
  extent.AddCurves(traced, curveTransform);
  extent.AddCurves(edges, curveTransform);
  return extent.Bounds();
}

template <typename T>
void BuildImpastoPaintOperations(Image<T>& colorTarget, Image<unsigned short>& heightTarget, RasterOperationList& out,
                                 int count, float width, double pressureFrom, double pressureTo, double opacity,
                                 int seed, const BrushImageList& images, bool onPool) {
  RequireImages(images);
  out.clear();
  const int side = TextureSide(width);
  RandomGenerator random(seed);
  std::vector<double> grain(size_t(std::max(count, 0)));
  // Drawn in index order before the variants are built, so the same seed gives the same textures
  // however the pool schedules the work.
  for (double& r : grain) r = random.NextDouble(0.3);
  // Sized beforehand, so each variant can store into its own slot without the list moving under
  // another thread.
  out.resize(grain.size());
  ForEachVariant(int(grain.size()), onPool, [&](int m) {
    auto op = std::make_shared<PaintOperation<T>>(colorTarget, heightTarget);
    const double pressure = PassPressure(m, count, pressureFrom, pressureTo);
    // Images are used in turn, so with 3 images variant 4 takes image 1. A pressure of 0.5 is
    // passed as 16384.
    op->texture = SharedPaintBrushTexture(images[size_t(m) % images.size()], side, 0,
                                          static_cast<uint16_t>(pressure * 32768.0), opacity, 0.5 * grain[size_t(m)]);
    op->sample = Pixel<unsigned short>(op->texture->format);
    out[size_t(m)] = std::move(op);
  });
}

template <typename T>
void BuildImpastoOperations(Image<T>& colorTarget, Image<unsigned short>& heightTarget, RasterOperationList& out,
                            int count, float width, double pressureFrom, double pressureTo, double strength,
                            double contrast, int seed, const BrushImageList& images, bool onPool) {
  RequireImages(images);
  out.clear();
  const int side = TextureSide(width);
  RandomGenerator random(seed);
  std::vector<double> thickness(size_t(std::max(count, 0)));
  // One thickness per variant, between 0.5 and 1.0, which scales the strength by 0.875 to 1.0. For
  // example, strength 0.8 with thickness 0.6 gives 0.8 * 0.9 = 0.72.
  for (double& r : thickness) r = random.NextDouble(0.5, 1.0);
  out.resize(thickness.size());
  ForEachVariant(int(thickness.size()), onPool, [&](int m) {
    auto op = std::make_shared<ImpastoOperation<T>>(colorTarget, heightTarget);
    const double pressure = PassPressure(m, count, pressureFrom, pressureTo);
    op->texture = SharedPaintBrushTexture(images[size_t(m) % images.size()], side, 0,
                                          static_cast<uint16_t>(pressure * 32768.0),
                                          strength * (0.75 + 0.25 * thickness[size_t(m)]), contrast);
    op->sample = Pixel<unsigned short>(op->texture->format);
    out[size_t(m)] = std::move(op);
  });
}

// Paints one list in order, in one of two ways. With pickups, each stroke's colour is looked up,
// so any rectangle of the image can be painted alone. Without them it is read from the target as
// painted so far, and the result then depends on what the target covers.
template <typename T>
void RenderImpastoStrokes(const std::vector<CurveStroke>& strokes, Image<T>& target, const RasterOperationList& ops,
                          const WorkToImageTransform& transform, float brushSize, AbortTester* abort,
                          ProgressUpdateSink* progress, const ImpastoPickups<T>* pickups, size_t first) {
  if (strokes.empty() || ops.empty()) return;
  // Checks the whole range from first on, so the lookups below cannot run past the end when the
  // lists come from different builds.
  if (pickups && (pickups->colors.size() < first + strokes.size() || pickups->drawn.size() < first + strokes.size()))
    throw RenderException("impasto strokes and their pickups differ");
  std::vector<ImpastoOperation<T>*> impasto;
  impasto.reserve(ops.size());
  for (const auto& op : ops) {
    auto* p = dynamic_cast<ImpastoOperation<T>*>(op.get());
    // The operations must write to the very image the pickups are read from, or a stroke would
    // miss the paint of those before it.
    if (!p || !p->texture || p->colorTarget != &target) throw RenderException("stroke operation is not impasto");
    impasto.push_back(p);
  }
  const Rect& rect = target.GetRect();
  if (rect.IsEmpty()) return;
  const Rect culling = rect.Inflated(MarginPixels(2.0 * double(brushSize)));
  StrokeRasterizer rasterizer(rect);
  const size_t count = strokes.size();
  for (size_t n = 0; n < count; ++n) {
    const CurveStroke& stroke = strokes[n];
    if (stroke.points.empty()) continue;
    if (pickups) {
      // Comes before the culling, so a tile that few strokes touch can still be aborted during a
      // long list.
      if (n % kProgressEvery == 0) {
        if (progress) progress->SetProgress(double(n) / double(count));
        if (abort) abort->ThrowIfAborted();
      }
      if (!pickups->drawn[first + n] || !StrokeMeets(stroke, transform, rect)) continue;
      // The variant follows the stroke's place in the list, not the number drawn so far, so
      // strokes skipped in one tile do not change the look of the others.
      ImpastoOperation<T>& op = *impasto[n % impasto.size()];
      op.SetColor(StrokeColorFor<T>(stroke.color));
      op.SetPickupColor(pickups->colors[first + n]);
      RasterizeBezierStroke<T>(rasterizer, stroke, op, true, transform);
      continue;
    }
    const PointD start = transform.Map(stroke.points.front());
    if (!(start.x >= double(culling.left) && start.x < double(culling.right) && start.y >= double(culling.top) &&
          start.y < double(culling.bottom)))
      continue;
    if (n % kProgressEvery == 0) {
      if (progress) progress->SetProgress(double(n) / double(count));
      if (abort) abort->ThrowIfAborted();
    }
    // A start just outside the target takes its colour from the nearest pixel inside, which keeps
    // the read within the image.
    const Point pickup = rect.ClampPoint(Point{int32_t(std::floor(start.x + 0.5)), int32_t(std::floor(start.y + 0.5))});
    Pixel<T> under(target.format);
    const T* p = target.PixelAddress(pickup.x, pickup.y);
    // Copied out before the stroke is drawn, because the stroke paints over this same pixel.
    std::copy(p, p + std::min(target.format.totalChannels, 6), under.components);

    ImpastoOperation<T>& op = *impasto[n % impasto.size()];
    op.SetColor(StrokeColorFor<T>(stroke.color));
    op.SetPickupColor(under);
    RasterizeBezierStroke<T>(rasterizer, stroke, op, true, transform);
  }
}

// Paints the background, blends it toward the blurred source, then does the same for each area in
// layers of its own and composites them through the mask. The order of the areas matters, since a
// later one covers an earlier one.
template <typename T, typename U>
void ImpastoStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                         Image<T>& paintLayer, const Image<T>& source, const Image<T>& tile,
                                         const ImpastoPipelineData<T>& data, Image<unsigned short>& heightLayer,
                                         const SingleChannelImage<T>&, ProgressUpdateSink& progress) const {
  const MaskLayerSet areas = data.maskLayers;
  const Rect layerRect = paintLayer.GetRect();
  // Layers of 2 pixels or fewer in either direction are returned untouched.
  if (layerRect.Width() <= 2 || layerRect.Height() <= 2) return;
  if (!brushTextures) throw RenderException("impasto renderer without brushes");

  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;
  ProgressRange backgroundRange(&progress, 0.0, 0.5);
  ProgressRange blurRange(&progress, 0.5, 0.6);
  ProgressRange fillRange(&backgroundRange, 0.0, 0.5);
  ProgressRange tracedRange(&backgroundRange, 0.5, 0.8);
  ProgressRange edgeRange(&backgroundRange, 0.8, 1.0);
  ProgressRange blendRange(&progress, 0.6, 0.7);
  ProgressRange areaRange(&progress, 0.7, 1.0);

  const ParameterMap& params = settings.parameters;
  const float b = settings.brushSize;
  const int seed = settings.seed;
  const float p = float(GetIntParameter(params, PTet)) * 0.01f;
  const Rect tileRect = tile.GetRect();
  const WorkToImageTransformF dabTransform = settings.WorkToImageTransformF(context.scale);
  const WorkToImageTransform curveTransform = settings.WorkToImageTransform(context.scale);

  // Loaded atomically into a local pointer, so this render keeps one consistent set even if
  // PreparePickups stores a new one meanwhile.
  std::shared_ptr<const PickupSet> picked = std::atomic_load(&pickups_);
  // The prepared set fits only if all five values agree. Otherwise this call works out its own on
  // the current thread and does not store it, so every such call pays the full cost.
  if (!picked || !(picked->scale == context.scale && picked->image == context.renderRect &&
                   SameFormat(picked->format, paintLayer.format) && picked->brushSize == b && picked->seed == seed))
    picked = WorkOutPickups(context, settings, data, paintLayer.format, false);
  const LayerTargets<T> background{paintLayer, heightLayer, context.renderRect};
  PaintLayerStrokes(background, fillStrokes, impastoStrokes, edgeStrokes, detailStrokes, picked->background,
                    BackgroundValues(settings), b, seed, *brushTextures->GetBrush(GetIntParameter(params, PTbp)),
                    dabTransform, curveTransform, &abort, &fillRange, &tracedRange, &edgeRange);
  // Blurred only now: the strokes never read it.
  const float sigma = float(0.3 * double(b) * settings.smoothingFactor);
  const Image<T> blurred = BlurredSource(source, tileRect, sigma, &abort, &blurRange);
  // Grows with the square, so low settings have little effect: 50 percent gives 0.35 * 0.25 =
  // 0.0875 and 100 percent gives 0.35.
  const float amount = std::clamp(float(0.35 * double(p) * double(p)), 0.0f, 1.0f);
  BlendTowardSource<T>(paintLayer, blurred, tileRect, amount, &abort, &blendRange, kPhotorealismBias);

  const int n = std::clamp(areas.layerCount, 0, MaskLayerSet::kSlotCount);
  for (int i = 0; i < n; ++i) {
    ProgressRange area(&areaRange, double(i) / n, double(i + 1) / n);
    ProgressRange areaFill(&area, 0.1, 0.3);
    ProgressRange areaTraced(&area, 0.3, 0.6);
    ProgressRange areaEdge(&area, 0.6, 0.7);
    ProgressRange areaBlend(&area, 0.7, 0.8);
    ProgressRange colorMask(&area, 0.8, 0.9);
    ProgressRange heightMask(&area, 0.9, 1.0);
    if (!areas.IsLayerActive(i)) continue;
    const LayerParameters values = areas.GetLayerParameters(i);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(i, context.passCode);
    // An area without a prepared mask covers nothing.
    if (!mask) continue;
    // Masking and compositing are limited to the part where the mask, the paint layer and the
    // height layer all have pixels.
    const Rect q = MaskBoundingBox<T>(*mask).Intersected(layerRect).Intersected(heightLayer.GetRect());
    if (q.IsEmpty()) continue;

    // The area starts from empty layers, so its strokes pick up and cover only its own paint, and
    // the background shows wherever they leave gaps.
    Image<T> areaPaint = ClearedLike(paintLayer);
    Image<unsigned short> areaHeight = ClearedLike(heightLayer);
    const LayerTargets<T> targets{areaPaint, areaHeight, context.renderRect};
    // Guards against a set that was prepared for fewer mask layers than there are now.
    if (size_t(i) >= picked->areas.size()) throw RenderException("impasto area without pickups");
    PaintLayerStrokes(targets, ListAt(layerFillStrokes, i), ListAt(layerImpastoStrokes, i), ListAt(layerEdgeStrokes, i),
                      ListAt(layerDetailStrokes, i), picked->areas[size_t(i)], AreaValues(settings, values), b, seed,
                      *brushTextures->GetBrush(VariantToInt(values.GetValue(BEbs))), dabTransform, curveTransform,
                      &abort, &areaFill, &areaTraced, &areaEdge);
    const float pi = AdjustFractionByRelative(p, values.GetRelativeAmount(BEpr));
    BlendTowardSource<T>(areaPaint, blurred, tileRect, float(0.35 * double(pi) * double(pi)), &abort, &areaBlend,
                         kPhotorealismBias);

    // The mask has to be applied before compositing, since it decides how much of the area covers
    // the background. Height gets the same mask, so relief and colour end at the same border.
    MultiplyByMask<T>(areaPaint, *mask, q, &abort, &colorMask);
    CompositeOverInRect<T>(q, areaPaint, paintLayer);
    MultiplyLayerByMask<T>(areaHeight, *mask, q, 1.0f, &abort, &heightMask);
    CompositeOverInRect<unsigned short>(q, areaHeight, heightLayer);
  }
  // Blending and compositing above work on premultiplied colour, so the layer is converted back
  // only once everything is on it.
  UnpremultiplyImage(paintLayer);
}

// Works out the pickups of the background and of every active area, and records the values Render
// compares before using them. Brush, coverage and size of each layer have to be derived exactly as
// Render derives them.
template <typename T, typename U>
std::shared_ptr<typename ImpastoStrokeRenderer<T, U>::PickupSet> ImpastoStrokeRenderer<T, U>::WorkOutPickups(
    const RenderContext<T>& context, const StrokeSettings& settings, const ImpastoPipelineData<T>& data,
    const PixelFormat& format, bool onPool) const {
  if (!brushTextures) throw RenderException("impasto renderer without brushes");
  auto set = std::make_shared<PickupSet>();
  set->scale = context.scale;
  set->image = context.renderRect;
  set->format = format;
  const ParameterMap& params = settings.parameters;
  const float b = settings.brushSize;
  set->brushSize = b;
  set->seed = settings.seed;
  const WorkToImageTransformF dabTransform = settings.WorkToImageTransformF(context.scale);
  const WorkToImageTransform curveTransform = settings.WorkToImageTransform(context.scale);
  AbortTester* abort = context.abortTester;
  set->background = LayerPickups<T>(fillStrokes, impastoStrokes, edgeStrokes, BackgroundValues(settings), b,
                                    settings.seed, *brushTextures->GetBrush(GetIntParameter(params, PTbp)),
                                    dabTransform, curveTransform, context.renderRect, format, onPool, abort);
  const MaskLayerSet areas = data.maskLayers;
  const int n = std::clamp(areas.layerCount, 0, MaskLayerSet::kSlotCount);
  // Sized for all layers, so an inactive one keeps an empty entry and the index stays the layer's
  // number.
  set->areas.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    if (!areas.IsLayerActive(i)) continue;
    const LayerParameters values = areas.GetLayerParameters(i);
    set->areas[size_t(i)] = LayerPickups<T>(ListAt(layerFillStrokes, i), ListAt(layerImpastoStrokes, i),
                                            ListAt(layerEdgeStrokes, i), AreaValues(settings, values), b, settings.seed,
                                            *brushTextures->GetBrush(VariantToInt(values.GetValue(BEbs))),
                                            dabTransform, curveTransform, context.renderRect, format, onPool, abort);
  }
  return set;
}

template <typename T, typename U>
void ImpastoStrokeRenderer<T, U>::PreparePickups(const RenderContext<T>& context, const StrokeSettings& settings,
                                                 const ImpastoPipelineData<T>& data) {
  // Without an output image there is no pixel format to prepare for. Render then finds no matching
  // set and works out its own.
  if (!context.outputImage) return;
  const PixelFormat& f = context.outputImage->format;
  // The set is complete before it is published, and a render still holding the previous one keeps
  // it alive. The format copies the output's colour model and channel order but always has
  // premultiplied alpha; a paint layer in another format will not match.
  std::atomic_store(&pickups_, std::shared_ptr<const PickupSet>(WorkOutPickups(
                                  context, settings, data,
                                  PixelFormat(f.colorModel, f.colorChannels, true, 0, f.alphaLast), true)));
}

// The function templates are defined in this source file, so each depth used elsewhere has to be
// instantiated here, with a signature that follows any change to the definitions.
#define DAUBERY_INSTANTIATE(T)                                                                                         \
  template void BuildImpastoPaintOperations<T>(Image<T>&, Image<unsigned short>&, RasterOperationList&, int, float,    \
                                               double, double, double, int, const BrushImageList&, bool);              \
  template void BuildImpastoOperations<T>(Image<T>&, Image<unsigned short>&, RasterOperationList&, int, float, double, \
                                          double, double, double, int, const BrushImageList&, bool);                   \
  template void RenderImpastoStrokes<T>(const std::vector<CurveStroke>&, Image<T>&, const RasterOperationList&,        \
                                        const WorkToImageTransform&, float, AbortTester*, ProgressUpdateSink*,         \
                                        const ImpastoPickups<T>*, size_t);
DAUBERY_INSTANTIATE(unsigned char)
DAUBERY_INSTANTIATE(unsigned short)
#undef DAUBERY_INSTANTIATE

template class ImpastoStrokeRenderer<unsigned char, unsigned char>;
template class ImpastoStrokeRenderer<unsigned short, unsigned char>;
