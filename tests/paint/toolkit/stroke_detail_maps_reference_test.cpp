// The detail maps against a plain reference: suppression pixel by pixel, a
// 1024-bin histogram walked bin by bin, and linking by a breadth-first
// search. Every vector level must give the reference's bytes in the edge
// map, both scratch maps and the two levels.
#include <gtest/gtest.h>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "image/sample_picture.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/stroke_detail_maps.h"

namespace {

using Field = SingleChannelImage<float>;
using Grey = SingleChannelImage<unsigned short>;
using ByteMap = SingleChannelImage<unsigned char>;

// What a build should leave behind. The maps are stored without gaps, so (x, y) sits at (y - top)
// x width + (x - left), the order in which Bytes reads a real map. The outermost ring of pixels
// stays 0 in all three maps.
struct Expected {
  std::vector<unsigned char> edges, visited, linked;  // row by row over the map's rectangle
  int low = 0, high = 0;
};

// The suppression of one interior pixel; `sketch` takes the direction from
// the grey field and keeps ties.
unsigned char SuppressedValue(const Field& m, const Field* dx, const Field* dy, const Grey* grey, int x, int y,
                              int* bin) {
  const float mid = m.Get(x, y);
  // Strength is clamped to 0..1, and NaN fails the first comparison and becomes 0. The bin
  // therefore stays within 0..1023; 0.5 falls into bin 511. The comparisons further down use the
  // unclamped value.
  const float c = mid > 0.0f ? (mid < 1.0f ? mid : 1.0f) : 0.0f;
  *bin = int(c * 1023.0f);
  // Neighbours are read with Get because the fields may be smaller than the map, so a position can
  // lie outside them.
  const float up0 = m.Get(x, y - 1), up1 = m.Get(x + 1, y - 1), upm = m.Get(x - 1, y - 1);
  const float down0 = m.Get(x, y + 1), down1 = m.Get(x + 1, y + 1), downm = m.Get(x - 1, y + 1);
  const float right = m.Get(x + 1, y), left = m.Get(x - 1, y);
  if (grey) {
    // Central differences in int, since subtracting the unsigned samples directly could not be
    // trusted to keep the sign at every width.
    const int gx = int(grey->Get(x + 1, y)) - int(grey->Get(x - 1, y));
    const int gy = int(grey->Get(x, y + 1)) - int(grey->Get(x, y - 1));
    const int ax = std::abs(gx), ay = std::abs(gy);
    const bool opposite = (gx >= 0 && gy <= 0) || (gx <= 0 && gy >= 0);
    // Ties go to the vertical side here. With no gradient at all the ratio is 0, so the pixel is
    // compared with the ones straight above and below it.
    const bool vertical = ay >= ax;
    const int divisor = vertical ? ay : ax;
    const double r = divisor != 0 ? std::min(1.0, double(vertical ? ax : ay) / double(divisor)) : 0.0;
    const float p1 = opposite ? up1 : down1, qm = opposite ? downm : upm;
    const float a1 = vertical ? (opposite ? up0 : down0) : right;
    const float b1 = vertical ? (opposite ? down0 : up0) : left;
    const float a = a1 + float(r * double(p1 - a1));
    const float b = b1 + float(r * double(qm - b1));
    // A pixel equal to its neighbours survives, so flat areas are kept in the sketch variant. NaN
    // makes the comparisons false and gives 0.
    return (mid >= a && mid >= b) ? (unsigned char)int(c * 255.0f) : 0;
  }
  const float gx = dx->Get(x, y), gy = dy->Get(x, y);
  const float ax = std::fabs(gx), ay = std::fabs(gy);
  // Picks the diagonal pair that the direction points between. For gx = 3 and gy = -4 the signs
  // are opposite and the vertical part is larger, so r = 0.75: one side is three quarters of the
  // way from up to up-right, the other from down to down-left.
  const bool opposite = (gx >= 0.0f && gy <= 0.0f) || (gx <= 0.0f && gy >= 0.0f);
  // Equal parts go horizontal for opposite signs and vertical otherwise. Both ways end at the same
  // diagonal neighbour with r = 1, but a1 + (p1 - a1) may round differently, so the choice can
  // matter for exact bytes. A zero direction compares left and right, unlike the sketch branch.
  const bool vertical = opposite ? ay > ax : ay >= ax;
  const float numerator = vertical ? ax : ay, divisor = vertical ? ay : ax;
  // A NaN in gx makes r NaN as well, since std::min hands back its first argument when the
  // comparison fails. Both sides then become NaN and the pixel is suppressed.
  const float r = divisor != 0.0f ? std::min(numerator / divisor, 1.0f) : 0.0f;
  const float p1 = opposite ? up1 : down1, qm = opposite ? downm : upm;
  const float a1 = vertical ? (opposite ? up0 : down0) : right;
  const float b1 = vertical ? (opposite ? down0 : up0) : left;
  const float a = a1 + r * (p1 - a1);
  const float b = b1 + r * (qm - b1);
  // Strict comparison: a plateau of equal strength is removed, where the sketch branch keeps it.
  return (mid > a && mid > b) ? (unsigned char)int(c * 255.0f) : 0;
}

// Turns the quantile into the level from which a pixel counts as strong. A given quantile is
// clamped and scaled, so 0.3 becomes 76; an automatic one is looked up in the histogram.
int ReferenceHighLevel(const std::vector<int64_t>& histogram, int64_t area, float quantile, bool automatic) {
  if (!automatic) {
    const float q = quantile > 0.0f ? (quantile < 1.0f ? quantile : 1.0f) : 0.0f;
    return int(q * 255.0f);
  }
  // The number of pixels that may lie at or below the level. It is brought into -1..area before
  // the conversion, because converting NaN or a value outside the range of int64_t is undefined.
  const float t = std::ceil(float(area) * quantile);
  int64_t threshold = 0;
  if (std::isnan(t))
    threshold = 0;
  else if (t < -1.0f)
    threshold = -1;
  else if (double(t) > double(area))
    threshold = area;
  else
    threshold = int64_t(t);
  // Bin 0 is counted but cannot be chosen, so u is at least 1. If the count never exceeds the
  // threshold, u stays 1024 and the level is 255. The 3x3 case shows this: one interior pixel and
  // a threshold of ceil(0.9) = 1.
  int64_t count = histogram[0];
  int u = 1024;
  for (int i = 1; i < 1024; ++i) {
    count += histogram[size_t(i)];
    if (count > threshold) {
      u = i;
      break;
    }
  }
  const float level = float(u) / 1024.0f;
  return int((level < 1.0f ? level : 1.0f) * 255.0f);
}

// Runs the passes one after the other: suppression with the histogram, the two levels, linking,
// then clean-up. A non-null grey selects the sketch variant, and dx and dy are then not read and
// may be null.
Expected Reference(const Rect& rect, const Field& m, const Field* dx, const Field* dy, const Grey* grey, float quantile,
                   bool automatic) {
  Expected e;
  const size_t w = size_t(rect.Width()), h = size_t(rect.Height());
  e.edges.assign(w * h, 0);
  e.visited.assign(w * h, 0);
  e.linked.assign(w * h, 0);
  const Rect interior = rect.Inflated(-1);
  // Without an interior there is nothing to suppress, and zero maps with both levels at 0 are the
  // answer.
  if (interior.IsEmpty()) return e;
  auto index = [&rect, w](int x, int y) { return size_t(y - rect.top) * w + size_t(x - rect.left); };
  std::vector<int64_t> histogram(1024, 0);
  for (int y = interior.top; y < interior.bottom; ++y)
    for (int x = interior.left; x < interior.right; ++x) {
      int bin = 0;
      e.edges[index(x, y)] = SuppressedValue(m, dx, dy, grey, x, y, &bin);
      ++histogram[size_t(bin)];
    }
  // The levels need the complete histogram, so linking cannot start during the first pass.
  e.high = ReferenceHighLevel(histogram, interior.Area(), quantile, automatic);
  // Cut to a whole number: a high level of 76 gives a low level of 53.
  e.low = int(float(e.high) * 0.7f);
  std::deque<Point> queue;
  for (int y = interior.top; y < interior.bottom; ++y)
    for (int x = interior.left; x < interior.right; ++x) {
      const int v = e.edges[index(x, y)];
      // Visited ends up set for pixels at or below the low level and for linked ones. It stays 0
      // for those above the low level that no strong pixel reaches, and for the border ring.
      if (v <= e.low) e.visited[index(x, y)] = 1;
      // The test against low looks redundant but matters when both levels are 0: every suppressed
      // pixel would then satisfy v >= high and start a link.
      if (v > e.low && v >= e.high && !e.linked[index(x, y)]) {
        e.linked[index(x, y)] = 1;
        queue.push_back(Point{x, y});
      }
      // Empties the queue for one seed before the scan goes on. A pixel is marked when it is
      // pushed, so it enters the queue once at most. Links run over all eight neighbours but never
      // leave the interior.
      while (!queue.empty()) {
        const Point p = queue.front();
        queue.pop_front();
        for (int dy2 = -1; dy2 <= 1; ++dy2)
          for (int dx2 = -1; dx2 <= 1; ++dx2) {
            const Point q{p.x + dx2, p.y + dy2};
            if (!interior.Contains(q) || e.linked[index(q.x, q.y)] || e.edges[index(q.x, q.y)] <= e.low) continue;
            e.linked[index(q.x, q.y)] = 1;
            queue.push_back(q);
          }
      }
    }
  // Unlinked edges are erased only now, because the search above still reads the suppressed values
  // of pixels further on.
  for (size_t i = 0; i < w * h; ++i) {
    if (e.linked[i]) e.visited[i] = 1;
    if (!e.linked[i]) e.edges[i] = 0;
  }
  return e;
}

// Goes through At for each pixel, so the gaps of a strided map are left out and the result lines
// up with Expected.
std::vector<unsigned char> Bytes(const ByteMap& map) {
  std::vector<unsigned char> bytes;
  const Rect& r = map.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) bytes.push_back(map.At(x, y));
  return bytes;
}

