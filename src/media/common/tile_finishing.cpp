/*
 * Turns a tile's stroke layer into finished pixels: it composites the strokes over the canvas
 * colour, lights the result by the slopes of paper and paint, and lays a vignette on top.
 * FinishTile drives the work and the style in its input selects the branches. It first prepares
 * what the pixel loop reads, namely adjusted colours, relief gains, a relief field or height copy
 * and smoothed ink coverage. The loop then reads the source alpha from the tile and overwrites the
 * same pixel, so finishing a tile is not repeatable on its own output.
 */
#include "media/common/tile_finishing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "color/kw_color.h"
#include "image/over_blend_table.h"
#include "image/render_exception.h"
#include "paint/toolkit/color_finishing.h"
#include "paint/toolkit/media_helpers.h"
#include "paint/toolkit/noise_field.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relief_lighting.h"
#include "params/four_char_code.h"

namespace {

template <typename T>
constexpr int FullScale() {
  return sizeof(T) == 1 ? 255 : 32768;
}

// Reads outside the field repeat its edge sample, so a central difference taken at the edge comes
// out as half the one-sided step. The field must not be empty, since std::clamp needs its lower
// bound not to exceed the upper.
template <typename S>
S NearestInside(const SingleChannelImage<S>& field, int x, int y) {
  const Rect& r = field.GetRect();
  return *field.PixelAddress(std::clamp(x, r.left, r.right - 1), std::clamp(y, r.top, r.bottom - 1));
}

// Gives the compositing pixels an alpha even when the tile has none. Channel indices taken from
// this format need not fit the tile's own, which is why FinishTile keeps a separate set for each.
PixelFormat WithAlpha(const PixelFormat& format) {
  PixelFormat f = format;
  f.hasAlpha = true;
  f.totalChannels = f.colorChannels + 1;
  return f;
}

// Only the two specialisations below have a body, so a further sample type needs its own.
template <typename T>
T ToSample(float v);
template <>
unsigned char ToSample<unsigned char>(float v) {
  return FloatToByte(v);
}
template <>
unsigned short ToSample<unsigned short>(float v) {
  return FloatToShort(v);
}

template <typename T>
void SetVignetteColor(const KWColor& color, Pixel<T>& pixel);
template <>
void SetVignetteColor<unsigned char>(const KWColor& color, Pixel<unsigned char>& pixel) {
  color.ToPixel8(pixel);
}
template <>
void SetVignetteColor<unsigned short>(const KWColor& color, Pixel<unsigned short>& pixel) {
  color.ToPixel16(pixel);
}

KWColor ColorParameter(const ParameterMap& params, int key) {
  KWColor color;
  color.FromText(GetStringParameter(params, key));
  return color;
}

// The part of a relief field over fieldRect that the lighting reads: the
// tile and its neighbours, held to fieldRect. With the tile inside the field
// (as inside every layer), a read clamped to fieldRect lands in this part, on
// the sample the whole field would hold there; the rest of a layer's margin
// is never read.
Rect ReadReliefRect(const Rect& fieldRect, const Rect& tile) {
  return tile.IsInside(fieldRect) ? fieldRect.Intersected(tile.Inflated(1)) : fieldRect;
}

// kPaperAndHeights: the grey samples of the height layer around the tile as a
// plain field.
std::unique_ptr<SingleChannelImage<unsigned short>> CopyHeights(const Image<unsigned short>& heights, const Rect& tile,
                                                                AbortTester* abort) {
  const Rect r = ReadReliefRect(heights.GetRect(), tile);
  auto channel = std::make_unique<SingleChannelImage<unsigned short>>(r);
  const int grey = heights.format.FirstColorIndex();
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    const unsigned short* in = heights.PixelAddress(r.left, y) + grey;
    unsigned short* out = channel->PixelAddress(r.left, y);
    for (int x = 0; x < r.Width(); ++x) out[ptrdiff_t(x) * channel->pixelStride] = in[ptrdiff_t(x) * heights.pixelStride];
  }
  return channel;
}

