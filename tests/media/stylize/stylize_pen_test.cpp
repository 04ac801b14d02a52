// The stylize medium's pieces on small fixtures: the coverage rasteriser and
// its collector, the pen drawer, the pen-stroke widths and samples, the
// set-up's readings of its values and the set-up task run by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "image/random_generator.h"
#include "image/render_exception.h"
#include "image/sample_picture.h"
#include "media/common/brush_media_setup.h"
#include "media/common/medium_stroke_settings.h"
#include "media/stylize/pen_edge_strokes.h"
#include "media/stylize/pen_rasterizer.h"
#include "media/stylize/stylize_setup_task.h"
#include "media/stylize/stylize_stroke_renderer.h"
#include "media/stylize/stylize_traits.h"
#include "paint/analysis/segmenter.h"
#include "params/data_folders.h"
#include "stylize_test_support.h"

namespace {

// Records every pixel it is given, in order.
class RecordingSink : public KWRasterize::IDrawPixel {
 public:
  void DrawPixel(const int point[2], double coverage) override { calls.push_back({{point[0], point[1]}, coverage}); }
  double At(int x, int y) const {
    for (const auto& c : calls)
      if (c.first.first == x && c.first.second == y) return c.second;
    return -1.0;
  }
  std::vector<std::pair<std::pair<int, int>, double>> calls;
};

const Rect kBounds{0, 0, 40, 40};

TEST(PenRasterizerTest, DiscCoverage) {
  const struct {
    double radius;
    int dx;
    double coverage;  // -1: not drawn
  } cases[] = {{3.0, 0, 1.0}, {3.0, 3, -1.0}, {0.75, 0, 0.5}, {3.0, 1, 1.0}};
  for (const auto& c : cases) {
    RecordingSink sink;
    RasterizeDisc(sink, kBounds, PenSample{20.0, 20.0, c.radius}, c.radius, 1.5);
    EXPECT_DOUBLE_EQ(sink.At(20 + c.dx, 20), c.coverage) << c.radius << " at " << c.dx;
  }
  // 2.25 px from the centre of a radius-3 disc: half covered.
  RecordingSink sink;
  RasterizeDisc(sink, kBounds, PenSample{20.0, 20.25, 3.0}, 3.0, 1.5);
  EXPECT_DOUBLE_EQ(sink.At(20, 18), 0.5);
}

TEST(PenRasterizerTest, LinesOfFewerThanTwoSamplesDrawNothing) {
  RecordingSink sink;
  RasterizeWideLine(sink, kBounds, {}, 1.5);
  RasterizeWideLine(sink, kBounds, {PenSample{5, 5, 3}}, 1.5);
  EXPECT_TRUE(sink.calls.empty());
}

// Each touched pixel once, with its largest coverage, rows top-down and x
// ascending; the same pixels as the pieces drawn one by one.
TEST(PenRasterizerTest, CollectorPassesEachPixelOnceWithItsLargestCoverage) {
  const std::vector<PenSample> lines[] = {
      {{10.0, 10.0, 3.0}, {14.0, 12.0, 2.0}, {18.0, 11.0, 4.0}},
      {{5.0, 5.0, 2.0}, {5.0, 5.0, 2.0}},  // two samples on one point
      {{-2.0, 20.0, 5.0}, {3.0, 38.5, 5.0}},  // past the bounds
  };
  for (const auto& samples : lines) {
    RecordingSink collected;
    RasterizeWideLine(collected, kBounds, samples, 1.5);
    ASSERT_FALSE(collected.calls.empty());
    for (size_t i = 1; i < collected.calls.size(); ++i) {
      const auto& a = collected.calls[i - 1].first;
      const auto& b = collected.calls[i].first;
      EXPECT_TRUE(a.second < b.second || (a.second == b.second && a.first < b.first));
    }
    for (const auto& c : collected.calls) {
      EXPECT_TRUE(kBounds.Contains(Point{c.first.first, c.first.second}));
      EXPECT_GE(c.second, 0.0);
      EXPECT_LE(c.second, 1.0);
    }
    // The discs alone never give more than the collected largest value.
    RecordingSink discs;
    for (const auto& s : samples) RasterizeDisc(discs, kBounds, s, s.radius, 1.5);
    for (const auto& d : discs.calls) EXPECT_GE(collected.At(d.first.first, d.first.second), d.second - 1e-12);
  }
}

// The collector gives what an ordered map of the largest values gives, for
// draws in any order, repeats, zeros and negative positions included.
TEST(PenRasterizerTest, CollectorMatchesAnOrderedMapOfLargestValues) {
  RandomGenerator random(17);
  std::map<std::pair<int, int>, double> expected;  // (y, x)
  RecordingSink sink;
  {
    KWRasterize::MaxDrawer collector(sink);
    for (int i = 0; i < 2000; ++i) {
      const int p[2] = {random.NextInt(-5, 6), random.NextInt(-5, 6)};
      const double c = i % 7 == 0 ? 0.0 : random.NextDouble(1.0);
      collector.DrawPixel(p, c);
      auto it = expected.emplace(std::make_pair(p[1], p[0]), c).first;
      it->second = std::max(it->second, c);
    }
    EXPECT_TRUE(sink.calls.empty());  // nothing before the line ends
  }
  ASSERT_EQ(sink.calls.size(), expected.size());
  size_t i = 0;
  for (const auto& e : expected) {
    EXPECT_EQ(sink.calls[i].first, std::make_pair(e.first.second, e.first.first));
    EXPECT_EQ(sink.calls[i].second, e.second);
    ++i;
  }
}

template <typename T>
class PenDrawerTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PenDrawerTest, Depths);

