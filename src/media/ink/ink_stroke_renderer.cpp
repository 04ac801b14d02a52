#include "media/ink/ink_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "masks/mask_layer_set.h"
#include "media/ink/ink_dabs.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/blur_plan.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"
#include "render/stages/stage_family.h"

using namespace Code;

namespace {

constexpr int kOperationsPerLayer = 20;
// The edge thresholds read right on a picture of this mean side.
constexpr double kEdgeReferenceSide = 1000.0;
// The least scale of the edge strength: the reference's two pixels are one
// pixel of a picture of half its side, and no picture holds a finer step.
constexpr double kLeastEdgeStrengthScale = 0.5;
constexpr int kMaximumEdgeReach = 32;
// Luminance fractions at full coverage, scaled by the coverage: at and
// below full the ink is solid, above end the strokes alone decide.
constexpr double kSolidFull = 0.03;
constexpr double kSolidEnd = 0.14;
constexpr int kToneSlot = 0;
constexpr int kEdgeSlot = 1;

template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

// The tone of the tile's source, over the layer's part of it.
struct ToneFeatures {
  explicit ToneFeatures(const Rect& r) : luminance(r), strength(r) {}
  SingleChannelImage<unsigned short> luminance;
  SingleChannelImage<float> strength;
};

template <typename T>
void ComputeToneFeatures(const Image<T>& source, const StrokeSettings& settings, const Rect& area,
                         ToneFeatures& out, AbortTester* abort, ProgressUpdateSink* progress) {
  NullProgressSink silent;
  if (!progress) progress = &silent;
  Image<T> grey(PixelFormat(kColorModelGray, 1, source.format.hasAlpha, 1, 1), area);
  ProgressRange convert(progress, 0.0, 0.1);
  if (source.format.colorChannels >= 3)
    ConvertToGray<T>(source, grey, settings.RedChannelStrength(), settings.GreenChannelStrength(),
                     settings.BlueChannelStrength(), settings.AutomaticColorConversion(), abort, &convert);
  else
    grey.CopyFrom(source, area);
  // The curve works on the grey channel through a one-channel view.
  const KWImageBuffer& b = grey.buffer;
  SingleChannelImage<T> channel(KWImageBuffer::Wrap(
      b.pixels + size_t(grey.format.FirstColorIndex()) * sizeof(T), b.rect, int(sizeof(T)), b.channels, b.rowBytes));
  ApplyContrastCurve<T>(channel, double(settings.Contrast()), double(settings.Brightness()));
  progress->SetProgress(0.2);

  const float sigma = float(0.25 * double(settings.brushSize) * settings.smoothingFactor);
  if (grey.format.hasAlpha) PremultiplyImage(grey);
  BlurImage<T>(grey, area, sigma, sigma, 1, abort, progress, 0.2, 0.8);
  if (grey.format.hasAlpha) UnpremultiplyImage(grey);

  ComputeLuminance<T>(grey, out.luminance, abort);
  ProgressRange gradient(progress, 0.8, 1.0);
  if constexpr (sizeof(T) == 1)
    ComputeGradientMagnitude(out.luminance, out.strength, source, abort, &gradient, 0.0f, false);
  else
    ComputeMaskedGradientMagnitude(out.luminance, out.strength, source, abort, &gradient, 0.0f, false);
}

// The alpha of the source at (x, y) as a fraction; 1 without alpha.
template <typename T>
double SourceAlpha(const Image<T>& source, int x, int y) {
  if (!source.format.hasAlpha) return 1.0;
  return double(source.PixelAddress(x, y)[source.format.AlphaIndex()]) / Full<T>();
}

// The darkest luminance at (x, y) and at reach pixels on either side of it
// across and along the rows: the tone of an edge's darker side.
int DarkerSide(const SingleChannelImage<unsigned short>& luminance, int x, int y, int reach) {
  const Rect& r = luminance.GetRect();
  int darkest = luminance.At(x, y);
  const Point around[4] = {{x - reach, y}, {x + reach, y}, {x, y - reach}, {x, y + reach}};
  for (const Point& p : around) {
    const Point at = r.ReflectPoint(p);
    darkest = std::min(darkest, int(luminance.At(at.x, at.y)));
  }
  return darkest;
}

// Where the edge dabs may ink: the source's alpha where the test passes. The
// strength is per pixel of the tile, so it is scaled to a picture of the
// reference side; the tone tested is the edge's darker side, so the outline
// of a light shape on a darker ground is drawn.
template <typename T>
void BuildEdgeMask(SingleChannelImage<T>& mask, const ToneFeatures& f, const Image<T>& source,
                   float photorealism, float strengthScale, int reach, AbortTester* abort) {
  const Rect& r = mask.GetRect();
  mask.Fill(T(0), r);
  // Most pixels are no edge at all: their darker side is not looked for.
  const double weakest = 0.08 - 0.02 * double(photorealism);
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    for (int x = r.left; x < r.right; ++x) {
      const float strength = f.strength.At(x, y) * strengthScale;
      if (!(double(strength) > weakest)) continue;
      if (InkEdgeInked(strength, DarkerSide(f.luminance, x, y, reach), photorealism))
        mask.At(x, y) = T(SourceAlpha(source, x, y) * Full<T>());
    }
  }
}

