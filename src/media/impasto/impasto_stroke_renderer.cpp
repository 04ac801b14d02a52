#include "media/impasto/impasto_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
constexpr int kProgressEvery = 50;

// The texture side of one pass as the builders clamp it.
int TextureSide(float width) {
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

double PassPressure(int m, int count, double from, double to) {
  return std::clamp(from + std::clamp(double(m + 1) / double(count), 0.0, 1.0) * (to - from), 0.0, 1.0);
}

void RequireImages(const BrushImageList& images) {
  if (images.empty()) throw RenderException("no brush images for the impasto operations");
  for (const auto& image : images)
    if (!image) throw RenderException("missing brush image");
}

template <typename T>
Image<T> ClearedLike(const Image<T>& layer) {
  RequireWorkingMemory(layer.GetRect(), int64_t(layer.format.totalChannels) * int64_t(sizeof(T)));
  Image<T> image(layer.format, layer.GetRect());
  FillImage(image, Pixel<T>(image.format));
  return image;
}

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

template <typename T>
struct LayerTargets {
  Image<T>& paint;
  Image<unsigned short>& height;
  Rect image;  // the render's image; the padding stays within its reach
  Rect work;   // what the padding grows from; holds the layers
};

// How far a curved stroke reaches from its first control point, in image
// pixels: the curve stays inside its control points' hull.
int CurveReach(const std::vector<CurveStroke>& strokes, const WorkToImageTransform& t) {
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
    const double grow = std::fabs(0.5 * (t.scaleX + t.scaleY) * stroke.width) + chord;
    for (const PointD& point : stroke.points) {
      const PointD p = t.Map(point);
      Add(p.x, p.y, grow);
    }
  }

  bool Unbounded() const { return !bounded_; }

  Rect Bounds() const {
    if (!bounded_ || !(left_ <= right_ && top_ <= bottom_)) return Rect();
    constexpr double kSpare = 4.0;
    return Rect(int32_t(std::floor(left_ - kSpare)), int32_t(std::floor(top_ - kSpare)),
                int32_t(std::ceil(right_ + kSpare)), int32_t(std::ceil(bottom_ + kSpare)));
  }

 private:
  void Add(double x, double y, double grow) {
    constexpr double kFar = double(1 << 28);
    if (!(std::fabs(x) + grow < kFar && std::fabs(y) + grow < kFar)) bounded_ = false;
    if (!bounded_) return;
    left_ = std::min(left_, x - grow);
    top_ = std::min(top_, y - grow);
    right_ = std::max(right_, x + grow);
    bottom_ = std::max(bottom_, y + grow);
  }

  bool bounded_ = true;
  double left_ = HUGE_VAL, top_ = HUGE_VAL, right_ = -HUGE_VAL, bottom_ = -HUGE_VAL;
};

// The padded rectangle cut to what the strokes can reach. Every stroke start
// lies inside the cut, so culling and pickups see the same pixels, and
// nothing paints the part left out: the layer keeps its pixels.
Rect WithinStrokeExtent(const Rect& padded, const Rect& layer, const std::vector<BrushDab>& fills,
                        const std::vector<CurveStroke>& traced, const std::vector<CurveStroke>& edges,
                        const WorkToImageTransformF& dabTransform, const WorkToImageTransform& curveTransform) {
  const Rect bounds = ImpastoStrokeExtent(fills, traced, edges, dabTransform, curveTransform);
  if (bounds.IsEmpty() && !(fills.empty() && traced.empty() && edges.empty())) return padded;
  return padded.Intersected(bounds.United(layer));
}

constexpr int kPickupCellSide = 16;

// Which of the strokes RenderImpastoStrokes draws on a target over rect
// leave paint that is read: over the marked cells, or under the start of a
// later such stroke, whose pickup reads it. Walked from the last stroke back,
// each one found marks its pickup; the cells end up holding every pixel a
// read pixel depends on, and the strokes left out change none of them.
std::vector<unsigned char> MarkReadStrokes(const std::vector<CurveStroke>& strokes, const Rect& rect,
                                           const WorkToImageTransform& transform, float brushSize,
                                           DabCells& cells) {
  const Rect culling = rect.Inflated(MarginPixels(2.0 * double(brushSize)));
  std::vector<unsigned char> read(strokes.size(), 0);
  for (size_t n = strokes.size(); n-- > 0;) {
    const CurveStroke& stroke = strokes[n];
    if (stroke.points.empty()) continue;
    const PointD start = transform.Map(stroke.points.front());
    if (!(start.x >= double(culling.left) && start.x < double(culling.right) && start.y >= double(culling.top) &&
          start.y < double(culling.bottom)))
      continue;
    StrokeExtent extent;
    extent.AddCurve(stroke, transform);
    if (!extent.Unbounded() && !cells.AnyMarked(extent.Bounds())) continue;
    read[n] = 1;
    cells.Mark(rect.ClampPoint(Point{int32_t(std::floor(start.x + 0.5)), int32_t(std::floor(start.y + 0.5))}));
  }
  return read;
}

