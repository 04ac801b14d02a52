/*
 * Tests edge detection for strokes in three parts: turning float fields into an edge map with a
 * low and a high level, linking weak edges to strong ones, and boxing a quad in whole pixels. The
 * build tests fill a strength field and two direction fields, run the builder, then read back the
 * byte map and the levels. The linking tests skip the builder: they draw an edge map by hand, set
 * the levels themselves and look at what the hysteresis pass left in the edge, visited and linked
 * maps. In both groups the outermost ring of pixels counts as border and yields no edge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "paint/toolkit/stroke_detail_maps.h"

namespace {

using Field = SingleChannelImage<float>;
using ByteMap = SingleChannelImage<unsigned char>;

// Asks for an abort at the first poll, so a call given this tester must leave through its abort
// path.
struct AlwaysAbort final : AbortTester {
  bool IsAborted() override { return true; }
};

template <typename T>
std::unique_ptr<SingleChannelImage<T>> Filled(const Rect& r, T value) {
  auto f = std::make_unique<SingleChannelImage<T>>(r);
  f->Fill(value, r);
  return f;
}

// Strength, direction x and direction y over one rectangle.
struct Fields {
  std::unique_ptr<Field> strength, dx, dy;
  // The default direction (1, 0) makes the builder compare a pixel with its neighbours along x.
  explicit Fields(const Rect& r, float m = 0.0f, float gx = 1.0f, float gy = 0.0f)
      : strength(Filled(r, m)), dx(Filled(r, gx)), dy(Filled(r, gy)) {}
};

// With automatic set, quantile picks the high level from the histogram of strengths. Without it,
// quantile is itself the level on a scale of 0 to 1, so 0.5 gives 127.
void Build(StrokeDetailMaps& maps, ByteMap& edges, const Fields& f, float quantile = 0.9f, bool automatic = true) {
  DummyAbortTester abort;
  NullProgressSink sink;
  BuildStrokeDetailMaps(maps, edges, *f.strength, *f.dx, *f.dy, quantile, automatic, &abort, &sink);
}

// Walks the half-open rectangle row by row, border included, so a stray value on the rim of the
// map is found as well.
std::vector<Point> NonZero(const ByteMap& map) {
  std::vector<Point> points;
  const Rect& r = map.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (map.At(x, y) != 0) points.push_back(Point{x, y});
  return points;
}

TEST(StrokeDetailMapsTest, MapsWithoutInteriorStayZeroAndKeepTheConstructorsLevels) {
  // A map needs three pixels each way to have an interior, because the border takes one on each
  // side: 2x9 is two border columns and nothing else.
  const struct { const char* name; Rect edges; Rect fields; } cases[] = {
      {"empty", Rect(0, 0, 0, 0), Rect(0, 0, 0, 0)},
      {"1x1", Rect(5, 5, 6, 6), Rect(5, 5, 6, 6)},
      {"2x2", Rect(0, 0, 2, 2), Rect(0, 0, 2, 2)},
      {"2x9", Rect(0, 0, 2, 9), Rect(0, 0, 2, 9)},
      {"9x2 over empty fields", Rect(0, 0, 9, 2), Rect(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    StrokeDetailMaps maps;
    EXPECT_EQ(maps.lowLevel, 0) << c.name;
    EXPECT_EQ(maps.highLevel, 0) << c.name;
    ByteMap edges(c.edges);
    // Start from 9 rather than 0, so that the empty result below shows that the builder cleared
    // the map itself.
    edges.Fill(9, c.edges);
    const Fields f(c.fields, 1.0f);
    Build(maps, edges, f);
    EXPECT_TRUE(NonZero(edges).empty()) << c.name;
    EXPECT_EQ(maps.lowLevel, 0) << c.name;
    EXPECT_EQ(maps.highLevel, 0) << c.name;
    // Leaves the test if a map was not allocated, since the next lines dereference both.
    ASSERT_TRUE(maps.primaryMap && maps.secondaryMap) << c.name;
    EXPECT_EQ(maps.primaryMap->GetRect(), c.edges) << c.name;
    EXPECT_EQ(maps.secondaryMap->GetRect(), c.edges) << c.name;
  }
}

TEST(StrokeDetailMapsTest, UniformFieldGivesNoStrictMaximumButTheSketchKeepsTies) {
  const Rect r(0, 0, 12, 10);
  // Along x the interior pixels have neighbours of the same 0.5, so none is strictly greater and
  // all are dropped.
  const Fields f(r, 0.5f);
  StrokeDetailMaps maps;
  ByteMap edges(r);
  Build(maps, edges, f);
  EXPECT_TRUE(NonZero(edges).empty());

  auto grey = Filled<unsigned short>(r, 1000);
  StrokeDetailMaps sketchMaps;
  ByteMap sketch(r);
  DummyAbortTester abort;
  NullProgressSink sink;
  // The sketch builder takes a grey image in place of the two directions. An equal neighbour does
  // not remove a pixel here, so the interior stays at 0.5 * 255, cut to 127.
  BuildSketchDetailMaps(sketchMaps, sketch, *f.strength, *grey, 0.9f, true, &abort, &sink);
  EXPECT_EQ(sketchMaps.highLevel, 127);  // bin 511 of 1024
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      EXPECT_EQ(sketch.At(x, y), r.Inflated(-1).Contains(Point{x, y}) ? 127 : 0) << x << "," << y;
}

TEST(StrokeDetailMapsTest, RidgeIsKeptOnlyWhenTheDirectionCrossesIt) {
  // A one-pixel ridge of 0.8 over 0.2 through the centre of an 11 x 11 field.
  enum Shape { kVertical, kHorizontal, kDiagonal, kAntiDiagonal };
  // Only the line of the direction counts, not its sign or length. On the ridge y = x, (1, 1)
  // leads from (5, 5) to (6, 6), which is also 0.8, so the tie removes the pixel; (1, -1) leads to
  // (6, 4) at 0.2, so it is kept.
  const struct { const char* name; Shape shape; float gx, gy; bool kept; } cases[] = {
      {"vertical ridge, x direction", kVertical, 3.0f, 0.0f, true},
      {"vertical ridge, y direction", kVertical, 0.0f, 3.0f, false},
      {"horizontal ridge, y direction", kHorizontal, 0.0f, -2.0f, true},
      {"horizontal ridge, x direction", kHorizontal, 2.0f, 0.0f, false},
      {"ridge along y = x, (1, -1)", kDiagonal, 1.0f, -1.0f, true},
      {"ridge along y = x, (1, 1)", kDiagonal, 1.0f, 1.0f, false},
      {"ridge along x + y = 10, (-1, -1)", kAntiDiagonal, -1.0f, -1.0f, true},
      {"ridge along x + y = 10, steep same signs", kAntiDiagonal, 1.0f, 4.0f, true},
      {"ridge along x + y = 10, (1, -1)", kAntiDiagonal, 1.0f, -1.0f, false},
  };
  const Rect r(0, 0, 11, 11);
  for (const auto& c : cases) {
    Fields f(r, 0.2f, c.gx, c.gy);
    auto onRidge = [&](int x, int y) {
      switch (c.shape) {
        case kVertical: return x == 5;
        case kHorizontal: return y == 5;
        case kDiagonal: return x == y;
        case kAntiDiagonal: return x + y == 10;
      }
      return false;
    };
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 11; ++x)
        if (onRidge(x, y)) f.strength->At(x, y) = 0.8f;
    StrokeDetailMaps maps;
    ByteMap edges(r);
    Build(maps, edges, f, 0.5f, false);  // high 127, low 88
    // Covers the interior only. A kept ridge pixel holds 0.8 * 255 = 204, and the 0.2 background
    // must come out as 0.
    for (int y = 1; y < 10; ++y)
      for (int x = 1; x < 10; ++x)
        EXPECT_EQ(edges.At(x, y), c.kept && onRidge(x, y) ? 204 : 0) << c.name << " at " << x << "," << y;
  }
}

TEST(StrokeDetailMapsTest, HighLevelFollowsTheHistogramOrTheGivenQuantile) {
  // Interior of 10 x 10: 90 strengths of 0.1 (bin 102) and 10 of 0.8 (bin 818).
  const Rect r(0, 0, 12, 12);
  Fields f(r, 0.1f);
  // Only the interior may be counted. With the border, 134 of 144 pixels would be 0.1, which is
  // more than 0.9 of them, and the first case would stop at bin 102.
  for (int x = 1; x <= 10; ++x) f.strength->At(x, 5) = 0.8f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The high level comes from the first bin where the running count exceeds quantile * 100, scaled
  // to a byte: bin 818 gives 203 and bin 102 gives 25. The expected low is seven tenths of the
  // high, cut to a whole number, so 203 gives 142 and 25 gives 17.
  const struct { const char* name; float quantile; bool automatic; int high, low; } cases[] = {
      {"0.9 of 100 is 90, passed at bin 818", 0.9f, true, 203, 142},
      {"0.5 passed at bin 102", 0.5f, true, 25, 17},
      {"1.0 is never passed", 1.0f, true, 255, 178},
      {"above 1 is never passed", 7.0f, true, 255, 178},
      {"below 0 is passed at bin 1", -3.0f, true, 0, 0},
      {"NaN counts as 0", nan, true, 25, 17},
      {"given 0.5", 0.5f, false, 127, 88},
      {"given 2", 2.0f, false, 255, 178},
      {"given NaN", nan, false, 0, 0},
  };
  for (const auto& c : cases) {
    StrokeDetailMaps maps;
    ByteMap edges(r);
    Build(maps, edges, f, c.quantile, c.automatic);
    EXPECT_EQ(maps.highLevel, c.high) << c.name;
    EXPECT_EQ(maps.lowLevel, c.low) << c.name;
  }
}

TEST(StrokeDetailMapsTest, BorderIsZeroAndOutOfRangeStrengthsAreSafe) {
  const Rect r(-3, 4, 17, 20);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Direction (0, 1) compares a pixel with those above and below, so a full strong row is a
  // maximum between its zero neighbours.
  Fields f(r, 0.0f, 0.0f, 1.0f);
  // Strong rows across the whole field, the border included, and wild values.
  for (int x = r.left; x < r.right; ++x) {
    f.strength->At(x, r.top) = 1.0f;
    f.strength->At(x, 10) = 5.0f;
    f.strength->At(x, r.bottom - 1) = 1.0f;
  }
  // Strengths that are not finite must read back as no edge. The two bad directions sit on zero
  // strength and only have to pass through the build.
  f.strength->At(2, 14) = nan;
  f.strength->At(3, 14) = -inf;
  f.dx->At(6, 14) = nan;
  f.dy->At(7, 14) = inf;
  StrokeDetailMaps maps;
  ByteMap edges(r);
  Build(maps, edges, f);
  for (const Point& p : NonZero(edges)) EXPECT_TRUE(r.Inflated(-1).Contains(p)) << p.x << "," << p.y;
  // A strength of 5 saturates at 255 instead of wrapping in the byte. Both end columns are border
  // and are left out.
  for (int x = r.left + 1; x < r.right - 1; ++x) EXPECT_EQ(edges.At(x, 10), 255) << x;
  EXPECT_EQ(edges.At(2, 14), 0);
  EXPECT_EQ(edges.At(3, 14), 0);
}

TEST(StrokeDetailMapsTest, FieldsSmallerThanTheMapReadAsTheirOutsideValue) {
  const Rect r(0, 0, 20, 20);
  const struct { const char* name; Rect fields; } cases[] = {
      {"empty fields", Rect(0, 0, 0, 0)},
      {"1x1 fields", Rect(3, 3, 4, 4)},
      {"fields off to one side", Rect(10, 0, 40, 20)},
  };
  for (const auto& c : cases) {
    Fields f(c.fields, 0.0f);
    // Only the third rectangle contains (12, 5). The check keeps the write inside the field, and
    // the other two fields stay zero.
    if (c.fields.Contains(Point{12, 5}))
      for (int y = c.fields.top; y < c.fields.bottom; ++y) f.strength->At(12, y) = 0.9f;
    StrokeDetailMaps maps;
    ByteMap edges(r);
    Build(maps, edges, f, 0.5f, false);
    // An edge in another column would mean that reads outside the fields brought in strength of
    // their own.
    for (const Point& p : NonZero(edges)) EXPECT_EQ(p.x, 12) << c.name;
  }
}

// Hysteresis on a hand-made edge map with low 100 and high 200.
struct Linking {
  // Must stay the first member: members are initialised in declaration order, and the three maps
  // below are built from it.
  Rect rect;
  ByteMap edges{rect};
  ByteMap visited{rect};
  ByteMap linked{rect};
  StrokeDetailMaps maps;
  explicit Linking(const Rect& r = Rect(0, 0, 12, 12)) : rect(r) {
    edges.Fill(0, rect);
    visited.Fill(0, rect);
    linked.Fill(0, rect);
    maps.lowLevel = 100;
    maps.highLevel = 200;
  }
  // Rewrites edges in place and leaves its marks in visited and linked, so a test draws its edges
  // first, calls this once and then reads the maps.
  void Run() {
    DummyAbortTester abort;
    NullProgressSink sink;
    EXPECT_EQ(HysteresisThreshold(maps, edges, visited, linked, &abort, &sink), 0);
  }
};

TEST(StrokeDetailMapsTest, LevelsAreInclusiveAsStated) {
  // High means "at least" and low means "more than": 200 starts an edge and 101 joins one, while
  // 100 goes even beside 220. In the second row 199 has no strong pixel to join, so both pixels
  // go.
  const struct { const char* name; int strong, neighbour; bool strongKept, neighbourKept; } cases[] = {
      {"equal to high starts an edge", 200, 150, true, true},
      {"just below high alone goes", 199, 150, false, false},
      {"equal to low is removed", 220, 100, true, false},
      {"just above low is linked", 220, 101, true, true},
  };
  for (const auto& c : cases) {
    Linking l;
    l.edges.At(4, 4) = static_cast<unsigned char>(c.strong);
    l.edges.At(5, 4) = static_cast<unsigned char>(c.neighbour);
    l.Run();
    EXPECT_EQ(l.edges.At(4, 4) != 0, c.strongKept) << c.name;
    EXPECT_EQ(l.edges.At(5, 4) != 0, c.neighbourKept) << c.name;
  }
}

TEST(StrokeDetailMapsTest, WeakChainStaysWhenJoinedInAnyOfTheEightDirections) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      Linking l;
      l.edges.At(4, 4) = 250;
      // Two weak pixels leading away from the strong one in this direction.
      l.edges.At(4 + dx, 4 + dy) = 150;
      // This pixel does not touch (4, 4), so it survives only if growth continues from the first
      // weak one. For direction (1, 1) the chain is (4, 4), (5, 5), (6, 6), clear of the border
      // and of the corner pair.
      l.edges.At(4 + 2 * dx, 4 + 2 * dy) = 150;
      // And an isolated weak chain in the corner.
      l.edges.At(9, 9) = 150;
      l.edges.At(10, 9) = 150;
      l.Run();
      // A linked pixel keeps its own strength in edges; the flag 1 goes into linked.
      EXPECT_EQ(l.edges.At(4 + 2 * dx, 4 + 2 * dy), 150) << dx << "," << dy;
      EXPECT_EQ(l.edges.At(9, 9), 0) << dx << "," << dy;
      EXPECT_EQ(l.edges.At(10, 9), 0) << dx << "," << dy;
      EXPECT_EQ(l.linked.At(4 + dx, 4 + dy), 1) << dx << "," << dy;
    }
}

TEST(StrokeDetailMapsTest, BorderPixelsNeitherStartNorCarryAnEdge) {
  // A strong border pixel beside a weak interior one, and a weak interior
  // pair joined only through the border.
  Linking l;
  l.edges.At(0, 4) = 250;
  l.edges.At(1, 4) = 150;
  l.edges.At(5, 1) = 250;
  l.edges.At(6, 0) = 150;
  l.edges.At(7, 1) = 150;
  l.Run();
  EXPECT_EQ(l.edges.At(1, 4), 0);
  EXPECT_EQ(l.edges.At(5, 1), 250);
  EXPECT_EQ(l.edges.At(7, 1), 0);
  EXPECT_EQ(l.linked.At(0, 4), 0);
  // Row 0 has no row above it, so growth must not enter a border pixel and go on to that pixel's
  // neighbours.
  EXPECT_EQ(l.visited.At(6, 0), 0);
}

TEST(StrokeDetailMapsTest, WiderPixelStridesLinkAlike) {
  // Every other sample of two-channel buffers, against plain maps.
  const Rect r(2, 3, 40, 31);
  // Neighbouring pixels lie two samples apart here, so code that stepped by one sample would read
  // the other channel.
  auto strided = [&r] {
    auto map = std::make_unique<ByteMap>(KWImageBuffer(r, 1, 2));
    map->Fill(0, r);
    return map;
  };
  auto edgesWide = strided(), visitedWide = strided(), linkedWide = strided();
  Linking plain(r);
  unsigned state = 12345;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      // Unsigned arithmetic wraps, so the fixed seed repeats the same pattern on each run. The low
      // bits of such a generator have short cycles, hence the shift before the value is cut to
      // 0..3.
      state = state * 1103515245u + 12345u;
      const int v = int((state >> 16) % 4);
      // The four values lie on all sides of the levels 100 and 200: empty, below low, between the
      // two, and above high.
      const unsigned char value = static_cast<unsigned char>(v == 0 ? 0 : v == 1 ? 90 : v == 2 ? 150 : 230);
      plain.edges.At(x, y) = value;
      edgesWide->At(x, y) = value;
    }
  plain.Run();
  DummyAbortTester abort;
  NullProgressSink sink;
  HysteresisThreshold(plain.maps, *edgesWide, *visitedWide, *linkedWide, &abort, &sink);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      EXPECT_EQ(edgesWide->At(x, y), plain.edges.At(x, y)) << x << "," << y;
      EXPECT_EQ(linkedWide->At(x, y), plain.linked.At(x, y)) << x << "," << y;
      EXPECT_EQ(visitedWide->At(x, y), plain.visited.At(x, y)) << x << "," << y;
    }
}

TEST(StrokeDetailMapsTest, LongSpiralLinksFromOneStrongEnd) {
  // A square spiral with one-pixel gaps between its turns, 100 000 pixels
  // long, strong only at its outer end: the growth runs its whole length.
  const int side = 452;
  const Rect r(0, 0, side, side);
  ByteMap edges(r), visited(r), linked(r);
  edges.Fill(0, r);
  visited.Fill(0, r);
  linked.Fill(0, r);
  int left = 1, top = 1, right = side - 2, bottom = side - 2;
  int count = 0;
  Point last{};
  auto put = [&](int x, int y) {
    // Past the limit a call does nothing, so last stays at the final pixel drawn while the loops
    // run out.
    if (count >= 100000) return;
    edges.At(x, y) = count == 0 ? 255 : 150;
    last = Point{x, y};
    ++count;
  };
  while (left <= right && top <= bottom && count < 100000) {
    for (int x = left; x <= right; ++x) put(x, top);
    for (int y = top + 1; y <= bottom; ++y) put(right, y);
    for (int x = right - 1; x >= left; --x) put(x, bottom);
    // Stops two rows below the top so that the turn does not close on itself; the single pixel
    // after it leads to the next turn. The first turn draws 450 + 449 + 449 + 447 + 1 = 1796
    // pixels, ending at (2, 3), and the next starts at (3, 3).
    for (int y = bottom - 1; y >= top + 2; --y) put(left, y);
    put(left + 1, top + 2);
    left += 2;
    top += 2;
    right -= 2;
    bottom -= 2;
  }
  ASSERT_EQ(count, 100000);
  StrokeDetailMaps maps;
  maps.lowLevel = 100;
  maps.highLevel = 200;
  DummyAbortTester abort;
  NullProgressSink sink;
  // Growth that recursed once per pixel would nest close to 100 000 calls here.
  HysteresisThreshold(maps, edges, visited, linked, &abort, &sink);
  EXPECT_EQ(NonZero(edges).size(), 100000u);
  EXPECT_EQ(edges.At(last.x, last.y), 150);
}

TEST(StrokeDetailMapsTest, AbortLeavesByTheRenderAbort) {
  const Rect r(0, 0, 8, 8);
  const Fields f(r, 0.5f);
  auto grey = Filled<unsigned short>(r, 0);
  StrokeDetailMaps maps;
  ByteMap edges(r);
  AlwaysAbort abort;
  NullProgressSink sink;
  // The exception has to reach the caller. The same maps then go to the sketch builder, which must
  // leave in the same way.
  EXPECT_THROW(BuildStrokeDetailMaps(maps, edges, *f.strength, *f.dx, *f.dy, 0.9f, true, &abort, &sink),
               RenderAbortException);
  EXPECT_THROW(BuildSketchDetailMaps(maps, edges, *f.strength, *grey, 0.9f, true, &abort, &sink),
               RenderAbortException);
}

TEST(StrokeDetailMapsTest, BoundingBoxOfQuadEnclosesThePoints) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Minimums round down and maximums round up, so 0.5 to 2.2 becomes 0 to 3, and -2.25 becomes -3.
  // Whole coordinates stay as they are, values beyond int end at its limits, and a quad of NaN
  // gives an empty rectangle.
  const struct { const char* name; PointD a, b, c, d; Rect expected; } cases[] = {
      {"axis-aligned", {0.5, 0.5}, {2.2, 0.5}, {2.2, 3.7}, {0.5, 3.7}, Rect(0, 0, 3, 4)},
      {"negative and whole", {-1.5, 2}, {1, -2.25}, {3, 2}, {1, 6}, Rect(-2, -3, 3, 6)},
      {"far off saturates", {-1e300, 0}, {1e300, 1}, {0, 0}, {0, 0}, Rect(INT32_MIN, 0, INT32_MAX, 1)},
      {"NaN corners", {nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}, Rect(0, 0, 0, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(BoundingBoxOfQuad(c.a, c.b, c.c, c.d), c.expected) << c.name;
}

}  // namespace