// kPaintField: paper and paint height as one surface.
template <typename T>
std::unique_ptr<SingleChannelImage<float>> PaintReliefField(const TileFinishingInput<T>& input, const ReliefGains& gains,
                                                            const Rect& grownLayer, ProgressUpdateSink* progress) {
  constexpr float M = float(FullScale<T>());
  const Image<unsigned short>& heights = *input.heightLayer;
  const Rect& layerRect = heights.GetRect();
  const Image<T>* source = input.context->inputImage.get();
  const bool sourceAlpha = source && source->format.hasAlpha;
  const int sourceAlphaIndex = source ? source->format.AlphaIndex() : 0;
  const int grey = heights.format.FirstColorIndex();
  const Rect fieldRect = ReadReliefRect(grownLayer, input.tile->GetRect());
  auto field = std::make_unique<SingleChannelImage<float>>(fieldRect);
  AbortTester* abort = input.context->abortTester;
  for (int y = fieldRect.top; y < fieldRect.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    float* out = field->PixelAddress(fieldRect.left, y);
    for (int x = fieldRect.left; x < fieldRect.right; ++x) {
      // The field can extend past the height layer, so the position is mirrored back into the
      // layer, and source, paper and heights are all read at that same mirrored point.
      const Point q = layerRect.ReflectPoint(Point{x, y});
      float a = 1.0f;
      // Paint height fades with the source's alpha, so paint over a transparent source raises no
      // relief while the paper under it still does. A point outside the source keeps full height.
      if (sourceAlpha && source->GetRect().Contains(q)) a = float(source->PixelAddress(q.x, q.y)[sourceAlphaIndex]) / M;
      // canvasGain multiplies raw paper samples here, whereas PaperReliefField first divides them
      // by full scale. The style's gainPerLevel has to agree with the relief source, or the paper
      // is scaled down twice or not at all.
      const float paper = float(input.canvasTile->Get(q.x, q.y));
      const float height = float(heights.PixelAddress(q.x, q.y)[grey]);
      out[ptrdiff_t(x - fieldRect.left) * field->pixelStride] = paper * gains.canvasGain + height * gains.heightGain * a;
    }
    if (progress) progress->SetProgress(double(y - fieldRect.top + 1) / double(fieldRect.Height()));
  }
  return field;
}

// kPaperField: the paper alone, over the stroke layer
// grown by one pixel (the part around the tile).
template <typename T>
std::unique_ptr<SingleChannelImage<float>> PaperReliefField(const TileFinishingInput<T>& input, float canvasGain,
                                                            const Rect& layerRect, ProgressUpdateSink* progress) {
  constexpr float M = float(FullScale<T>());
  const Rect fieldRect = ReadReliefRect(layerRect.Inflated(1), input.tile->GetRect());
  const SingleChannelImage<T>& paper = *input.canvasTile;
  auto field = std::make_unique<SingleChannelImage<float>>(fieldRect);
  AbortTester* abort = input.context->abortTester;
  for (int y = fieldRect.top; y < fieldRect.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    float* out = field->PixelAddress(fieldRect.left, y);
    for (int x = fieldRect.left; x < fieldRect.right; ++x) {
      const Point q = paper.GetRect().ReflectPoint(Point{x, y});
      out[ptrdiff_t(x - fieldRect.left) * field->pixelStride] = float(paper.Get(q.x, q.y)) / M * canvasGain;
    }
    if (progress) progress->SetProgress(double(y - fieldRect.top + 1) / double(fieldRect.Height()));
  }
  return field;
}