template <typename T>
void PaintLayerStrokes(const LayerTargets<T>& targets, const std::vector<BrushDab>& fills,
                       const std::vector<CurveStroke>& traced, const std::vector<CurveStroke>& edges,
                       const LayerValues& v, float brushSize, int seed, const BrushTexture& group,
                       const WorkToImageTransformF& dabTransform, const WorkToImageTransform& curveTransform,
                       AbortTester* abort, ProgressUpdateSink* fillProgress, ProgressUpdateSink* tracedProgress,
                       ProgressUpdateSink* edgeProgress) {
  // A stroke picks up the paint under its start, which earlier strokes laid
  // down, which picked up paint further out again. Painting two stroke
  // reaches beyond the layer lets that chain play out as it does wherever the
  // tile is cut; the pickup's share shrinks at every link, so what lies
  // further out no longer changes a level of the tile.
  const int reach = std::max(CurveReach(traced, curveTransform), CurveReach(edges, curveTransform));
  const Rect& layer = targets.work;
  const Rect reachable = WithinImageReach(layer.Inflated(std::min(2 * reach, kMaximumMarginPixels)), layer, targets.image);
  const Rect padded = WithinStrokeExtent(reachable, layer, fills, traced, edges, dabTransform, curveTransform);
  RequireWorkingMemory(padded, int64_t(targets.paint.format.totalChannels) * int64_t(sizeof(T)) + 4);
  // Of the padding only the cells whose paint is read are painted: the
  // layers, and the starts of strokes whose paint is read, found from the
  // last stroke back. The edges come last, so they are walked first.
  DabCells needed(padded, kPickupCellSide);
  needed.Mark(targets.paint.GetRect());
  needed.Mark(targets.height.GetRect());
  const std::vector<unsigned char> drawnEdges = MarkReadStrokes(edges, padded, curveTransform, brushSize, needed);
  const std::vector<unsigned char> drawnTraced = MarkReadStrokes(traced, padded, curveTransform, brushSize, needed);
  Image<T> paint(targets.paint.format, padded);
  FillImage(paint, Pixel<T>(paint.format));
  Image<unsigned short> height(targets.height.format, padded);
  FillImage(height, Pixel<unsigned short>(height.format));

  const int count = ImpastoStrokeRenderer<T, unsigned char>::kOperationsPerPass;
  const float width = TextureSizeWithinImage(v.width, targets.image);
  const double c = double(v.coverage);
  const double contrast = 0.5 + 0.5 * double(v.variation);
  RequirePassMemory(v.width);
  RasterOperationList ops;
  BuildImpastoPaintOperations<T>(paint, height, ops, count, width, 0.25, 0.25 + 0.25 * c, 1.0, seed,
                                 group.GetSlot(0));
  // The fills go into the read cells alone.
  RenderBrushDabsInCells<T>(fills, paint, height, padded.Inflated(DabReach(fills, dabTransform)), ops, dabTransform,
                            abort, fillProgress, needed);
  BuildImpastoOperations<T>(paint, height, ops, count, width, 0.25, 0.25 + 0.5 * c, 0.5 + 0.5 * c, contrast, seed,
                            group.GetSlot(1));
  RenderImpastoStrokes<T>(traced, paint, ops, curveTransform, brushSize, abort, tracedProgress, &drawnTraced);
  BuildImpastoOperations<T>(paint, height, ops, count, width, 0.25, 0.25 + 0.5 * c, 0.5 + 0.4 * c, contrast, seed,
                            group.GetSlot(2));
  RenderImpastoStrokes<T>(edges, paint, ops, curveTransform, brushSize, abort, edgeProgress, &drawnEdges);
  targets.paint.CopyFrom(paint, targets.paint.GetRect());
  targets.height.CopyFrom(height, targets.height.GetRect());
}

}  // namespace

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
                                 int seed, const BrushImageList& images) {
  RequireImages(images);
  out.clear();
  const int side = TextureSide(width);
  RandomGenerator random(seed);
  for (int m = 0; m < count; ++m) {
    auto op = std::make_shared<PaintOperation<T>>(colorTarget, heightTarget);
    const double pressure = PassPressure(m, count, pressureFrom, pressureTo);
    const double r = random.NextDouble(0.3);
    op->texture = SharedPaintBrushTexture(images[size_t(m) % images.size()], side, 0,
                                          static_cast<uint16_t>(pressure * 32768.0), opacity, 0.5 * r);
    op->sample = Pixel<unsigned short>(op->texture->format);
    out.push_back(std::move(op));
  }
}

