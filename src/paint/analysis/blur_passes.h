// The one-dimensional passes of the multirate blur: decimation, filtering at
// the reduced rate and interpolation, all built on one weighted line sum.
//
// Coordinates are absolute. On an axis decimated by f, reduced-rate sample X
// stands for full-rate coordinate X·f (the lattice is anchored at 0, so
// negative coordinates use floor division). Beyond the data a pass reads, edge
// mode 1 repeats the nearest sample read and any other mode reads 0. Column
// passes run as weighted sums of whole rows, which gives each column the same
// sum in the same order as a per-column walk. Sources may have any pixel
// stride; the float images the passes create are packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "paint/analysis/blur_plan.h"

using FloatPlane = SingleChannelImage<float>;
using FloatPlanePtr = std::shared_ptr<FloatPlane>;

// floor(a / f) for f > 0, negative a included.
int FloorDiv(int a, int f);
// The exclusive reduced-rate end for an exclusive full-rate end e:
// trunc((e - 1) / f) + 1, plus 1 when e - 1 is not a multiple of f.
int ReducedEnd(int e, int f);

// out[i] = sum over k of weights[k] * lines[k][i], summed in k order from 0.
void WeightedLineSum(const float* const* lines, const float* weights, int count, float* out,
                     int n);
// The same sums where no product can be -0 or NaN (weights and samples >= 0,
// as for integer images): the leading 0 + then changes no bit and is left out.
void WeightedLineSumOfNonNegative(const float* const* lines, const float* weights, int count,
                                  float* out, int n);

// out[i] = float(source[i]), i < n. T: float, unsigned short, unsigned char.
template <typename T>
void LoadSamples(const T* source, int n, float* out);

// The integers StoreLine stores for n sums. T: unsigned char, unsigned short.
template <typename T>
void RoundSums(const float* sum, int n, int32_t* rounded, BlurRounding rounding);

// Stores n sums as samples of T, `step` samples apart; `rounded` is scratch.
template <typename T>
void StoreLine(const float* sum, int n, T* target, ptrdiff_t step, BlurRounding rounding,
               std::vector<int32_t>& rounded);

// Decimate the rows of `area` by kernel.factor: output (floor(area.left / f),
// area.top, ReducedEnd(area.right, f), area.bottom). Reads the source beyond
// area wherever it has pixels.
template <typename T>
FloatPlanePtr DecimateRows(const SingleChannelImage<T>& source, const Rect& area,
                           const BlurKernel& kernel, int edgeMode, ProgressUpdateSink* progress);
// The same along columns: output (source.left, floor(area.top / f),
// source.right, ReducedEnd(area.bottom, f)).
template <typename T>
FloatPlanePtr DecimateColumns(const SingleChannelImage<T>& source, const Rect& area,
                              const BlurKernel& kernel, int edgeMode,
                              ProgressUpdateSink* progress);

// `reduced` and `source` below are packed (pixel stride 1).
// Writes target over reduced's columns and the rows rows.top..rows.bottom.
template <typename T>
void InterpolateColumns(const FloatPlane& reduced, SingleChannelImage<T>& target,
                        const Rect& rows, const BlurInterpolator& interpolator, int edgeMode,
                        ProgressUpdateSink* progress,
                        BlurRounding rounding = BlurRounding::kHalfUpClamped);
// Writes target over area; source rows are those of area.
template <typename T>
void InterpolateRows(const FloatPlane& source, SingleChannelImage<T>& target, const Rect& area,
                     const BlurInterpolator& interpolator, int edgeMode,
                     ProgressUpdateSink* progress,
                     BlurRounding rounding = BlurRounding::kHalfUpClamped);

// The residual kernels at the reduced rate, in place on a packed float image.
void FilterRows(FloatPlane& reduced, const BlurKernel& kernel, int edgeMode,
                ProgressUpdateSink* progress);
void FilterColumns(FloatPlane& reduced, const BlurKernel& kernel, int edgeMode,
                   ProgressUpdateSink* progress);
