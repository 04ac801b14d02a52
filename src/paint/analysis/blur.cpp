/*
 * Blurs interleaved images and single-channel images, in place or from a source into a target, and
 * derives a two-valued line mask by comparing a picture with its own blur. Each entry point
 * sanitizes its sigmas, leaves out the blur when they are negligible, and lets a BlurPlan built
 * from them decide how the work is done. Interleaved images take one sweep over all channels where
 * the plan and the memory layout allow it, and otherwise go channel by channel through the plan.
 * Progress is mapped into the span the caller gives, and the abort tester is handed down to the
 * blur routines.
 */
#include "paint/analysis/blur.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "image/bit_depth.h"
#include "paint/analysis/blur_direct.h"
#include "paint/analysis/blur_fixed_point.h"
#include "paint/analysis/blur_packed.h"
#include "paint/analysis/blur_plan.h"

namespace {

bool BlurWanted(float sigma) { return sigma >= 0.01f; }

// The whole range of the caller's sink, or none.
class PartOf {
 public:
  // The range maps a step's own 0..1 onto from..to of the parent. Sink() points into this object,
  // so the object must outlive the step that reports to it; without a parent it gives null, and
  // the step reports nothing.
  PartOf(ProgressUpdateSink* parent, double from, double to) : range_(parent, from, to) {}
  ProgressUpdateSink* Sink() { return range_.parent ? &range_ : nullptr; }

 private:
  ProgressRange range_;
};

// Whether the plan blurs image's packed pixels in one undecimated sweep.
template <typename T>
bool SweepsPacked(const BlurPlan& plan, const Image<T>& image) {
  // A pixel stride equal to the channel count means no padding samples between pixels, so a row is
  // one unbroken run of samples. The product is taken in 64 bits because it could overflow before
  // the test: 600,000,000 pixels of 4 channels make 2,400,000,000 samples, above INT_MAX, and the
  // sweep is refused.
  const int channels = image.format.totalChannels;
  return plan.preX.factor == 1 && plan.preY.factor == 1 && image.pixelStride == channels &&
         int64_t(image.GetRect().Width()) * channels <= INT_MAX;
}

// The channels of image's packed pixels side by side, as one strided channel.
template <typename T>
SingleChannelImage<T> PackedSamples(const Image<T>& image) {
  // The view shares the image's memory. Its rectangle still counts pixels, so the channel count
  // has to be passed beside it. rowStride is in samples and Wrap takes bytes: 400 samples of 16
  // bits become 800. The constness of the image is lost here, so a caller with a const source must
  // only read through the view.
  return SingleChannelImage<T>(KWImageBuffer::Wrap(reinterpret_cast<T*>(image.buffer.pixels),
                                                   image.GetRect(), int(sizeof(T)), image.pixelStride,
                                                   int(image.rowStride * sizeof(T))));
}

// Whether Image::CopyFrom moves source's samples into target as they are.
bool CopiesVerbatim(const PixelFormat& source, const PixelFormat& target) {
  // The place of alpha matters only when the source has one. The casts to bool make two different
  // nonzero flags compare equal.
  return PixelFormat::SameLayout(source, target) &&
         !(source.hasAlpha && bool(source.alphaLast) != bool(target.alphaLast));
}

}  // namespace

template <typename T>
void BlurImage(Image<T>& image, const Rect& bounds, float sigmaX, float sigmaY, int edgeMode,
               AbortTester* abort, ProgressUpdateSink* progress, double from, double to) {
  sigmaX = SanitizedBlurSigma(sigmaX);
  sigmaY = SanitizedBlurSigma(sigmaY);
  // Both sigmas must be negligible to leave here; a blur along one axis only still goes on. The
  // image stays untouched and no progress is reported.
  if (double(sigmaX) < 0.01 && double(sigmaY) < 0.01) return;
  BlurPlan plan;
  plan.Build(sigmaX, sigmaY, bounds, edgeMode, DirectBlurSigma<T>());
  // Each channel is blurred where it lies, as a strided one-channel view. It
  // gives what a float plane copied out and rounded back (floor(v + 0.5))
  // would, without the plane's memory traffic.
  const Rect& rect = image.GetRect();
  const int channels = image.format.totalChannels;
  if (SweepsPacked(plan, image)) {
    // The channels of packed pixels are blurred side by side.
    SingleChannelImage<T> pixels = PackedSamples(image);
    ProgressRange range(progress, from, to);
    BlurUndecimated(pixels, channels, plan.residualX, plan.residualY, edgeMode, abort,
                    progress ? &range : nullptr);
    return;
  }
  // Reached when the plan decimates on at least one axis or the row is too long for the sweep.
  // Padded pixels fail this test too and fall through to the loop over channels.
  if (image.pixelStride == channels && PackedDecimationServes(plan, rect, channels)) {
    SingleChannelImage<T> pixels(KWImageBuffer::Wrap(
        reinterpret_cast<T*>(image.buffer.pixels), rect, int(sizeof(T)), image.pixelStride,
        int(image.rowStride * sizeof(T))));
    ProgressRange range(progress, from, to);
    BlurPackedDecimated(pixels, channels, plan, BlurRounding::kFloorHalfUp, abort,
                        progress ? &range : nullptr);
    return;
  }
  for (int c = 0; c < image.format.totalChannels; ++c) {
    // A null buffer stays null: adding the channel offset to it would be undefined and could pass
    // for a real address. The view then steps by pixelStride, so channel 2 of packed four-channel
    // pixels reads samples 2, 6, 10.
    T* first = image.buffer.pixels ? reinterpret_cast<T*>(image.buffer.pixels) + c : nullptr;
    SingleChannelImage<T> channel(KWImageBuffer::Wrap(first, rect, int(sizeof(T)),
                                                      image.pixelStride,
                                                      int(image.rowStride * sizeof(T))));
    plan.ApplyRounded(channel, abort, progress, from, to, BlurRounding::kFloorHalfUp);
  }
}