template <typename T>
void BuildImpastoOperations(Image<T>& colorTarget, Image<unsigned short>& heightTarget, RasterOperationList& out,
                            int count, float width, double pressureFrom, double pressureTo, double strength,
                            double contrast, int seed, const BrushImageList& images) {
  RequireImages(images);
  out.clear();
  const int side = TextureSide(width);
  RandomGenerator random(seed);
  for (int m = 0; m < count; ++m) {
    const double r = random.NextDouble(0.5, 1.0);
    auto op = std::make_shared<ImpastoOperation<T>>(colorTarget, heightTarget);
    const double pressure = PassPressure(m, count, pressureFrom, pressureTo);
    op->texture = SharedPaintBrushTexture(images[size_t(m) % images.size()], side, 0,
                                          static_cast<uint16_t>(pressure * 32768.0), strength * (0.75 + 0.25 * r),
                                          contrast);
    op->sample = Pixel<unsigned short>(op->texture->format);
    out.push_back(std::move(op));
  }
}

template <typename T>
void RenderImpastoStrokes(const std::vector<CurveStroke>& strokes, Image<T>& target, const RasterOperationList& ops,
                          const WorkToImageTransform& transform, float brushSize, AbortTester* abort,
                          ProgressUpdateSink* progress, const std::vector<unsigned char>* drawn) {
  if (strokes.empty() || ops.empty()) return;
  if (drawn && drawn->size() != strokes.size()) throw RenderException("impasto strokes and their marks differ");
  std::vector<ImpastoOperation<T>*> impasto;
  impasto.reserve(ops.size());
  for (const auto& op : ops) {
    auto* p = dynamic_cast<ImpastoOperation<T>*>(op.get());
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
    const PointD start = transform.Map(stroke.points.front());
    if (!(start.x >= double(culling.left) && start.x < double(culling.right) && start.y >= double(culling.top) &&
          start.y < double(culling.bottom)))
      continue;
    if (n % kProgressEvery == 0) {
      if (progress) progress->SetProgress(double(n) / double(count));
      if (abort) abort->ThrowIfAborted();
    }
    if (drawn && !(*drawn)[n]) continue;
    const Point pickup = rect.ClampPoint(Point{int32_t(std::floor(start.x + 0.5)), int32_t(std::floor(start.y + 0.5))});
    Pixel<T> under(target.format);
    const T* p = target.PixelAddress(pickup.x, pickup.y);
    std::copy(p, p + std::min(target.format.totalChannels, 6), under.components);

    ImpastoOperation<T>& op = *impasto[n % impasto.size()];
    op.SetColor(StrokeColorFor<T>(stroke.color));
    op.SetPickupColor(under);
    RasterizeBezierStroke<T>(rasterizer, stroke, op, true, transform);
  }
}

template <typename T, typename U>
void ImpastoStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                         Image<T>& paintLayer, const Image<T>& source, const Image<T>& tile,
                                         const ImpastoPipelineData<T>& data, Image<unsigned short>& heightLayer,
                                         const SingleChannelImage<T>& canvasTile, ProgressUpdateSink& progress) const {
  Render(context, settings, paintLayer, source, tile, data, heightLayer, canvasTile, progress, paintLayer.GetRect());
}

