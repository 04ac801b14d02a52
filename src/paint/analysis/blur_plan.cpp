/*
 * Turns the sigmas of a blur into the tables its passes run on: for each axis a decimation kernel,
 * a residual kernel and an interpolation table. BlurPlan::Build splits the sigma with SplitAxis
 * and fills the three from the result; a narrow blur keeps factor 1, and the residual kernel then
 * carries all of it. BlurSupportRadius repeats the split to bound how far the blur reaches.
 * Weights are divided by their sum, so flat areas keep their level.
 */
#include "paint/analysis/blur_plan.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// How one axis's variance is split between pre-filter, residual and
// interpolation.
struct AxisSplit {
  int factor = 1;
  float pre = 0.0f;       // full-rate pixels
  float residual = 0.0f;  // reduced-rate samples
  float interp = 0.0f;    // reduced-rate samples
};

AxisSplit SplitAxis(float sigma, float directBelow) {
  AxisSplit a;
  sigma = SanitizedBlurSigma(sigma);
  if (sigma < directBelow) {
    a.residual = sigma;
    return a;
  }
  // Kept in double: a negative sigma must not reach an int conversion.
  const double d = std::trunc(double(sigma) * 3.141592654 / 4.291932106018066);
  if (d >= 2.0)
    for (a.factor = 2; double(a.factor) * 2.0 <= d;) a.factor *= 2;
  if (a.factor == 1) {
    a.residual = sigma;
    return a;
  }
  const float f = float(a.factor);
  const float ff = float(int64_t(a.factor) * a.factor);
  a.pre = f * 3.0348542f / 3.1415927f;
  // Just above a factor's threshold the difference is 0 up to rounding and can
  // come out a hair below it.
  a.residual = std::sqrt(std::max(0.0f, (sigma * sigma - 2.0f * a.pre * a.pre) / (2.0f * ff)));
  // Variances add, and pre² + ff·residual² + ff·interp² comes back to sigma². Sigma 10 gives d =
  // 7, factor 4, pre about 3.86, residual about 1.48 and interp about 1.77: 14.9 + 35.1 + 50 =
  // 100.
  a.interp = std::sqrt(a.pre * a.pre / ff + a.residual * a.residual);
  return a;
}

int KernelRadius(float sigma, float reach) {
  return sigma < 0.01f ? 0 : int(std::ceil(reach * sigma));
}

int TableRadius(float sigma) { return sigma < 0.01f ? 0 : int(std::ceil(3.5f * sigma)) + 1; }

}  // namespace

float SanitizedBlurSigma(float sigma) {
  // Tested separately because std::min would return a NaN first argument unchanged.
  if (std::isnan(sigma)) return 0.0f;
  return std::min(sigma, kMaxBlurSigma);
}

float SanitizedBlurSigma(double sigma) {
  if (std::isnan(sigma)) return 0.0f;
  // Clamped before the conversion, which is undefined beyond float's range.
  return float(std::clamp(sigma, -double(kMaxBlurSigma), double(kMaxBlurSigma)));
}

void BlurKernel::Reset() {
  sigma = 0.0f;
  factor = 0;
  length = 0;
  taps.reset();
}

void BlurKernel::Build(float s, int f) {
  Reset();
  sigma = s;
  factor = f;
  if (double(s) * double(s) < 0.0001) {
    taps = std::make_unique<float[]>(1);
    taps[0] = 1.0f;
    length = 1;
    return;
  }
  const int r = KernelRadius(s, 3.0f);
  const int n = 2 * r + 1;
  taps = std::make_unique<float[]>(size_t(n));
  const float twoVar = 2.0f * s * s;
  for (int i = 0; i <= r; ++i)
    taps[size_t(r + i)] = taps[size_t(r - i)] = std::exp(-float(int64_t(i) * i) / twoVar);
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += taps[size_t(i)];
  const float inv = 1.0f / sum;
  for (int i = 0; i < n; ++i) taps[size_t(i)] *= inv;
  length = n;
}

void BlurInterpolator::Reset() {
  sigma = 0.0f;
  phases = 0;
  table.reset();
}

void BlurInterpolator::Build() {
  const int l = TableRadius(sigma);
  table = std::make_shared<SingleChannelImage<float>>(Rect(0, 0, 2 * l, phases));
  const float twoVar = 2.0f * sigma * sigma;
  for (int n = 0; n < phases; ++n) {
    float* row = table->PixelAddress(0, n);
    const float phase = float(n) / float(phases);
    float sum = 0.0f;
    for (int k = 0; k < 2 * l; ++k) {
      // Distance from the output, phase past sample h, to sample h + k + 1 - l. With l = 5, 4
      // phases and n = 1 it runs from -4.25 to 4.75.
      const float u = float(k + 1 - l) - phase;
      row[k] = std::exp(-(u * u) / twoVar);
      sum += row[k];
    }
    // A sigma below 0.01 makes the table zero wide, which leaves no sum to invert.
    if (l == 0) continue;
    const float inv = 1.0f / sum;
    for (int k = 0; k < 2 * l; ++k) row[k] *= inv;
  }
}

BlurPlan::~BlurPlan() {
  interpY.Reset();
  interpX.Reset();
  residualY.Reset();
  residualX.Reset();
  preY.Reset();
  preX.Reset();
}

void BlurPlan::Build(float sigmaX, float sigmaY, const Rect& area, int mode, float directBelow) {
  edgeMode = mode;
  bounds = area;
  struct Axis {
    float sigma;
    BlurKernel& pre;
    BlurKernel& residual;
    BlurInterpolator& interp;
  };
  for (const Axis& axis : {Axis{sigmaX, preX, residualX, interpX},
                           Axis{sigmaY, preY, residualY, interpY}}) {
    axis.pre.Reset();
    axis.residual.Reset();
    axis.interp.Reset();
    const AxisSplit split = SplitAxis(axis.sigma, directBelow);
    axis.pre.Build(split.pre, split.factor);
    axis.residual.Build(split.residual, 1);
    // The interpolator's Build reads sigma and phases from the object, and Reset has cleared them,
    // so both must be set in between.
    axis.interp.sigma = split.interp;
    axis.interp.phases = split.factor;
    axis.interp.Build();
  }
}

int BlurSupportRadius(float sigma) {
  const AxisSplit split = SplitAxis(sigma, 0.0f);
  const int64_t a = KernelRadius(split.pre, 3.0f);
  const int64_t b = KernelRadius(split.residual, 3.0f);
  const int64_t c = TableRadius(split.interp);
  // The direct kernel integer samples take below kIntegerDirectBlurSigma.
  const int64_t direct = sigma < kIntegerDirectBlurSigma ? KernelRadius(sigma, 3.0f) : 0;
  // A reduced-rate radius counts factor pixels per sample: for sigma 10 the decimated path reaches
  // 12 + 4·(5 + 8) = 64. The sum is 64-bit and capped so that the result fits an int.
  return int(std::min<int64_t>(INT_MAX, std::max(direct, a + split.factor * (b + c))));
}
