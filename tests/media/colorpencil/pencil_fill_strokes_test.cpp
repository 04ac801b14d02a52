#include "media/colorpencil/pencil_fill_strokes.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "color_pencil_test_support.h"

namespace {

Pixel<unsigned char> Rgba(int r, int g, int b, int a, int straight = 1) {
  Pixel<unsigned char> p(PixelFormat(kColorModelRGB, 3, true, straight, 1));
  p.data[0] = uint8_t(r), p.data[1] = uint8_t(g), p.data[2] = uint8_t(b), p.data[3] = uint8_t(a);
  return p;
}

TEST(PosterizeDabColorTest, BandsHueSaturationAndValue) {
  // Saturation 100/255 at full value: 8 steps give 0.5, 15 steps 0.4.
  const struct {
    float variation;
    int green;
  } cases[] = {{0.0f, 128}, {1.0f, 153}};
  for (const auto& c : cases) {
    Pixel<unsigned char> p = Rgba(255, 155, 155, 255);
    PosterizeDabColor(p, c.variation);
    EXPECT_EQ(p.data[0], 255) << c.variation;
    EXPECT_NEAR(p.data[1], c.green, 1) << c.variation;
    EXPECT_EQ(p.data[1], p.data[2]) << c.variation;
    EXPECT_EQ(p.data[3], 255);
  }
  // A grey keeps no hue or saturation; its value falls to the band below.
  Pixel<unsigned char> grey = Rgba(128, 128, 128, 255);
  PosterizeDabColor(grey, 0.5f);
  EXPECT_NEAR(grey.data[0], 127, 1);
  EXPECT_EQ(grey.data[0], grey.data[1]);
  EXPECT_EQ(grey.data[1], grey.data[2]);
}

TEST(PosterizeDabColorTest, APremultipliedColourIsBandedStraightAndPremultipliedAgain) {
  Pixel<unsigned char> straight = Rgba(200, 40, 90, 255);
  PosterizeDabColor(straight, 0.25f);
  Pixel<unsigned char> half = Rgba((200 * 128 + 127) / 255, (40 * 128 + 127) / 255, (90 * 128 + 127) / 255, 128, 0);
  PosterizeDabColor(half, 0.25f);
  EXPECT_EQ(half.format.straightAlpha, 0);
  EXPECT_EQ(half.data[3], 128);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(half.data[c], (straight.data[c] * 128 + 127) / 255, 1) << c;
  // A transparent premultiplied colour is banded as it is.
  Pixel<unsigned char> clear = Rgba(0, 0, 0, 0, 0);
  PosterizeDabColor(clear, 0.25f);
  EXPECT_EQ(clear.data[3], 0);
}

TEST(PosterizeDabColorTest, HostileVariationsAndFewChannelsStayDefined) {
  for (const float v : {-5.0f, -2.2f, 3.0f, NAN, INFINITY}) {
    Pixel<unsigned char> p = Rgba(10, 200, 30, 255);
    PosterizeDabColor(p, v);
    EXPECT_EQ(p.data[3], 255) << v;
    EXPECT_GE(PosterizeThreshold(v), 0.0f) << v;
    EXPECT_LE(PosterizeThreshold(v), 1.0f) << v;
  }
  Pixel<unsigned char> grey(PixelFormat(kColorModelGray, 1, true, 1, 1));
  grey.data[0] = 77, grey.data[1] = 255;
  PosterizeDabColor(grey, 1.0f);
  EXPECT_EQ(grey.data[0], 77);
}

TEST(PosterizeDabColorTest, VariationZeroPosterisesNothingAndOneEverything) {
  EXPECT_EQ(PosterizeThreshold(0.0f), 1.0f);
  EXPECT_LT(PosterizeThreshold(1.0f), 1e-6f);
  EXPECT_NEAR(PosterizeThreshold(0.5f), 0.5f / 5.0f, 1e-6f);
}

// Flat feature images over one rectangle, as the set-up makes them.
struct Features {
  explicit Features(const Rect& r, unsigned char value = 120, unsigned short lum = 16000)
      : colour(PixelFormat(kColorModelRGB, 3, true, 1, 1), r), strength(r), luminance(r) {
    Pixel<unsigned char> p(colour.format);
    p.data[0] = value, p.data[1] = value, p.data[2] = value, p.data[3] = 255;
    colour.FillRect(p, r);
    strength.Fill(0.0f, r);
    luminance.Fill(lum, r);
  }
  template <typename T = unsigned char>
  std::vector<BrushDab> Generate(float coverage, float curvature, int direction, float variation, int seed = 3,
                                 std::vector<BrushDab> out = {}) {
    RenderContext<T> context;
    NullProgressSink silent;
    GeneratePencilFillStrokes<T>(out, 4.0f, context, colour, strength, luminance, 1.5f, lengthFactor, coverage,
                                 curvature, direction, variation, seed, silent);
    return out;
  }
  double lengthFactor = 2.0;
  Image<unsigned char> colour;
  SingleChannelImage<float> strength;
  SingleChannelImage<unsigned short> luminance;
};

bool SameDabs(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const BrushDab &p = a[i], &q = b[i];
    if (!(p.x == q.x && p.y == q.y && p.width == q.width && p.dx == q.dx && p.dy == q.dy)) return false;
    if (std::memcmp(p.color.data, q.color.data, size_t(p.color.format.totalChannels)) != 0) return false;
  }
  return true;
}