template <typename T, typename U>
void ImpastoStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                         Image<T>& paintLayer, const Image<T>& source, const Image<T>& tile,
                                         const ImpastoPipelineData<T>& data, Image<unsigned short>& heightLayer,
                                         const SingleChannelImage<T>&, ProgressUpdateSink& progress,
                                         const Rect& workRect) const {
  const MaskLayerSet areas = data.maskLayers;
  const Rect layerRect = paintLayer.GetRect();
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
  const float c = float(PercentParameter(params, PTco)) * 0.01f;
  const float v = float(PercentParameter(params, COcv)) * 0.01f;
  const float p = float(GetIntParameter(params, PTet)) * 0.01f;
  const Rect tileRect = tile.GetRect();
  const WorkToImageTransformF dabTransform = settings.WorkToImageTransformF(context.scale);
  const WorkToImageTransform curveTransform = settings.WorkToImageTransform(context.scale);

  const LayerTargets<T> background{paintLayer, heightLayer, context.renderRect, workRect.United(layerRect)};
  PaintLayerStrokes(background, fillStrokes, impastoStrokes, edgeStrokes, LayerValues{2.0f * b, c, v}, b, seed,
                    *brushTextures->GetBrush(GetIntParameter(params, PTbp)), dabTransform, curveTransform, &abort,
                    &fillRange, &tracedRange, &edgeRange);
  // Blurred once the background strokes are down, so it never lives beside
  // their padded working layers.
  const float sigma = float(0.3 * double(b) * settings.smoothingFactor);
  const Image<T> blurred = BlurredSource(source, tileRect, sigma, &abort, &blurRange);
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
    const Rect q = MaskBoundingBox<T>(*mask).Intersected(layerRect).Intersected(heightLayer.GetRect());
    if (q.IsEmpty()) continue;

    Image<T> areaPaint = ClearedLike(paintLayer);
    Image<unsigned short> areaHeight = ClearedLike(heightLayer);
    const LayerValues areaValues{2.0f * std::max(settings.minBrushSize, (1.0f + values.GetRelativeAmount(BEsi)) * b),
                                 AdjustFractionByRelative(c, values.GetRelativeAmount(BEco)),
                                 AdjustFractionByRelative(v, values.GetRelativeAmount(BEcv))};
    const LayerTargets<T> targets{areaPaint, areaHeight, context.renderRect, workRect.United(layerRect)};
    PaintLayerStrokes(targets, ListAt(layerFillStrokes, i), ListAt(layerImpastoStrokes, i), ListAt(layerEdgeStrokes, i),
                      areaValues, b, seed, *brushTextures->GetBrush(VariantToInt(values.GetValue(BEbs))), dabTransform,
                      curveTransform, &abort, &areaFill, &areaTraced, &areaEdge);
    const float pi = AdjustFractionByRelative(p, values.GetRelativeAmount(BEpr));
    BlendTowardSource<T>(areaPaint, blurred, tileRect, float(0.35 * double(pi) * double(pi)), &abort, &areaBlend,
                         kPhotorealismBias);

    MultiplyByMask<T>(areaPaint, *mask, q, &abort, &colorMask);
    CompositeOverInRect<T>(q, areaPaint, paintLayer);
    MultiplyLayerByMask<T>(areaHeight, *mask, q, 1.0f, &abort, &heightMask);
    CompositeOverInRect<unsigned short>(q, areaHeight, heightLayer);
  }
  UnpremultiplyImage(paintLayer);
}

#define DAUBERY_INSTANTIATE(T)                                                                                         \
  template void BuildImpastoPaintOperations<T>(Image<T>&, Image<unsigned short>&, RasterOperationList&, int, float,    \
                                               double, double, double, int, const BrushImageList&);                    \
  template void BuildImpastoOperations<T>(Image<T>&, Image<unsigned short>&, RasterOperationList&, int, float, double, \
                                          double, double, double, int, const BrushImageList&);                         \
  template void RenderImpastoStrokes<T>(const std::vector<CurveStroke>&, Image<T>&, const RasterOperationList&,        \
                                        const WorkToImageTransform&, float, AbortTester*, ProgressUpdateSink*,         \
                                        const std::vector<unsigned char>*);
DAUBERY_INSTANTIATE(unsigned char)
DAUBERY_INSTANTIATE(unsigned short)
#undef DAUBERY_INSTANTIATE

template class ImpastoStrokeRenderer<unsigned char, unsigned char>;
template class ImpastoStrokeRenderer<unsigned short, unsigned char>;
