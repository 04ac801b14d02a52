#include "paint/analysis/segmenter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "image/color_conversion.h"
#include "image/parallel_rows.h"
#include "image/random_generator.h"

namespace {

// The search starts from a distance of 1e8, compared here squared.
constexpr float kFarSquared = 1e16f;

// Four lanes of GCC/Clang vector extensions: plain SSE2 on x86-64, NEON on ARM.
using FloatLanes = float __attribute__((vector_size(16)));
using IntLanes = int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;
// Pixels searched at once; rows are padded to a multiple of it.
constexpr int kBlock = 2 * kLanes;
// The fewest pixels in a band of the Lab and labelling passes, which cost
// far more a pixel than a copy.
constexpr int64_t kPixelsPerBand = int64_t(1) << 14;

size_t PaddedWidth(int width) { return (size_t(width) + kBlock - 1) / kBlock * kBlock; }

void Poll(AbortTester* abort) {
  if (abort) abort->ThrowIfAborted();
}

void Report(ProgressUpdateSink* sink, double from, double to, int64_t done, int64_t total) {
  if (sink) sink->SetProgress(from + (to - from) * double(done) / double(total));
}

template <typename T>
constexpr int FullScale() {
  return std::is_same_v<T, unsigned char> ? 255 : 32768;
}

void RequireThreeColours(const PixelFormat& format) {
  if (format.colorChannels < 3) throw RenderException("segmenter needs three colour channels");
}

// Centres laid out for the search; at most 256 of them.
struct CentreTable {
  int count = 0;
  float l[256];
  float a[256];
  float b[256];

  explicit CentreTable(const std::vector<Pixel<float>>& centres) {
    count = int(std::min<size_t>(centres.size(), 256));
    for (int j = 0; j < count; ++j) {
      l[j] = centres[size_t(j)][0];
      a[j] = centres[size_t(j)][1];
      b[j] = centres[size_t(j)][2];
    }
  }
};

inline FloatLanes Load(const float* p) {
  FloatLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Index of the nearest centre for n pixels of planar Lab, the lower index on
// ties and 0 when nothing is nearer than the start. The planes must hold n
// rounded up to kBlock values. Distances are compared squared, which orders
// them as their square roots do.
void NearestCentres(const float* l, const float* a, const float* b, int n, const CentreTable& centres,
                    unsigned char* labels) {
  for (int x = 0; x < n; x += kBlock) {
    // Two groups of lanes at once hide the latency of each.
    const FloatLanes l0 = Load(l + x), a0 = Load(a + x), b0 = Load(b + x);
    const FloatLanes l1 = Load(l + x + kLanes), a1 = Load(a + x + kLanes), b1 = Load(b + x + kLanes);
    FloatLanes best0 = FloatLanes{} + kFarSquared, best1 = best0;
    IntLanes index0 = IntLanes{}, index1 = IntLanes{};
    for (int j = 0; j < centres.count; ++j) {
      const float cl = centres.l[j], ca = centres.a[j], cb = centres.b[j];
      const IntLanes jj = IntLanes{} + j;
      const FloatLanes dl0 = l0 - cl, da0 = a0 - ca, db0 = b0 - cb;
      const FloatLanes dl1 = l1 - cl, da1 = a1 - ca, db1 = b1 - cb;
      const FloatLanes d0 = dl0 * dl0 + da0 * da0 + db0 * db0;
      const FloatLanes d1 = dl1 * dl1 + da1 * da1 + db1 * db1;
      const IntLanes closer0 = d0 < best0, closer1 = d1 < best1;
      best0 = closer0 ? d0 : best0;
      best1 = closer1 ? d1 : best1;
      index0 = closer0 ? jj : index0;
      index1 = closer1 ? jj : index1;
    }
    const int m = std::min(kBlock, n - x);
    for (int i = 0; i < m; ++i)
      labels[x + i] = static_cast<unsigned char>(i < kLanes ? index0[i] : index1[i - kLanes]);
  }
}

// Reduction of a tile sample to the 8 bits the labels are found on.
inline int To8Bit(unsigned char v) { return v; }
inline int To8Bit(unsigned short v) { return (int(v) * 255 + 16384) >> 15; }

// v / 255 as a float, built at compile time so no thread sees it unfilled.
struct UnitTable {
  float value[511] = {};  // 16-bit samples above 32768 reduce to at most 510
  constexpr UnitTable() {
    for (int v = 0; v < 511; ++v) value[v] = float(v) / 255.0f;
  }
};
constexpr UnitTable kUnit8;

// The linear light of every 16-bit sample (over-range ones too), as
// RgbToLabF takes it: 16-bit colours rarely repeat, so the memo of the new
// colours seldom saves a conversion, and this saves the three pows of each.
const float* LinearSamples16() {
  static const std::vector<float> table = [] {
    std::vector<float> values(65536);
    for (size_t v = 0; v < values.size(); ++v) values[v] = LineariseF(float(v) * (1.0f / 32768.0f));
    return values;
  }();
  return table.data();
}

inline int RgbGrey(int64_t r, int64_t g, int64_t b) {
  return int((r * 9798 + g * 19234 + b * 3736 + 16384) >> 15);
}

// Direct-mapped memo of a pure per-colour function. A hit returns exactly
// what the function gave, so results never depend on what is cached;
// pictures repeat colours enough to skip most Lab conversions.
template <typename Value>
class Memo {
 public:
  // Sized for about `uses` look-ups, between 2^8 and 2^16 slots.
  explicit Memo(int64_t uses) {
    while (bits_ < 16 && (int64_t(1) << bits_) < uses) ++bits_;
    keys_.assign(size_t(1) << bits_, kEmpty);
    values_.resize(keys_.size());
  }
  // Keys must differ from ~0.
  const Value* Find(uint64_t key) const {
    const size_t slot = Slot(key);
    return keys_[slot] == key ? &values_[slot] : nullptr;
  }
  void Store(uint64_t key, const Value& value) {
    const size_t slot = Slot(key);
    keys_[slot] = key;
    values_[slot] = value;
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_)); }