template <typename T>
std::unique_ptr<Image<T>> EmptyLayerLike(const Image<T>& layer) {
  auto image = std::make_unique<Image<T>>(layer.format, layer.GetRect());
  FillImage(*image, Pixel<T>(image->format));
  return image;
}

// The operations of one slot of a brush group on target.
template <typename T>
RasterOperationList InkOperations(Image<T>& target, const BrushTexture& group, int slot, float size,
                                  const Rect& image) {
  RasterOperationList ops;
  BuildInkToneOperations<T>(target, ops, kOperationsPerLayer, TextureSizeWithinImage(size, image), group.GetSlot(slot));
  return ops;
}

// One list of dabs from one slot of a brush group.
template <typename T>
void DrawDabs(const std::vector<BrushDab>& dabs, Image<T>& target, const Rect& clip, const BrushTexture& group,
              int slot, float size, const WorkToImageTransformF& transform, float minimumWidth, const Rect& image,
              AbortTester* abort, ProgressUpdateSink* progress) {
  RenderInkDabs<T>(dabs, target, clip, InkOperations(target, group, slot, size, image), transform, minimumWidth,
                   abort, progress);
}

// The tone and the cross-hatch dabs of one layer: the same textures on the
// same target, made once.
template <typename T>
void DrawToneAndHatch(const std::vector<BrushDab>& tone, const std::vector<BrushDab>& hatch, Image<T>& target,
                      const Rect& clip, const BrushTexture& group, float size, const WorkToImageTransformF& transform,
                      float minimumWidth, const Rect& image, AbortTester* abort, ProgressUpdateSink* toneProgress,
                      ProgressUpdateSink* hatchProgress) {
  const RasterOperationList ops = InkOperations(target, group, kToneSlot, size, image);
  RenderInkDabs<T>(tone, target, clip, ops, transform, minimumWidth, abort, toneProgress);
  RenderInkDabs<T>(hatch, target, clip, ops, transform, minimumWidth, abort, hatchProgress);
}

template <typename T>
void KeepWithinCoverage(Image<T>& layer, const SingleChannelImage<unsigned short>& luminance, float coverage,
                        AbortTester* abort, ProgressUpdateSink* progress) {
  UnpremultiplyImage(layer);
  ClearOutsideBand<T>(layer, luminance, 0.0f, coverage, abort, progress);
  PremultiplyImage(layer);
}

