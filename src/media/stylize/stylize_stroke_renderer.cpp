/*
 * Turns traced curves into blended pen pixels for one layer. Render optionally shades the layer
 * first, then draws the background strokes and each active area's strokes into transparent images
 * and lays the result over the layer. For each stroke, DrawPenStrokes draws a random amount,
 * PenSamples turns the curve into round samples, and the rasteriser passes their coverage to
 * StylizedDrawer, which blends at the layer's bit depth. The random sequence restarts from the
 * settings' seed on each DrawPenStrokes call, so stroke order must stay the same between tiles.
 * Shading has to come before the pen images, because they copy the layer's format after it is
 * marked as straight alpha.
 */
#include "media/stylize/stylize_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "color/kw_color.h"
#include "image/bit_depth.h"
#include "image/over_blend_table.h"
#include "masks/mask_layer_set.h"
#include "media/common/medium_parameters.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

using namespace Code;

bool IsStylizeLineArt(const StrokeSettings& settings) { return GetIntParameter(settings.parameters, STsm) == STla; }
bool IsFatPenStyle(const StrokeSettings& settings) { return GetIntParameter(settings.parameters, PTst) == 1; }
// The percentages are held to their controls' range: a hostile value would
// make pen discs as large as the layer.
float PenStyleEffect(const StrokeSettings& settings) { return float(PercentParameter(settings.parameters, STss)) * 0.01f; }
float NumberOfLines(const StrokeSettings& settings) { return float(PercentParameter(settings.parameters, STnl)) * 0.01f; }
// The factor is half that of a plain percentage: a setting of 100 gives 0.5, which ShadeLineArt
// turns into an 8-bit threshold of 127.
float StylizeShadingAmount(const StrokeSettings& settings) {
  return float(PercentParameter(settings.parameters, STtr)) * 0.005f;
}

// For style 0 the width at the far end (t = 1) is 0.75 with a = 0 and 0 with a = 1. For style 2
// the sine runs through 9a + 1 half waves: with a = 0 it starts at 0.675, peaks at 1 in the middle
// and returns to 0.675.
double PenWidthFactor(int style, double a, double t) {
  if (style == 0) return 1.0 + t * ((1.0 - a) * 0.75 - 1.0);
  if (style == 2) return (std::sin(t * (9.0 * a + 1.0) * 3.141592654) + 1.0) * 0.325 + 0.35;
  return 1.0;
}

template <typename T>
void CopyColorComponents(Pixel<T>& to, const Pixel<T>& from) {
  // The smaller channel count bounds the copy, so formats of different size cannot read or write
  // past either pixel.
  const int n = std::min(to.format.colorChannels, from.format.colorChannels);
  const T* in = from.data + from.format.FirstColorIndex();
  T* out = to.data + to.format.FirstColorIndex();
  std::copy(in, in + n, out);
}

// The text is first converted to floats in a pixel without alpha, so its colours start at index 0,
// and then scaled to the sample type behind the target format's own first colour index.
template <typename T>
Pixel<T> PenColorPixel(const QString& text, const PixelFormat& format) {
  KWColor color;
  color.FromText(text);
  Pixel<float> value(PixelFormat(format.colorModel, format.colorChannels, false, 1, 1));
  color.ToPixelFloat(value);
  Pixel<T> pen(PixelFormat(format.colorModel, format.colorChannels, true, format.straightAlpha, format.alphaLast));
  pen.Fill(0);
  T* c = pen.data + pen.format.FirstColorIndex();
  for (int i = 0; i < format.colorChannels; ++i) {
    const float v = value.data[i];
    // NaN passes through std::clamp unchanged and has no defined conversion to int, so it becomes
    // 0 first. The conversion truncates: 0.5 in 8 bits is 127.5 and is stored as 127.
    c[i] = T(int((std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f)) * float(kChannelFull<T>)));
  }
  *pen.Alpha() = T(kChannelFull<T>);
  return pen;
}