  int bits_ = 8;
  std::vector<uint64_t> keys_;
  std::vector<Value> values_;
};

struct LabValue {
  float lab[3];
};

// Lab of an 8-bit colour (each component up to 510 for over-range 16-bit
// samples), through the memo.
inline LabValue LabOf(int r, int g, int b, Memo<LabValue>& memo) {
  const uint64_t key = uint64_t(r) | uint64_t(g) << 10 | uint64_t(b) << 20;
  if (const LabValue* hit = memo.Find(key)) return *hit;
  const float rgb[3] = {kUnit8.value[r], kUnit8.value[g], kUnit8.value[b]};
  LabValue value;
  RgbToLabF(rgb, value.lab);
  memo.Store(key, value);
  return value;
}

// Grey level of a pixel, in T's scale, by colour model.
template <typename T>
int GreyLevel(const PixelFormat& format, const T* colour) {
  switch (format.colorModel) {
    case kColorModelRGB:
      return RgbGrey(colour[0], colour[1], colour[2]);
    case kColorModelHSB:
      return colour[2];
    case kColorModelCMYK: {
      if (format.colorChannels < 4) return 0;
      const int64_t k = colour[3];
      const int64_t full = FullScale<T>();
      return RgbGrey(colour[0] * k / full, colour[1] * k / full, colour[2] * k / full);
    }
    case kColorModelLab:
    case kColorModelGray:
    case 500:
      return colour[0];
    default:
      return 0;
  }
}

}  // namespace

// Planar Lab of the training image: one plane per component, rows padded to
// kBlock so the search can run over whole blocks. Left unfilled: the Lab
// pass writes every value, padding included, in its bands.
template <typename T, typename TrainT>
struct Segmenter<T, TrainT>::LabPlanes {
  Rect rect;
  size_t pitch;
  std::unique_ptr<float[]> l, a, b;

  explicit LabPlanes(const Rect& r)
      : rect(r),
        pitch(PaddedWidth(r.Width())),
        l(new float[pitch * size_t(r.Height())]),
        a(new float[pitch * size_t(r.Height())]),
        b(new float[pitch * size_t(r.Height())]) {}