template <typename T>
void ShapeByTone(Image<T>& layer, const SingleChannelImage<unsigned short>& luminance, const Image<T>& source,
                 float coverage, AbortTester* abort, ProgressUpdateSink* progress) {
  const Rect& r = layer.GetRect();
  const Rect& lr = luminance.GetRect();
  const Rect& sr = source.GetRect();
  const int alpha = layer.format.AlphaIndex();
  const int first = layer.format.FirstColorIndex();
  const int colors = layer.format.colorChannels;
  constexpr int64_t full = Full<T>();
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* p = layer.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, p += layer.pixelStride) {
      const int64_t a = p[alpha];
      if (a > 0)
        for (int c = first; c < first + colors; ++c) p[c] = T(std::min(full, (int64_t(p[c]) * full + a / 2) / a));
      const Point at = lr.ReflectPoint(Point{x, y});
      const int lum = luminance.At(at.x, at.y);
      const int64_t inked = std::max(a, int64_t(InkSolidFloor(lum, int(full), coverage)));
      int shaped;
      if constexpr (sizeof(T) == 1) {
        const int j = 255 - ((lum * 255 + 16384) >> 15);
        shaped = InkOverlay8(InkOverlay8(int(inked), j), j);
      } else {
        const int j = 32768 - lum;
        shaped = InkOverlay16(InkOverlay16(int(inked), j), j);
      }
      if (source.format.hasAlpha) {
        const Point s = sr.ClampPoint(Point{x, y});
        shaped = int(double(shaped) * SourceAlpha(source, s.x, s.y));
      }
      p[alpha] = T(shaped);
    }
    if (progress) progress->SetProgress(double(y + 1 - r.top) / double(r.Height()));
  }
  layer.format.straightAlpha = 1;
}

template <typename V>
const std::vector<V>& ListAt(const std::vector<std::vector<V>>& lists, int i) {
  static const std::vector<V> kNone;
  return size_t(i) < lists.size() ? lists[size_t(i)] : kNone;
}

// How far from its mapped anchor a dab of the list reaches as RenderInkDabs
// draws it (at least minimumWidth wide): the half-pixel offset, its width
// around the anchor and its length ahead, and the corners' rounding. A list
// that reaches no finite distance reaches everywhere.
int InkDabReach(const std::vector<BrushDab>& dabs, const WorkToImageTransformF& t, float minimumWidth) {
  const float m = (t.scaleX + t.scaleY) * 0.5f;
  double longest = 0.0;
  for (const BrushDab& dab : dabs) {
    const double w = double(std::max(minimumWidth, dab.width * m));
    const double length = std::hypot(double(dab.dx * t.scaleX), double(dab.dy * t.scaleY));
    longest = std::max(longest, 1.5 * w + length);
    if (!std::isfinite(longest)) return kMaximumMarginPixels;
  }
  return MarginPixels(longest + 3.0);
}

// The anchors whose dabs reach the layer, among those within bounds.
Rect DabClip(const std::vector<BrushDab>& dabs, const Rect& layer, const Rect& bounds,
             const WorkToImageTransformF& t, float minimumWidth) {
  return bounds.Intersected(layer.Inflated(InkDabReach(dabs, t, minimumWidth)));
}

}  // namespace

int InkSolidFloor(int luminance, int full, float coverage) {
  const double c = std::clamp(double(coverage), 0.0, 1.0);
  const double end = kSolidEnd * c;
  if (!(end > 0.0)) return luminance == 0 ? full : 0;
  const double t = (end - double(luminance) / 32768.0) / (end - kSolidFull * c);
  return int(std::clamp(t, 0.0, 1.0) * full);
}

float InkEdgeStrengthScale(const StrokeSettings& settings, double scale) {
  const Rect& d = settings.documentRect;
  const double meanSide = (double(int64_t(d.right) - d.left) + double(int64_t(d.bottom) - d.top)) * 0.5;
  const double side = scale > 0.0 ? meanSide / scale : meanSide;
  // Shading spans fewer pixels on a smaller picture and is steeper per
  // pixel; held to the reference, it would be inked as contours.
  return float(std::max(kLeastEdgeStrengthScale, side / kEdgeReferenceSide));
}

int InkEdgeReach(const StrokeSettings& settings) {
  const double sigma = 0.25 * double(settings.brushSize) * settings.smoothingFactor;
  return std::clamp(int(std::ceil(2.0 * sigma)) + 1, 1, kMaximumEdgeReach);
}