// Strength with ridges over noise in [-0.1, 1.2], a share of exact zeros and
// equal components in the direction, and optionally NaN and infinities.
struct RandomFields {
  std::unique_ptr<Field> strength, dx, dy;
  std::unique_ptr<Grey> grey;
  RandomFields(const Rect& r, unsigned seed, bool wild)
      : strength(std::make_unique<Field>(r)),
        dx(std::make_unique<Field>(r)),
        dy(std::make_unique<Field>(r)),
        grey(std::make_unique<Grey>(r)) {
    // A small generator with wrapping arithmetic instead of a library distribution, so a seed
    // gives the same sequence everywhere. The draws happen in a fixed order, and adding one
    // changes everything after it.
    unsigned state = seed;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return float((state >> 8) & 0xffff) / 65535.0f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const float ridge = 0.5f + 0.5f * std::sin(0.7f * float(x) + 0.3f * float(y)) * std::cos(0.2f * float(y));
        // Leaves 0..1 at both ends, so both clamps of the suppression are exercised.
        float s = 0.8f * ridge * ridge + 0.4f * next() - 0.1f;
        // Decides on special directions: 5 percent with gx at 0, 5 with gy at 0, 3 with both, and
        // 5 with equal size, split between equal and opposite signs. These are the ties where the
        // choice of side could go wrong.
        const float pick = next();
        float gx = 2.0f * next() - 1.0f, gy = 2.0f * next() - 1.0f;
        if (pick < 0.05f)
          gx = 0.0f;
        else if (pick < 0.10f)
          gy = 0.0f;
        else if (pick < 0.13f)
          gx = gy = 0.0f;
        else if (pick < 0.18f)
          gy = pick < 0.155f ? gx : -gx;
        if (wild) {
          // The extra draw shifts the sequence, so wild fields are not the tame ones with a few
          // values replaced.
          const float w = next();
          if (w < 0.01f)
            s = nan;
          else if (w < 0.02f)
            s = inf;
          else if (w < 0.03f)
            s = -inf;
          else if (w < 0.04f)
            gx = nan;
          else if (w < 0.05f)
            gy = inf;
        }
        strength->At(x, y) = s;
        dx->At(x, y) = gx;
        dy->At(x, y) = gy;
        grey->At(x, y) =
            static_cast<unsigned short>(std::min(32768.0f, 32768.0f * std::max(0.0f, ridge + 0.1f * next())));
      }
    // Not zero, so that reading past the strength field gives something other than an empty
    // neighbour would.
    strength->outsideValue = 0.25f;
  }
};

