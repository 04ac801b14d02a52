/*
 * Draws the prepared pencil marks of one tile into a grey layer with alpha. Render first makes a
 * blurred grey picture of the tile, then draws hatching, cross-hatching and dabs, adapts them to
 * that tone, and lays the outlines on top from a layer of their own. Active painted areas go
 * through the same steps in separate layers and are blended in through their masks, and paper
 * grain finishes the layer. PrepareBackgroundTextures can draw the background's textures ahead of
 * time; Render uses them only if they match its own values and otherwise draws them itself. Marks
 * are held in working coordinates and mapped to the image as they are drawn.
 */
#include "media/sketch/sketch_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "masks/mask_layer_set.h"
#include "media/common/dab_reach.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_tile_task.h"
#include "media/sketch/pencil_sketch_operation.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/blur_plan.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/media_helpers.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_rasterizer.h"
#include "params/four_char_code.h"
#include "render/stages/stage_family.h"

namespace {

// The pressures of the four lists: base + per x thickness.
struct ListPressure {
  double perThickness;
  double base;
  double At(float t) const { return perThickness * double(t) + base; }
};
// At thickness 0.5 the five pressures are 0.65, 0.7, 0.65, 0.9 and 0.65, in the order written
// here.
constexpr ListPressure kHatchPressure{0.30000000000000004, 0.5};
constexpr ListPressure kCrossHatchPressure{0.4, 0.5};
constexpr ListPressure kDabPressure{0.5, 0.4};
// Dabs in painted areas start from a high base, so thickness changes them less than the
// background's: 0.8 to 1.0 against 0.4 to 0.9 for thickness 0 to 1.
constexpr ListPressure kAreaDabPressure{0.2, 0.8};
constexpr ListPressure kEdgePressure{0.5, 0.4};

// Progress and abort are looked at once per this many marks, which keeps their cost out of the
// inner loops.
constexpr int kPollEvery = 50;

BrushImageList SlotImages(const TextureList& brushes, int group, int slot) {
  return brushes.GetBrush(group)->GetSlot(slot);
}

// A stroke whose ribbon cannot meet the target: the box of its mapped
// control points grown by the ribbon's half width and the handles the
// ribbon builder adds beside the curve.
bool StrokeMissesRect(const CurveStroke& stroke, const WorkToImageTransform& t, const Rect& rect) {
  if (stroke.points.empty()) return true;
  const RectD box = MappedControlBox(stroke, t);
  const double left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  // The larger of the two scales is used, so that unequal scaling cannot make the margin too
  // small.
  const double half = 0.5 * stroke.width * std::max(std::fabs(t.scaleX), std::fabs(t.scaleY));
  // For a flat box 30 wide and a stroke 6 wide at scale 1, half is 3 and the margin is 3 + (30 + 0
  // + 6) / 3 + 2 = 17.
  const double grow = half + ((right - left) + (bottom - top) + 2.0 * half) / 3.0 + 2.0;
  // When the numbers cannot be trusted the stroke counts as a hit and is drawn. A right or bottom
  // that is not finite shows up in grow, so it needs no test of its own.
  if (!std::isfinite(grow) || !std::isfinite(left) || !std::isfinite(top)) return false;
  // The comparisons are strict: a box that just touches the target is kept. An error here should
  // cost time, not lose a stroke.
  return right + grow < double(rect.left) || left - grow > double(rect.right) || bottom + grow < double(rect.top) ||
         top - grow > double(rect.bottom);
}

// The operation's colour, premultiplied and with its alpha (a stroke colour
// without alpha is opaque), thinned by share: a mark widened by 1 / share
// then lays the graphite of its own area.
template <typename T>
void ThinOperationColor(ColorOperation<T>& op, float share) {
  // Alpha is scaled together with the colour, which keeps the colour premultiplied. A value of 200
  // with share 0.25 becomes 50, rounded to the nearest whole.
  for (int c = 0; c < op.color.format.totalChannels; ++c)
    op.color.data[c] = T(std::floor(float(op.color.data[c]) * share + 0.5f));
  // The operation holds its colour twice, and both copies must carry the thinned value.
  op.scaledColor = op.color;
}

template <typename T>
Image<T> ClearedLayer(const Rect& rect) {
  RequireWorkingMemory(rect, 2 * int64_t(sizeof(T)));
  Image<T> image(PixelFormat(kColorModelGray, 1, true, 0, 1), rect);
  Pixel<T> zero(image.format);
  // Cleared explicitly, since marks are blended over what the layer already holds.
  image.FillRect(zero, rect);
  return image;
}

template <typename T>
const T& Element(const std::vector<T>& list, size_t i) {
  // Static, so the returned reference stays valid after the call. An index past the end therefore
  // reads as a layer without marks.
  static const T empty;
  return i < list.size() ? list[i] : empty;
}

// The blurred grey picture around the tile: the grey image over the tile
// grown by the blur's reach, and its luminance over the tile.
template <typename T>
struct ToneTile {
  Image<T> grey;
  SingleChannelImage<unsigned short> luminance;
};

template <typename T>
ToneTile<T> BuildToneTile(const Image<T>& source, const Rect& tileRect, const StrokeSettings& settings, float radius,
                          AbortTester* abort, ProgressUpdateSink* progress) {
  // The margin gives the blur real neighbours at the tile's border. Without it, border pixels
  // would depend on where the tile was cut, and adjoining tiles could differ along their seam. At
  // the edge of the source there is nothing more to take, so the rectangle is cut there.
  const Rect greyRect = tileRect.Inflated(BlurSupportRadius(radius)).Intersected(source.GetRect());
  RequireWorkingMemory(greyRect, 2 * int64_t(sizeof(T)));
  const bool alpha = source.format.hasAlpha;
  ToneTile<T> t{Image<T>(PixelFormat(kColorModelGray, 1, alpha, 1, 1), greyRect),
                SingleChannelImage<unsigned short>(tileRect)};
  Image<T>& grey = t.grey;
  ProgressRange convert(progress, 0.0, 0.1);
  ConvertToGray<T>(source, grey, settings.RedChannelStrength(), settings.GreenChannelStrength(),
                   settings.BlueChannelStrength(), settings.AutomaticColorConversion(), abort,
                   progress ? &convert : nullptr);
  {
    // A one-channel view onto the grey image's own buffer, stepping over totalChannels values per
    // pixel. The contrast curve thus works in place, and on straight values, because
    // premultiplying comes later.
    SingleChannelImage<T> value(KWImageBuffer::Wrap(grey.buffer.pixels, greyRect, int(sizeof(T)),
                                                    grey.format.totalChannels, grey.buffer.rowBytes));
    ApplyContrastCurve<T>(value, double(settings.Contrast()), double(settings.Brightness()));
  }
  if (progress) progress->SetProgress(0.2);
  // Blurred premultiplied, so transparent pixels lend no grey.
  if (alpha) PremultiplyImage(grey);
  // Only the tile itself is blurred; the margin around it serves as input.
  BlurImage<T>(grey, tileRect, radius, radius, 1, abort, progress, 0.2, 1.0);
  // Made straight again before the luminance is read. Otherwise a half-transparent pixel of grey
  // 200 would be stored as about 100 and pass for a darker tone.
  if (alpha) UnpremultiplyImage(grey);
  ComputeLuminance<T>(grey, t.luminance, abort);
  return t;
}

}  // namespace

