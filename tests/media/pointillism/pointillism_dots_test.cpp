// The dots of one layer on small hand-made feature images: flat areas,
// colour edges, transparent pixels, the seed spacing and the repeatability.
#include <gtest/gtest.h>

#include <QThreadPool>

#include <cmath>
#include <cstring>
#include <vector>

#include "image/render_exception.h"
#include "media/pointillism/pointillism_dots.h"
#include "pointillism_test_support.h"

namespace {

constexpr float kSize = 6.0f;
constexpr float kLength = 1.75f;

// Hand-made feature images over a working rectangle at the origin: a flat
// colour, the orientation all zero (a flat tensor).
struct Features {
  Features(int width, int height, bool alpha)
      : rect(0, 0, width, height),
        colour(PixelFormat(kColorModelRGB, 3, alpha, 1, alpha ? 0 : 1), rect),
        x(rect),
        y(rect) {
    Paint(rect, 120, 80, 40, 255);
    x.Fill(0.0f, rect);
    y.Fill(0.0f, rect);
  }
  void Paint(const Rect& area, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    for (int py = area.top; py < area.bottom; ++py)
      for (int px = area.left; px < area.right; ++px) {
        unsigned char* p = colour.PixelAddress(px, py);
        p[0] = r;
        p[1] = g;
        p[2] = b;
        if (colour.format.hasAlpha) p[3] = a;
      }
  }
  PointillismFeatureImages Images() const { return {&colour, &x, &y}; }

  Rect rect;
  Image<unsigned char> colour;
  SingleChannelImage<float> x, y;
};

StrokeSettings Settings(const Rect& work, int seed = 5) {
  StrokeSettings s;
  s.documentRect = work;
  s.workRect = work;
  s.seed = seed;
  return s;
}

template <typename T = unsigned char>
std::vector<BrushDab> Dots(const Features& f, float coverage = 0.5f, float variation = 0.0f,
                           float length = kLength, float size = kSize, int seed = 5) {
  RenderContext<T> context;
  NullProgressSink progress;
  std::vector<BrushDab> dots;
  GeneratePointillismDots<T>(dots, size, context, Settings(f.rect, seed), f.Images(), coverage, variation, length,
                             1.0f, progress);
  return dots;
}

bool Same(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].dx != b[i].dx ||
        a[i].dy != b[i].dy || std::memcmp(a[i].color.data, b[i].color.data, 3) != 0)
      return false;
  return true;
}