template <typename T>
void ApplyTileVignette(const TileFinishingInput<T>& input, const ParameterMap& params, ProgressUpdateSink* progress) {
  const RenderContext<T>& context = *input.context;
  Image<T>& tile = *input.tile;
  const Rect& R = context.renderRect;
  // Centre and scales come from the whole render rectangle and not from the tile, so the tile's
  // own position does not shift them. The sums are made in 64 bits because two int coordinates can
  // overflow when added.
  const Point centre{int32_t((int64_t(R.left) + R.right) / 2), int32_t((int64_t(R.top) + R.bottom) / 2)};
  // The reciprocal of half the width: for 2000 pixels sx is 0.001, so the distance from the centre
  // to the left or right edge becomes 1.
  const double sx = 1.0 / (double(int64_t(R.right) - R.left) * 0.5);
  const double sy = 1.0 / (double(int64_t(R.bottom) - R.top) * 0.5);
  const VignetteShape shape = ComputeVignetteShape(params);

  VignetteMask<T> mask;
  mask.Allocate(tile.GetRect());

  const Rect& doc = context.filterRect;
  // An eighth of the document's width plus height, at least 1 so the noise period cannot be 0. A
  // 3000 x 2000 document gives 625, and BKda = 50 at scale 1 then gives an amplitude of 50 x 0.003
  // x 625 = 93.75.
  const int64_t Q = std::max<int64_t>(1, ((int64_t(doc.right) - doc.left) + (int64_t(doc.bottom) - doc.top)) / 8);
  const double amplitude = double(GetIntParameter(params, Code::BKda)) * 0.003 * double(Q) / context.scale;
  const int seed = GetIntParameter(params, Code::RndS);
  const int nextSeed = int(uint32_t(seed) + 1u);  // wraps, as the seed is only bits
  // The two noise fields differ only in their seed; with the same seed the horizontal and vertical
  // noise would be identical.
  const NoiseField<double> noiseX(PointD{double(Q), double(Q)}, amplitude, seed, context.scale, false, 0, 0, true);
  const NoiseField<double> noiseY(PointD{double(Q), double(Q)}, amplitude, nextSeed, context.scale, false, 0, 0,
                                  true);
  mask.Build(noiseX, noiseY, centre, float(sx * shape.size), float(sy * shape.size), 0.0f, 1.0f,
             float(shape.feather), 1.0f);

  // This pixel has the tile's own format, not the one extended by WithAlpha, because the vignette
  // is applied straight to the tile.
  Pixel<T> color(tile.format);
  SetVignetteColor<T>(ColorParameter(params, Code::BKvc), color);
  const float amount = float(double(GetIntParameter(params, Code::BKva)) * 0.01);
  ApplyVignette<T>(tile, *mask.mask, amount, color, context.abortTester, progress);
}

// A wash is matte and glazes over the paper: a flat sheet keeps the colour,
// a slope facing the light takes some of the light colour, one facing away
// darkens, and nothing shines. The ambient darkening and the specular spot of
// the shaded relief would dim and gloss every washed pixel.
void LightMattePaper(Pixel<float>& pixel, const Pixel<float>& light, float gx, float gy, float g2,
                     const LightSource& source) {
  // The light's height is a divisor below; the negated test also turns away NaN.
  if (!(source.lightZ > 0.0f)) return;
  // The dot product of the light direction with the surface normal (-gx, -gy, 1), scaled to unit
  // length by the square root.
  const float facing = (-gx * source.lightX - gy * source.lightY + source.lightZ) / std::sqrt(g2 + 1.0f);
  // A flat sheet has facing equal to lightZ, so change is 0 and the colour stays. With lightX =
  // 0.6, lightY = 0, lightZ = 0.8 and gx = -0.75, gy = 0, facing is 1.25 / 1.25 = 1 and change
  // 0.25, a quarter of the way to the light colour. With gx = 0.75, facing is 0.28 and change
  // -0.65, so the pixel goes 65 % of the way to black.
  const float change = facing / source.lightZ - 1.0f;
  const float amount = std::min(1.0f, std::fabs(change));
  const int first = pixel.format.FirstColorIndex();
  for (int c = 0; c < pixel.format.colorChannels; ++c) {
    float& v = pixel[first + c];
    const float target = change > 0.0f ? light[first + c] : 0.0f;
    v += (target - v) * amount;
  }
}

