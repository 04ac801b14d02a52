/*
 * Prepares everything the ink strokes need before tiles are drawn. RunOneOff loads the brush
 * textures, then has the paper made beside BuildInkStrokes, which analyses the working image with
 * BuildInkFeatures and fills a new renderer with tone, cross-hatch and edge dabs, first for the
 * whole picture and then for each active mask layer. The feature images are finished before any
 * dab is placed, so the parallel placement only reads them. The stroke cache is told last, once
 * all lists are complete.
 */
#include "media/ink/ink_setup_task.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "image/parallel_rows.h"
#include "masks/mask_layer_set.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_setup_run.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/common/premultiplied_copy.h"
#include "media/ink/ink_stroke_renderer.h"
#include "media/ink/ink_traits.h"
#include "paint/analysis/blur.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/color_finishing.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/media_helpers.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"

using namespace Code;

namespace {

constexpr float kFlatness = 0.95f;
constexpr double kToneHigh = 0.6;
// The cross-hatch limit is this share of a high value: 0.6 * 0.4 = 0.24 of the coverage for the
// whole picture and 0.5 * 0.4 = 0.2 for mask areas. Tone dabs use kToneHigh in both, so hatching
// stays the sparser range.
constexpr double kHatchShare = 0.4;
constexpr double kAreaHatchHigh = 0.5;
constexpr double kSmoothedEdgeSigma = 2.0;
// The fewest pixels worth a band of the orientation passes.
constexpr int64_t kOrientationPixelsPerBand = int64_t(1) << 14;

// More photorealism lowers the threshold: 0 gives 0.08, 0.5 gives 0.07 and 1 gives 0.06.
double EdgeThreshold(float photorealism) { return 0.08 - 0.02 * double(photorealism); }

// A quarter turn that keeps the length: (1, 0) becomes (0, -1). It sets the hatch across the tone
// dabs.
PointD Turned(const PointD& d) { return PointD{d.y, -d.x}; }

// What every stroke list of one build is made from.
template <typename T>
struct InkStrokeInputs {
  // These are references, so the inputs must not outlive the build that owns the objects.
  const RenderContext<T>& context;
  const InkFeatureImages& features;
  const StrokeSettings& settings;
  float minimumWidth;  // m, working pixels
};

// Tone, cross-hatch and edge dabs of one stroke set.
struct InkStrokeSet {
  float size;
  float coverage;
  float photorealism;
  double hatchHigh;  // of the coverage
  double length;
  PointD direction;
};

// The cross-hatch dabs reuse the tone dabs' seeds; the edge dabs draw their
// own and only read the features, so they are placed beside the other two
// on the pool. Progress is reported once all three are done, and a cancel
// asked for meanwhile is seen then.
template <typename T>
void PlaceStrokeSet(const InkStrokeInputs<T>& in, const InkStrokeSet& set, std::vector<BrushDab>& tone,
                    std::vector<BrushDab>& hatch, std::vector<BrushDab>& edges, ProgressUpdateSink& toneRange,
                    ProgressUpdateSink& hatchRange, ProgressUpdateSink& edgeRange) {
  // Part 0 places tone and hatch, part 1 the edges. The grain of 1 lets the parts run apart, but
  // one band may hold both, hence the inner loop. Each part writes only its own lists and reports
  // to its own silent sink.
  ForEachIndexBand(2, [&](int begin, int end) {
    for (int part = begin; part < end; ++part) {
      NullProgressSink silent;
      if (part == 0) {
        // The tone call has to run before the hatch call, which takes its seeds from this list;
        // that dependency is why both share one part.
        InkSeedList seeds;
        GenerateInkToneStrokes<T>(tone, set.size, in.context, in.features, in.settings, 0.0,
                                  kToneHigh * double(set.coverage), in.minimumWidth, set.length, set.direction,
                                  kFlatness, silent, &seeds);
        GenerateInkToneStrokes<T>(hatch, set.size, in.context, in.features, in.settings, 0.0,
                                  set.hatchHigh * double(set.coverage), in.minimumWidth, set.length,
                                  Turned(set.direction), kFlatness, silent, &seeds);
      } else {
        GenerateInkEdgeStrokes<T>(edges, set.size, in.context, in.features, in.settings, set.photorealism,
                                  EdgeThreshold(set.photorealism), in.minimumWidth, set.length, silent);
      }
    }
  }, 1);
  toneRange.SetProgress(1.0);
  hatchRange.SetProgress(1.0);
  edgeRange.SetProgress(1.0);
  if (in.context.abortTester) in.context.abortTester->ThrowIfAborted();
}

double Fraction(int i, int n) { return std::clamp(double(i) / double(n), 0.0, 1.0); }

// The structure tensor of the luminance smoothed by sigma: its leading
// eigenvector, scaled by the coherence (l1 - l2) / (l1 + l2). Gradients of
// either sign along one orientation add up; those of a texture cancel.
void ComputeToneOrientation(const SingleChannelImage<unsigned short>& luminance, double sigma, InkFeatureImages& f,
                            AbortTester* abort, ProgressUpdateSink* progress) {
  const Rect& r = luminance.GetRect();
  SingleChannelImage<float> xx(r), xy(r), yy(r);
  const auto at = [&](int x, int y) {
    // Outside the picture the nearest border pixel repeats, so a difference taken there spans one
    // pixel instead of two.
    const Point p = r.ClampPoint(Point{x, y});
    return float(luminance.At(p.x, p.y)) * (1.0f / 65536.0f);
  };
  ForEachRowBand(r, [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      for (int x = band.left; x < band.right; ++x) {
        // The differences are left unhalved: a common factor cancels in both the coherence and the
        // angle and matters only against the flatness limit further down.
        const float gx = at(x + 1, y) - at(x - 1, y);
        const float gy = at(x, y + 1) - at(x, y - 1);
        xx.At(x, y) = gx * gx;
        xy.At(x, y) = gx * gy;
        yy.At(x, y) = gy * gy;
      }
    }
  }, kOrientationPixelsPerBand);
  SingleChannelImage<float> sxx(r), sxy(r), syy(r);
  // The three blurs side by side on the pool; their progress once all are done.
  const SingleChannelImage<float>* const products[3] = {&xx, &xy, &yy};
  SingleChannelImage<float>* const smoothed[3] = {&sxx, &sxy, &syy};
  ForEachIndexBand(3, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) BlurChannelCopy(sigma, *products[i], *smoothed[i], abort, nullptr);
  }, 1);
  if (progress) progress->SetProgress(0.9);
  f.orientationX = std::make_shared<SingleChannelImage<float>>(r);
  f.orientationY = std::make_shared<SingleChannelImage<float>>(r);
  SingleChannelImage<float>& outX = *f.orientationX;
  SingleChannelImage<float>& outY = *f.orientationY;
  ForEachRowBand(r, [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      for (int x = band.left; x < band.right; ++x) {
        const double a = sxx.At(x, y), b = sxy.At(x, y), c = syy.At(x, y);
        const double trace = a + c;
        // For the tensor [a b; b c] this is l1 - l2, and the trace is l1 + l2. With a = 0.03, b =
        // 0 and c = 0.01 the spread is 0.02 and the coherence 0.5; equal a and c with b = 0 give
        // 0, no preferred orientation.
        const double spread = std::sqrt((a - c) * (a - c) + 4.0 * b * b);
        float ox = 0.0f, oy = 0.0f;
        // A flat neighbourhood keeps the zero vector, which also avoids dividing by a vanishing
        // trace.
        if (trace > 1e-12) {
          const double coherence = std::min(1.0, spread / trace);
          // Halving the doubled angle leaves it within a half turn, so the vector marks an axis
          // and its sign carries no meaning. It points along the gradient, across an edge: a =
          // 0.01, b = 0, c = 0.03 gives pi / 2, hence (0, 0.5).
          const double angle = 0.5 * std::atan2(2.0 * b, a - c);
          ox = float(coherence * std::cos(angle));
          oy = float(coherence * std::sin(angle));
        }
        outX.At(x, y) = ox;
        outY.At(x, y) = oy;
      }
    }
  }, kOrientationPixelsPerBand);
  if (progress) progress->SetProgress(1.0);
}

}  // namespace