// A result of 0 turns widening off, because no positive width lies below it. Above scale 1, marks
// thinner than 4 pixels are drawn 4 wide and correspondingly paler.
float SketchNarrowestMark(double scale) {
  constexpr float kNarrowestReducedMark = 4.0f;
  return scale > 1.0 ? kNarrowestReducedMark : 0.0f;
}

float SketchCoverage(const ParameterMap& params) { return float(PercentParameter(params, Code::PTco)) * 0.01f; }

float SketchPaintThickness(const ParameterMap& params) {
  return float(PercentParameter(params, Code::PTth)) * 0.01f;
}

// The percentage is halved: 60 gives 0.3, and 100 gives 0.5. Without a canvas the grain is 0
// whatever the parameter says.
float SketchGrainAmount(const StrokeSettings& settings) {
  if (!settings.canvasEnabled) return 0.0f;
  return 0.5f * (float(PercentParameter(settings.parameters, Code::CVpa)) * 0.01f);
}

// Draws the strokes in list order, handing out the operations in turn. Strokes that cannot reach
// the target are passed over, and those narrower than narrowest are drawn wider with a thinner
// colour. An empty list of strokes or operations returns at once, which also protects the modulo
// below from a zero divisor.
template <typename T>
void RenderSketchCurveStrokes(const std::vector<CurveStroke>& strokes, Image<T>& target,
                              const RasterOperationList& ops, const WorkToImageTransform& transform,
                              AbortTester* abort, ProgressUpdateSink* progress, float narrowest) {
  if (strokes.empty() || ops.empty()) return;
  const std::vector<ColorOperation<T>*> colorOps = ColorOperationsOf<T>(ops);
  StrokeRasterizer rasterizer(target.GetRect());
  const double count = double(strokes.size());
  const double mapping = 0.5 * (transform.scaleX + transform.scaleY);
  CurveStroke widened;
  for (size_t k = 0; k < strokes.size(); ++k) {
    if (k % kPollEvery == 0) {
      if (progress) progress->SetProgress(double(k) / count);
      if (abort) abort->ThrowIfAborted();
    }
    const CurveStroke& stroke = strokes[k];
    if (StrokeMissesRect(stroke, transform, target.GetRect())) continue;
    // Picked by the stroke's place in the whole list, not by the number drawn so far. A stroke
    // that crosses several tiles therefore gets the same operation in each, even though the tiles
    // skip different strokes.
    ColorOperation<T>& op = *colorOps[k % colorOps.size()];
    // Operations are shared between strokes, so the colour must be set afresh before any thinning.
    // Otherwise the thinning of one stroke would carry over to a later one.
    op.SetColor(StrokeColorFor<T>(stroke.color));
    const double width = stroke.width * mapping;
    const CurveStroke* drawn = &stroke;
    // With narrowest 4, a stroke 1 pixel wide is drawn 4 wide at a share of 0.25. A width of 0 is
    // excluded, so it is not turned into a visible line.
    if (width < double(narrowest) && width > 0.0) {
      ThinOperationColor(op, float(width / double(narrowest)));
      widened.points = stroke.points;
      // Divided by the mapping because the rasterizer is given the transform and scales the width
      // again. The colour needs no copying, as it is already in op.
      widened.width = double(narrowest) / mapping;
      drawn = &widened;
    }
    RasterizeBezierStroke<T>(rasterizer, *drawn, op, true, transform);
  }
  if (progress) progress->SetProgress(1.0);
}