  size_t Offset(int x, int y) const { return size_t(y - rect.top) * pitch + size_t(x - rect.left); }
};

template <typename T, typename TrainT>
KWResult Segmenter<T, TrainT>::Train(const Image<TrainT>& image, int newClusterCount, double amount,
                                     int newSeed, AbortTester* abort, ProgressUpdateSink* progress) {
  static_assert(std::is_same_v<TrainT, unsigned char>, "the segmenter trains on 8-bit images");
  // NaN counts as 0.
  const double clamped = amount > 0.0 ? std::min(amount, 1.0) : 0.0;
  blackLevel = static_cast<T>(int(clamped * FullScale<T>()));
  seed = newSeed;
  clusterCount = std::clamp(newClusterCount, kMinClusters, kMaxClusters);
  RequireThreeColours(image.format);

  const Rect& r = image.GetRect();
  if (r.IsEmpty()) {
    centres.clear();  // nothing to draw samples from
    return KWResult::kDone;
  }
  SingleChannelImage<unsigned char> labels(r);
  LabPlanes lab(r);

  const int first = image.format.FirstColorIndex();
  const int step = image.pixelStride;
  const size_t padding = lab.pitch - size_t(r.Width());
  // A pixel's Lab depends on its colour alone, so bands with memos of their
  // own give the values one memo would. Rows done are reported under a lock:
  // one writer at a time, and a count that only grows.
  std::mutex reportLock;
  int rowsDone = 0;
  ForEachRowBand(r, [&](const Rect& band) {
    Memo<LabValue> memo(band.Area());
    for (int y = band.top; y < band.bottom; ++y) {
      Poll(abort);
      const unsigned char* p = image.PixelAddress(r.left, y) + first;
      const size_t row = lab.Offset(r.left, y);
      for (int i = 0; i < r.Width(); ++i, p += step) {
        const LabValue out = LabOf(p[0], p[1], p[2], memo);
        lab.l[row + size_t(i)] = out.lab[0];
        lab.a[row + size_t(i)] = out.lab[1];
        lab.b[row + size_t(i)] = out.lab[2];
      }
      const size_t end = row + size_t(r.Width());
      std::fill_n(&lab.l[end], padding, 0.0f);
      std::fill_n(&lab.a[end], padding, 0.0f);
      std::fill_n(&lab.b[end], padding, 0.0f);
      std::lock_guard<std::mutex> guard(reportLock);
      Report(progress, 0.2, 0.3, ++rowsDone, r.Height());
    }
  }, kPixelsPerBand);

  ProgressRange clusterRange(progress, 0.3, 0.4);
  Cluster(image, lab, labels, abort, progress ? &clusterRange : nullptr);
  return KWResult::kDone;
}