const DetailMapsVectorLevel kLevels[] = {DetailMapsVectorLevel::kScalar, DetailMapsVectorLevel::kSse2,
                                         DetailMapsVectorLevel::kAvx2};

// The level is a process-wide setting. Resetting it in a destructor keeps later tests on the best
// level however this one ends.
struct LevelGuard {
  ~LevelGuard() { SetDetailMapsVectorLevel(BestDetailMapsVectorLevel()); }
};

void ExpectMaps(const StrokeDetailMaps& maps, const ByteMap& edges, const Expected& want, const std::string& name) {
  EXPECT_EQ(maps.highLevel, want.high) << name;
  EXPECT_EQ(maps.lowLevel, want.low) << name;
  // Compares inside EXPECT_TRUE so that a failure names the map and does not print thousands of
  // bytes.
  EXPECT_TRUE(Bytes(edges) == want.edges) << name << ": edge map";
  // An assertion, since the lines below dereference both maps.
  ASSERT_TRUE(maps.primaryMap && maps.secondaryMap) << name;
  EXPECT_TRUE(Bytes(*maps.primaryMap) == want.visited) << name << ": visited map";
  EXPECT_TRUE(Bytes(*maps.secondaryMap) == want.linked) << name << ": linked map";
}

// One build to compare. The fields have a rectangle of their own, which may be smaller or larger
// than the edge map's.
struct Case {
  const char* name;
  Rect edges;
  Rect fields;
  float quantile;
  bool automatic;
  bool wild;
  int edgeStride;  // the edge map's pixel stride
};

