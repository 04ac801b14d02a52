// Multirate Gaussian blur: the plan.
//
// Each axis is low-pass filtered and decimated by a power of two, filtered
// again at the reduced rate and brought back by a Gaussian polyphase
// interpolation, so the cost per pixel hardly grows with sigma. A plan holds
// the kernels and tables of one such blur and no image data; Apply (defined in
// blur_engine.cpp) runs it in place on a float, 16-bit (0..32768) or 8-bit
// one-channel image. Samples of integer images are blurred on their own scale,
// never rescaled. Plans are built on the stack per task; not shared between
// threads. No Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"

// Wider than any image; NaN counts as 0. Keeps the factor and radii in range.
constexpr float kMaxBlurSigma = 1048576.0f;
float SanitizedBlurSigma(float sigma);
float SanitizedBlurSigma(double sigma);

// Below this sigma integer samples are blurred at the full rate: there the
// direct sweep still beats the multirate path (factor 2 ends here). Float
// samples leave the full rate at 2.7324.
constexpr float kIntegerDirectBlurSigma = 5.4647f;
template <typename T>
constexpr float DirectBlurSigma() {
  return std::is_floating_point_v<T> ? 0.0f : kIntegerDirectBlurSigma;
}

// One symmetric one-dimensional kernel, centre at taps[length / 2].
struct BlurKernel {
  float sigma = 0.0f;   // in samples of the rate it runs at
  int32_t factor = 0;   // output step in input samples
  int32_t length = 0;   // 2r + 1, or 1
  std::unique_ptr<float[]> taps;

  int Radius() const { return length / 2; }
  void Reset();
  // Taps for `sigma`: a single 1.0 below 0.01, else 2 ceil(3 sigma) + 1 taps.
  void Build(float sigma, int factor);
};

// One axis's polyphase table: row n weighs the 2l reduced samples around an
// output of phase n.
struct BlurInterpolator {
  float sigma = 0.0f;   // in reduced-rate samples
  int32_t phases = 0;   // the axis's factor
  std::shared_ptr<SingleChannelImage<float>> table;

  int Width() const { return table ? table->Width() : 0; }  // 2l
  const float* Row(int phase) const { return table->PixelAddress(0, phase); }
  void Reset();
  void Build();
};

// How a float result becomes an integer sample.
enum class BlurRounding {
  kHalfUpClamped,  // (double)v + 0.5, clamped to the sample range, truncated
  kFloorHalfUp,    // floor(v + 0.5f) in single precision
};

class BlurPlan {
 public:
  BlurKernel preX;       // preX.factor is the horizontal decimation factor
  BlurKernel preY;
  BlurKernel residualX;  // at the reduced rate
  BlurKernel residualY;
  BlurInterpolator interpX;
  BlurInterpolator interpY;
  int32_t edgeMode = 0;  // 1: extend with the nearest sample; otherwise with 0
  Rect bounds;           // the pixels the blur must deliver

  BlurPlan() = default;
  ~BlurPlan();
  BlurPlan(const BlurPlan&) = delete;
  BlurPlan& operator=(const BlurPlan&) = delete;

  // (Re)configures both axes; std::bad_alloc when memory runs out. An axis
  // whose sigma lies below directBelow is not decimated (see
  // DirectBlurSigma).
  void Build(float sigmaX, float sigmaY, const Rect& bounds, int edgeMode,
             float directBelow = 0.0f);

  // Blurs `image` in place; bounds should lie inside it. Rewrites every pixel
  // when no axis is decimated, the rows of bounds across the full width when
  // only the vertical one is, else the pixels of bounds. Progress into
  // [from, to] split by pass cost; abort is polled between passes. T is
  // float, unsigned short or unsigned char. The image may have any pixel
  // stride (a channel of an interleaved image).
  template <typename T>
  void Apply(SingleChannelImage<T>& image, AbortTester* abort, ProgressUpdateSink* progress,
             double from, double to) const {
    ApplyRounded(image, abort, progress, from, to, BlurRounding::kHalfUpClamped);
  }
  template <typename T>
  void ApplyRounded(SingleChannelImage<T>& image, AbortTester* abort,
                    ProgressUpdateSink* progress, double from, double to,
                    BlurRounding rounding) const;

  // The stages of Apply. Decimate's result is a view of `image` itself for a
  // float image when no axis is decimated.
  template <typename T>
  std::shared_ptr<SingleChannelImage<float>> Decimate(SingleChannelImage<T>& image,
                                                      AbortTester* abort,
                                                      ProgressUpdateSink* progress) const;
  template <typename T>
  void Interpolate(const SingleChannelImage<float>& reduced, SingleChannelImage<T>& image,
                   AbortTester* abort, ProgressUpdateSink* progress,
                   BlurRounding rounding = BlurRounding::kHalfUpClamped) const;

  // bounds grown by what the interpolation and residual kernels reach, one
  // reduced sample more for the grid's rounding and the decimation kernel's
  // reach, clipped to the image: every reduced sample a bounds pixel uses is
  // then made from the image, never from an edge extended here, so bounds
  // cut from a larger image get that image's values.
  Rect ProcessingRect(const Rect& imageRect) const;
};

// Full-rate pixels beyond a region that a blur of sigma reads.
int BlurSupportRadius(float sigma);