template <typename T>
void BlurImageFrom(const Image<T>& source, Image<T>& target, const Rect& bounds, float sigmaX,
                   float sigmaY, int edgeMode, AbortTester* abort, ProgressUpdateSink* progress,
                   double from, double to) {
  if constexpr (std::is_same_v<T, unsigned char>) {
    const float sx = SanitizedBlurSigma(sigmaX), sy = SanitizedBlurSigma(sigmaY);
    const Rect& rect = target.GetRect();
    // The direct route replaces the copy, so it must give what copying first would: same sample
    // layout, and a source that covers the whole target. The source's packing is tested here and
    // the target's in SweepsPacked, since the two may differ in padding.
    if ((BlurWanted(sx) || BlurWanted(sy)) && CopiesVerbatim(source.format, target.format) &&
        source.pixelStride == source.format.totalChannels && rect.Intersected(source.GetRect()) == rect) {
      BlurPlan plan;
      plan.Build(sx, sy, bounds, edgeMode, DirectBlurSigma<T>());
      if (SweepsPacked(plan, target)) {
        // The sweep reads each source row once into its ring: the copy
        // would only add a pass over memory.
        const SingleChannelImage<T> read = PackedSamples(source);
        SingleChannelImage<T> written = PackedSamples(target);
        ProgressRange range(progress, from, to);
        BlurUndecimatedFixedPoint(read, written, target.format.totalChannels, plan.residualX,
                                  plan.residualY, edgeMode, abort, progress ? &range : nullptr);
        return;
      }
    }
  }
  // Serves 16-bit images, negligible sigmas, differing formats, padded pixels and decimating
  // plans. With negligible sigmas the copy alone is the result.
  target.CopyFrom(source, target.GetRect());
  BlurImage(target, bounds, sigmaX, sigmaY, edgeMode, abort, progress, from, to);
}

// Works in place through the plan's Apply, without asking for the floor-half-up rounding that
// BlurImage requests.
template <typename T>
void BlurChannel(SingleChannelImage<T>& image, const Rect& bounds, float sigmaX, float sigmaY,
                 int edgeMode, AbortTester* abort, ProgressUpdateSink* progress, double from,
                 double to) {
  sigmaX = SanitizedBlurSigma(sigmaX);
  sigmaY = SanitizedBlurSigma(sigmaY);
  if (double(sigmaX) < 0.01 && double(sigmaY) < 0.01) return;
  BlurPlan plan;
  plan.Build(sigmaX, sigmaY, bounds, edgeMode, DirectBlurSigma<T>());
  plan.Apply(image, abort, progress, from, to);
}

void BlurChannelCopy(double sigma, const SingleChannelImage<float>& source,
                     SingleChannelImage<float>& target, AbortTester* abort,
                     ProgressUpdateSink* progress) {
  // Copied before the sigma is tested, so the target holds the source even when no blur follows.
  target.CopyFrom(source);
  const float s = SanitizedBlurSigma(sigma);
  if (!BlurWanted(s)) return;
  BlurPlan plan;
  plan.Build(s, s, target.GetRect(), 1);
  plan.Apply(target, abort, progress, 0.0, 1.0);
}