// 0 percent gives 0.4, 50 gives 1.2 and 100 gives 2.0.
double InkLengthFactor(int percent) { return (double(percent) * 0.008 + 0.2) * 2.0; }

PointD InkAreaDirection(double areaDirection, int strokeDirection) {
  // The reduction comes before the integer conversion, which would be undefined for a huge or
  // non-finite value.
  const double reduced = std::isfinite(areaDirection) ? std::fmod(areaDirection, 360.0) : 0.0;
  const int64_t degrees = int64_t(std::trunc(reduced + double(strokeDirection)));
  // Whole degrees are counted from the 90 degree axis in the opposite sense to the polar angle. An
  // area direction of 370.5 with a stroke direction of 30 reduces to 10.5, sums to 40.5, truncates
  // to 40 and gives a polar angle of 50.
  PointD d = PointDFromPolar(1.0, double(90 - degrees) * 0.017453292);
  Normalize(d);
  return d;
}

InkFeatureImages BuildInkFeatures(const Image<unsigned char>& working, const StrokeSettings& settings,
                                  AbortTester* abort, ProgressUpdateSink* progress) {
  NullProgressSink silent;
  // The progress ranges below then have a sink to report to even when the caller passes none.
  if (!progress) progress = &silent;
  const Rect& r = working.GetRect();
  // The adjustment works in place, so it gets a copy and the caller's working image stays as it
  // was.
  Image<unsigned char> adjusted(working.format, r);
  ForEachRowBand(r, [&](const Rect& band) { adjusted.CopyFrom(working, band); });
  {
    ColorAdjuster<unsigned char> adjuster(adjusted);
    ProgressRange range(progress, 0.0, 0.1);
    AdjustColors<unsigned char>(adjuster, 0.0, 0.0, double(settings.Contrast()), double(settings.Brightness()),
                                abort, &range);
  }
  Image<unsigned char> grey(PixelFormat(kColorModelGray, 1, working.format.hasAlpha, 1, 1), r);
  {
    ProgressRange range(progress, 0.1, 0.2);
    if (adjusted.format.colorChannels >= 3)
      ConvertToGray<unsigned char>(adjusted, grey, settings.RedChannelStrength(), settings.GreenChannelStrength(),
                                   settings.BlueChannelStrength(), settings.AutomaticColorConversion(), abort,
                                   &range);
    else
      grey.CopyFrom(adjusted);
  }
  // The smoothing grows with the brush, so broad strokes ignore detail finer than themselves. A
  // sigma of 0 skips both blurs.
  const float sigma = float(double(settings.workBrushSize) * settings.smoothingFactor);

  InkFeatureImages f;
  f.grey = std::make_shared<Image<unsigned char>>(grey.format, r);
  // Premultiplied before the blur, so that the colour of transparent pixels does not bleed into
  // visible ones. The local grey stays as converted, because the luminance below is computed from
  // it and blurred separately.
  CopyPremultiplied(grey, *f.grey);
  if (sigma != 0.0f) BlurImage<unsigned char>(*f.grey, r, sigma, sigma, 1, abort, progress, 0.2, 0.3);

  f.luminance = std::make_shared<SingleChannelImage<unsigned short>>(r);
  ComputeLuminance<unsigned char>(grey, *f.luminance, abort);
  if (sigma != 0.0f) BlurChannel<unsigned short>(*f.luminance, r, sigma, sigma, 1, abort, progress, 0.3, 0.4);

  f.edgeStrength = std::make_shared<SingleChannelImage<float>>(r);
  {
    ProgressRange range(progress, 0.4, 0.6);
    // Reads the luminance after its blur, so moving this step up would let fine texture count as
    // edges.
    ComputeGradientMagnitude(*f.luminance, *f.edgeStrength, *f.grey, abort, &range, 0.0f, true);
  }
  f.smoothedStrength = std::make_shared<SingleChannelImage<float>>(r);
  {
    ProgressRange range(progress, 0.6, 0.8);
    BlurChannelCopy(kSmoothedEdgeSigma, *f.edgeStrength, *f.smoothedStrength, abort, &range);
  }
  {
    // Over about the length of a tone stroke.
    ProgressRange range(progress, 0.8, 1.0);
    // The floor of 1 keeps some averaging under a very small brush; with none, the tensor of a
    // single gradient is fully coherent and noise would pass for orientation.
    ComputeToneOrientation(*f.luminance, std::max(1.0, double(settings.workBrushSize)), f, abort, &range);
  }
  return f;
}