TYPED_TEST(PenDrawerTest, CompositesThePenColour) {
  using T = TypeParam;
  const int full = sizeof(T) == 1 ? 255 : 32768;
  struct Case {
    bool alpha;
    int before[4];
    double coverage;
    int after[4];
  };
  const Case cases8[] = {
      {true, {0, 0, 0, 0}, 0.5, {10, 20, 30, 127}},
      {true, {200, 200, 200, 255}, 1.0, {10, 20, 30, 255}},
      {true, {200, 200, 200, 255}, 0.0, {200, 200, 200, 255}},
      {false, {200, 100, 0, 0}, 0.5, {106, 61, 14, 0}},  // a = 127
  };
  const Case cases16[] = {
      {true, {0, 0, 0, 0}, 0.5, {10, 20, 30, 16384}},
      {true, {200, 200, 200, 32768}, 1.0, {10, 20, 30, 32768}},
      {true, {200, 200, 200, 32768}, 0.0, {200, 200, 200, 32768}},
      {false, {200, 100, 0, 0}, 0.5, {105, 60, 15, 0}},
  };
  for (size_t k = 0; k < 4; ++k) {
    const Case& c = sizeof(T) == 1 ? cases8[k] : cases16[k];
    Image<T> layer(c.alpha ? PixelFormat::RGBA() : PixelFormat::RGB(), Rect{0, 0, 2, 2});
    T* p = layer.PixelAddress(1, 1);
    for (int i = 0; i < layer.format.totalChannels; ++i) p[i] = T(c.before[i]);
    Pixel<T> pen(PixelFormat::RGBA());
    pen[0] = 10;
    pen[1] = 20;
    pen[2] = 30;
    pen[3] = T(full);
    typename StylizeStrokeRenderer<T, unsigned char>::StylizedDrawer drawer(layer, pen, 1.0);
    const int point[2] = {1, 1};
    drawer.DrawPixel(point, c.coverage);
    for (int i = 0; i < layer.format.totalChannels; ++i) EXPECT_EQ(int(p[i]), c.after[i]) << k << " component " << i;
    EXPECT_EQ(drawer.GetBounds(), layer.GetRect());
  }
}

TEST(PenEdgeStrokesTest, WidthsByLengthAndStyle) {
  const struct {
    double base;
    size_t n;
    float w;
    double chord;
    float width;
  } cases[] = {
      {0.5, 4, 10.0f, 1.5, 2.9f},     // 5.8 limited to max(2.9, min(5.8, 1.5))
      {0.5, 4, 10.0f, 100.0, 5.8f},   // 0.58 of the width
      {0.5, 25, 10.0f, 0.0, 10.0f},   // long strokes keep it all
      {0.0, 7, 100.0f, 0.0, 28.0f},   // width base 0: N / 25
      {1.0, 7, 10.0f, 0.0, 10.0f},    // width base 1 keeps the width
      {0.0, 7, 1.0f, 0.0, 2.0f},      // never below 2
  };
  for (const auto& c : cases)
    EXPECT_NEAR(PenStrokeWidth(c.base, c.n, c.w, c.chord), c.width, 1e-5) << c.base << " " << c.n;
}