namespace {

// How far the soft edge of a pen line fades, in pixels.
constexpr double kPenSoftness = 1.5;

// Linear light of every sample value through the sRGB transfer curve.
template <typename T>
const std::vector<float>& LinearLight() {
  // Built once per sample type on first use; the language makes that initialisation safe when
  // several tile tasks arrive together. It holds F + 1 entries so that the full value F has its
  // own.
  static const std::vector<float> table = [] {
    constexpr int64_t F = kChannelFull<T>;
    std::vector<float> t(size_t(F) + 1);
    for (int64_t v = 0; v <= F; ++v) {
      const double c = double(v) / double(F);
      t[size_t(v)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

// Rec. 709 luminance of three stored RGB values, in linear light. Weighing
// the stored values instead counts a saturated red (L* 53) as darker than a
// grey of L* 43 and a green of L* 57 likewise; on a grey both orders agree.
template <typename T>
double LinearLuminance(int64_t r, int64_t g, int64_t b) {
  constexpr int64_t F = kChannelFull<T>;
  const std::vector<float>& light = LinearLight<T>();
  // A 16-bit sample can hold more than the full channel value, which would index past the table
  // without the clamp.
  auto at = [&](int64_t v) { return double(light[size_t(std::clamp<int64_t>(v, 0, F))]); };
  return 0.2126 * at(r) + 0.7152 * at(g) + 0.0722 * at(b);
}

// Luminance of one pixel on its own scale by colour model; 0 for a model
// without one. RGB is handled by LinearLuminance.
template <typename T>
int64_t ShadingLuminance(const T* p, const PixelFormat& f) {
  constexpr int64_t F = kChannelFull<T>;
  const T* c = p + f.FirstColorIndex();
  switch (f.colorModel) {
    case kColorModelHSB:
      return c[2];
    case kColorModelCMYK: {
      // Each colour is scaled by the fourth channel before weighing. The weights add up to 32768,
      // so the shift by 15 divides by their sum and 16384 rounds to nearest: 8-bit colours of 255
      // with k = 128 give 128.
      const int64_t k = c[3];
      return (9798 * (c[0] * k / F) + 19234 * (c[1] * k / F) + 3736 * (c[2] * k / F) + 16384) >> 15;
    }
    case kColorModelLab:
    case kColorModelGray:
    case 500:
      return c[0];
    default:
      return 0;
  }
}

// The line-art layer: the pen colour where the source (read over `area`,
// which holds the layer, so pieces agree at their borders) is darker than the
// threshold, transparent elsewhere and outside the source.
template <typename T>
void ShadeLineArt(Image<T>& layer, const Image<T>& source, const StrokeSettings& settings, const QString& penText,
                  const Rect& area, AbortTester* abort, ProgressUpdateSink* progress) {
  const float amount = StylizeShadingAmount(settings);
  // Starts at zero over the whole area, so pixels outside the source stay transparent. The layer
  // must lie inside the area, since the last loop reads the mask at every layer pixel.
  SingleChannelImage<T> mask(area);
  mask.Fill(T(0), area);
  if (amount != 0.0f) {
    const int64_t threshold = int64_t(std::clamp(amount, 0.0f, 1.0f) * float(kChannelFull<T>));
    const Rect inside = area.Intersected(source.GetRect());
    const bool rgb = source.format.colorModel == kColorModelRGB;
    // The threshold is taken as a grey and put through the same curve, so both sides of the
    // comparison are in linear light. The comparison is strict: a grey equal to the threshold
    // stays clear, and a threshold of 0 marks nothing.
    const double linearThreshold = LinearLuminance<T>(threshold, threshold, threshold);
    const int c0 = source.format.FirstColorIndex();
    for (int y = inside.top; y < inside.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      const T* p = source.PixelAddress(inside.left, y);
      T* out = mask.PixelAddress(inside.left, y);
      for (int x = inside.left; x < inside.right; ++x, p += source.pixelStride, out += mask.pixelStride) {
        const bool dark = rgb ? LinearLuminance<T>(p[c0], p[c0 + 1], p[c0 + 2]) < linearThreshold
                              : ShadingLuminance(p, source.format) < threshold;
        *out = dark ? T(kChannelFull<T>) : T(0);
      }
    }
    ProgressRange first(progress, 0.245, 0.26), second(progress, 0.26, 0.275);
    mask.SmoothAlongEdges(0.0, abort, &first);
    mask.SmoothAlongEdges(0.0, abort, &second);
  }
  const Pixel<T> pen = PenColorPixel<T>(penText, layer.format);
  Pixel<T> pixel(layer.format);
  const int alpha = layer.format.AlphaIndex();
  const Rect laid = layer.GetRect();
  // Runs even when the amount is 0: every pixel then gets the pen colour with alpha 0, replacing
  // whatever the layer held.
  for (int y = laid.top; y < laid.bottom; ++y) {
    T* p = layer.PixelAddress(laid.left, y);
    const T* m = mask.PixelAddress(laid.left, y);
    for (int x = laid.left; x < laid.right; ++x, p += layer.pixelStride, m += mask.pixelStride) {
      pixel.data = p;
      CopyColorComponents(pixel, pen);
      p[alpha] = *m;
    }
  }
  // The colour was stored at full strength next to the mask as alpha, not multiplied by it, so the
  // format must say straight for later blending to read it correctly.
  layer.format.straightAlpha = 1;
}

// A stroke none of whose pen samples can reach bounds: the samples lie
// within its mapped control points, each drawn at most its full half width
// (or the softness) around, held to whole pixels. A stroke without finite
// points is never passed over.
bool PenStrokeMisses(const CurveStroke& stroke, float widthFactor, const WorkToImageTransform& t, double softness,
                     const Rect& bounds) {
  if (stroke.points.empty()) return true;
  const RectD box = MappedControlBox(stroke, t);
  const double left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  const double half = double(widthFactor * float((t.scaleX + t.scaleY) * 0.5) * float(stroke.width));
  // The larger of pen reach and softness counts, plus two pixels for rounding. Width 10 at scale 1
  // and factor 0.7 gives 7, so the box grows by 9.
  const double grow = std::max(half, softness) + 2.0;
  // An infinite edge could pass the tests below as lying outside, so such a stroke is reported as
  // not missing and goes on to be drawn.
  if (!(std::isfinite(grow) && std::isfinite(left) && std::isfinite(top) && std::isfinite(right) &&
        std::isfinite(bottom)))
    return false;
  return right + grow < double(bounds.left) || left - grow > double(bounds.right) ||
         bottom + grow < double(bounds.top) || top - grow > double(bounds.bottom);
}

}  // namespace

// Keeps a pointer to the target, so the image must outlive the drawer.
template <typename T, typename U>
StylizeStrokeRenderer<T, U>::StylizedDrawer::StylizedDrawer(Image<T>& target, const Pixel<T>& pen, double opacity)
    : target_(&target), pen_(pen), opacity_(opacity) {}

namespace {

void DrawPenPixel(Image<unsigned char>* target_, const Pixel<unsigned char>& pen_, double opacity_, const int point[2],
                  double coverage) {
  // Truncates to 0..255: coverage 0.5 at opacity 1 gives 127, and anything below 1/255 draws
  // nothing.
  const int a = int(std::clamp(std::clamp(coverage, 0.0, 1.0) * opacity_, 0.0, 1.0) * 255.0);
  if (a == 0) return;
  const PixelFormat& f = target_->format;
  unsigned char* p = target_->PixelAddress(point[0], point[1]);
  unsigned char* c = p + f.FirstColorIndex();
  const unsigned char* pen = pen_.data + pen_.format.FirstColorIndex();
  const int n = f.colorChannels;
  if (f.hasAlpha) {
    unsigned char& alpha = p[f.AlphaIndex()];
    if (a == 255) {
      std::copy(pen, pen + n, c);
      alpha = 255;
      return;
    }
    // The table supplies the weight left to the old colour and the resulting alpha for this pair
    // of alphas. That alpha is the divisor, and zero coverage has already returned above.
    const OverBlendTable::Entry& q = OverBlendTable::Get().At(a, alpha);
    for (int i = 0; i < n; ++i) c[i] = (unsigned char)((int(q.bottom) * c[i] + int(pen[i]) * a) / int(q.alpha));
    alpha = q.alpha;
    return;
  }
  if (a == 255) {
    std::copy(pen, pen + n, c);
    return;
  }
  // The difference may be negative, hence the signed arithmetic, and the division truncates
  // towards zero: 100 blended to 0 with a = 127 gives 100 - 49 = 51.
  for (int i = 0; i < n; ++i) c[i] = (unsigned char)(int(c[i]) + (int(pen[i]) - int(c[i])) * a / 255);
}

void DrawPenPixel(Image<unsigned short>* target_, const Pixel<unsigned short>& pen_, double opacity_,
                  const int point[2], double coverage) {
  const int64_t a = int64_t(std::clamp(std::clamp(coverage, 0.0, 1.0) * opacity_, 0.0, 1.0) * 32768.0);
  const PixelFormat& f = target_->format;
  unsigned short* p = target_->PixelAddress(point[0], point[1]);
  unsigned short* c = p + f.FirstColorIndex();
  const unsigned short* pen = pen_.data + pen_.format.FirstColorIndex();
  const int n = f.colorChannels;
  if (f.hasAlpha) {
    unsigned short& alpha = p[f.AlphaIndex()];
    // Full is 32768 here, so a shift by 15 divides exactly by it. With alpha and a both 16384, e
    // is 8192 and the new alpha 24576, so the pen takes two thirds of the colour.
    const int64_t e = (int64_t(alpha) * (32768 - a)) >> 15;
    const int64_t q = e + a;
    // Happens only when nothing is drawn on an empty pixel, and avoids dividing by zero. With a =
    // 0 on a filled pixel, the formula returns the old colour and alpha.
    if (q == 0) return;
    for (int i = 0; i < n; ++i) c[i] = (unsigned short)((e * c[i] + int64_t(pen[i]) * a) / q);
    alpha = (unsigned short)q;
    return;
  }
  for (int i = 0; i < n; ++i) c[i] = (unsigned short)(int64_t(c[i]) + (int64_t(pen[i]) - int64_t(c[i])) * a / 32768);
}

}  // namespace

template <typename T, typename U>
void StylizeStrokeRenderer<T, U>::StylizedDrawer::DrawPixel(const int point[2], double coverage) {
  DrawPenPixel(target_, pen_, opacity_, point, coverage);
}

template <typename T, typename U>
void StylizeStrokeRenderer<T, U>::PenSamples(const CurveStroke& stroke, int style, double amount, double spacing,
                                             float widthFactor, const WorkToImageTransform& t,
                                             std::vector<PenSample>& samples) {
  samples.clear();
  if (stroke.points.size() < 4) return;
  // Segments share end points, so m cubics use 3m + 1 points: 7 points make 2 segments, and
  // surplus points are ignored.
  const size_t m = (stroke.points.size() - 1) / 3;
  std::vector<double> left, right;
  ClampStrokeHalfWidths(stroke, widthFactor, false, t, left, right);
  if (left.size() < m + 1 || right.size() < m + 1) return;
  const double across = std::ceil(stroke.width / spacing);
  // A hostile width cannot ask for more samples than a line can use.
  const int k = std::isfinite(across) ? int(std::clamp(across, 1.0, 4096.0)) : 1;
  for (size_t i = 0; i < m; ++i) {
    PointD P[4];
    for (int j = 0; j < 4; ++j) P[j] = t.Map(stroke.points[3 * i + size_t(j)]);
    // A lone segment is drawn straight: its inner control points move to the thirds of the chord,
    // so ends at x = 0 and 9 give 3 and 6 and the samples are evenly spaced.
    if (m == 1) {
      P[1] = PointD{P[0].x + (P[3].x - P[0].x) / 3.0, P[0].y + (P[3].y - P[0].y) / 3.0};
      P[2] = PointD{P[0].x + (P[3].x - P[0].x) * 2.0 / 3.0, P[0].y + (P[3].y - P[0].y) * 2.0 / 3.0};
    }
    const double t0 = double(i) / double(m), t1 = double(i + 1) / double(m);
    // A sample is round and has one radius, so the narrower of the two sides decides. The style
    // factor follows the segment index, not the length along the line.
    const double rs = PenWidthFactor(style, amount, t0) * std::min(left[i], right[i]);
    const double re = PenWidthFactor(style, amount, t1) * std::min(left[i + 1], right[i + 1]);
    // Stops short of u = 1, because that point is the next segment's first sample and would
    // otherwise appear twice.
    for (int q = 0; q < k; ++q) {
      const double u = double(q) / double(k);
      const double radius = rs + (re - rs) * u;
      if (radius == 0.0) continue;
      const double v = 1.0 - u;
      const double b0 = v * v * v, b1 = 3.0 * u * v * v, b2 = 3.0 * u * u * v, b3 = u * u * u;
      samples.push_back(PenSample{b0 * P[0].x + b1 * P[1].x + b2 * P[2].x + b3 * P[3].x,
                                  b0 * P[0].y + b1 * P[1].y + b2 * P[2].y + b3 * P[3].y, std::max(0.0, radius)});
    }
  }
}

template <typename T, typename U>
void StylizeStrokeRenderer<T, U>::DrawPenStrokes(const RenderContext<T>& context, const StrokeSettings& settings,
                                                 float w, float e, int style, Image<T>& layer,
                                                 const std::vector<CurveStroke>& strokes,
                                                 ProgressUpdateSink& progress) const {
  const Pixel<T> pen = PenColorPixel<T>(GetStringParameter(*context.parameters, STec), layer.format);
  StylizedDrawer drawer(layer, pen, 1.0);
  RandomGenerator random(settings.seed);
  const size_t n = strokes.size();
  // Progress and abort are handled about ten times per list, not per stroke: 25 strokes give a
  // step of 2 and 13 checks.
  const size_t step = n >= 10 ? n / 10 : 1;
  const WorkToImageTransform transform = settings.WorkToImageTransform(context.scale);
  // The pen width setting moves the factor from 0.1 at w = 0 to 0.7 at w = 1, so a line never
  // vanishes through this setting alone.
  const float G = 0.1f + 0.59999996f * w;
  std::vector<PenSample> samples;
  for (size_t j = 0; j < n; ++j) {
    if (j % step == 0) {
      if (context.abortTester) context.abortTester->ThrowIfAborted();
      progress.SetProgress(double(j) / double(n));
    }
    // Every stroke takes its amount, so each keeps it on every tile.
    const double amount = random.NextDouble(0.0, double(e));
    if (PenStrokeMisses(strokes[j], G, transform, kPenSoftness, drawer.GetBounds())) continue;
    PenSamples(strokes[j], style, amount, 1.0, G, transform, samples);
    RasterizeWideLine(drawer, drawer.GetBounds(), samples, kPenSoftness);
  }
}

template <typename T, typename U>
void StylizeStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                         Image<T>& layer, const Image<T>& source, const StylizePipelineData<T>& data,
                                         ProgressUpdateSink* progress, const Rect* drawn,
                                         const Rect* work) const {
  const Rect shaded = work ? *work : layer.GetRect();
  if (shaded.Width() <= 2 || shaded.Height() <= 2) return;
  NullProgressSink silent;
  ProgressUpdateSink& sink = progress ? *progress : silent;
  const MaskLayerSet areas(data.maskLayers);
  const bool lineArt = IsStylizeLineArt(settings);
  if (lineArt)
    ShadeLineArt(layer, source, settings, GetStringParameter(*context.parameters, STec), shaded, context.abortTester,
                 &sink);

  // Line-art shading is already complete here, so an empty drawing part skips only the pen work.
  const Rect rect = drawn ? layer.GetRect().Intersected(*drawn) : layer.GetRect();
  if (rect.IsEmpty()) return;
  Image<T> pen(layer.format, rect);
  Pixel<T> clear(layer.format);
  clear.Fill(T(0));
  pen.FillRect(clear, rect);

  const float w = float(PercentParameter(settings.parameters, STpw)) * 0.01f;
  const float e = PenStyleEffect(settings);
  // Zero lines suppress the background list only; the area lists below are still drawn.
  if (NumberOfLines(settings) != 0.0f) {
    ProgressRange range(&sink, lineArt ? 0.25 : 0.5, 0.8);
    DrawPenStrokes(context, settings, w, e, GetIntParameter(settings.parameters, PTst), pen, backgroundStrokes, range);
  }

  // Bounded by the set's count, the fixed layer limit and the traced lists, so i is valid for all
  // three. Inactive areas are skipped without renumbering, which keeps each list with its own
  // mask.
  const int n = std::min(std::clamp(areas.layerCount, 0, DauberyPipelineData<T>::kLayerCount), int(areaStrokes.size()));
  for (int i = 0; i < n; ++i) {
    if (!areas.IsLayerActive(i)) continue;
    const LayerParameters values = areas.GetLayerParameters(i);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(i, context.passCode);
    if (!mask) continue;
    const Rect r = MaskBoundingBox<T>(*mask).Intersected(rect);
    if (r.IsEmpty()) continue;
    // Each area gets a fresh transparent image, so its mask limits only its own strokes and not
    // those already in the pen layer.
    Image<T> area(layer.format, rect);
    area.FillRect(clear, rect);
    const float wi = AdjustFractionByRelative(w, values.GetRelativeAmount(BEsi));
    const float ei = AdjustFractionByRelative(e, values.GetRelativeAmount(BEbt));
    const int style = values.GetValue(BEps).toInt();
    // The areas share the last fifth of the progress: with n = 4 each has 0.05, and area 0 reports
    // from 0.805 to 0.815.
    const double part = 0.2 / double(n);
    ProgressRange range(&sink, 0.8 + part * (double(i) + 0.1), 0.8 + part * (double(i) + 0.3));
    DrawPenStrokes(context, settings, wi, ei, style, area, areaStrokes[size_t(i)], range);
    BlendThroughMask<T>(r, pen, area, *mask);
  }
  CompositeStraightOver<T>(rect, pen, layer, layer);
}

// These templates are defined in this source file, so a new sample type needs its own
// instantiation here, and for the class also the matching extern line in the header.
template void CopyColorComponents(Pixel<unsigned char>&, const Pixel<unsigned char>&);
template void CopyColorComponents(Pixel<unsigned short>&, const Pixel<unsigned short>&);
template Pixel<unsigned char> PenColorPixel<unsigned char>(const QString&, const PixelFormat&);
template Pixel<unsigned short> PenColorPixel<unsigned short>(const QString&, const PixelFormat&);
template class StylizeStrokeRenderer<unsigned char, unsigned char>;
template class StylizeStrokeRenderer<unsigned short, unsigned char>;