int InkToneReach(const StrokeSettings& settings) {
  return BlurSupportRadius(float(0.25 * double(settings.brushSize) * settings.smoothingFactor)) + 2 +
         InkEdgeReach(settings);
}

bool InkEdgeInked(float strength, int luminance, float photorealism) {
  const double p = double(photorealism);
  return double(strength) > 0.08 - 0.02 * p && double(luminance) / 32768.0 < 0.55 * p * p + 0.3;
}

int InkOverlay8(int b, int s) { return b < 127 ? 2 * b * s / 255 : 255 - (510 - 2 * b) * (255 - s) / 255; }

int InkOverlay16(int b, int s) {
  return b < 16384 ? int((int64_t(2) * b * s) >> 15) : 32768 - int((int64_t(65536 - 2 * b) * (32768 - s)) >> 15);
}

template <typename T, typename U>
void InkStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& layer,
                                     const Image<T>& source, const Image<T>&, const InkPipelineData<T>& data,
                                     const SingleChannelImage<T>&, ProgressUpdateSink& progress) const {
  Render(context, settings, layer, source, data, progress, layer.GetRect());
}

template <typename T, typename U>
void InkStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& layer,
                                     const Image<T>& source, const InkPipelineData<T>& data,
                                     ProgressUpdateSink& progress, const Rect& workRect) const {
  const MaskLayerSet areas = data.maskLayers;
  const Rect& layerRect = layer.GetRect();
  const Rect& image = context.renderRect;  // bounds the tone textures
  if (workRect.Width() <= 2 || workRect.Height() <= 2) return;
  if (!textures) throw RenderException("ink renderer without brushes");
  // The layer's part of the source, which the edges ink, and the tone
  // around it that their test and the shaping read.
  const Rect featureRect = layerRect.Intersected(source.GetRect());
  if (featureRect.IsEmpty()) return;
  const Rect toneRect =
      layerRect.Inflated(InkToneReach(settings)).Intersected(workRect).Intersected(source.GetRect());

  DummyAbortTester noAbort;
  AbortTester& abort = context.abortTester ? *context.abortTester : noAbort;
  ProgressRange featureRange(&progress, 0.0, 0.1);
  ProgressRange baseRange(&progress, 0.1, 0.7);
  ProgressRange areaRange(&progress, 0.7, 0.9);
  ProgressRange shapeRange(&progress, 0.9, 1.0);

  ToneFeatures tone(toneRect);
  ComputeToneFeatures(source, settings, toneRect, tone, &abort, &featureRange);

  const ParameterMap& params = settings.parameters;
  const float p = settings.Photorealism();
  const float c = settings.Coverage();
  const float size = settings.brushSize;
  const WorkToImageTransformF transform = settings.WorkToImageTransformF(context.scale);
  const float dabWidth = InkMinimumDabWidth(context.scale);
  const float edgeScale = InkEdgeStrengthScale(settings, context.scale);
  const int edgeReach = InkEdgeReach(settings);
  const BrushTexture& group = *textures->GetBrush(GetIntParameter(params, PTbp));
  {
    ProgressRange toneRange(&baseRange, 0.0, 0.2);
    ProgressRange hatchRange(&baseRange, 0.2, 0.4);
    ProgressRange bandRange(&baseRange, 0.4, 0.8);
    ProgressRange edgeRange(&baseRange, 0.8, 0.84);
    ProgressRange maskRange(&baseRange, 0.84, 1.0);
    // One clip for both lists, as far as the longer of them reaches.
    const Rect toneClip = DabClip(toneStrokes, layerRect, workRect, transform, dabWidth)
                              .United(DabClip(crossHatchStrokes, layerRect, workRect, transform, dabWidth));
    DrawToneAndHatch(toneStrokes, crossHatchStrokes, layer, toneClip, group, size, transform, dabWidth, image, &abort,
                     &toneRange, &hatchRange);
    KeepWithinCoverage(layer, tone.luminance, c, &abort, &bandRange);

    const std::unique_ptr<Image<T>> edges = EmptyLayerLike(layer);
    DrawDabs(edgeStrokes, *edges, DabClip(edgeStrokes, layerRect, workRect, transform, dabWidth), group, kEdgeSlot,
             size, transform, dabWidth, image, &abort, &edgeRange);
    SingleChannelImage<T> mask(featureRect);
    BuildEdgeMask(mask, tone, source, p, edgeScale, edgeReach, &abort);
    MultiplyByMask<T>(*edges, mask, featureRect, &abort, &maskRange);
    CompositeOverInRect<T>(layerRect, *edges, layer);
  }

  const int n = std::clamp(areas.layerCount, 0, MaskLayerSet::kSlotCount);
  for (int k = 0; k < n; ++k) {
    ProgressRange area(&areaRange, double(k) / n, double(k + 1) / n);
    if (!areas.IsLayerActive(k)) continue;
    const LayerParameters values = areas.GetLayerParameters(k);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(k, context.passCode);
    // An area without a prepared mask covers nothing.
    if (!mask) continue;
    // The area's dabs are those anchored in its box over the working
    // rectangle; it is laid over the layer's part of the box.
    const Rect areaBox = MaskBoundingBox<T>(*mask).Intersected(workRect);
    const Rect box = areaBox.Intersected(layerRect);
    if (box.IsEmpty()) continue;

    ProgressRange toneRange(&area, 0.0, 0.2);
    ProgressRange hatchRange(&area, 0.2, 0.4);
    ProgressRange bandRange(&area, 0.4, 0.7);
    ProgressRange edgeRange(&area, 0.7, 0.9);
    ProgressRange maskRange(&area, 0.9, 1.0);
    const BrushTexture& areaGroup = *textures->GetBrush(VariantToInt(values.GetValue(BEbs)));
    const float areaSize = std::max(settings.minBrushSize, (1.0f + values.GetRelativeAmount(BEsi)) * size);
    const std::unique_ptr<Image<T>> inked = EmptyLayerLike(layer);
    const std::vector<BrushDab>& areaTone = ListAt(areaToneStrokes, k);
    const std::vector<BrushDab>& areaHatch = ListAt(areaCrossHatchStrokes, k);
    const Rect areaClip = DabClip(areaTone, layerRect, areaBox, transform, dabWidth)
                              .United(DabClip(areaHatch, layerRect, areaBox, transform, dabWidth));
    DrawToneAndHatch(areaTone, areaHatch, *inked, areaClip, areaGroup, areaSize, transform, dabWidth, image, &abort,
                     &toneRange, &hatchRange);
    KeepWithinCoverage(*inked, tone.luminance, AdjustFractionByRelative(c, values.GetRelativeAmount(BEco)), &abort,
                       &bandRange);

    const std::unique_ptr<Image<T>> edges = EmptyLayerLike(layer);
    const std::vector<BrushDab>& areaEdges = ListAt(areaEdgeStrokes, k);
    DrawDabs(areaEdges, *edges, DabClip(areaEdges, layerRect, workRect, transform, dabWidth), areaGroup, kEdgeSlot,
             size, transform, dabWidth, image, &abort, &edgeRange);
    SingleChannelImage<T> edgeMask(featureRect);
    BuildEdgeMask(edgeMask, tone, source, AdjustFractionByRelative(p, values.GetRelativeAmount(BEpr)), edgeScale,
                  edgeReach, &abort);
    MultiplyByMask<T>(*edges, edgeMask, featureRect, &abort, &maskRange);
    CompositeOverInRect<T>(inked->GetRect(), *edges, *inked);
    BlendThroughMask<T>(box, layer, *inked, *mask);
  }

  ShapeByTone(layer, tone.luminance, source, c, &abort, &shapeRange);
}

template class InkStrokeRenderer<unsigned char, unsigned char>;
template class InkStrokeRenderer<unsigned short, unsigned char>;