TEST(PenEdgeStrokesTest, ShortStrokesReachTheMinimumWidth) {
  // A straight edge traced into one long stroke of opaque black.
  const Rect r{0, 0, 60, 40};
  SingleChannelImage<unsigned char> edges(r);
  edges.Fill(0, r);
  for (int x = 5; x < 55; ++x) edges.At(x, 20) = 255;
  SingleChannelImage<unsigned short> luminance(r);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) luminance.At(x, y) = y < 20 ? 0 : 32768;
  Image<unsigned char> working(PixelFormat::RGB(), r);
  PenEdgeStrokes<unsigned char> pen(edges, luminance, working, 1.0, 1.0, 0.5);
  std::vector<CurveStroke> strokes;
  DummyAbortTester abort;
  NullProgressSink silent;
  pen.GenerateStrokes(strokes, 4.0f, &abort, &silent, 3.0f, 4);
  ASSERT_FALSE(strokes.empty());
  for (const CurveStroke& s : strokes) {
    EXPECT_GE(s.width, 3.0);
    EXPECT_EQ(s.points.size() % 3, 1u);
    EXPECT_EQ(int(s.color[0]), 0);
    EXPECT_EQ(int(*s.color.Alpha()), 255);
  }
}

// A soft boundary beside a contour, as a shadow across a cheek lies beside
// the face's outline: both are long, but the weaker one gets a thinner line,
// in proportion to its strength down to the weakest share.
TEST(PenEdgeStrokesTest, WeakerEdgesGetThinnerLines) {
  const Rect r{0, 0, 120, 60};
  SingleChannelImage<unsigned short> luminance(r);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) luminance.At(x, y) = y < 30 ? 0 : 32768;
  Image<unsigned char> working(PixelFormat::RGB(), r);
  DummyAbortTester abort;
  NullProgressSink silent;
  const struct {
    int weak;
    double share;
  } cases[] = {
      {255, 1.0},
      {170, 170.0 / 255.0},
      {60, kWeakestPenShare},  // 60 / 255 is below the weakest share
  };
  for (const auto& c : cases) {
    SingleChannelImage<unsigned char> edges(r);
    edges.Fill(0, r);
    for (int x = 5; x < 115; ++x) {
      edges.At(x, 15) = 255;
      edges.At(x, 45) = static_cast<unsigned char>(c.weak);
    }
    PenEdgeStrokes<unsigned char> pen(edges, luminance, working, 1.0, 1.0, 0.5);
    std::vector<CurveStroke> strokes;
    pen.GenerateStrokes(strokes, 20.0f, &abort, &silent, 3.0f, 4);
    double strong = 0.0, weak = 0.0;
    for (const CurveStroke& s : strokes) (s.points.front().y < 30 ? strong : weak) = s.width;
    ASSERT_GT(strong, 0.0) << c.weak;
    ASSERT_GT(weak, 0.0) << c.weak;
    EXPECT_NEAR(weak / strong, c.share, 1e-6) << c.weak;
  }
}

TEST(PenEdgeStrokesTest, TheStrongLevelIsWhereNineInTenEdgePixelsLie) {
  const Rect r{0, 0, 20, 1};
  SingleChannelImage<unsigned char> edges(r);
  edges.Fill(0, r);
  EXPECT_EQ(StrongEdgeLevel(edges), 0);  // no edges
  for (int x = 0; x < 10; ++x) edges.At(x, 0) = static_cast<unsigned char>(10 * (x + 1));
  EXPECT_EQ(StrongEdgeLevel(edges), 90);  // 9 of the 10 values are at most 90
  EXPECT_EQ(PenStrengthFactor(45.0, 90), 0.5);
  EXPECT_EQ(PenStrengthFactor(200.0, 90), 1.0);
  EXPECT_EQ(PenStrengthFactor(1.0, 90), kWeakestPenShare);
  EXPECT_EQ(PenStrengthFactor(1.0, 0), 1.0);
}