// Draws each chosen dab as a textured quad made of two triangles, pointing along the dab's
// direction. Dabs are chosen by their centre lying in clip, so the caller has to grow clip by the
// dabs' reach to include those that only overlap the target.
template <typename T>
void RenderSketchBrushDabs(const std::vector<BrushDab>& dabs, Image<T>& target, const Rect& clip,
                           const RasterOperationList& ops, const WorkToImageTransformF& transform,
                           AbortTester* abort, ProgressUpdateSink* progress, float narrowest) {
  if (dabs.empty() || ops.empty()) return;
  const std::vector<ColorOperation<T>*> colorOps = ColorOperationsOf<T>(ops);
  StrokeRasterizer rasterizer(target.GetRect());
  const float sx = transform.scaleX, sy = transform.scaleY;
  // The width follows the mean of the two scales, while the direction is scaled per axis and so
  // turns with an unequal scale.
  const float ws = (sx + sy) / 2.0f;
  const double count = double(dabs.size());
  size_t drawn = 0;
  Point corners[4];
  Point texels[4];
  // Rounds halves upwards, 2.5 to 3 and -2.5 to -2. Values are held to the 32-bit range first,
  // since converting a larger double to int32_t is undefined.
  auto corner = [](float x, float y) {
    auto whole = [](float v) {
      const double r = std::floor(double(v) + 0.5);
      return int32_t(std::clamp(r, -2147483648.0, 2147483647.0));
    };
    return Point{whole(x), whole(y)};
  };
  for (size_t k = 0; k < dabs.size(); ++k) {
    const BrushDab& d = dabs[k];
    float width = d.width * ws;
    const float dx = d.dx * sx, dy = d.dy * sy;
    float share = 1.0f;
    if (width < narrowest && width > 0.0f) {
      // The quad reaches half its width behind the centre and at least that
      // far ahead, so widening lengthens it too.
      const float along = std::sqrt(dx * dx + dy * dy);
      // With no length ahead, going from 2 to 4 wide raises the area from 4 to 16 and gives a
      // share of 0.25. With 10 ahead it goes from 22 to 48, a share of about 0.46, because the
      // length then hardly changes.
      auto area = [along](float w) { return w * (0.5f * w + std::max(0.5f * w, along)); };
      share = area(width) / area(narrowest);
      width = narrowest;
    }
    const float x = (d.x - transform.workX) * sx + transform.imageX;
    const float y = (d.y - transform.workY) * sy + transform.imageY;
    // Right and bottom are exclusive. The test is written as a negated "inside", so a centre that
    // is NaN fails it and is skipped.
    if (!(x >= float(clip.left) && x < float(clip.right) && y >= float(clip.top) && y < float(clip.bottom))) continue;
    // Counts dabs that passed the clip, so the polling interval follows the work done, while the
    // progress value still follows the position in the list.
    if (drawn++ % kPollEvery == 0) {
      if (progress) progress->SetProgress(double(k) / count);
      if (abort) abort->ThrowIfAborted();
    }
    // Taken by list index for the same reason as with the strokes: skipped dabs must not shift the
    // operations of those that follow. The colour is set before thinning here too.
    ColorOperation<T>& op = *colorOps[k % colorOps.size()];
    op.SetColor(StrokeColorFor<T>(d.color));
    if (share < 1.0f) ThinOperationColor(op, share);
    // The last column and row of the texture, used below as texel coordinates.
    const int32_t tw = op.texture->Width() - 1, th = op.texture->Height() - 1;

    const float l = std::sqrt(dx * dx + dy * dy);
    // Stands for a dab with practically no direction: it points along x, which avoids dividing by
    // a length near zero.
    float ux = 1.0f, uy = 0.0f, bx = 0.5f * width, by = 0.0f;
    if (!(l < 1e-10f)) {
      ux = dx / l;
      uy = dy / l;
      bx = 0.5f * width * ux;
      by = 0.5f * width * uy;
    }
    // The quad extends this far ahead of the centre and half the width behind it. At width 10, a
    // length of 3 gives 5 ahead and a length of 20 gives 20.
    const float f = std::max(0.5f * width, l);
    // The backward vector turned by a quarter: half a width long and pointing across the dab.
    const float nx = -by, ny = bx;
    // Rear pair first, then the front pair, in strip order. At centre (0, 0) with width 4 and
    // direction (10, 0) the corners are (-2, 2), (-2, -2), (10, 2) and (10, -2).
    corners[0] = corner(x - bx + nx, y - by + ny);
    corners[1] = corner(x - bx - nx, y - by - ny);
    corners[2] = corner(x + f * ux + nx, y + f * uy + ny);
    corners[3] = corner(x + f * ux - nx, y + f * uy - ny);
    // Same order as the corners: the texture's x runs along the dab from rear to front, and its y
    // runs across it.
    texels[0] = Point{0, th};
    texels[1] = Point{0, 0};
    texels[2] = Point{tw, th};
    texels[3] = Point{tw, 0};
    // The first triangle uses corners 0 to 2 and the second 1 to 3, so they share the edge between
    // corners 1 and 2. Changing the corner order would break the quad apart or twist its texture.
    FillStripTriangleEven(rasterizer, op, StrokePolygon{3, &corners[0]}, &texels[0]);
    FillStripTriangleOdd(rasterizer, op, StrokePolygon{3, &corners[1]}, &texels[1]);
  }
  if (progress) progress->SetProgress(1.0);
}

