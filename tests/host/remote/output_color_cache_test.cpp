/*
 * Checks a cache that remembers a host's colour answers, so that the same question isn't asked
 * twice. A lookup joins source model, components and target model into a text key; a hit turns the
 * stored text back into a colour, while a miss calls the function passed in and stores its answer.
 * The tests pass a counting host as that function, so its counter tells hits from misses. The text
 * helpers are also checked on their own, since a cached colour is only as exact as its trip
 * through text.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "host/remote/color_cache.h"

namespace {

HostColor Color(int16_t a, int16_t b, int16_t c, int16_t d) {
  HostColor color;
  color.components[0] = a;
  color.components[1] = b;
  color.components[2] = c;
  color.components[3] = d;
  return color;
}

// Copied into an array because std::array brings the comparison that EXPECT_EQ needs.
std::array<int16_t, 4> Components(const HostColor& c) {
  return {c.components[0], c.components[1], c.components[2], c.components[3]};
}

// A host that inverts the first component and counts its answers.
struct CountingHost {
  int asked = 0;
  HostColor operator()(const HostColor& in) {
    ++asked;
    HostColor out = in;
    out.components[0] = int16_t(255 - in.components[0]);
    return out;
  }
};

class ColorCacheTest : public ::testing::Test {
 protected:
  ColorCache cache;
  CountingHost host;

  HostColor Convert(int from, const HostColor& in, int to) {
    // Starts at -1 in each component, so a conversion that never writes its result is noticed.
    HostColor out = Color(-1, -1, -1, -1);
    // The host is called inside the lambda and not before it, so it counts a question only when
    // the cache really needs one.
    cache.Convert(from, in, to, out, [&] { return host(in); });
    return out;
  }
};

TEST(ColorCacheTextTest, KeyAndColourTextsRunTheFieldsTogether) {
  // No separator stands between the models and the components: "0", then "10,20,30,0", then "2".
  EXPECT_EQ(ColorCacheKey(0, Color(10, 20, 30, 0), 2), "010,20,30,02");
  EXPECT_EQ(ColorToText(Color(-5, 0, 32767, -32768)), "-5,0,32767,-32768");
}

TEST(ColorCacheTextTest, TextToColourTable) {
  struct Case {
    const char* text;
    std::array<int16_t, 4> expected;
  };
  const Case cases[] = {
      {"1,2,3,4", {1, 2, 3, 4}},
      {"-5,6,-7,8,99", {-5, 6, -7, 8}},  // parts past the fourth are ignored
      {"1,x,,4", {1, 0, 0, 4}},          // no number, and an empty part, give 0
      {"1,2,3", {9, 9, 9, 9}},           // too few parts: left as it was
      {"", {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    HostColor color = Color(9, 9, 9, 9);
    TextToColor(c.text, color);
    EXPECT_EQ(Components(color), c.expected) << c.text;
  }
}

TEST_F(ColorCacheTest, EqualModelsCopyWithoutAskingOrStoring) {
  EXPECT_EQ(Components(Convert(3, Color(1, 2, 3, 4), 3)), (std::array<int16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(host.asked, 0);
  EXPECT_EQ(cache.Size(), 0);
}

TEST_F(ColorCacheTest, RepeatIsAnsweredFromTheCache) {
  const HostColor in = Color(10, 20, 30, 0);
  const HostColor first = Convert(0, in, 2);
  const HostColor second = Convert(0, in, 2);
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(Components(second), Components(first));
  EXPECT_EQ(Components(second), (std::array<int16_t, 4>{245, 20, 30, 0}));
  // Another target is another key.
  Convert(0, in, 4);
  EXPECT_EQ(host.asked, 2);
}

TEST_F(ColorCacheTest, NegativeComponentSurvivesTheTextRoundTrip) {
  const HostColor in = Color(300, -5, 7, -5);
  const HostColor asked = Convert(1, in, 0);
  const HostColor cached = Convert(1, in, 0);
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(Components(cached), Components(asked));
  EXPECT_EQ(cached.components[1], -5);
  // 255 - 300 = -45, so an answer below zero is kept as it is and not clamped.
  EXPECT_EQ(cached.components[0], -45);
}

TEST_F(ColorCacheTest, TheMissAfterThe1001stEntryEmptiesTheCacheFirst) {
  // The loop includes kMaxEntries, so it stores one entry more than the constant. The size is
  // tested before a miss is stored, which lets the cache reach that count.
  for (int i = 0; i <= ColorCache::kMaxEntries; ++i) Convert(0, Color(int16_t(i), 0, 0, 0), 2);
  EXPECT_EQ(cache.Size(), ColorCache::kMaxEntries + 1);
  // A hit leaves it as it is.
  Convert(0, Color(0, 0, 0, 0), 2);
  EXPECT_EQ(cache.Size(), ColorCache::kMaxEntries + 1);
  // This miss finds the cache over its limit, empties it and then stores its own answer, leaving
  // one entry.
  Convert(0, Color(5000, 0, 0, 0), 2);
  EXPECT_EQ(cache.Size(), 1);
  Convert(0, Color(0, 0, 0, 0), 2);
  // kMaxEntries + 1 questions from the loop, one for 5000, and one for colour 0, which was lost
  // when the cache was emptied.
  EXPECT_EQ(host.asked, ColorCache::kMaxEntries + 3);
}

TEST_F(ColorCacheTest, AFailingHostLeavesTheCacheAsItWas) {
  Convert(0, Color(1, 1, 1, 1), 2);
  HostColor out = Color(7, 7, 7, 7);
  // The exception passes through to the caller before the result or the cache is written.
  EXPECT_THROW(cache.Convert(0, Color(2, 2, 2, 2), 2, out,
                             []() -> HostColor { throw std::runtime_error("Coms are broken"); }),
               std::runtime_error);
  EXPECT_EQ(Components(out), (std::array<int16_t, 4>{7, 7, 7, 7}));
  EXPECT_EQ(cache.Size(), 1);
  // The lock was released: the next conversion goes through.
  Convert(0, Color(2, 2, 2, 2), 2);
  EXPECT_EQ(cache.Size(), 2);
}

}  // namespace