const Case kCases[] = {
    {"3x3", Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), 0.9f, true, false, 1},
    {"odd 17x13 off the origin", Rect(-5, 7, 12, 20), Rect(-5, 7, 12, 20), 0.9f, true, false, 1},
    {"one row of interior", Rect(0, 0, 41, 3), Rect(0, 0, 41, 3), 0.5f, true, false, 1},
    {"one column of interior", Rect(0, 0, 3, 41), Rect(0, 0, 3, 41), 0.5f, true, false, 1},
    {"widths past each vector", Rect(0, 0, 37, 29), Rect(0, 0, 37, 29), 0.8f, true, false, 1},
    {"wide 261x45", Rect(3, -2, 264, 43), Rect(3, -2, 264, 43), 0.9f, true, false, 1},
    {"wild values", Rect(0, 0, 67, 51), Rect(0, 0, 67, 51), 0.9f, true, true, 1},
    {"fields inside the map", Rect(0, 0, 50, 40), Rect(4, 3, 45, 33), 0.7f, true, false, 1},
    {"fields past the map", Rect(10, 10, 60, 50), Rect(0, 0, 80, 70), 0.9f, true, false, 1},
    {"low quantile links much", Rect(0, 0, 99, 77), Rect(0, 0, 99, 77), 0.2f, true, false, 1},
    {"quantile below 0: all strong", Rect(0, 0, 45, 33), Rect(0, 0, 45, 33), -1.0f, true, false, 1},
    {"quantile above 1: none strong", Rect(0, 0, 45, 33), Rect(0, 0, 45, 33), 2.0f, true, false, 1},
    {"NaN quantile", Rect(0, 0, 45, 33), Rect(0, 0, 45, 33), std::numeric_limits<float>::quiet_NaN(), true, false, 1},
    {"given 0.3", Rect(0, 0, 71, 35), Rect(0, 0, 71, 35), 0.3f, false, false, 1},
    {"given 0.05", Rect(0, 0, 71, 35), Rect(0, 0, 71, 35), 0.05f, false, false, 1},
    {"given 1", Rect(0, 0, 71, 35), Rect(0, 0, 71, 35), 1.0f, false, false, 1},
    {"given 0", Rect(0, 0, 71, 35), Rect(0, 0, 71, 35), 0.0f, false, true, 1},
    {"strided edge map", Rect(1, 2, 54, 39), Rect(1, 2, 54, 39), 0.6f, true, false, 2},
    {"strided, wild", Rect(0, 0, 33, 21), Rect(0, 0, 33, 21), 0.9f, true, true, 3},
};

std::unique_ptr<ByteMap> EdgeMap(const Case& c) {
  auto map = std::make_unique<ByteMap>(KWImageBuffer(c.edges, 1, c.edgeStride));
  if (!c.edges.IsEmpty()) map->Fill(77, c.edges);  // every byte must be written
  return map;
}