template <typename T, typename TrainT>
void Segmenter<T, TrainT>::Cluster(const Image<TrainT>& image, const LabPlanes& lab,
                                   SingleChannelImage<unsigned char>& labels, AbortTester* abort,
                                   ProgressUpdateSink* progress) {
  const Rect& r = lab.rect;
  // A known start makes the first pass's change count, and so whether a
  // second pass runs, the same on every run.
  ForEachRowBand(r, [&](const Rect& band) { labels.Fill(0, band); });

  centres.clear();
  RandomGenerator random(seed);
  const Rect area = sampleRect.IsEmpty() ? r : sampleRect;
  // One factor for both axes keeps relative positions at any resolution.
  const double s = double(r.Width()) / (double(area.right) - double(area.left));
  const PixelFormat labFormat(kColorModelLab, 3, false, 1, 1);
  for (int i = 0; i < clusterCount; ++i) {
    const double u = random.NextDouble(area.left, area.right);
    const double v = random.NextDouble(area.top, area.bottom);
    // Clamped in double, so a far-off sample rectangle cannot overflow int.
    const double x =
        std::clamp(std::trunc((u - area.left) * s) + r.left, double(r.left), double(r.right - 1));
    const double y = std::clamp(std::trunc((v - area.top) * s) + r.top, double(r.top), double(r.bottom - 1));
    const size_t at = lab.Offset(int(x), int(y));
    Pixel<float> centre(labFormat);
    centre[0] = lab.l[at];
    centre[1] = lab.a[at];
    centre[2] = lab.b[at];
    centres.push_back(centre);
  }

  // Sums in double, spread over four sets by column, so consecutive pixels of
  // one cluster do not wait on each other; the sets are added in a fixed order.
  struct ClusterSum {
    double l = 0, a = 0, b = 0;
    uint64_t count = 0;
  };
  constexpr int kSumSets = 4;
  const size_t clusters = size_t(clusterCount);
  std::vector<ClusterSum> sums(kSumSets * clusters);
  const bool hasAlpha = image.format.hasAlpha;
  const int alphaIndex = image.format.AlphaIndex();
  const int step = image.pixelStride;
  const int width = r.Width();

  int64_t changed = r.Area();
  for (int k = 0; k < iterationLimit && changed > changeThreshold; ++k) {
    Poll(abort);
    if (progress) progress->SetProgress(double(k) / iterationLimit);
    const CentreTable table(centres);
    std::fill(sums.begin(), sums.end(), ClusterSum{});
    // The labels in row bands, each counting its own changes.
    std::atomic<int64_t> changes{0};
    ForEachRowBand(r, [&](const Rect& band) {
      std::vector<unsigned char> nearest(lab.pitch);
      int64_t bandChanges = 0;
      for (int y = band.top; y < band.bottom; ++y) {
        Poll(abort);
        const size_t row = lab.Offset(r.left, y);
        NearestCentres(&lab.l[row], &lab.a[row], &lab.b[row], width, table, nearest.data());
        unsigned char* stored = labels.PixelAddress(r.left, y);
        const unsigned char* alpha = image.PixelAddress(r.left, y) + alphaIndex;
        for (int i = 0; i < width; ++i) {
          if (hasAlpha && alpha[ptrdiff_t(i) * step] == 0) {
            stored[i] = 0;
            continue;
          }
          const unsigned char label = nearest[size_t(i)];
          bandChanges += stored[i] != label;
          stored[i] = label;
        }
      }
      changes += bandChanges;
    }, kPixelsPerBand);
    changed = changes;
    // A set's sums take its own columns in row order, as a single walk over
    // the image would, so the sets run side by side and round alike.
    ForEachIndexBand(kSumSets, [&](int begin, int end) {
      for (int set = begin; set < end; ++set) {
        ClusterSum* setSums = &sums[size_t(set) * clusters];
        for (int y = r.top; y < r.bottom; ++y) {
          const size_t row = lab.Offset(r.left, y);
          const float* l = &lab.l[row];
          const float* a = &lab.a[row];
          const float* b = &lab.b[row];
          const unsigned char* stored = labels.PixelAddress(r.left, y);
          const unsigned char* alpha = image.PixelAddress(r.left, y) + alphaIndex;
          for (int i = set; i < width; i += kSumSets) {
            if (hasAlpha && alpha[ptrdiff_t(i) * step] == 0) continue;
            ClusterSum& sum = setSums[stored[i]];
            sum.l += l[i];
            sum.a += a[i];
            sum.b += b[i];
            ++sum.count;
          }
        }
      }
    }, 1);
    for (size_t j = 0; j < clusters; ++j) {
      ClusterSum total;
      for (int set = 0; set < kSumSets; ++set) {
        const ClusterSum& part = sums[size_t(set) * clusters + j];
        total.l += part.l;
        total.a += part.a;
        total.b += part.b;
        total.count += part.count;
      }
      if (total.count == 0) continue;  // an empty cluster keeps its centre
      const double n = double(total.count);
      centres[j][0] = float(total.l / n);
      centres[j][1] = float(total.a / n);
      centres[j][2] = float(total.b / n);
    }
  }
}