// kInkCoverage: the grey layer's alpha, smoothed along its edges.
template <typename T>
std::unique_ptr<SingleChannelImage<T>> SmoothedCoverage(const Image<T>& layer, AbortTester* abort,
                                                        ProgressUpdateSink* progress) {
  const Rect& r = layer.GetRect();
  auto coverage = std::make_unique<SingleChannelImage<T>>(r);
  const int alpha = layer.format.AlphaIndex();
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    const T* in = layer.PixelAddress(r.left, y) + alpha;
    T* out = coverage->PixelAddress(r.left, y);
    for (int x = 0; x < r.Width(); ++x) out[ptrdiff_t(x) * coverage->pixelStride] = in[ptrdiff_t(x) * layer.pixelStride];
  }
  // The smoothing works on the copy, so the grey layer keeps its own alpha.
  coverage->SmoothAlongEdges(0.0, abort, progress);
  return coverage;
}

}  // namespace

// Turns the style's numbers and the user's settings into the factors that make sample differences
// into slopes. A gain whose condition does not hold keeps the default of ReliefGains.
ReliefGains ComputeReliefGains(const TileFinishingStyle& style, const ParameterMap& params, float brushSize,
                               int passCode, bool canvasEnabled, double canvasScale, int fullScale,
                               double contextScale) {
  const FinishingNumbers& row = style.numbers;
  ReliefGains gains;
  if (row.heightPerBrush > 0.0f) {
    float h = std::max(0.5f, brushSize * row.heightPerBrush);
    // Thickness is applied after the floor of 0.5, so a low percentage can still bring the height
    // below it.
    if (row.heightByThickness) h = h * 0.01f * float(GetIntParameter(params, Code::PTth));
    // The height layer holds 16-bit samples whatever the tile's type, hence the fixed divisor in
    // place of fullScale. A brush of 20 with heightPerBrush 0.1 makes a full-scale height step
    // worth 2.
    gains.heightGain = h / 32768.0f;
  }
  if (canvasEnabled) {
    const float pf = passCode == kPassPreviewReduced ? 0.5f : 1.0f;
    // The floor keeps the paper's relief from fading out at small canvas scales; the reduced
    // preview pass halves it.
    const float scale = std::max(row.previewFloor * pf, row.canvasScaleShare * float(canvasScale));
    float c = 0.01f * float(GetIntParameter(params, row.canvasKey)) * scale;
    // Makes the gain one per raw sample level, so the same paper gives the same slope in both
    // depths: a setting of 50 at scale 1 becomes 0.5 / 255 or 0.5 / 32768.
    if (row.gainPerLevel) c = c / float(fullScale);
    if (row.perContextScale && contextScale > 0.0) c = float(double(c) / contextScale);
    gains.canvasGain = c;
  }
  return gains;
}

VignetteShape ComputeVignetteShape(const ParameterMap& params) {
  const double s = double(GetIntParameter(params, Code::BKvs));
  const double f = double(GetIntParameter(params, Code::BKvf));
  VignetteShape shape;
  // The size multiplies the distance scales in ApplyTileVignette, so a smaller value spreads the
  // shape wider: s = 100 gives 1 / 1.4 = 0.714 and s = -100 gives 1 / 0.5 = 2. The lower bound
  // keeps the divisor positive from s = -200 down.
  shape.size = 1.0 / std::max(1e-7, s * (s > 0.0 ? 0.004 : 0.005) + 1.0);
  // Maps f from 0..100 to 0.004..0.4, so the feather is not 0 even at f = 0.
  shape.feather = ((f * 0.01 - 1.0) * 0.99) * 0.4 + 0.4;
  return shape;
}

// The canvas colour as an opaque pixel in the tile's format plus alpha, ready to be the bottom of
// OverPixel.
template <typename T>
Pixel<T> CanvasColor(const ParameterMap& params, const PixelFormat& tileFormat, CanvasLightening lightening) {
  const PixelFormat format = WithAlpha(tileFormat);
  Pixel<float> value(format);
  ColorParameter(params, Code::CVct).ToPixelFloat(value);
  Pixel<T> color(format);
  const int first = format.FirstColorIndex();
  for (int c = 0; c < format.colorChannels; ++c) {
    float v = value[first + c];
    // Both lightenings go 15 % of the way to white, 0.2 becoming 0.32. They differ only in whether
    // the product is made in float or double, which can change the last bit before the conversion
    // to a sample.
    if (lightening == CanvasLightening::kSingle) v = v + (1.0f - v) * 0.15f;
    if (lightening == CanvasLightening::kDouble) v = v + float(double(1.0f - v) * 0.15);
    color[first + c] = ToSample<T>(v);
  }
  *color.Alpha() = T(FullScale<T>());
  return color;
}

