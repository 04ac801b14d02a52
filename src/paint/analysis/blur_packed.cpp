#include "paint/analysis/blur_packed.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "paint/analysis/blur_passes.h"
#include "paint/analysis/blur_vector.h"

namespace {

constexpr int kRowsPerPoll = 16;

void Poll(AbortTester* abort, ProgressUpdateSink* progress, int done, int total) {
  if (done % kRowsPerPoll != 0) return;
  if (abort) abort->ThrowIfAborted();
  if (progress) progress->SetProgress(double(done) / double(total));
}

// Rows of one stage, made on demand; a slot remembers which row it holds.
class RowRing {
 public:
  RowRing(int slots, int width)
      : rows_(size_t(slots) * size_t(width)), held_(size_t(slots), INT_MIN), width_(width) {}

  template <typename Make>
  const float* Row(int y, Make&& make) {
    const int64_t slots = int64_t(held_.size());
    const size_t slot = size_t((int64_t(y) % slots + slots) % slots);
    float* row = rows_.data() + ptrdiff_t(slot) * width_;
    if (held_[slot] != y) {
      make(row);
      held_[slot] = y;
    }
    return row;
  }

 private:
  std::vector<float> rows_;
  std::vector<int> held_;
  ptrdiff_t width_;
};

// Sets pixels [0, begin) and [end, size) of a packed line around its data in
// [begin, end): copies of the edge pixels in edge mode 1, else zeros.
void ExtendPixels(float* line, int channels, int64_t size, int64_t begin, int64_t end,
                  int edgeMode) {
  for (int c = 0; c < channels; ++c) {
    const float first = edgeMode == 1 ? line[begin * channels + c] : 0.0f;
    const float last = edgeMode == 1 ? line[(end - 1) * channels + c] : 0.0f;
    for (int64_t i = 0; i < begin; ++i) line[i * channels + c] = first;
    for (int64_t i = end; i < size; ++i) line[i * channels + c] = last;
  }
}

// Pointers to the rows a column sum reads: row first + k for k < count,
// beyond [top, bottom) the edge row (edge mode 1) or zeros.
template <typename RowOf>
void ColumnLines(int64_t first, int count, int top, int bottom, int edgeMode, const float* zero,
                 RowOf&& rowOf, std::vector<const float*>& lines) {
  for (int k = 0; k < count; ++k) {
    const int64_t r = first + k;
    const bool outside = r < top || r >= bottom;
    lines[size_t(k)] = outside && edgeMode != 1
                           ? zero
                           : rowOf(int(std::clamp<int64_t>(r, top, bottom - 1)));
  }
}

// count pixels of C floats from `source`, `step` floats apart, into a packed
// line; C fixed where it can be, so each pixel is one small copy.
template <int kC>
void GatherPixels(const float* source, ptrdiff_t step, int64_t count, int C, float* line) {
  const int c = kC > 0 ? kC : C;
  for (int64_t i = 0; i < count; ++i, source += step, line += c)
    std::memcpy(line, source, size_t(c) * sizeof(float));
}

template <int kC, typename T>
void ScatterPixels(const int32_t* values, int count, int C, T* target, ptrdiff_t step) {
  const int c = kC > 0 ? kC : C;
  for (int i = 0; i < count; ++i, target += step, values += c)
    for (int k = 0; k < c; ++k) target[k] = T(values[k]);
}

// Three floats a pixel, moved as four (one load, one store): step is at
// least six, so the extra float read lies before the next pixel, and the
// extra one written is the next pixel's, written just after. The last pixel
// moves exactly three.
void GatherThree(const float* source, ptrdiff_t step, int64_t count, float* line) {
  for (int64_t i = 0; i + 1 < count; ++i, source += step, line += 3) {
    float v[4];
    std::memcpy(v, source, sizeof(v));
    std::memcpy(line, v, sizeof(v));
  }
  if (count > 0) std::memcpy(line, source, 3 * sizeof(float));
}

// step >= 2 C: the pixels are the phases of a decimation.
void Gather(const float* source, ptrdiff_t step, int64_t count, int C, float* line) {
  switch (C) {
    case 1: return GatherPixels<1>(source, step, count, C, line);
    case 3: return GatherThree(source, step, count, line);
    case 4: return GatherPixels<4>(source, step, count, C, line);
    default: return GatherPixels<0>(source, step, count, C, line);
  }
}

template <typename T>
void Scatter(const int32_t* values, int count, int C, T* target, ptrdiff_t step) {
  switch (C) {
    case 1: return ScatterPixels<1>(values, count, C, target, step);
    case 3: return ScatterPixels<3>(values, count, C, target, step);
    case 4: return ScatterPixels<4>(values, count, C, target, step);
    default: return ScatterPixels<0>(values, count, C, target, step);
  }
}

// floor(v + 0.5f) clamped to T for n sums, in a contiguous vector loop. Sums
// of integer samples lie far inside int32_t, so clamping after the truncation
// gives what StoreLine's clamping before it does.
template <typename T>
inline __attribute__((always_inline)) void RoundBody(const float* __restrict sums, int n,
                                                     T* __restrict out) {
  constexpr int32_t kTypeMax = std::numeric_limits<T>::max();
  for (int i = 0; i < n; ++i) {
    const int32_t v = int32_t(sums[i] + 0.5f);
    out[i] = T(std::min(std::max(v, 0), kTypeMax));
  }
}

#if DAUBERY_BLUR_LEVELS
template <typename T>
DAUBERY_TARGET_AVX512 void RoundAvx512(const float* sums, int n, T* out) {
  RoundBody(sums, n, out);
}
template <typename T>
DAUBERY_TARGET_AVX2 void RoundAvx2(const float* sums, int n, T* out) {
  RoundBody(sums, n, out);
}
#endif

template <typename T>
void RoundHalfUp(const float* sums, int n, T* out) {
#if DAUBERY_BLUR_LEVELS
  switch (CurrentBlurVectorLevel()) {
    case BlurVectorLevel::kAvx512: return RoundAvx512(sums, n, out);
    case BlurVectorLevel::kAvx2: return RoundAvx2(sums, n, out);
    case BlurVectorLevel::kBaseline: break;
  }
#endif
  RoundBody(sums, n, out);
}

// count pixels of C samples into every step-th sample of target; C fixed
// where it can be, so each pixel is one small copy.
template <int kC, typename T>
void SpreadPixels(const T* values, int count, int C, T* target, ptrdiff_t step) {
  const int c = kC > 0 ? kC : C;
  for (int i = 0; i < count; ++i, target += step, values += c)
    std::memcpy(target, values, size_t(c) * sizeof(T));
}

// Three samples a pixel, moved as four, for pixels each followed by one that
// is written later: the extra sample overwritten is that pixel's. The last
// pixel moves exactly three.
template <typename T>
void SpreadThreeOverNext(const T* values, int count, T* target, ptrdiff_t step) {
  for (int i = 0; i + 1 < count; ++i, target += step, values += 3) {
    T v[4];
    std::memcpy(v, values, sizeof(v));
    std::memcpy(target, v, sizeof(v));
  }
  if (count > 0) std::memcpy(target, values, 3 * sizeof(T));
}

// nextWrittenLater: the pixel after each but the last is written after this.
template <typename T>
void Spread(const T* values, int count, int C, T* target, ptrdiff_t step,
            bool nextWrittenLater) {
  switch (C) {
    case 1: return SpreadPixels<1>(values, count, C, target, step);
    case 3:
      if (nextWrittenLater) return SpreadThreeOverNext(values, count, target, step);
      return SpreadPixels<3>(values, count, C, target, step);
    case 4: return SpreadPixels<4>(values, count, C, target, step);
    default: return SpreadPixels<0>(values, count, C, target, step);
  }
}

}  // namespace