template <typename T, typename TrainT>
SingleChannelImage<unsigned char> Segmenter<T, TrainT>::Label(const Image<T>& tile,
                                                              AbortTester* abort) const {
  RequireThreeColours(tile.format);
  const Rect& r = tile.GetRect();
  SingleChannelImage<unsigned char> labels(r);
  if (r.IsEmpty()) return labels;

  const CentreTable table(centres);
  const int width = r.Width();
  // Colours not yet labelled, searched together at the end of each row.
  const size_t pitch = PaddedWidth(width);
  std::vector<float> l(pitch, 0.0f), a(pitch, 0.0f), b(pitch, 0.0f);
  std::vector<unsigned char> found(pitch);
  std::vector<int> missAt(static_cast<size_t>(width));
  std::vector<uint64_t> missKey(static_cast<size_t>(width));
  Memo<unsigned char> memo(r.Area());

  const int first = tile.format.FirstColorIndex();
  const bool hasAlpha = tile.format.hasAlpha;
  const int alphaIndex = tile.format.AlphaIndex();
  const int step = tile.pixelStride;
  for (int y = r.top; y < r.bottom; ++y) {
    Poll(abort);
    const T* pixel = tile.PixelAddress(r.left, y);
    unsigned char* row = labels.PixelAddress(r.left, y);
    int misses = 0;
    for (int i = 0; i < width; ++i) {
      const T* p = pixel + ptrdiff_t(i) * step + first;
      const int red = To8Bit(p[0]), green = To8Bit(p[1]), blue = To8Bit(p[2]);
      const uint64_t key = uint64_t(red) | uint64_t(green) << 10 | uint64_t(blue) << 20;
      if (const unsigned char* hit = memo.Find(key)) {
        row[i] = *hit;
        continue;
      }
      const float rgb[3] = {kUnit8.value[red], kUnit8.value[green], kUnit8.value[blue]};
      float lab[3];
      RgbToLabF(rgb, lab);
      l[size_t(misses)] = lab[0];
      a[size_t(misses)] = lab[1];
      b[size_t(misses)] = lab[2];
      missAt[size_t(misses)] = i;
      missKey[size_t(misses)] = key;
      ++misses;
    }
    NearestCentres(l.data(), a.data(), b.data(), misses, table, found.data());
    for (int m = 0; m < misses; ++m) {
      row[missAt[size_t(m)]] = found[size_t(m)];
      memo.Store(missKey[size_t(m)], found[size_t(m)]);
    }
    if (hasAlpha) {
      for (int i = 0; i < width; ++i)
        if (pixel[ptrdiff_t(i) * step + alphaIndex] == 0) row[i] = 0;
    }
  }
  return labels;
}

template <typename T, typename TrainT>
void Segmenter<T, TrainT>::CleanUpLabels(SingleChannelImage<unsigned char>& labels, AbortTester* abort) {
  const Rect inner = labels.GetRect().Inflated(-1);
  if (inner.IsEmpty()) return;
  // Every pixel reads the labels as they were before the pass. Read in
  // place, a change rode on into the pixels after it without end, so a
  // tile cleaned up differently from the whole picture.
  SingleChannelImage<unsigned char> before(labels.GetRect());
  before.CopyFrom(labels);
  const ptrdiff_t stride = before.rowStride;
  // Neighbour offsets in the order the last differing one wins.
  const ptrdiff_t neighbours[8] = {-stride - 1, -stride, -stride + 1, -1, 1, stride - 1, stride, stride + 1};
  for (int y = inner.top; y < inner.bottom; ++y) {
    Poll(abort);
    const unsigned char* p = before.PixelAddress(inner.left, y);
    unsigned char* out = labels.PixelAddress(inner.left, y);
    for (int x = inner.left; x < inner.right; ++x, ++p, ++out) {
      const unsigned char own = *p;
      int same = 0;
      unsigned char other = own;
      for (ptrdiff_t offset : neighbours) {
        const unsigned char n = p[offset];
        if (n == own)
          ++same;
        else
          other = n;
      }
      if (same <= 2) *out = other;
    }
  }
}

template <typename T, typename TrainT>
KWResult Segmenter<T, TrainT>::Segment(Image<T>& tile, AbortTester* abort,
                                       ProgressUpdateSink* progress) const {
  RequireThreeColours(tile.format);
  if (centres.empty() || tile.GetRect().IsEmpty()) return KWResult::kDone;
  SingleChannelImage<unsigned char> labels = Label(tile, abort);
  CleanUpLabels(labels, abort);
  ProgressRange lightnessRange(progress, 0.7, 1.0);
  ApplyLightness(tile, labels, abort, progress ? &lightnessRange : nullptr);
  return KWResult::kDone;
}