// FNV-1a over every dab's geometry and colour bytes.
uint32_t DabsHash(const std::vector<BrushDab>& dabs) {
  uint32_t hash = 2166136261u;
  const auto add = [&](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<const unsigned char*>(p)[i]) * 16777619u;
  };
  for (const BrushDab& d : dabs) {
    const float values[5] = {d.x, d.y, d.width, d.dx, d.dy};
    add(values, sizeof values);
    add(d.color.data, size_t(d.color.format.totalChannels));
  }
  return hash;
}
constexpr uint32_t kOneWalkDabsHash = 75587402u;

TEST(PencilFillStrokesTest, StrokesCoverTheGrownRectangleAcrossTheDirection) {
  Features f(Rect(0, 0, 60, 40));
  const std::vector<BrushDab> dabs = f.Generate(1.0f, 0.0f, 45, 0.0f);
  ASSERT_GT(dabs.size(), 200u);
  const double base = 4.0, lengthBase = 2.0 * base;
  // Unbent and unjittered the stroke runs along (-cos d, sin d).
  const double ux = -std::cos(45 * 0.017453292), uy = std::sin(45 * 0.017453292);
  bool outside = false;
  for (const BrushDab& d : dabs) {
    EXPECT_GE(d.x, -4.0f);
    EXPECT_LT(d.x, 64.0f);
    outside = outside || d.x < 0.0f || d.y < 0.0f;
    const double length = std::hypot(d.dx, d.dy);
    EXPECT_GE(length, 0.5 * lengthBase - 1e-3);
    EXPECT_LE(length, 1.5 * lengthBase + 1e-3);
    // Curvature 0: only the jitter of at most 0.125 x sqrt(2) turns it.
    EXPECT_GT((d.dx * ux + d.dy * uy) / length, 0.85);
    EXPECT_GE(d.width, 0.75f * 4.0f - 1e-4f);
    EXPECT_LE(d.width, 1.25f * 4.0f + 1e-4f);
    // Variation 0: no posterisation, and a jitter of strength 0.
    EXPECT_NEAR(d.color.data[0], 120, 1);
  }
  EXPECT_TRUE(outside);
}

TEST(PencilFillStrokesTest, TheSameSeedGivesTheSameStrokesInBothDepths) {
  Features f(MakeSamplePicture8(80, 50)->GetRect());
  f.colour.CopyFrom(*MakeSamplePicture8(80, 50));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) {
      f.luminance.At(x, y) = (unsigned short)(x * 400);
      f.strength.At(x, y) = float(y) / 50.0f;
    }
  const auto eight = f.Generate<unsigned char>(0.5f, 0.6f, 30, 0.4f);
  EXPECT_FALSE(eight.empty());
  EXPECT_TRUE(SameDabs(eight, f.Generate<unsigned short>(0.5f, 0.6f, 30, 0.4f)));
  EXPECT_TRUE(SameDabs(eight, f.Generate<unsigned char>(0.5f, 0.6f, 30, 0.4f)));
  EXPECT_FALSE(SameDabs(eight, f.Generate<unsigned char>(0.5f, 0.6f, 30, 0.4f, 4)));
}

// Thousands of dabs are made in bands on the pool, each from copies of the
// streams as they stood at its seed: a pool of one and a pool of eight give
// the same list, thinned, bent, posterised and jittered alike.
TEST(PencilFillStrokesTest, DabsMadeInBandsMatchThoseOfOneThread) {
  const std::shared_ptr<Image<unsigned char>> picture = MakeSamplePicture8(400, 240);
  Features f(picture->GetRect());
  f.colour.CopyFrom(*picture);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 400; ++x) {
      f.luminance.At(x, y) = (unsigned short)((x * 131 + y * 71) % 32768);
      f.strength.At(x, y) = float((x + y) % 10) / 10.0f;
    }
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int saved = pool.maxThreadCount();
  pool.setMaxThreadCount(1);
  const std::vector<BrushDab> alone = f.Generate(0.5f, 0.6f, 30, 0.7f);
  pool.setMaxThreadCount(8);
  const std::vector<BrushDab> shared = f.Generate(0.5f, 0.6f, 30, 0.7f);
  pool.setMaxThreadCount(saved);
  // More than two bands' worth.
  EXPECT_GT(alone.size(), size_t(9000));
  EXPECT_TRUE(SameDabs(alone, shared));
  // What one walk through the seeds, drawing every stream as it went, gave.
  EXPECT_EQ(DabsHash(alone), kOneWalkDabsHash);
}