bool PackedDecimationServes(const BlurPlan& plan, const Rect& rect, int channels) {
  if (plan.preX.factor < 2 || plan.preY.factor < 2 || channels < 1) return false;
  const Rect area = plan.ProcessingRect(rect);
  if (area.IsEmpty() || plan.bounds.Intersected(rect).IsEmpty()) return false;
  // The widest packed line is the interpolation's, a reduced row plus its
  // table on both sides, or the decimation's phases.
  const int64_t reduced = int64_t(rect.Width()) / plan.preX.factor + 4;
  const int64_t widest = std::max<int64_t>(reduced + plan.interpX.Width() + 4,
                                           int64_t(rect.Width()) + plan.preX.length + 2);
  return widest * channels < INT_MAX / 2;
}

template <typename T>
void BlurPackedDecimated(SingleChannelImage<T>& image, int channels, const BlurPlan& plan,
                         BlurRounding rounding, AbortTester* abort,
                         ProgressUpdateSink* progress) {
  const int C = channels;
  const int edgeMode = plan.edgeMode;
  const Rect& ir = image.GetRect();
  const Rect area = plan.ProcessingRect(ir);
  const Rect written = plan.bounds.Intersected(ir);

  // Decimation of the rows: reduced x0..x1 of area's rows (DecimateRows).
  const BlurKernel& preX = plan.preX;
  const int fx = preX.factor;
  const int x0 = FloorDiv(area.left, fx);
  const int x1 = ReducedEnd(area.right, fx);
  const int nA = x1 - x0;
  const int wA = nA * C;
  const int perPhase = nA + (preX.length - 1) / fx;
  const int64_t size = int64_t(perPhase) * fx;
  const int64_t lo = int64_t(x0) * fx - preX.Radius();
  const int64_t begin = std::clamp<int64_t>(int64_t(ir.left) - lo, 0, size);
  const int64_t end = std::clamp<int64_t>(int64_t(ir.right) - lo, begin, size);
  std::vector<float> phases(size_t(size) * size_t(C));
  std::vector<const float*> phaseLines(size_t(preX.length));
  for (int j = 0; j < preX.length; ++j)
    phaseLines[size_t(j)] =
        phases.data() + (ptrdiff_t(j % fx) * perPhase + j / fx) * ptrdiff_t(C);
  std::vector<float> rowSamples(size_t(end - begin) * size_t(C));
  auto decimateRow = [&](int y, float* out) {
    const T* row = image.PixelAddress(int(lo + begin), y);
    const T* lastPixel = image.PixelAddress(int(lo + end - 1), y);
    LoadSamples(row, int((end - begin) * C), rowSamples.data());
    for (int m = 0; m < fx; ++m) {
      float* phase = phases.data() + ptrdiff_t(m) * perPhase * C;
      const int64_t iBegin = std::clamp<int64_t>((begin - m + fx - 1) / fx, 0, perPhase);
      const int64_t iEnd = std::clamp<int64_t>((end - m + fx - 1) / fx, iBegin, perPhase);
      for (int c = 0; c < C; ++c) {
        const float first = edgeMode == 1 ? float(row[c]) : 0.0f;
        for (int64_t i = 0; i < iBegin; ++i) phase[i * C + c] = first;
        const float last = edgeMode == 1 ? float(lastPixel[c]) : 0.0f;
        for (int64_t i = iEnd; i < perPhase; ++i) phase[i * C + c] = last;
      }
      Gather(rowSamples.data() + (iBegin * fx + m - begin) * C, ptrdiff_t(fx) * C,
             iEnd - iBegin, C, phase + iBegin * C);
    }
    WeightedLineSumOfNonNegative(phaseLines.data(), preX.taps.get(), preX.length, out, wA);
  };

  // Each stage keeps its rows in a ring and makes them when first asked.
  // Every stage asks for a window of rows that only moves down, so no row is
  // made twice and the source rows are all read before the output rows over
  // them are written.
  const BlurKernel& preY = plan.preY;
  const BlurKernel& residualX = plan.residualX;
  const BlurKernel& residualY = plan.residualY;
  const BlurInterpolator& interpY = plan.interpY;
  const int fy = preY.factor;
  const int y0 = FloorDiv(area.top, fy);
  const int y1 = ReducedEnd(area.bottom, fy);
  const std::vector<float> zero(size_t(std::max(wA, 1)), 0.0f);
  RowRing decimated(preY.length + fy, wA);
  RowRing reducedRows(residualY.length + 1, wA);
  RowRing filtered(interpY.Width() + 1, wA);
  std::vector<const float*> decimatedLines(size_t(preY.length));
  std::vector<const float*> reducedLines(size_t(residualY.length));
  std::vector<const float*> filteredLines(size_t(std::max(interpY.Width(), 1)));

  // The residual row filter on each reduced row as it is made (FilterRows).
  const int rr = residualX.Radius();
  std::vector<float> extended(size_t(nA + 2 * rr) * size_t(C));
  std::vector<const float*> residualLines(size_t(residualX.length));
  for (int k = 0; k < residualX.length; ++k)
    residualLines[size_t(k)] = extended.data() + ptrdiff_t(k) * C;

  auto decimatedRow = [&](int y) {
    return decimated.Row(y, [&](float* out) { decimateRow(y, out); });
  };
  // Reduced row y (DecimateColumns, then FilterRows).
  auto reducedRow = [&](int y) {
    return reducedRows.Row(y, [&](float* out) {
      ColumnLines(int64_t(y) * fy - preY.Radius(), preY.length, area.top, area.bottom, edgeMode,
                  zero.data(), decimatedRow, decimatedLines);
      WeightedLineSumOfNonNegative(decimatedLines.data(), preY.taps.get(), preY.length, out,
                                   wA);
      std::copy(out, out + wA, extended.begin() + ptrdiff_t(rr) * C);
      ExtendPixels(extended.data(), C, nA + 2 * rr, rr, rr + nA, edgeMode);
      WeightedLineSumOfNonNegative(residualLines.data(), residualX.taps.get(), residualX.length,
                                   out, wA);
    });
  };
  // The same filtered down its columns (FilterColumns).
  auto filteredRow = [&](int y) {
    return filtered.Row(y, [&](float* out) {
      ColumnLines(int64_t(y) - residualY.Radius(), residualY.length, y0, y1, edgeMode,
                  zero.data(), reducedRow, reducedLines);
      WeightedLineSumOfNonNegative(reducedLines.data(), residualY.taps.get(), residualY.length,
                                   out, wA);
    });
  };

  // Back to the full rate: each row of written down its column
  // (InterpolateColumns) straight into the line that is then interpolated
  // along the row (InterpolateRows).
  const BlurInterpolator& interpX = plan.interpX;
  const int gy = interpY.phases;
  const int ly = interpY.Width() / 2;
  const int gx = interpX.phases;
  const int countX = interpX.Width();
  const int lx = countX / 2;
  const int hMin = FloorDiv(written.left, gx);
  const int hMax = FloorDiv(written.right - 1, gx);
  const int64_t lineLo = std::min<int64_t>(int64_t(x0) - lx, int64_t(hMin) + 1 - lx);
  const int64_t lineHi = std::max<int64_t>(int64_t(x1) + lx, int64_t(hMax) + lx + 1);
  const int64_t lineSize = lineHi - lineLo;
  const int64_t lineBegin = int64_t(x0) - lineLo;
  const int64_t lineEnd = std::max(lineBegin, int64_t(x1) - lineLo);
  std::vector<float> line(size_t(lineSize) * size_t(C));
  std::vector<float> sums(size_t(std::min(hMax - hMin + 1, written.Width())) * size_t(C));
  std::vector<int32_t> rounded(sums.size());
  std::vector<T> samples(sums.size());
  std::vector<const float*> rowLines(size_t(std::max(countX, 1)));
  for (int y = written.top; y < written.bottom; ++y) {
    Poll(abort, progress, y - written.top, written.Height());
    const int h = FloorDiv(y, gy);
    ColumnLines(int64_t(h) + 1 - ly, interpY.Width(), y0, y1, edgeMode, zero.data(), filteredRow,
                filteredLines);
    WeightedLineSumOfNonNegative(filteredLines.data(), interpY.Row(y - h * gy),
                                 interpY.Width(), line.data() + lineBegin * C, wA);
    ExtendPixels(line.data(), C, lineSize, lineBegin, lineEnd, edgeMode);
    T* target = image.PixelAddress(written.left, y);
    // One phase: the outputs x = h gx + n of written, h from hs to he.
    auto phase = [&](int n, bool nextWrittenLater) {
      const int hs = FloorDiv(written.left - n + gx - 1, gx);
      const int he = FloorDiv(written.right - 1 - n, gx);
      const int outputs = he - hs + 1;
      if (outputs <= 0) return;
      for (int k = 0; k < countX; ++k)
        rowLines[size_t(k)] = line.data() + (int64_t(hs) + 1 - lx + k - lineLo) * C;
      WeightedLineSumOfNonNegative(rowLines.data(), interpX.Row(n), countX, sums.data(),
                                   outputs * C);
      T* first = target + (ptrdiff_t(hs) * gx + n - written.left) * C;
      if (rounding == BlurRounding::kFloorHalfUp) {
        RoundHalfUp(sums.data(), outputs * C, samples.data());
        Spread(samples.data(), outputs, C, first, ptrdiff_t(gx) * C, nextWrittenLater);
        return;
      }
      RoundSums<T>(sums.data(), outputs * C, rounded.data(), rounding);
      Scatter(rounded.data(), outputs, C, first, ptrdiff_t(gx) * C);
    };
    if (written.Width() >= gx) {
      // Pixel h gx + n + 1 of every phase n but the last is phase n + 1's.
      for (int n = 0; n < gx; ++n) phase(n, n + 1 < gx);
    } else {
      for (int x = written.left; x < written.right; ++x) phase(x - FloorDiv(x, gx) * gx, false);
    }
  }
  if (progress) progress->SetProgress(1.0);
}

template void BlurPackedDecimated<unsigned char>(SingleChannelImage<unsigned char>&, int,
                                                 const BlurPlan&, BlurRounding, AbortTester*,
                                                 ProgressUpdateSink*);
template void BlurPackedDecimated<unsigned short>(SingleChannelImage<unsigned short>&, int,
                                                  const BlurPlan&, BlurRounding, AbortTester*,
                                                  ProgressUpdateSink*);