TEST(StrokeDetailMapsReferenceTest, EveryLevelGivesTheReferenceBytes) {
  LevelGuard guard;
  unsigned seed = 1;
  // Seeds follow the order of the table, so a case inserted in the middle changes the random
  // fields of those after it.
  for (const Case& c : kCases) {
    const RandomFields f(c.fields, seed++, c.wild);
    const Expected plain = Reference(c.edges, *f.strength, f.dx.get(), f.dy.get(), nullptr, c.quantile, c.automatic);
    const Expected sketch = Reference(c.edges, *f.strength, nullptr, nullptr, f.grey.get(), c.quantile, c.automatic);
    for (DetailMapsVectorLevel level : kLevels) {
      SetDetailMapsVectorLevel(level);
      const std::string name = std::string(c.name) + " at level " + std::to_string(int(level));
      DummyAbortTester abort;
      NullProgressSink sink;
      auto edges = EdgeMap(c);
      StrokeDetailMaps maps;
      BuildStrokeDetailMaps(maps, *edges, *f.strength, *f.dx, *f.dy, c.quantile, c.automatic, &abort, &sink);
      ExpectMaps(maps, *edges, plain, name);
      // A fresh map filled with 77 again; the one above already holds results that could hide a
      // byte left unwritten.
      auto sketchEdges = EdgeMap(c);
      StrokeDetailMaps sketchMaps;
      BuildSketchDetailMaps(sketchMaps, *sketchEdges, *f.strength, *f.grey, c.quantile, c.automatic, &abort, &sink);
      ExpectMaps(sketchMaps, *sketchEdges, sketch, name + " (sketch)");
    }
  }
}

TEST(StrokeDetailMapsReferenceTest, SamplePictureGivesTheReferenceBytes) {
  LevelGuard guard;
  const struct {
    int width, height;
    float quantile;
  } cases[] = {{321, 239, 0.9f}, {200, 150, 0.6f}};
  for (const auto& c : cases) {
    const auto picture = MakeSamplePicture8(c.width, c.height);
    const Rect r = picture->GetRect();
    Field strength(r), dx(r), dy(r);
    // Computed once per picture, so the reference and each level work from identical fields.
    ComputeColorEdgeStrength(*picture, strength, dx, dy, false, nullptr, nullptr);
    const Expected want = Reference(r, strength, &dx, &dy, nullptr, c.quantile, true);
    for (DetailMapsVectorLevel level : kLevels) {
      SetDetailMapsVectorLevel(level);
      DummyAbortTester abort;
      NullProgressSink sink;
      ByteMap edges(r);
      StrokeDetailMaps maps;
      BuildStrokeDetailMaps(maps, edges, strength, dx, dy, c.quantile, true, &abort, &sink);
      ExpectMaps(maps, edges, want, std::to_string(c.width) + " at level " + std::to_string(int(level)));
    }
  }
}

// Two serpentines over the whole height (columns three apart, joined at the
// top and bottom in turn), so that their links cross every band of rows many
// times over, both ways. The first is strong only at its last pixel, the
// second nowhere; corners stand a little higher so that either direction
// keeps them.
struct Serpentines {
  std::unique_ptr<Field> strength, dx, dy;
  explicit Serpentines(const Rect& r)
      : strength(std::make_unique<Field>(r)), dx(std::make_unique<Field>(r)), dy(std::make_unique<Field>(r)) {
    strength->Fill(0.0f, r);
    // A horizontal direction keeps the columns, whose left and right neighbours are 0. The cross
    // pieces need the vertical direction that draw sets for them.
    dx->Fill(1.0f, r);
    dy->Fill(0.0f, r);
    const int top = r.top + 2, bottom = r.bottom - 3, middle = r.left + r.Width() / 2;
    Point last{};
    auto draw = [&](int from, int to) {
      bool down = true;
      for (int x = from; x + 3 < to; x += 3, down = !down) {
        // With the given quantile 0.9 the levels are 229 and 160. A strength of 0.75 becomes 191
        // and 0.8 becomes 204, both in between, so such pixels survive only through a link to a
        // strong one.
        for (int y = top; y <= bottom; ++y) strength->At(x, y) = 0.75f;
        const int y = down ? bottom : top;
        for (int k = 0; k <= 3; ++k) {
          strength->At(x + k, y) = k == 0 || k == 3 ? 0.8f : 0.75f;
          dx->At(x + k, y) = k == 0 || k == 3 ? 1.0f : 0.0f;
          dy->At(x + k, y) = k == 0 || k == 3 ? 0.0f : 1.0f;
        }
        last = Point{x + 3, down ? top : bottom};
      }
    };
    draw(r.left + 2, middle);
    strength->At(last.x, last.y) = 1.0f;
    draw(middle + 2, r.right - 2);
  }
};