template <typename T, typename TrainT>
void Segmenter<T, TrainT>::ApplyLightness(Image<T>& tile, const SingleChannelImage<unsigned char>& labels,
                                          AbortTester* abort, ProgressUpdateSink* progress) const {
  constexpr int kFull = FullScale<T>();
  const Rect& r = tile.GetRect();
  const int rows = r.Height();
  const int width = r.Width();
  const int first = tile.format.FirstColorIndex();
  const int step = tile.pixelStride;

  // Lightness of every label, in T's scale; unused labels stay 0.
  T lightness[256] = {};
  for (size_t j = 0; j < std::min<size_t>(centres.size(), 256); ++j)
    lightness[j] = static_cast<T>(int(std::clamp(centres[j][0] * 0.01, 0.0, 1.0) * kFull));

  SingleChannelImage<T> plane(r);
  for (int y = r.top; y < r.bottom; ++y) {
    Poll(abort);
    const T* pixel = tile.PixelAddress(r.left, y);
    const unsigned char* label = labels.PixelAddress(r.left, y);
    T* out = plane.PixelAddress(r.left, y);
    for (int i = 0; i < width; ++i) {
      const int grey = GreyLevel(tile.format, pixel + ptrdiff_t(i) * step + first);
      out[i] = grey >= int(blackLevel) ? lightness[label[i]] : T(0);
    }
    Report(progress, 0.0, 0.2, y - r.top + 1, rows);
  }

  ProgressRange firstSmoothing(progress, 0.2, 0.4);
  ProgressRange secondSmoothing(progress, 0.4, 0.6);
  plane.SmoothAlongEdges(0.01, abort, progress ? &firstSmoothing : nullptr);
  plane.SmoothAlongEdges(0.01, abort, progress ? &secondSmoothing : nullptr);

  // The new colour depends only on the old one and the new lightness.
  struct Colour {
    T c[3];
  };
  Memo<Colour> memo(r.Area());
  constexpr int kShift = 8 * int(sizeof(T));
  const float* const linear16 = std::is_same_v<T, unsigned char> ? nullptr : LinearSamples16();
  for (int y = r.top; y < r.bottom; ++y) {
    Poll(abort);
    T* pixel = tile.PixelAddress(r.left, y) + first;
    const T* newLightness = plane.PixelAddress(r.left, y);
    for (int i = 0; i < width; ++i, pixel += step) {
      // The lightness is at most 32768, so no key is ~0.
      const uint64_t key = uint64_t(pixel[0]) | uint64_t(pixel[1]) << kShift |
                           uint64_t(pixel[2]) << 2 * kShift | uint64_t(newLightness[i]) << 3 * kShift;
      if (const Colour* hit = memo.Find(key)) {
        std::copy(hit->c, hit->c + 3, pixel);
        continue;
      }
      float rgb[3];
      float lab[3];
      if constexpr (std::is_same_v<T, unsigned char>) {
        for (int c = 0; c < 3; ++c) rgb[c] = kUnit8.value[pixel[c]];
        RgbToLabF(rgb, lab);
      } else {
        for (int c = 0; c < 3; ++c) rgb[c] = linear16[pixel[c]];
        LinearRgbToLabF(rgb, lab);
      }
      lab[0] = float(newLightness[i]) * 100.0f / float(kFull);
      LabToRgbF(lab, rgb);
      Colour out;
      for (int c = 0; c < 3; ++c)
        out.c[c] = static_cast<T>(int(std::clamp(rgb[c], 0.0f, 1.0f) * float(kFull)));
      memo.Store(key, out);
      std::copy(out.c, out.c + 3, pixel);
    }
    Report(progress, 0.6, 1.0, y - r.top + 1, rows);
  }
}

template class Segmenter<unsigned char, unsigned char>;
template class Segmenter<unsigned short, unsigned char>;
