/*
 * Lays halftone dots on a tile's stroke layer, then multiplies ink lines and shading on top.
 * Render samples the source's luminance into a grey field, lets the monochrome halftone read it
 * sharp, blurs it in place and derives the line image from it. That single-channel image, 0 for
 * ink and full for paper, gathers lines, shading patterns and the mask areas' own ink.
 * ApplyLineInk puts it on the premultiplied layer at the very end. The settings helpers turn
 * percentage parameters into the fractions these steps use.
 */
#include "media/comics/comics_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image/bit_depth.h"
#include "image/render_exception.h"
#include "masks/mask_layer_set.h"
#include "media/comics/comics_halftone.h"
#include "media/comics/comics_shading.h"
#include "media/common/stroke_margin.h"
#include "paint/analysis/blur.h"
#include "paint/analysis/blur_plan.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/media_helpers.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

using namespace Code;

bool IsComicsColorMode(const StrokeSettings& settings) {
  return GetIntParameter(settings.parameters, COsm) == COcm;
}

// Render uses the result as an opacity for the colour screens and as a luminance threshold for the
// black dots: a PTth of 50 gives 0.5 in colour mode and 0.3 otherwise.
float HalftoneAmount(const StrokeSettings& settings) {
  const float amount = float(GetIntParameter(settings.parameters, PTth)) * 0.01f;
  return amount * (IsComicsColorMode(settings) ? 1.0f : 0.6f);
}

float ShadingScale(const StrokeSettings& settings) { return float(GetIntParameter(settings.parameters, COss)) * 0.01f; }

float ComicsShadingAmount(const StrokeSettings& settings) {
  return float(GetIntParameter(settings.parameters, STtr)) * 0.01f;
}

namespace {

// Luminance of one pixel on the source's own scale (full F), or -1 for a
// colour model without one.
template <typename T>
int64_t PixelLuminance(const T* p, const PixelFormat& f) {
  constexpr int64_t F = kChannelFull<T>;
  const T* c = p + f.FirstColorIndex();
  switch (f.colorModel) {
    case kColorModelRGB:
      // The weights add up to 32768, so the shift by 15 keeps the scale and white stays at F; the
      // 16384 rounds to nearest.
      return (9798 * int64_t(c[0]) + 19234 * int64_t(c[1]) + 3736 * int64_t(c[2]) + 16384) >> 15;
    case kColorModelHSB:
      return c[2];
    case kColorModelCMYK: {
      const int64_t k = c[3];
      return (9798 * (c[0] * k / F) + 19234 * (c[1] * k / F) + 3736 * (c[2] * k / F) + 16384) >> 15;
    }
    case kColorModelLab:
    case kColorModelGray:
    case 500:
      return c[0];
    default:
      // SampleLuminance16 raises this to 0, so such a model reads as black.
      return -1;
  }
}

template <typename T>
double Fraction(T value) {
  return double(value) / double(kChannelFull<T>);
}

// |a - b| large enough on all eight neighbours: an isolated pixel.
template <typename T>
bool IsIsolated(const SingleChannelImage<T>& line, int x, int y) {
  // About half the range. At 8 bits a 0 among neighbours of 255 is isolated, but a single
  // neighbour of 100 is enough to stop it. The neighbours are read unchecked, so the caller has to
  // stay one pixel inside the image.
  constexpr int gap = sizeof(T) == 1 ? 127 : 16384;
  const int v = line.At(x, y);
  static const int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (const auto& n : kNeighbours)
    if (std::abs(v - int(line.At(x + n[0], y + n[1]))) < gap) return false;
  return true;
}

// The line mask of a brush size reads the grey field over this much past
// the line image (its blur of smoothing x size), and that grey field is
// blurred (0.05 x size) from the source's grey over the next rectangle.
struct LineReach {
  Rect blurred;
  Rect sampled;
};
LineReach LineReachOf(const Rect& lineRect, double smoothing, double size, const Rect& work) {
  // Worked backwards from the result. Both blur sizes have to match those Render passes for the
  // same brush size, or a pass would read grey that was never prepared. Growth stops at the work
  // rectangle.
  const Rect blurred = GrownWithin(lineRect, BlurSupportRadius(float(smoothing * size)), work);
  return {blurred, GrownWithin(blurred, BlurSupportRadius(float(0.05 * size)), work)};
}

}  // namespace

// Fills the whole target, which may reach past the source: points outside are mirrored back into
// it. Fully transparent pixels read as 0 whatever colour they hold.
template <typename T>
void SampleLuminance16(const Image<T>& source, SingleChannelImage<unsigned short>& target) {
  const Rect from = source.GetRect();
  const Rect area = target.GetRect();
  if (area.IsEmpty()) return;
  if (from.IsEmpty()) {
    target.Fill(0, area);
    return;
  }
  const PixelFormat& f = source.format;
  const int alpha = f.hasAlpha ? f.AlphaIndex() : -1;
  for (int y = area.top; y < area.bottom; ++y) {
    unsigned short* out = target.PixelAddress(area.left, y);
    // The reflection works on each axis alone: one row of the source serves
    // the whole row, and columns inside it are read as they are.
    const int row = from.ReflectPoint(Point{from.left, y}).y;
    for (int x = area.left; x < area.right; ++x, out += target.pixelStride) {
      const int column = x >= from.left && x < from.right ? x : from.ReflectPoint(Point{x, y}).x;
      const T* p = source.PixelAddress(column, row);
      int64_t l = 0;
      if (alpha < 0 || p[alpha] != 0) l = std::max<int64_t>(0, PixelLuminance(p, f));
      if (sizeof(T) == 1) l = (l * 32768 + 128) / 255;
      *out = (unsigned short)std::min<int64_t>(l, 65535);
    }
  }
}