namespace {

// The four lists of one layer, in drawing order, each with its own set of
// operations on the layer.
template <typename T>
struct MarkLists {
  // These are references, so the vectors must outlive the struct. Areas combine their own hatching
  // and dabs with the background's cross-hatching and outlines.
  const std::vector<CurveStroke>& hatch;
  const std::vector<CurveStroke>& crossHatch;
  const std::vector<BrushDab>& dabs;
  const std::vector<CurveStroke>& edges;
};

// The sizes are those the textures are drawn at.
struct MarkValues {
  // The index passed to GetBrush; it comes from PTbp for the background and from BEbs for an area.
  int group;
  float hatchSize;
  float size;  // cross-hatching, dabs and outlines
  float thickness;
  ListPressure dabPressure;
  // Limits the centres of the dabs, not their pixels, and is therefore larger than the layer.
  Rect dabClip;
  int seed;
  float narrowest;
};

// The textures of the four lists, in drawing order.
template <typename T>
PencilTextures ListTextures(int list, const TextureList& brushes, const MarkValues& v) {
  const int n = PencilSketchStrokeRenderer<T, unsigned char>::kOperationsPerList;
  // Slot 0 serves hatching, cross-hatching and dabs; the outlines take slot 1.
  const BrushImageList tones = SlotImages(brushes, v.group, 0);
  switch (list) {
    case 0: return BuildPencilSketchTextures<T>(n, v.hatchSize, kHatchPressure.At(v.thickness), v.seed, tones);
    case 1: return BuildPencilSketchTextures<T>(n, v.size, kCrossHatchPressure.At(v.thickness), v.seed, tones);
    case 2: return BuildPencilSketchTextures<T>(n, v.size, v.dabPressure.At(v.thickness), v.seed, tones);
    default:
      return BuildPencilSketchTextures<T>(n, v.size, kEdgePressure.At(v.thickness), v.seed,
                                          SlotImages(brushes, v.group, 1));
  }
}

// Draws the lists first..last - 1 in drawing order; prepared, when given,
// holds the four lists' textures for v.
template <typename T>
void DrawMarks(Image<T>& layer, const TextureList& brushes, const MarkLists<T>& lists, const MarkValues& v,
               const WorkToImageTransform& curves, const WorkToImageTransformF& dabs, AbortTester* abort,
               ProgressUpdateSink* sink, int first, int last, const PencilTextures* prepared = nullptr) {
  NullProgressSink silent;
  if (!sink) sink = &silent;
  RasterOperationList ops;
  // Cumulative progress at the start of each list, with 1.0 as the end. The values are rescaled to
  // the lists actually drawn: for lists 0 to 2 the dabs run from 0.5 / 0.85, about 0.59, to 1.
  constexpr double kShare[5] = {0.0, 0.25, 0.5, 0.85, 1.0};
  for (int list = first; list < last; ++list) {
    // Prepared textures are indexed by list number, not counted from first, so the array must hold
    // all four even when only the outlines are drawn.
    if (prepared) PencilSketchOperationsOver<T>(layer, prepared[list], ops);
    else PencilSketchOperationsOver<T>(layer, ListTextures<T>(list, brushes, v), ops);
    const double from = (kShare[list] - kShare[first]) / (kShare[last] - kShare[first]);
    const double to = (kShare[list + 1] - kShare[first]) / (kShare[last] - kShare[first]);
    ProgressRange range(sink, from, to);
    switch (list) {
      case 0: RenderSketchCurveStrokes<T>(lists.hatch, layer, ops, curves, abort, &range, v.narrowest); break;
      case 1: RenderSketchCurveStrokes<T>(lists.crossHatch, layer, ops, curves, abort, &range, v.narrowest); break;
      case 2: RenderSketchBrushDabs<T>(lists.dabs, layer, v.dabClip, ops, dabs, abort, &range, v.narrowest); break;
      default: RenderSketchCurveStrokes<T>(lists.edges, layer, ops, curves, abort, &range, v.narrowest); break;
    }
  }
}

// An outline keeps this share of its darkness where the picture is white
// and all of it where it is black: the line follows its edge's strength
// (the stroke's alpha), and the tone only softens it.
constexpr int64_t kOutlineOnWhite = 45;  // percent

// Lays the premultiplied black outline layer over the straight pencil layer
// (same rectangle), its coverage softened by the lightness of the tone and
// scaled by the grey image's alpha.
template <typename T>
void LayOutlines(Image<T>& layer, const Image<T>& outlines, const SingleChannelImage<unsigned short>& luminance,
                 const Image<T>& grey, AbortTester* abort) {
  // The value of full coverage: 255 in 8-bit, and 32768 rather than 65535 in 16-bit.
  constexpr int64_t full = sizeof(T) == 1 ? 255 : 32768;
  const Rect& r = layer.GetRect();
  const PixelFormat& f = layer.format;
  const int alpha = f.AlphaIndex(), first = f.FirstColorIndex();
  const int outlineAlpha = outlines.format.AlphaIndex();
  const Rect& toneRect = luminance.GetRect();
  const Rect& greyRect = grey.GetRect();
  const bool greyAlpha = grey.format.hasAlpha && !greyRect.IsEmpty();
  const int greyAlphaIndex = grey.format.AlphaIndex();
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* p = layer.PixelAddress(r.left, y);
    const T* o = outlines.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, p += layer.pixelStride, o += outlines.pixelStride) {
      const int64_t line = o[outlineAlpha];
      // Leaves pixels without a line exactly as they were, free of rounding from the divisions
      // below.
      if (line == 0) continue;
      // Without a tone the outline keeps its full darkness.
      int64_t dark = 32768;
      if (!toneRect.IsEmpty()) {
        // The layer may reach beyond the tone tile; positions outside it read a mirrored one.
        const Point q = toneRect.ReflectPoint(Point{x, y});
        dark = 32768 - int64_t(luminance.At(q.x, q.y));
      }
      // On white dark is 0 and the weight comes to 45 percent, on black to 100. In 16-bit the
      // product with line can pass 10^11, which is why these are 64-bit.
      const int64_t weight = kOutlineOnWhite * 32768 + (100 - kOutlineOnWhite) * dark;  // x 100 x 32768
      // One pass of the pencil texture is pale: a contour is drawn twice.
      const int64_t once = (line * weight) / (100 * 32768);
      // Lays the same coverage over itself once. An 8-bit line of 200 on white gives 90 for one
      // pass and 180 - 31 = 149 for two; the result cannot exceed full.
      int64_t c = 2 * once - (once * once) / full;
      if (greyAlpha) {
        const Point q = greyRect.ClampPoint(Point{x, y});
        c = (c * int64_t(grey.PixelAddress(q.x, q.y)[greyAlphaIndex])) / full;
      }
      const int64_t a = p[alpha];
      // What the line leaves visible of the pencil beneath. With a = 100 and c = 149, kept is 41
      // and the new alpha 190.
      const int64_t kept = (a * (full - c)) / full;
      const int64_t out = kept + c;
      // The line is black and adds no colour, so the straight colour only shrinks by kept / out:
      // 120 becomes 120 * 41 / 190 = 25. If out is 0 there is nothing to divide by and the colour
      // is cleared.
      for (int i = 0; i < f.colorChannels; ++i)
        p[first + i] = out > 0 ? T((int64_t(p[first + i]) * kept) / out) : T(0);
      p[alpha] = T(std::min(full, out));
    }
  }
}