// The farthest any point of the strokes' curves lies from an edge pixel.
double FarthestFromEdges(const std::vector<CurveStroke>& strokes, const SingleChannelImage<unsigned char>& edges) {
  const Rect r = edges.GetRect();
  double farthest = 0.0;
  for (const CurveStroke& s : strokes)
    for (size_t i = 0; i + 3 < s.points.size(); i += 3)
      for (int q = 0; q <= 16; ++q) {
        const double u = q / 16.0, v = 1.0 - u;
        const PointD* P = &s.points[i];
        const double x = v * v * v * P[0].x + 3 * u * v * v * P[1].x + 3 * u * u * v * P[2].x + u * u * u * P[3].x;
        const double y = v * v * v * P[0].y + 3 * u * v * v * P[1].y + 3 * u * u * v * P[2].y + u * u * u * P[3].y;
        double nearest = 1e9;
        for (int ey = r.top; ey < r.bottom; ++ey)
          for (int ex = r.left; ex < r.right; ++ex)
            if (edges.At(ex, ey) != 0) nearest = std::min(nearest, std::hypot(x - ex, y - ey));
        farthest = std::max(farthest, nearest);
      }
  return farthest;
}

// A long edge with a small loop hanging from it, as a pupil's rim hangs from
// an eyelid: the strokes go round the loop instead of cutting across it, and
// the edge still gives one long stroke.
TEST(PenEdgeStrokesTest, StrokesFollowATightLoopOnALongEdge) {
  const Rect r{0, 0, 64, 40};
  SingleChannelImage<unsigned char> edges(r);
  edges.Fill(0, r);
  for (int x = 4; x <= 60; ++x)
    if (x <= 28 || x >= 34) edges.At(x, 12) = 255;
  // A U of radius 3 below the line between x = 28 and 34.
  for (int k = 0; k <= 64; ++k) {
    const double a = 3.14159265358979 * k / 64.0;
    edges.At(int(std::lround(31.0 - 3.0 * std::cos(a))), int(std::lround(12.0 + 3.0 * std::sin(a)))) = 255;
  }
  SingleChannelImage<unsigned short> luminance(r);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) luminance.At(x, y) = y < 12 ? 0 : 32768;
  Image<unsigned char> working(PixelFormat::RGB(), r);
  DummyAbortTester abort;
  NullProgressSink silent;
  for (const double stepFactor : {0.75, 0.9, 1.25}) {
    PenEdgeStrokes<unsigned char> pen(edges, luminance, working, stepFactor, 1.0, 0.5);
    std::vector<CurveStroke> strokes;
    pen.GenerateStrokes(strokes, 6.4f, &abort, &silent, 3.0f, 4);
    ASSERT_EQ(strokes.size(), 1u) << stepFactor;
    EXPECT_GE(strokes[0].points.size(), 13u) << stepFactor;
    EXPECT_LE(FarthestFromEdges(strokes, edges), 1.5) << stepFactor;
  }
  // A straight edge keeps its few points a step apart: 57 pixels in 9 steps
  // of at least 5.76, the ends lengthened by 1.28.
  SingleChannelImage<unsigned char> line(r);
  line.Fill(0, r);
  for (int x = 4; x <= 60; ++x) line.At(x, 12 + (x - 4) / 8) = 255;
  PenEdgeStrokes<unsigned char> pen(line, luminance, working, 0.9, 1.0, 0.5);
  std::vector<CurveStroke> strokes;
  pen.GenerateStrokes(strokes, 6.4f, &abort, &silent, 3.0f, 4);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].points.size(), 3u * 9u + 1u);
  EXPECT_LE(FarthestFromEdges(strokes, line), 1.3);
}