// Scales each covered layer pixel by its line value: paper leaves it as it is, a value of half
// halves it. Layer pixels outside the line image are not touched.
template <typename T>
void ApplyLineInk(Image<T>& layer, const SingleChannelImage<T>& line) {
  const Rect area = layer.GetRect().Intersected(line.GetRect());
  const Rect inner = line.GetRect().Inflated(-1);
  Pixel<T> pixel(layer.format);
  for (int y = area.top; y < area.bottom; ++y) {
    T* p = layer.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, p += layer.pixelStride) {
      double v = Fraction(line.At(x, y));
      // A lone speck is inverted to blend with its surroundings: 0 among 255 becomes 1.0. Only the
      // local value changes, not the line image, so the tests of later pixels still see the values
      // as drawn.
      if (inner.Contains(Point{x, y}) && IsIsolated(line, x, y)) v = 1.0 - v;
      pixel.data = p;
      ScalePixel(pixel, v);
    }
  }
}

template <typename T, typename U>
void ComicsStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                         Image<T>& layer, const Image<T>& source, const ComicsPipelineData<T>& data,
                                         ProgressUpdateSink* progress, const Rect* work) const {
  const MaskLayerSet areas(data.maskLayers);
  const Rect area = work ? *work : layer.GetRect();
  const Rect layerRect = layer.GetRect();
  if (area.Width() <= 2 || area.Height() <= 2) return;
  if (!brushTextures) throw RenderException("comics renderer without brushes");
  constexpr int F = int(kChannelFull<T>);
  NullProgressSink silent;
  ProgressUpdateSink* sink = progress ? progress : &silent;
  AbortTester* abort = context.abortTester;
  const double b = double(settings.brushSize);
  const float h = settings.Photorealism();
  const int seed = settings.seed;

  // Each pass works only as far past the layer as the passes after it read:
  // the ink laid on a pixel reads the line image one pixel around it, made
  // by two edge smoothings; the line mask's and the grey field's blurs read
  // further out, the halftone tones only their own blur's reach.
  const bool color = IsComicsColorMode(settings);
  const double monochromeCell = HalftoneCellSize(0.3, b, context.scale);
  const Rect lineRect = GrownWithin(layerRect, 1 + 2 * int64_t(kSmoothingSettle), area);
  const LineReach reach = LineReachOf(lineRect, settings.smoothingFactor, b, area);
  Rect greyRect = reach.sampled;
  // One grey field serves both uses, so in monochrome mode it must also cover what the dots' tones
  // read.
  if (!color) greyRect = greyRect.United(MonochromeToneRect(layerRect, area, monochromeCell));

  SingleChannelImage<unsigned short> grey(greyRect);
  SampleLuminance16<T>(source, grey);

  {
    ProgressRange range(sink, 0.5, 0.7);
    if (color) {
      RenderColorHalftone<T>(layer, HalftoneCellSize(0.25, b, context.scale), HalftoneAmount(settings), context, abort, &range);
    } else {
      // The monochrome halftone leaves the layer alone at a threshold of 0; this fill makes sure
      // the stroke colours are replaced by white paper even then.
      Pixel<T> white(layer.format);
      white.Fill(T(F));
      layer.FillRect(white, layerRect);
      RenderMonochromeHalftone<T>(layer, grey, source, monochromeCell, HalftoneAmount(settings), context, abort, &range,
                                  &area);
    }
  }
  // The layer stays premultiplied from here until the last line, and an exception in between
  // leaves it so.
  PremultiplyImage(layer);

  SingleChannelImage<T> line(lineRect);
  line.Fill(T(F), lineRect);
  {
    ProgressRange range(sink, 0.7, 0.75);
    // Blurs in place, so it has to follow the halftone, which needs the sharp grey.
    BlurChannel<unsigned short>(grey, reach.blurred, float(0.05 * b), float(0.05 * b), 1, abort, &range, 0.0, 1.0);
  }
  // At a photorealism of 0 no base lines are drawn and the line image goes into the shading as
  // plain paper. At 0.5 the third value passed is 0.905.
  if (h != 0.0f) {
    ProgressRange range(sink, 0.75, 0.85);
    ExtractLineMask<T>(line, grey, settings.smoothingFactor * b, 0.11 * double(h) + 0.85, T(0), abort, &range,
                       &reach.blurred);
  }
  {
    ProgressRange range(sink, 0.85, 0.9);
    // A scale of 0.5 and a brush of 10 give cells of 25; a brush of 4 would give 10 and is held at
    // 15.
    const double cell = std::max(15.0, (3.0 * double(ShadingScale(settings)) + 1.0) * b);
    ApplyShadingTextures<T>(context, line, grey, cell, seed, ComicsShadingAmount(settings),
                            *brushTextures->GetBrush(GetIntParameter(settings.parameters, PTbp)), abort, &range);
  }
  {
    ProgressRange range(sink, 0.9, 0.95);
    line.SmoothAlongEdges(0.0, abort, &range);
  }

  const int n = std::clamp(int(areas.layerCount), 0, MaskLayerSet::kSlotCount);
  ProgressRange areaRange(sink, 0.95, 0.98);
  // Areas are worked in index order, so where two masks overlap the later area clears the earlier
  // one's ink, as far as its mask covers, before adding its own.
  for (int i = 0; i < n; ++i) {
    if (!areas.IsLayerActive(i)) continue;
    const LayerParameters values = areas.GetLayerParameters(i);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(i, context.passCode);
    // Outside its mask an area leaves the line image as it is.
    if (!mask || MaskBoundingBox<T>(*mask).Intersected(lineRect).IsEmpty()) continue;
    const SingleChannelImage<T>& K = *mask;
    const Rect masked = K.GetRect().Intersected(lineRect);
    ProgressRange E(&areaRange, double(float(i) / float(n)), double(float(i + 1) / float(n)));
    ProgressRange P1(&E, 0.0, 0.2), P2(&E, 0.2, 0.4), P3(&E, 0.4, 0.7), P4(&E, 0.7, 1.0);

    // The area draws its own ink: clear the base ink under it first.
    for (int y = masked.top; y < masked.bottom; ++y)
      for (int x = masked.left; x < masked.right; ++x) {
        // Moves the line value towards paper by the mask: at 8 bits an ink value of 0 becomes 128
        // under a mask of 128 and 255 under a full one.
        const T m = K.At(x, y);
        T& l = line.At(x, y);
        l = T(int(m) + int(double(l) * (1.0 - Fraction(m))));
      }

    SingleChannelImage<T> own(lineRect);
    own.Fill(T(F), lineRect);
    // The area's own brush size: a relative amount of 0.5 turns a brush of 10 into 15, and one of
    // -0.9 would give 1 and is held at 2.
    const double N = std::max(2.0, (double(values.GetRelativeAmount(BEsi)) + 1.0) * b);
    const LineReach ownReach = LineReachOf(lineRect, settings.smoothingFactor, N, area);
    // The base grey is already blurred for the main brush size and may not reach far enough for N,
    // so the source is sampled afresh.
    SingleChannelImage<unsigned short> ownGrey(ownReach.sampled);
    SampleLuminance16<T>(source, ownGrey);
    BlurChannel<unsigned short>(ownGrey, ownReach.blurred, float(0.05 * N), float(0.05 * N), 1, abort, &P1, 0.0,
                                1.0);
    const float ownPhotorealism = AdjustFractionByRelative(h, values.GetRelativeAmount(BEpr));
    ExtractLineMask<T>(own, ownGrey, settings.smoothingFactor * N, 0.11 * double(ownPhotorealism) + 0.85, T(0),
                       abort, &P2, &ownReach.blurred);
    const float ownScale = AdjustFractionByRelative(ShadingScale(settings), values.GetRelativeAmount(BEbt));
    const float ownAmount = AdjustFractionByRelative(ComicsShadingAmount(settings), values.GetRelativeAmount(BEco));
    const double cell = std::max(15.0, N * (3.0 * double(ownScale) + 1.0));
    ApplyShadingTextures<T>(context, own, ownGrey, cell, seed, ownAmount,
                            *brushTextures->GetBrush(VariantToInt(values.GetValue(BEbs))), abort, &P3);
    own.SmoothAlongEdges(0.01, abort, &P4);

    for (int y = masked.top; y < masked.bottom; ++y)
      for (int x = masked.left; x < masked.right; ++x) {
        const T m = K.At(x, y);
        T& o = own.At(x, y);
        // The area's ink fades to paper with its mask, so the product below leaves the line image
        // unchanged at mask 0. At 8 bits, ink 0 under a mask of 128 gives 127, which takes a line
        // value of 200 to 99.
        o = T((F - int(m)) + int(double(o) * Fraction(m)));
        T& l = line.At(x, y);
        l = T(Fraction(o) * double(l));
      }
  }

  ApplyLineInk<T>(layer, line);
  UnpremultiplyImage(layer);
}

template void SampleLuminance16<unsigned char>(const Image<unsigned char>&, SingleChannelImage<unsigned short>&);
template void SampleLuminance16<unsigned short>(const Image<unsigned short>&, SingleChannelImage<unsigned short>&);
template void ApplyLineInk<unsigned char>(Image<unsigned char>&, const SingleChannelImage<unsigned char>&);
template void ApplyLineInk<unsigned short>(Image<unsigned short>&, const SingleChannelImage<unsigned short>&);
template class ComicsStrokeRenderer<unsigned char, unsigned char>;
template class ComicsStrokeRenderer<unsigned short, unsigned char>;