// The background's numbers of a render; dabClip is left empty.
MarkValues BackgroundMarkValues(const Rect& renderRect, const StrokeSettings& settings, double scale) {
  // PrepareBackgroundTextures and Render both get their numbers here, which is what lets Render
  // compare them exactly. Hatching uses textures for twice the brush size. The clip is left to
  // Render because it depends on the layer and the dabs.
  const float d = settings.brushSize;
  return MarkValues{GetIntParameter(settings.parameters, Code::PTbp),
                    TextureSizeWithinImage(2.0f * d, renderRect),
                    TextureSizeWithinImage(d, renderRect),
                    SketchPaintThickness(settings.parameters),
                    kDabPressure,
                    Rect(),
                    settings.seed,
                    SketchNarrowestMark(scale)};
}

}  // namespace

template <typename T, typename U>
void PencilSketchStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                              Image<T>& greyLayer, const Image<T>& source, const Image<T>& tile,
                                              const DauberyPipelineData<T>& data,
                                              const SingleChannelImage<T>& canvasTile,
                                              ProgressUpdateSink& progress) const {
  const MaskLayerSet areas = data.maskLayers;
  const Rect layerRect = greyLayer.GetRect();
  // A layer under 3 pixels in either direction is left untouched, and no progress is reported for
  // it.
  if (layerRect.Width() < 3 || layerRect.Height() < 3) return;
  if (!brushTextures) throw RenderException("pencil renderer without brushes");

  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;
  const ParameterMap& params = settings.parameters;
  const float d = settings.brushSize;
  const int seed = settings.seed;
  const float t = SketchPaintThickness(params);
  const float photorealism = settings.Photorealism();
  const WorkToImageTransform curves = settings.WorkToImageTransform(context.scale);
  const WorkToImageTransformF dabs = settings.WorkToImageTransformF(context.scale);

  ProgressRange toneProgress(&progress, 0.0, 0.1);
  ProgressRange strokesProgress(&progress, 0.1, 0.6);
  ProgressRange blendProgress(&progress, 0.6, 0.7);
  ProgressRange areasProgress(&progress, 0.7, 0.9);
  ProgressRange grainProgress(&progress, 0.9, 1.0);

  // The blur follows the photorealism, held to its slider so that a preset
  // cannot ask for a blur beyond the picture.
  const float radius = d * (0.2f - 0.1f * Clamp01(photorealism));
  // At brush size 20 the radius goes from 4 at photorealism 0 down to 2 at 1. This one tone tile
  // serves the background and the areas alike.
  const ToneTile<T> tone = BuildToneTile(source, tile.GetRect(), settings, radius, &abort, &toneProgress);

  MarkValues background = BackgroundMarkValues(context.renderRect, settings, context.scale);
  // Grown by the dabs' reach, so that a dab centred outside the layer still draws the part that
  // falls inside.
  background.dabClip = layerRect.Inflated(DabReach(shadingDabs, dabs));
  const BackgroundTextures& drawn = backgroundTextures;
  // Compares the values that shape the textures; dabClip and narrowest do not enter into them. On
  // any difference DrawMarks draws the textures itself, which costs time but gives marks that fit
  // this render.
  const bool prepared = drawn.group == background.group && drawn.hatchSize == background.hatchSize &&
                        drawn.size == background.size && drawn.thickness == background.thickness &&
                        drawn.seed == background.seed;
  const MarkLists<T> backgroundLists{hatchStrokes, crossHatchStrokes, shadingDabs, edgeStrokes};
  ProgressRange shadingProgress(&strokesProgress, 0.0, 0.85), outlineProgress(&strokesProgress, 0.85, 1.0);
  DrawMarks<T>(greyLayer, *brushTextures, backgroundLists, background, curves, dabs, &abort, &shadingProgress, 0, 3,
               prepared ? drawn.lists : nullptr);
  ApplySketchPhotorealism<T>(greyLayer, tone.luminance, tone.grey, &abort, &blendProgress, double(photorealism));
  // The outlines skip the tone blend, which would take them out of light
  // areas: a contour between two light areas is drawn all the same.
  Image<T> outlines = ClearedLayer<T>(layerRect);
  DrawMarks<T>(outlines, *brushTextures, backgroundLists, background, curves, dabs, &abort, &outlineProgress, 3, 4,
               prepared ? drawn.lists : nullptr);
  LayOutlines<T>(greyLayer, outlines, tone.luminance, tone.grey, &abort);

  const int n = std::clamp(areas.layerCount, 0, DauberyPipelineData<T>::kLayerCount);
  for (int i = 0; i < n; ++i) {
    if (!areas.IsLayerActive(i)) continue;
    ProgressRange areaProgress(&areasProgress, double(i) / n, double(i + 1) / n);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(i, context.passCode);
    if (!mask) continue;
    // Everything outside the mask's box stays as it is. An empty box ends the work before a layer
    // is allocated.
    const Rect clip = MaskBoundingBox<T>(*mask).Intersected(layerRect);
    if (clip.IsEmpty()) continue;

    const LayerParameters area = areas.GetLayerParameters(i);
    // A fresh layer per area, so marks of one area cannot show up in the next.
    Image<T> layer = ClearedLayer<T>(layerRect);
    // Amount 0 keeps the brush size and 1 doubles it; -1 would give 0 and is held at the minimum.
    const float s = std::max(settings.minBrushSize, (area.GetRelativeAmount(Code::BEsi) + 1.0f) * d);
    const float ti = AdjustFractionByRelative(t, area.GetRelativeAmount(Code::BEbt));
    const std::vector<BrushDab>& areaDabs = Element(layerShadingDabs, size_t(i));
    // Every dab that reaches the layer, as for the background: the mask's
    // box depends on the block the mask was painted for, so it must not
    // choose dabs; the blend below keeps the area to its mask.
    const float textureSize = TextureSizeWithinImage(s, context.renderRect);
    // Unlike the background, an area uses one texture size for hatching and the other marks.
    const MarkValues values{VariantToInt(area.GetValue(Code::BEbs)), textureSize, textureSize, ti, kAreaDabPressure,
                            layerRect.Inflated(DabReach(areaDabs, dabs)), seed,
                            SketchNarrowestMark(context.scale)};
    ProgressRange marks(&areaProgress, 0.0, 0.6), outlineMarks(&areaProgress, 0.6, 0.7);
    const MarkLists<T> areaLists{Element(layerHatchStrokes, size_t(i)), crossHatchStrokes, areaDabs, edgeStrokes};
    // No prepared textures are passed, as those were drawn for the background's values.
    DrawMarks<T>(layer, *brushTextures, areaLists, values, curves, dabs, &abort, &marks, 0, 3);
    ProgressRange areaBlend(&areaProgress, 0.7, 0.9);
    ApplySketchPhotorealism<T>(layer, tone.luminance, tone.grey, &abort, &areaBlend,
                               double(AdjustFractionByRelative(photorealism, area.GetRelativeAmount(Code::BEpr))));
    Image<T> areaOutlines = ClearedLayer<T>(layerRect);
    DrawMarks<T>(areaOutlines, *brushTextures, areaLists, values, curves, dabs, &abort, &outlineMarks, 3, 4);
    LayOutlines<T>(layer, areaOutlines, tone.luminance, tone.grey, &abort);
    // Done in layer order, so where masks overlap a later area is blended over an earlier one.
    BlendThroughMask<T>(clip, greyLayer, layer, *mask);
    areaProgress.SetProgress(1.0);
  }

  // Comes last so that the grain covers background, areas and outlines alike.
  ApplyPaperGrain<T>(greyLayer, canvasTile, SketchGrainAmount(settings), seed, &abort, &grainProgress);
  progress.SetProgress(1.0);
}