// The input's layers must suit its style: a colour style needs paintLayer, the other two
// greyLayer, and the relief sources that use paint height need heightLayer. The colour layer in
// use has to cover the tile, since the loop addresses it at every tile pixel without a bounds
// check.
template <typename T>
void FinishTile(const TileFinishingInput<T>& input) {
  constexpr int M = FullScale<T>();
  const RenderContext<T>& context = *input.context;
  const ParameterMap& params = *context.parameters;
  AbortTester* abort = context.abortTester;
  Image<T>& tile = *input.tile;
  const TileFinishingStyle& style = *input.style;
  const bool tone = style.strokeLayer == TileStrokeLayer::kGreyTone;
  const bool ink = style.strokeLayer == TileStrokeLayer::kInkCoverage;
  const bool greyLayer = style.strokeLayer != TileStrokeLayer::kColor;
  const ReliefSource source = style.relief;
  const TileProgressPlan& plan = style.plan;
  // Stands in for a missing sink, so the progress ranges below need no null test.
  NullProgressSink silent;
  ProgressUpdateSink* sink = input.progress ? input.progress : &silent;

  const Pixel<T> canvasColor = CanvasColor<T>(params, tile.format, style.canvasLightening);

  // Has to run before the pixel loop, which reads the paint layer as colorLayer. Grey layers carry
  // no colour to adjust and skip it.
  if (!greyLayer) {
    ProgressRange range(sink, plan.colorAdjustment[0], plan.colorAdjustment[1]);
    ColorAdjuster<T> adjuster(*input.paintLayer);
    AdjustColors<T>(adjuster, GetIntParameter(params, Code::COwa) * 0.01, GetIntParameter(params, Code::COsb) * 0.01,
                    GetIntParameter(params, Code::COcb) * 0.01, GetIntParameter(params, Code::CObb) * 0.01, abort,
                    &range);
  }

  const ReliefGains gains = ComputeReliefGains(style, params, input.brushSize, context.passCode,
                                               input.canvasEnabled, input.canvasScale, M, context.scale);
  const Image<T>* colorLayer = greyLayer ? input.greyLayer : input.paintLayer;
  std::unique_ptr<SingleChannelImage<unsigned short>> heightChannel;
  std::unique_ptr<SingleChannelImage<float>> reliefField;
  {
    ProgressRange range(sink, plan.relief[0], plan.relief[1]);
    switch (source) {
      case ReliefSource::kPaperAndHeights:
        heightChannel = CopyHeights(*input.heightLayer, tile.GetRect(), abort);
        break;
      // Nothing is prepared for plain paper: the loop takes its slopes straight from canvasTile.
      case ReliefSource::kPaper:
        break;
      case ReliefSource::kPaperField:
        reliefField = PaperReliefField(input, gains.canvasGain, colorLayer->GetRect(), &range);
        break;
      case ReliefSource::kPaintField: {
        const Rect& layerRect = input.heightLayer->GetRect();
        reliefField = PaintReliefField(input, gains, layerRect.Inflated(style.reliefFieldGrowth), &range);
        break;
      }
    }
  }
  std::unique_ptr<SingleChannelImage<T>> coverage;
  if (ink) {
    ProgressRange range(sink, plan.coverage[0], plan.coverage[1]);
    coverage = SmoothedCoverage(*input.greyLayer, abort, &range);
  }

  const PixelFormat format = WithAlpha(tile.format);
  const int first = format.FirstColorIndex();
  const int alpha = format.AlphaIndex();
  const int colors = format.colorChannels;
  const bool tileAlpha = tile.format.hasAlpha;
  const int tileAlphaIndex = tile.format.AlphaIndex();
  const int tileFirst = tile.format.FirstColorIndex();

  Pixel<float> lightColor(format);
  ColorParameter(params, Code::Clr_).ToPixelFloat(lightColor);
  *lightColor.Alpha() = 1.0f;
  Pixel<float> shadowColor(format);
  shadowColor.SetColor(0.0f);
  *shadowColor.Alpha() = 1.0f;
  LightingSettings lighting;
  lighting.SetBrightness(float(GetIntParameter(params, Code::Brgh)));
  lighting.direction = float(GetIntParameter(params, Code::Drct));
  lighting.SetHighlightSize(float(GetIntParameter(params, Code::Shrp)));
  lighting.inclination = float(GetIntParameter(params, Code::INcl));
  // Built from the settings, so it must come after they have all been filled in.
  const LightSource light(lighting, format);

  const bool preserveTransparency = GetBoolParameter(params, Code::CVpr);
  const double k = style.numbers.outputFactor;

  const int greyIndex = tone ? colorLayer->format.FirstColorIndex() : 0;
  const int layerAlpha = colorLayer->format.AlphaIndex();
  const SingleChannelImage<T>& paper = *input.canvasTile;

  // Scratch pixels shared by the whole loop. Every component is rewritten for each pixel, so
  // nothing carries over from the one before.
  Pixel<T> top(format), over(format);
  Pixel<float> F(format);
  const Rect area = tile.GetRect();
  ProgressRange lightingRange(sink, plan.lighting[0], plan.lighting[1]);
  for (int y = area.top; y < area.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    for (int x = area.left; x < area.right; ++x) {
      T* S = tile.PixelAddress(x, y);
      const T* L = colorLayer->PixelAddress(x, y);
      // The tile still holds the source's alpha here; it must be read before the end of this pass
      // overwrites it.
      const double sourceCoverage = tileAlpha ? double(S[tileAlphaIndex]) / M : 1.0;
      if (tone) {
        // The single grey sample is repeated in every colour channel.
        for (int c = 0; c < colors; ++c) top[first + c] = L[greyIndex];
        *top.Alpha() = L[layerAlpha];
        if (tileAlpha) ScalePixel(top, sourceCoverage);
      } else if (ink) {
        // Black ink, as much of it as the smoothed coverage says.
        for (int c = 0; c < colors; ++c) top[first + c] = T(0);
        *top.Alpha() = coverage->At(x, y);
        if (tileAlpha) *top.Alpha() = T(std::trunc(double(*top.Alpha()) * sourceCoverage));
      } else {
        // Copies by position, so the paint layer must have the tile's colours plus an alpha in the
        // same channel order.
        for (int c = 0; c < format.totalChannels; ++c) top[c] = L[c];
        // Strokes fade with the source: an alpha of 201 over a source alpha of 128 gives 201 x 128
        // / 255 = 100.9, truncated to 100.
        if (tileAlpha) *top.Alpha() = T(std::trunc(double(*top.Alpha()) * sourceCoverage));
      }

      float gx = 0.0f, gy = 0.0f, hx = 0.0f, hy = 0.0f;
      if (source == ReliefSource::kPaper) {
        // Central difference, half of right minus left: neighbours of 140 and 100 give 20 levels,
        // times the gain.
        gx = float(int(NearestInside(paper, x + 1, y)) - int(NearestInside(paper, x - 1, y))) * 0.5f * gains.canvasGain;
        gy = float(int(NearestInside(paper, x, y + 1)) - int(NearestInside(paper, x, y - 1))) * 0.5f * gains.canvasGain;
      } else if (source == ReliefSource::kPaperAndHeights) {
        gx = float(int(NearestInside(paper, x + 1, y)) - int(NearestInside(paper, x - 1, y))) * 0.5f * gains.canvasGain;
        gy = float(int(NearestInside(paper, x, y + 1)) - int(NearestInside(paper, x, y - 1))) * 0.5f * gains.canvasGain;
        // Here one weight, this pixel's own alpha, scales the whole paint slope. PaintReliefField
        // weighs each height sample instead, so there a change in the source's alpha makes a slope
        // itself.
        const float w = float(sourceCoverage);
        const SingleChannelImage<unsigned short>& H = *heightChannel;
        hx = float(int(NearestInside(H, x + 1, y)) - int(NearestInside(H, x - 1, y))) * 0.5f * w * gains.heightGain;
        hy = float(int(NearestInside(H, x, y + 1)) - int(NearestInside(H, x, y - 1))) * 0.5f * w * gains.heightGain;
      } else {
        const SingleChannelImage<float>& R = *reliefField;
        // No gain is applied, as the field's samples already contain it.
        gx = (NearestInside(R, x + 1, y) - NearestInside(R, x - 1, y)) * 0.5f;
        gy = (NearestInside(R, x, y + 1) - NearestInside(R, x, y - 1)) * 0.5f;
      }

      // The canvas is opaque, so in 16 bits a = ta + (32768 - ta) = 32768 and the pixel enters the
      // shading with full alpha.
      OverPixel(top, canvasColor, over);
      for (int c = 0; c < format.totalChannels; ++c) F[c] = float(over[c]) / float(M);

      const float g2 = gx * gx + gy * gy;
      switch (style.shading) {
        case ReliefShading::kPaperAndPaint: {
          ShadeReliefPixel(F, lightColor, shadowColor, 1.0f, gx, gy, g2, light, 1.0f);
          const float h2 = hx * hx + hy * hy;
          // The paint's slopes shade the result of the paper pass, at 0.75 instead of 1, so
          // swapping the two calls could change the picture. hx and hy are non-zero only with
          // kPaperAndHeights.
          ShadeReliefPixel(F, lightColor, shadowColor, 1.0f, hx, hy, h2, light, 0.75f);
          break;
        }
        case ReliefShading::kShaded:
          ShadeReliefPixel(F, lightColor, shadowColor, 1.0f, gx, gy, g2, light, 1.0f);
          break;
        case ReliefShading::kMattePaper:
          LightMattePaper(F, lightColor, gx, gy, g2, light);
          break;
        case ReliefShading::kHighlight:
          HighlightReliefPixel(F, lightColor, gx, gy, g2, light);
          break;
      }

      for (int c = 0; c < colors; ++c) {
        // Truncated to a sample first and again after the output factor: 0.5 in 8 bits gives 127,
        // and a factor of 0.9 then gives 114. The final clamp keeps a factor above 1 from
        // overflowing T.
        const double P = std::trunc(double(Clamp01(F[first + c])) * M);
        S[tileFirst + c] = T(std::clamp(std::trunc(P * k), 0.0, double(M)));
      }
      // Without the preserve setting the tile takes the composite's alpha, so places where the
      // source was transparent show the canvas. With it, the source's alpha stays and only the
      // colours change.
      if (tileAlpha && !preserveTransparency) {
        const double P = std::trunc(double(Clamp01(F[alpha])) * M);
        S[tileAlphaIndex] = T(std::clamp(std::trunc(P * k), 0.0, double(M)));
      }
    }
    lightingRange.SetProgress(double(y - area.top + 1) / double(area.Height()));
  }

  // Comes last because it works on the finished tile, tinting paper and paint alike. An amount of
  // 0 or less skips building the noise and the mask.
  if (GetIntParameter(params, Code::BKva) > 0) {
    ProgressRange range(sink, plan.vignette[0], plan.vignette[1]);
    ApplyTileVignette(input, params, &range);
  }
}

template Pixel<unsigned char> CanvasColor<unsigned char>(const ParameterMap&, const PixelFormat&, CanvasLightening);
template Pixel<unsigned short> CanvasColor<unsigned short>(const ParameterMap&, const PixelFormat&,
                                                           CanvasLightening);
template void FinishTile<unsigned char>(const TileFinishingInput<unsigned char>&);
template void FinishTile<unsigned short>(const TileFinishingInput<unsigned short>&);