// The pool's size for the life of a test.
struct PoolGuard {
  const int saved = QThreadPool::globalInstance()->maxThreadCount();
  ~PoolGuard() { QThreadPool::globalInstance()->setMaxThreadCount(saved); }
};

TEST(StrokeDetailMapsReferenceTest, LinksCrossTheBandsOfRowsAsIfThereWereNone) {
  // The builder makes its bands of rows by the pool's size: one for one
  // thread, and on more up to one for every 65 536 pixels, so these pictures
  // take from 6 to 15 bands; the widest takes bands of a single row.
  LevelGuard guard;
  PoolGuard pool;
  const struct {
    const char* name;
    Rect rect;
    bool serpentines;
    float quantile;
    bool automatic;
  } cases[] = {
      {"serpentines", Rect(0, 0, 301, 1400), true, 0.9f, false},
      {"serpentines off the origin", Rect(-7, 5, 160, 2605), true, 0.9f, false},
      {"ridges, low quantile", Rect(0, 0, 640, 700), false, 0.2f, true},
      {"ridges", Rect(0, 0, 640, 700), false, 0.9f, true},
      {"ridges, square", Rect(0, 0, 1024, 1024), false, 0.5f, true},
      {"one-row bands", Rect(0, 0, 66000, 9), false, 0.3f, true},
  };
  unsigned seed = 100;
  for (const auto& c : cases) {
    // Both sources are built for each case, and the one not used gets a tiny rectangle to keep it
    // cheap.
    const RandomFields random(c.serpentines ? Rect(0, 0, 1, 1) : c.rect, seed++, false);
    const Serpentines path(c.serpentines ? c.rect : Rect(0, 0, 8, 8));
    const Field& strength = c.serpentines ? *path.strength : *random.strength;
    const Field& dx = c.serpentines ? *path.dx : *random.dx;
    const Field& dy = c.serpentines ? *path.dy : *random.dy;
    const Expected want = Reference(c.rect, strength, &dx, &dy, nullptr, c.quantile, c.automatic);
    // The serpentines come without a grey field, so there is no sketch result to compare and the
    // loop skips that half.
    const Expected sketch = c.serpentines ? Expected{}
                                          : Reference(c.rect, strength, nullptr, nullptr, random.grey.get(),
                                                      c.quantile, c.automatic);
    // The reference is computed once outside these loops, since neither thread count nor level may
    // change a byte. At 16 threads the size decides: the 1024 x 1024 interior has 1044484 pixels,
    // 15 whole times 65536, and the widest has 65998 x 7 = 461986, which gives 7 bands for its 7
    // rows.
    for (const int threads : {1, 2, 3, 16})
      for (DetailMapsVectorLevel level : kLevels) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        SetDetailMapsVectorLevel(level);
        DummyAbortTester abort;
        NullProgressSink sink;
        ByteMap edges(c.rect);
        StrokeDetailMaps maps;
        BuildStrokeDetailMaps(maps, edges, strength, dx, dy, c.quantile, c.automatic, &abort, &sink);
        const std::string name =
            std::string(c.name) + ", " + std::to_string(threads) + " threads, level " + std::to_string(int(level));
        ExpectMaps(maps, edges, want, name);
        if (c.serpentines) continue;
        ByteMap sketchEdges(c.rect);
        StrokeDetailMaps sketchMaps;
        BuildSketchDetailMaps(sketchMaps, sketchEdges, strength, *random.grey, c.quantile, c.automatic, &abort,
                              &sink);
        ExpectMaps(sketchMaps, sketchEdges, sketch, name + " (sketch)");
      }
  }
}

}  // namespace