// Marks the pixels that lie below their blurred surroundings by more than 1 - threshold of full
// scale: they get value, the others its complement. The source must cover the area read, and
// blurArea, when given, must contain the target's rectangle, because the threshold loop reads the
// field over all of it.
template <typename T>
void ExtractLineMask(SingleChannelImage<T>& target, const SingleChannelImage<unsigned short>& source,
                     double sigma, double threshold, T value, AbortTester* abort,
                     ProgressUpdateSink* progress, const Rect* blurArea) {
  constexpr bool kSixteen = sizeof(T) == 2;
  // Full scale is 32768 in 16 bits, not 65535. A value above it would wrap round in the complement
  // below.
  constexpr T kFull = kSixteen ? T(32768) : T(255);
  const Rect& rect = target.GetRect();
  PartOf blurPart(progress, 0.0, 0.5);
  PartOf thresholdPart(progress, 0.5, 0.8);
  PartOf smoothPart(progress, 0.8, 1.0);

  // A blur that reads past the target works in a field of its own.
  const Rect read = blurArea ? *blurArea : rect;
  std::unique_ptr<SingleChannelImage<T>> wide;
  if (!(read == rect)) wide = std::make_unique<SingleChannelImage<T>>(read);
  // Without a wider area the target serves as its own blur field. The threshold loop can then
  // overwrite it in place, since each blurred sample is read before the mask is written over it.
  SingleChannelImage<T>& field = wide ? *wide : target;
  for (int y = read.top; y < read.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    const unsigned short* s = source.PixelAddress(read.left, y);
    T* t = field.PixelAddress(read.left, y);
    for (int x = 0; x < read.Width(); ++x) {
      if constexpr (kSixteen)
        t[x * field.pixelStride] = s[x * source.pixelStride];
      else
        t[x * field.pixelStride] = To8Bit(s[x * source.pixelStride]);
    }
  }

  const float s = SanitizedBlurSigma(sigma);
  if (BlurWanted(s)) {
    BlurPlan plan;
    // The plan is built for the target's rectangle even when the field is wider, so blurArea
    // changes what is blurred but not the plan.
    plan.Build(s, s, rect, 1, DirectBlurSigma<T>());
    plan.Apply(field, abort, blurPart.Sink(), 0.0, 1.0);
  }

  const T complement = T(kFull - value);
  const double total = double(rect.Area());
  ProgressUpdateSink* sink = thresholdPart.Sink();
  for (int y = rect.top; y < rect.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    const unsigned short* src = source.PixelAddress(rect.left, y);
    const T* b = field.PixelAddress(rect.left, y);
    T* t = target.PixelAddress(rect.left, y);
    for (int x = 0; x < rect.Width(); ++x) {
      const double f = src[x * source.pixelStride];
      const double blurred = b[x * field.pixelStride];
      // The pixel itself always comes from the 16-bit source, so each term is divided by its own
      // full scale. With f = 16384 and blurred = 24576 in 16 bits, d = 1 - 0.25 = 0.75; a
      // threshold of 0.8 gives value, one of 0.75 the complement, as the comparison is strict.
      const double d = kSixteen ? 1.0 + (f - blurred) / 32768.0
                                : 1.0 + f / 32768.0 - blurred / 255.0;
      t[x * target.pixelStride] = threshold > d ? value : complement;
    }
    // Counts the pixels done in 64 bits. An empty rectangle never enters the loop, so total is not
    // zero here.
    if (sink) sink->SetProgress(double(int64_t(y - rect.top + 1) * rect.Width()) / total);
  }

  // Smoothing comes last because it works on the finished two-valued mask, so the target may end
  // up with tones between the two.
  target.SmoothAlongEdges(0.001, abort, smoothPart.Sink());
}

// The templates are defined in this source file, so other files can link only to the sample types
// listed here. BlurChannel exists for 16 bits alone; another type needs its own line.
template void BlurImage<unsigned char>(Image<unsigned char>&, const Rect&, float, float, int,
                                       AbortTester*, ProgressUpdateSink*, double, double);
template void BlurImage<unsigned short>(Image<unsigned short>&, const Rect&, float, float, int,
                                        AbortTester*, ProgressUpdateSink*, double, double);
template void BlurImageFrom<unsigned char>(const Image<unsigned char>&, Image<unsigned char>&,
                                           const Rect&, float, float, int, AbortTester*,
                                           ProgressUpdateSink*, double, double);
template void BlurImageFrom<unsigned short>(const Image<unsigned short>&, Image<unsigned short>&,
                                            const Rect&, float, float, int, AbortTester*,
                                            ProgressUpdateSink*, double, double);
template void BlurChannel<unsigned short>(SingleChannelImage<unsigned short>&, const Rect&, float,
                                          float, int, AbortTester*, ProgressUpdateSink*, double,
                                          double);
template void ExtractLineMask<unsigned char>(SingleChannelImage<unsigned char>&,
                                             const SingleChannelImage<unsigned short>&, double,
                                             double, unsigned char, AbortTester*,
                                             ProgressUpdateSink*, const Rect*);
template void ExtractLineMask<unsigned short>(SingleChannelImage<unsigned short>&,
                                              const SingleChannelImage<unsigned short>&, double,
                                              double, unsigned short, AbortTester*,
                                              ProgressUpdateSink*, const Rect*);