// Fills backgroundTextures and touches no other member, which lets the set-up run it beside the
// jobs that build the stroke lists. Textures are drawn into a local and moved over at the end, so
// an exception midway leaves the emptied store and not a partial set.
template <typename T, typename U>
void PencilSketchStrokeRenderer<T, U>::PrepareBackgroundTextures(const RenderContext<T>& context,
                                                                 const StrokeSettings& settings) {
  backgroundTextures = BackgroundTextures();
  if (!brushTextures) return;
  const MarkValues v = BackgroundMarkValues(context.renderRect, settings, context.scale);
  BackgroundTextures drawn{v.group, v.hatchSize, v.size, v.thickness, v.seed, {}};
  for (int list = 0; list < 4; ++list) drawn.lists[list] = ListTextures<T>(list, *brushTextures, v);
  backgroundTextures = std::move(drawn);
}

template class PencilSketchStrokeRenderer<unsigned char, unsigned char>;
template class PencilSketchStrokeRenderer<unsigned short, unsigned char>;
template void RenderSketchCurveStrokes<unsigned char>(const std::vector<CurveStroke>&, Image<unsigned char>&,
                                                      const RasterOperationList&, const WorkToImageTransform&,
                                                      AbortTester*, ProgressUpdateSink*, float);
template void RenderSketchCurveStrokes<unsigned short>(const std::vector<CurveStroke>&, Image<unsigned short>&,
                                                       const RasterOperationList&, const WorkToImageTransform&,
                                                       AbortTester*, ProgressUpdateSink*, float);
template void RenderSketchBrushDabs<unsigned char>(const std::vector<BrushDab>&, Image<unsigned char>&, const Rect&,
                                                   const RasterOperationList&, const WorkToImageTransformF&,
                                                   AbortTester*, ProgressUpdateSink*, float);
template void RenderSketchBrushDabs<unsigned short>(const std::vector<BrushDab>&, Image<unsigned short>&,
                                                    const Rect&, const RasterOperationList&,
                                                    const WorkToImageTransformF&, AbortTester*,
                                                    ProgressUpdateSink*, float);