TEST(StylizeValuesTest, QuantileStepAndWidthFactor) {
  EXPECT_NEAR(PenEdgeQuantile(0.7f), 0.762f, 1e-6);
  EXPECT_NEAR(PenEdgeQuantile(1.0f), 0.66f, 1e-6);
  EXPECT_EQ(PenEdgeQuantile(0.0f), 1.0f);
  EXPECT_EQ(PenStepFactor(1.0f), 0.75);
  EXPECT_EQ(PenStepFactor(0.0f), 1.25);
  EXPECT_EQ(StylizeClusterCount(0), 3);
  EXPECT_EQ(StylizeClusterCount(1000000), 12);
  const struct {
    int style;
    double a, t, f;
  } cases[] = {
      {0, 0.0, 1.0, 0.75}, {0, 0.0, 0.0, 1.0}, {0, 1.0, 1.0, 0.0},
      {2, 0.0, 0.5, 1.0},  {2, 0.0, 1.0, 0.675},  // one half-wave at A = 0
      {1, 0.7, 0.9, 1.0},  {5, 0.7, 0.3, 1.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(PenWidthFactor(c.style, c.a, c.t), c.f, 1e-6) << c.style << " " << c.t;
}

TEST(StylizeValuesTest, PenSamplesFollowTheStroke) {
  WorkToImageTransform t;
  CurveStroke stroke;
  stroke.width = 4.0;
  stroke.points = {{0, 0}, {4, 0}, {11, 0}, {15, 0}};
  std::vector<PenSample> samples;
  StylizeStrokeRenderer<unsigned char, unsigned char>::PenSamples(stroke, 1, 0.0, 1.0, 1.0f, t, samples);
  ASSERT_EQ(samples.size(), 4u);
  for (const PenSample& s : samples) {
    EXPECT_NEAR(s.y, 0.0, 1e-9);
    EXPECT_NEAR(s.radius, samples[0].radius, 1e-9);  // constant width for style 1
  }
  EXPECT_LT(samples.back().x, 15.0);  // the end point is left out
  stroke.points.clear();
  StylizeStrokeRenderer<unsigned char, unsigned char>::PenSamples(stroke, 1, 0.0, 1.0, 1.0f, t, samples);
  EXPECT_TRUE(samples.empty());
}

// The renderer on a 24 x 24 layer: a source of grey 126 on the left and 128
// on the right, no strokes.
template <typename T>
struct RendererFixture {
  explicit RendererFixture(int mode, int threshold) {
    params = stylize_test::StylizeDefaults(mode);
    params.insert(Code::STtr, threshold);
    settings.parameters = params;
    settings.documentRect = settings.workRect = kRect;
    context.filterRect = context.renderRect = kRect;
    context.scale = 1.0;
    context.parameters = &params;
    const int scale = sizeof(T) == 1 ? 1 : 128;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        for (int c = 0; c < 3; ++c) source.PixelAddress(x, y)[c] = T((x < 12 ? 126 : 128) * scale);
    Pixel<T> start(layer.format);
    start.Fill(T(sizeof(T) == 1 ? 200 : 200 * 128));
    layer.FillRect(start, kRect);
  }
  void Render() { renderer.Render(context, settings, layer, source, data, nullptr); }
  int Alpha(int x, int y) const { return int(layer.PixelAddress(x, y)[3]); }

  static constexpr Rect kRect{0, 0, 24, 24};
  ParameterMap params;
  StrokeSettings settings;
  RenderContext<T> context;
  StylizePipelineData<T> data;
  Image<T> source{PixelFormat::RGB(), kRect};
  Image<T> layer{PixelFormat::RGBA(), kRect};
  StylizeStrokeRenderer<T, unsigned char> renderer;
};

template <typename T>
class StylizeRendererTest : public ::testing::Test {};
TYPED_TEST_SUITE(StylizeRendererTest, Depths);

TYPED_TEST(StylizeRendererTest, LineArtShadesBelowTheThreshold) {
  using T = TypeParam;
  const int full = sizeof(T) == 1 ? 255 : 32768;
  {
    // STtr 100: threshold 127 of 255, so grey 126 is shaded and 128 is not.
    RendererFixture<T> f(Code::STla, 100);
    f.Render();
    EXPECT_EQ(f.Alpha(3, 12), full);
    EXPECT_EQ(f.Alpha(20, 12), 0);
    EXPECT_EQ(int(f.layer.PixelAddress(3, 12)[0]), 0);  // the pen colour
  }
  {
    // STtr 0: the whole layer transparent.
    RendererFixture<T> f(Code::STla, 0);
    f.Render();
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(f.Alpha(x, y), 0) << x << "," << y;
  }
  {
    // Colour mode keeps the layer the tile task prepared.
    RendererFixture<T> f(Code::STcm, 100);
    f.Render();
    EXPECT_EQ(f.Alpha(3, 12), sizeof(T) == 1 ? 200 : 200 * 128);
  }
}

// The threshold is a lightness: STtr 100 shades below grey 127 (L* 53). A
// saturated green (L* 57) and magenta (L* 60) stay paper although their
// weighted stored values (94 and 105) lie below 127; navy (L* 19) is shaded.
TYPED_TEST(StylizeRendererTest, LineArtShadesColoursByTheirLightness) {
  using T = TypeParam;
  const int full = sizeof(T) == 1 ? 255 : 32768;
  const int scale = sizeof(T) == 1 ? 1 : 128;
  const struct {
    const char* name;
    int r, g, b;
    bool shaded;
  } cases[] = {
      {"green", 0, 160, 0, false},
      {"magenta", 255, 0, 255, false},
      {"navy", 1, 39, 114, true},
      {"grey 126", 126, 126, 126, true},
      {"grey 128", 128, 128, 128, false},
  };
  for (const auto& c : cases) {
    RendererFixture<T> f(Code::STla, 100);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        T* p = f.source.PixelAddress(x, y);
        p[0] = T(c.r * scale);
        p[1] = T(c.g * scale);
        p[2] = T(c.b * scale);
      }
    f.Render();
    EXPECT_EQ(f.Alpha(12, 12), c.shaded ? full : 0) << c.name;
  }
}

TYPED_TEST(StylizeRendererTest, NoBackgroundLinesAtZeroButAreaLinesStay) {
  using T = TypeParam;
  CurveStroke line;
  line.width = 6.0;
  line.points = {{2, 12}, {8, 12}, {16, 12}, {22, 12}};
  for (const int lines : {0, 70}) {
    RendererFixture<T> f(Code::STcm, 20);
    f.params.insert(Code::STnl, lines);
    f.settings.parameters = f.params;
    f.renderer.backgroundStrokes = {line};
    f.Render();
    const bool drawn = f.layer.PixelAddress(12, 12)[0] == 0;
    EXPECT_EQ(drawn, lines != 0) << lines;
  }
}

TYPED_TEST(StylizeRendererTest, ALayerTwoPixelsWideIsLeftAlone) {
  using T = TypeParam;
  RendererFixture<T> f(Code::STla, 100);
  Image<T> thin(PixelFormat::RGBA(), Rect{0, 0, 2, 24});
  Pixel<T> v(thin.format);
  v.Fill(T(7));
  thin.FillRect(v, thin.GetRect());
  f.renderer.Render(f.context, f.settings, thin, f.source, f.data, nullptr);
  EXPECT_EQ(int(thin.PixelAddress(1, 5)[3]), 7);
}

// Aborts from the given poll on.
class CountingAbort : public AbortTester {
 public:
  explicit CountingAbort(int abortAt) : abortAt_(abortAt) {}
  bool IsAborted() override { return abortAt_ > 0 && ++polls_ >= abortAt_; }

 private:
  int abortAt_;
  int polls_ = 0;
};

template <typename T>
class ExposedSetupTask : public StylizeSetupTask<T> {
 public:
  using StylizeSetupTask<T>::StylizeSetupTask;
  using StylizeSetupTask<T>::RunOneOff;
};

template <typename T>
class SetupHarness {
 public:
  SetupHarness() {
    SetFactoryDataFolder(stylize_test::FactoryData());
    params = stylize_test::StylizeDefaults();
    data.canvasEnabled = true;
  }
  ~SetupHarness() { SetFactoryDataFolder(QString()); }

  void Run(AbortTester* abort = nullptr) {
    RenderContext<T> context;
    context.filterRect = context.renderRect = Rect(0, 0, 300, 200);
    context.scale = 1.0;
    context.parameters = &params;
    context.abortTester = abort;
    data.maskLayers.FromText(GetStringParameter(params, Code::PBco));
    const int keys[] = {Code::PBm1, Code::PBm2, Code::PBm3};
    for (int i = 0; i < 3; ++i) data.maskLayers.ParseLayerStrokes(i, GetStringParameter(params, keys[i]));
    if (!data.workingImage) {
      StrokeSettings s;
      SetupMediumStrokeSettings<StylizeTraits>(s, params, context, true, 1.0);
      data.workingImage = MakeSamplePicture8(s.workRect.Width(), s.workRect.Height());
    }
    ExposedSetupTask<T> task(nullptr, &context);
    task.RunOneOff(data);
  }

  ParameterMap params;
  StylizePipelineData<T> data;
};

template <typename T>
class StylizeSetupTest : public ::testing::Test {};
TYPED_TEST_SUITE(StylizeSetupTest, Depths);

TYPED_TEST(StylizeSetupTest, AnAbortedBuildIsRedoneByTheNextRun) {
  SetupHarness<TypeParam> h;
  CountingAbort abort(3);
  EXPECT_THROW(h.Run(&abort), RenderAbortException);
  const auto partial = h.data.strokeRenderer;
  h.Run();
  ASSERT_TRUE(h.data.strokeRenderer && h.data.segmenter);
  EXPECT_NE(h.data.strokeRenderer, partial);
  EXPECT_EQ(h.data.segmenter->clusterCount, 8);
  EXPECT_FALSE(h.data.strokeRenderer->backgroundStrokes.empty());
}

TYPED_TEST(StylizeSetupTest, AreaPenWidthScalesItsTracing) {
  // BEsi 100 traces at 1.5 x the brush, -100 at half; beyond the range held.
  const int values[] = {-1000, -100, 0, 100, 1000};
  std::map<int, double> widest;
  for (const int v : values) {
    SetupHarness<TypeParam> h;
    h.params = stylize_test::WithArea(h.params, {{Code::BEsi, v}, {Code::BEps, 1}, {Code::BEbt, 100}},
                                      stylize_test::WideStroke());
    h.Run();
    ASSERT_EQ(h.data.strokeRenderer->areaStrokes.size(), 1u);
    double w = 0.0;
    for (const CurveStroke& s : h.data.strokeRenderer->areaStrokes[0]) w = std::max(w, s.width);
    widest[v] = w;
  }
  EXPECT_EQ(widest[1000], widest[100]);
  EXPECT_EQ(widest[-1000], widest[-100]);
  EXPECT_GT(widest[100], widest[0]);
  EXPECT_LT(widest[-100], widest[0]);
}

TYPED_TEST(StylizeSetupTest, PosterizationIsHeldToThreeToTwelveClusters) {
  const struct {
    int posterization, clusters;
  } cases[] = {{0, 3}, {8, 8}, {13, 12}, {1000000, 12}};
  for (const auto& k : cases) {
    SetupHarness<TypeParam> h;
    h.params.insert(Code::STcl, k.posterization);
    h.Run();
    ASSERT_TRUE(h.data.segmenter);
    EXPECT_EQ(h.data.segmenter->clusterCount, k.clusters) << k.posterization;
    EXPECT_EQ(h.data.segmenter->iterationLimit, 3);
    EXPECT_EQ(h.data.segmenter->changeThreshold, 100);
  }
}

TYPED_TEST(StylizeSetupTest, LineArtTrainsNothing) {
  SetupHarness<TypeParam> h;
  h.params.insert(Code::STsm, Code::STla);
  h.Run();
  EXPECT_TRUE(h.data.strokeRenderer);
  EXPECT_FALSE(h.data.segmenter);
}

}  // namespace