TEST(PencilFillStrokesTest, BrightAndTransparentSeedsAreDropped) {
  // Full white luminance is always dropped below full coverage.
  Features white(Rect(0, 0, 40, 40), 255, 32768);
  EXPECT_TRUE(white.Generate(0.9f, 0.0f, 0, 0.0f).empty());
  EXPECT_FALSE(white.Generate(1.0f, 0.0f, 0, 0.0f).empty());
  // Coverage lowers the curve: more of the mid-grey seeds are kept.
  Features grey(Rect(0, 0, 40, 40));
  EXPECT_LT(grey.Generate(0.0f, 0.0f, 0, 0.0f).size(), grey.Generate(0.8f, 0.0f, 0, 0.0f).size());
  Features clear(Rect(0, 0, 40, 40));
  Pixel<unsigned char> none(clear.colour.format);
  clear.colour.FillRect(none, clear.colour.GetRect());
  EXPECT_TRUE(clear.Generate(1.0f, 0.0f, 0, 0.0f).empty());
}

TEST(PencilFillStrokesTest, StrongEdgesWidenAndBendTheStrokes) {
  Features flat(Rect(0, 0, 40, 40));
  Features edged(Rect(0, 0, 40, 40));
  edged.strength.Fill(1.0f, edged.strength.GetRect());
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) edged.luminance.At(x, y) = (unsigned short)(y * 800);
  const auto a = flat.Generate(1.0f, 1.0f, 0, 0.0f);
  const auto b = edged.Generate(1.0f, 1.0f, 0, 0.0f);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(b[i].width, 2.0f * a[i].width, 1e-4f) << i;
    // A vertical gradient: strokes turn to run along the rows.
    EXPECT_GT(std::fabs(b[i].dx), 10.0f * std::fabs(b[i].dy)) << i;
  }
}

// Three times the length: 3^0.8 times fewer seeds, strokes of 0.5 to 1.5
// times 6 x base on a flat patch.
TEST(PencilFillStrokesTest, LongStrokesAreSeededFurtherApart) {
  Features f(Rect(0, 0, 120, 80));
  const size_t shortCount = f.Generate(1.0f, 0.0f, 45, 0.0f).size();
  f.lengthFactor = 6.0;
  const std::vector<BrushDab> dabs = f.Generate(1.0f, 0.0f, 45, 0.0f);
  const double ratio = double(dabs.size()) / double(shortCount);
  EXPECT_NEAR(ratio, std::pow(3.0, -0.8), 0.05);
  for (const BrushDab& d : dabs) {
    const double length = std::hypot(d.dx, d.dy);
    EXPECT_GE(length, 0.5 * 24.0 - 1e-3);
    EXPECT_LE(length, 1.5 * 24.0 + 1e-3);
  }
}

// Dark left half, light right half, strokes running left (direction 0):
// a long stroke of the light side ends before the dark one, unless it is no
// longer than the short strokes (at most 1.5 x 2 x base) would be.
TEST(PencilFillStrokesTest, LongStrokesStopWhereTheColourChanges) {
  Features f(Rect(0, 0, 80, 40), 200);
  Pixel<unsigned char> dark(f.colour.format);
  dark.data[0] = 40, dark.data[1] = 40, dark.data[2] = 40, dark.data[3] = 255;
  f.colour.FillRect(dark, Rect(0, 0, 30, 40));
  f.lengthFactor = 6.0;
  const std::vector<BrushDab> dabs = f.Generate(1.0f, 0.0f, 0, 0.0f);
  int stopped = 0, long_ = 0;
  for (const BrushDab& d : dabs) {
    if (std::floor(d.x + 0.5f) < 31.0f || d.x > 76.0f || d.y < 0.0f || d.y >= 40.0f) continue;
    const float length = std::hypot(d.dx, d.dy);
    ASSERT_LT(d.dx, 0.0f);
    if (d.x + d.dx < 29.0f) {
      EXPECT_LE(length, 12.0f + 1e-3f) << d.x;
      ++stopped;
    }
    long_ += length > 12.0f;
  }
  EXPECT_GT(stopped, 0);
  EXPECT_GT(long_, 50);
}

TEST(PencilFillStrokesTest, ARectangleWithoutInteriorLeavesTheListAlone) {
  Features thin(Rect(0, 0, 2, 30));
  std::vector<BrushDab> kept(3);
  kept[1].x = 9.0f;
  const auto out = thin.Generate(1.0f, 0.0f, 0, 0.0f, 3, kept);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].x, 9.0f);
}

}  // namespace