namespace {

// The features and every stroke list of one build into a new renderer.
template <typename T>
void BuildInkStrokes(MediumSetupRun<InkTraits, T>& run, BrushSetupProgress& progress) {
  const RenderContext<T>& context = run.context;
  InkPipelineData<T>& data = run.data;
  const StrokeSettings& settings = run.settings;
  AbortTester& abort = run.abort;
  if (!data.workingImage) throw RenderException("ink set-up without a working image");
  const InkFeatureImages features = BuildInkFeatures(*data.workingImage, settings, &abort, &progress.features);

  auto renderer = std::make_shared<InkStrokeRenderer<T, unsigned char>>();
  data.strokeRenderer = renderer;
  renderer->textures = data.brushTextures;

  const Rect& workRect = settings.workRect;
  const int64_t documentWidth = int64_t(settings.documentRect.right) - settings.documentRect.left;
  const int64_t workWidth = int64_t(workRect.right) - workRect.left;
  // Converts the minimum brush size from document to working pixels: a minimum of 4 with a
  // document 4000 wide and a working area 1000 wide gives 1. An empty document gives 0 instead of
  // a division by zero.
  const float minimumWidth =
      documentWidth > 0 ? float(double(settings.minBrushSize) * double(workWidth) / double(documentWidth)) : 0.0f;
  const float s = settings.workBrushSize;
  const float c = settings.Coverage();
  const float p = settings.Photorealism();
  const int strokeLength = PercentParameter(run.sized, PTma);
  const InkStrokeInputs<T> in{context, features, settings, minimumWidth};

  {
    ProgressRange toneRange(&progress.background, 0.0, 0.3);
    ProgressRange hatchRange(&progress.background, 0.3, 0.7);
    ProgressRange edgeRange(&progress.background, 0.7, 1.0);
    const InkStrokeSet set{s, c, p, kToneHigh * kHatchShare, InkLengthFactor(strokeLength),
                           settings.StrokeDirection()};
    PlaceStrokeSet(in, set, renderer->toneStrokes, renderer->crossHatchStrokes, renderer->edgeStrokes, toneRange,
                   hatchRange, edgeRange);
  }

  const int n = std::clamp(data.maskLayers.layerCount, 0, MaskLayerSet::kSlotCount);
  // The lists are sized for all n layers, so that index i is the layer's own number; an inactive
  // layer keeps empty lists.
  renderer->areaToneStrokes.assign(size_t(n), {});
  renderer->areaCrossHatchStrokes.assign(size_t(n), {});
  renderer->areaEdgeStrokes.assign(size_t(n), {});
  for (int i = 0; i < n; ++i) {
    ProgressRange area(&progress.areas, Fraction(i, n), Fraction(i + 1, n));
    ProgressRange toneRange(&area, 0.0, 0.5);
    ProgressRange hatchRange(&area, 0.5, 0.7);
    ProgressRange edgeRange(&area, 0.7, 1.0);
    if (!data.maskLayers.IsLayerActive(i)) continue;
    const LayerParameters values = data.maskLayers.GetLayerParameters(i);
    const float e = (values.GetRelativeAmount(BEsi) + 1.0f) * 0.5f;
    const int areaLength =
        AdjustPercentByRelative(strokeLength, RelativePercent(VariantToInt(values.GetValue(BEbl))));
    bool ok = false;
    // A value that is not a number counts as 0, which leaves the area with the picture's own
    // stroke direction.
    const double areaDirection = values.GetValue(BEsd).toDouble(&ok);
    // The size passes through 1 at the low end and twice the picture's size at the high end: with
    // s = 10, relative amounts of -1, 0 and 1 give e = 0, 0.5 and 1 and sizes of 1, 10.5 and 20.
    const InkStrokeSet set{(2.0f * s - 1.0f) * e + 1.0f,
                           AdjustFractionByRelative(c, values.GetRelativeAmount(BEco)),
                           AdjustFractionByRelative(p, values.GetRelativeAmount(BEpr)),
                           kAreaHatchHigh * kHatchShare,
                           InkLengthFactor(areaLength),
                           InkAreaDirection(ok ? areaDirection : 0.0, GetIntParameter(run.params, PIsd))};
    // Placement is not told which layer it serves, so nothing here confines these dabs to the
    // layer's mask.
    PlaceStrokeSet(in, set, renderer->areaToneStrokes[size_t(i)], renderer->areaCrossHatchStrokes[size_t(i)],
                   renderer->areaEdgeStrokes[size_t(i)], toneRange, hatchRange, edgeRange);
  }

  // Has to stay last: an abort or exception above skips it, so the cache never records these
  // parameters for unfinished lists, although the renderer is already installed in data.
  data.strokeCache.Store(run.params, context.scale);
}

}  // namespace

template <typename T>
void InkSetupTask<T>::RunOneOff(DauberyPipelineData<T>& base) {
  MediumSetupRun<InkTraits, T> run(*this->context, base, "ink set-up without ink pipeline data");
  BrushSetupProgress progress(this->progressSink.get());
  // Must precede the stroke build, which hands these textures to the new renderer.
  EnsureBrushTextures(run.data.brushTextures, InkBrushFiles(), "ink brushes did not load", progress.brushes);
  // The lambda borrows run and progress from this frame, so it has to finish before RunOneOff
  // returns.
  run.PaperBesideStrokes(progress.paper, [&] { BuildInkStrokes(run, progress); });
}

template class InkSetupTask<unsigned char>;
template class InkSetupTask<unsigned short>;