namespace {

// A dark disc on light paper with a shadow edge running down from under it,
// as a cheek's shading runs down from an eye; softness: the edge's width as
// a share of the picture's.
std::shared_ptr<Image<unsigned char>> DiscAboveAShadow(const Rect& r, int shadowDepth, double softness) {
  auto picture = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), r);
  const double cx = r.left + 0.5 * r.Width(), cy = r.top + 0.3 * r.Height(), radius = 0.12 * r.Height();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      double v = 240.0;
      if (y > cy) v -= shadowDepth / (1.0 + std::exp(-(x - cx) / (softness * r.Width())));
      if (std::hypot(x - cx, y - cy) < radius) v = 30.0;
      unsigned char* p = picture->PixelAddress(x, y);
      p[0] = p[1] = p[2] = static_cast<unsigned char>(std::lround(v));
    }
  return picture;
}

}  // namespace

// The picture is flat but for the disc, so the automatic edge level alone
// would fall to nothing and the faint shadow's banding would become a line
// down the paper; a sharp shadow is still drawn.
TYPED_TEST(StylizeSetupTest, AFaintShadowBelowADarkDiscGetsNoLongLine) {
  SetupHarness<TypeParam> sized;
  sized.Run();
  const Rect r = sized.data.workingImage->GetRect();
  const double discBottom = r.top + 0.42 * r.Height();
  const struct {
    int depth;
    double softness;
    bool drawn;
  } cases[] = {{0, 0.03, false}, {12, 0.03, false}, {120, 0.005, true}};
  for (const auto& c : cases) {
    SetupHarness<TypeParam> h;
    h.params.insert(Code::STnl, 75);
    h.data.workingImage = DiscAboveAShadow(r, c.depth, c.softness);
    h.Run();
    ASSERT_FALSE(h.data.strokeRenderer->backgroundStrokes.empty()) << c.depth;
    double lowest = 0.0;
    for (const CurveStroke& s : h.data.strokeRenderer->backgroundStrokes)
      for (const PointD& p : s.points) lowest = std::max(lowest, p.y);
    EXPECT_EQ(lowest > discBottom + 0.1 * r.Height(), c.drawn) << c.depth << " reaches " << lowest;
  }
}
