// Resampling: every change of image size goes through Image<T>::Resample.
//
// Conventions of every function here:
// - sourceRect of the source maps onto destRect; both live in document
//   coordinates, like the images. Pixel centres are aligned: for each axis
//   u = (x - c_dst) * s + c_src with c = (w - 1) / 2 + l and s = w_src / w_dst,
//   all in single precision.
// - The destination image is written over its whole rectangle, which may be
//   all of destRect or one tile of it; tiles computed apart join without
//   seams. The source is only read, and must have the destination's layout.
// - Taps that fall outside the source image are mirrored once about the edge
//   pixel and then clamped into the image, so any source size is safe.
// - 8-bit results are clamped to 0..255, 16-bit ones to 0..32768.
// - Allocation failures leave as std::bad_alloc; nothing else throws.
// No Qt: the host plug-in links this.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/kw_result.h"
#include "image/rect.h"

// Filter codes of Image<T>::Resample and ImageResize::ScaleTileData<T>::filter.
// Any other code writes nothing.
enum ResampleFilter : int32_t {
  kResampleNearest = 0,        // nearest pixel inside sourceRect
  kResampleLinear = 1,         // triangle, widened when shrinking
  kResampleCubic = 2,          // Keys cubic, a = -0.5
  kResampleLobeWidened = 3,    // central sinc-like lobe, widened when shrinking
  kResampleLobe = 4,           // the same lobe at its natural width
  kResampleNearestTable = 5,   // nearest pixel inside the source image, by offset tables
};

// Entries of every kernel table: K(j * R / 9999) for j = 0..9999.
constexpr int kKernelTableSize = 10000;

// The kernel widening b of filters 1 and 3: 0.9 x the larger of the two size
// ratios (sizes minus one), kept within [1, 2]. One b serves both axes.
float WideningFactor(const Rect& sourceRect, const Rect& destRect);

// The table of filter 1, 2, 3 or 4 (range 2 for 1 and 2, 4 for 3 and 4);
// widening is b for filters 1 and 3 and ignored by 2 and 4.
std::vector<float> MakeKernelTable(int filter, float widening);

// Separable passes over a kernel table: four taps (filters 1, 2) and eight
// taps (filters 3, 4). Each source row is filtered horizontally once.
template <typename T>
void ResamplePass4Tap(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                      const Rect& destRect, const std::vector<float>& table);
template <typename T>
void ResamplePass8Tap(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                      const Rect& destRect, const std::vector<float>& table);

// Turns the AVX2 kernels of the passes off (false) or back on where the
// processor has them; both give the same samples. Returns the previous
// setting. For tests and benchmarks: not to be called while a pass runs.
bool SetResampleWideKernels(bool enabled);

// Turns the even/odd row planes of exact 2:1 passes off (false) or back on;
// both give the same samples. Returns the previous setting; the same terms
// as SetResampleWideKernels.
bool SetResamplePairRows(bool enabled);

// Turns the integer kernels of exact 2:1 four-tap passes off (false: the
// float pass, within one code value of them) or back on. Returns the
// previous setting; the same terms as SetResampleWideKernels.
bool SetResampleFixedHalving(bool enabled);

// One reflection about the edge sample (..., 2, 1, 0, 1, 2, ...), then a clamp
// into [lo, hi] for indices more than one span outside.
int MirrorIndex(int i, int lo, int hi);

// trunc(clamp(v + 0.5, 0, 255)) and trunc(clamp(v + 0.5, 0, 32768)).
int RoundToByte(double v);
int RoundTo15Bit(double v);

// Channel clamps shared with the medium tile tasks; 16-bit full scale is 32768.
inline int ClampToByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline int ClampTo15Bit(int v) { return v < 0 ? 0 : (v > 32768 ? 32768 : v); }

namespace ImageResize {

// One tile of a resize job: the tile is a view into the destination, and
// every tile of a job shares the source and both job rectangles.
template <typename T>
struct ScaleTileData {
  std::shared_ptr<Image<T>> destination;
  std::shared_ptr<Image<T>> source;
  Rect sourceRect;
  Rect destRect;
  int32_t filter = kResampleNearest;
};

// The map function of the tiled resize and of the pyramid's level jobs:
// 0 done, -108 out of memory, -1 any other failure. Never polls an abort
// tester, never reports progress.
template <typename T>
class ScaleTile {
 public:
  using result_type = KWResult;  // QtConcurrent reads the map result type from here

  virtual KWResult operator()(const std::shared_ptr<ScaleTileData<T>>& tile) const;
};

}  // namespace ImageResize