TEST(PointillismDotsTest, SpacingFollowsTheCoverage) {
  const struct {
    float size, coverage, spacing;
  } cases[] = {
      {10.0f, 1.0f, 2.5f},   // 0.25 s
      {10.0f, 0.0f, 6.0f},   // 0.6 s
      {10.0f, 0.5f, 4.25f},  // the default coverage
      {1.0f, 1.0f, 0.4f},    // never below 0.4 px
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(PointillismDotSpacing(c.size, c.coverage), c.spacing) << c.size << " " << c.coverage;
  const Features f(80, 60, false);
  EXPECT_GT(Dots(f, 1.0f).size(), 3 * Dots(f, 0.0f).size());
}

TEST(PointillismDotsTest, AFlatAreaGivesFullLengthDotsAlongX) {
  const Features f(80, 60, false);
  const std::vector<BrushDab> dots = Dots(f);
  ASSERT_GT(dots.size(), size_t(100));
  const float G = kSize * kLength;
  bool outside = false;
  for (const BrushDab& d : dots) {
    ASSERT_EQ(d.dy, 0.0f);
    ASSERT_GE(d.width, kSize);
    ASSERT_LE(d.width, kSize * 1.3f);
    // ceil(G / step) steps of 0.5 G / size: at least G, less than one step more.
    const float step = 0.5f * G / d.width;
    ASSERT_GE(2.0f * d.dx, G - 1e-3f);
    ASSERT_LT(2.0f * d.dx, G + step);
    outside = outside || d.x < 0.0f || d.x >= 80.0f || d.y < 0.0f || d.y >= 60.0f;
  }
  // The seeds reach ceil(s) beyond the working rectangle and stay dots.
  EXPECT_TRUE(outside);
}

TEST(PointillismDotsTest, AColourEdgeStopsTheTracing) {
  // Left dark, right light from x = 40; an edge along y leaves the tensor
  // formula without a direction, so dots run along x into the edge.
  Features f(80, 60, false);
  f.Paint(Rect(40, 0, 80, 60), 250, 250, 250, 255);
  const float G = kSize * kLength;
  int stoppedAtOnce = 0;
  for (const BrushDab& d : Dots(f)) {
    if (!(d.x > 2.0f && d.x < 39.5f && d.y > 2.0f && d.y < 57.0f)) continue;
    const float step = 0.5f * G / d.width;
    const float reach = 2.0f * d.dx;
    if (int(d.x + step) >= 40) {
      // The first step crosses: the offset is that one step.
      EXPECT_FLOAT_EQ(reach, step) << d.x;
      ++stoppedAtOnce;
    } else if (reach <= d.width) {
      // Shorter dots were not moved back: they end on the first light pixel.
      EXPECT_GE(int(d.x + reach + 1e-4f), 40) << d.x;
      EXPECT_LT(int(d.x + reach - step + 1e-4f), 40) << d.x;
    }
  }
  EXPECT_GT(stoppedAtOnce, 0);
}

TEST(PointillismDotsTest, TransparentPixelsGiveNoDots) {
  Features f(80, 60, true);
  f.Paint(Rect(0, 0, 40, 60), 0, 0, 0, 0);
  const std::vector<BrushDab> dots = Dots(f);
  ASSERT_FALSE(dots.empty());
  // Seeds left of the transparent half's last column sample it.
  for (const BrushDab& d : dots) EXPECT_GE(std::floor(d.x + 0.5f) + 1.0f, 40.0f) << d.x;
  for (const BrushDab& d : dots) EXPECT_EQ(d.color.data[3], 255);
  Features clear(30, 20, true);
  clear.Paint(clear.rect, 0, 0, 0, 0);
  EXPECT_TRUE(Dots(clear).empty());
}

TEST(PointillismDotsTest, ColoursComeFromThePixelUnderTheSeed) {
  const Features f(50, 40, false);
  for (const float variation : {0.0f, 1.0f}) {
    int far = 0;
    for (const BrushDab& d : Dots(f, 0.5f, variation)) {
      int largest = 0;
      const int source[3] = {120, 80, 40};
      for (int k = 0; k < 3; ++k) largest = std::max(largest, std::abs(int(d.color.data[k]) - source[k]));
      // No variation: only the round trip through Lab.
      if (variation == 0.0f) {
        EXPECT_LE(largest, 1);
      }
      far += largest > 10;
    }
    if (variation > 0.0f) {
      EXPECT_GT(far, 0);
    }
  }
}

TEST(PointillismDotsTest, TheSameArgumentsGiveTheSameListInBothDepths) {
  Features f(90, 70, true);
  f.Paint(Rect(30, 20, 60, 50), 10, 200, 90, 255);
  const std::vector<BrushDab> a = Dots(f, 0.5f, 0.3f);
  EXPECT_TRUE(Same(a, Dots(f, 0.5f, 0.3f)));
  EXPECT_TRUE(Same(a, Dots<unsigned short>(f, 0.5f, 0.3f)));
  EXPECT_FALSE(Same(a, Dots(f, 0.5f, 0.3f, kLength, kSize, 6)));
}

// Thousands of dots are traced in bands on the pool: what the helpers trace
// lands in each dot's own place, and the size and colour streams keep the
// dots' order, so a pool of one and a pool of eight give the same list.
TEST(PointillismDotsTest, DotsTracedInBandsMatchThoseOfOneThread) {
  Features f(400, 300, true);
  f.Paint(Rect(60, 40, 200, 180), 10, 200, 90, 255);
  f.Paint(Rect(250, 100, 330, 260), 0, 0, 0, 0);
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int threads = pool.maxThreadCount();
  pool.setMaxThreadCount(1);
  const std::vector<BrushDab> alone = Dots(f, 0.5f, 0.3f);
  pool.setMaxThreadCount(8);
  const std::vector<BrushDab> shared = Dots(f, 0.5f, 0.3f);
  pool.setMaxThreadCount(threads);
  EXPECT_GT(alone.size(), size_t(10000));
  EXPECT_TRUE(Same(alone, shared));
}

TEST(PointillismDotsTest, AWorkingRectangleWithoutInsideLeavesTheListAlone) {
  const Features f(2, 2, false);
  RenderContext<unsigned char> context;
  NullProgressSink progress;
  std::vector<BrushDab> dots(3);
  GeneratePointillismDots<unsigned char>(dots, kSize, context, Settings(f.rect), f.Images(), 0.5f, 0.0f, kLength,
                                         1.0f, progress);
  EXPECT_EQ(dots.size(), size_t(3));
}

class AlwaysAborted : public AbortTester {
 public:
  bool IsAborted() override { return true; }
};

TEST(PointillismDotsTest, AnAbortLeaves) {
  const Features f(40, 30, false);
  RenderContext<unsigned char> context;
  AlwaysAborted aborted;
  context.abortTester = &aborted;
  NullProgressSink progress;
  std::vector<BrushDab> dots;
  EXPECT_THROW(GeneratePointillismDots<unsigned char>(dots, kSize, context, Settings(f.rect), f.Images(), 0.5f, 0.0f,
                                                      kLength, 1.0f, progress),
               RenderAbortException);
}

}  // namespace
