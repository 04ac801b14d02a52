/*
 * Checks a multiplicative generator against a separate 64-bit form of its recurrence, state *
 * 16807 mod 2^31 - 1. Construction folds the seed into a start value and already takes one step,
 * so State() is the first term of the sequence; a draw steps again and then maps the new state
 * into the requested range. The tests rely on that order: exact states come first, then seed
 * folding, skipping and reseeding, and last the mapping to int, double and float ranges.
 */
#include "image/random_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace {

// The minimal standard step in 64-bit arithmetic, independent of Schrage.
int64_t MinimalStandard(int64_t x) { return x * 16807 % 2147483647; }

TEST(RandomGeneratorTest, SeedOneStartsTheSequenceAtTwo) {
  RandomGenerator generator(1);
  EXPECT_EQ(generator.State(), 33614);
  RandomGenerator copy = generator;
  // 33614 * 16807 = 564950498 stays below the modulus, so the draw is that number % 1000 = 498.
  EXPECT_EQ(copy.NextInt(1000), 498);
}

TEST(RandomGeneratorTest, FollowsTheMinimalStandardSequence) {
  for (int seed : {1, 42, 123456789, 2147483645}) {
    SCOPED_TRACE(seed);
    RandomGenerator generator(seed);
    int64_t expected = MinimalStandard(int64_t(seed) + 1);
    EXPECT_EQ(generator.State(), expected);
    for (int i = 0; i < 1000; ++i) {
      expected = MinimalStandard(expected);
      generator.NextInt(7);
      ASSERT_EQ(generator.State(), expected) << "draw " << i;
    }
  }
}

TEST(RandomGeneratorTest, SeedsReduceModuloTwoToTheThirtyOneMinusTwo) {
  // Two seeds that must start the same sequence. The start value is the seed modulo 2^31 - 2,
  // taken non-negative, plus 1: for -1 that is 2147483645 + 1. It cannot be 0, a state that
  // multiplication would not leave.
  struct Case {
    int seed;
    int sameAs;
  };
  const Case cases[] = {
      {0, 2147483646},                // both reduce to 1
      {1, 2147483647},                // both reduce to 2
      {-1, 2147483645},               // both reduce to 2147483646
      {-2147483647 - 1, 2147483644},  // both reduce to 2147483645
  };
  for (const Case& c : cases) {
    RandomGenerator a(c.seed), b(c.sameAs);
    EXPECT_EQ(a.State(), b.State()) << c.seed;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.NextInt(1 << 30), b.NextInt(1 << 30)) << c.seed;
  }
  EXPECT_EQ(RandomGenerator(0).State(), 16807);
  EXPECT_EQ(RandomGenerator(-1).State(), MinimalStandard(2147483646));
}

TEST(RandomGeneratorTest, SkipLandsWhereTheDrawsWould) {
  for (int seed : {1, 42, 2147483645}) {
    for (int64_t count : {int64_t(0), int64_t(1), int64_t(2), int64_t(3), int64_t(1000), int64_t(65537)}) {
      RandomGenerator drawn(seed), skipped(seed);
      for (int64_t i = 0; i < count; ++i) drawn.NextInt(7);
      skipped.Skip(count);
      EXPECT_EQ(skipped.State(), drawn.State()) << seed << " " << count;
    }
  }
  // The period is 2^31 - 2: a whole one comes back to the start.
  RandomGenerator whole(9);
  const int start = whole.State();
  whole.Skip(int64_t(2147483646));
  EXPECT_EQ(whole.State(), start);
  // A negative count leaves the state alone; it does not step backwards.
  whole.Skip(-5);
  EXPECT_EQ(whole.State(), start);
}

TEST(RandomGeneratorTest, SetSeedRestartsTheSequence) {
  RandomGenerator generator(5);
  const int first = generator.NextInt(1000000);
  generator.NextInt(10);
  generator.SetSeed(5);
  EXPECT_EQ(generator.NextInt(1000000), first);
}

TEST(RandomGeneratorTest, EveryFormAdvancesOnce) {
  RandomGenerator a(77), b(77);
  a.NextInt(10);
  a.NextInt(-5, 5);
  a.NextDouble(2.0);
  a.NextDouble(-1.0, 1.0);
  a.NextFloat(3.0f);
  a.NextFloat(1.0f, 2.0f);
  for (int i = 0; i < 6; ++i) b.NextInt(1000);
  EXPECT_EQ(a.State(), b.State());
}

TEST(RandomGeneratorTest, RangesFollowTheState) {
  RandomGenerator generator(9);
  for (int i = 0; i < 1000; ++i) {
    const int64_t before = generator.State();
    // The upper bound is exclusive, so -3 is the one possible result.
    EXPECT_EQ(generator.NextInt(-3, -2), -3);
    EXPECT_EQ(generator.State(), MinimalStandard(before));  // still advances
    const int wide = generator.NextInt(-2000000000, 2000000000);  // hi - lo beyond int
    // The width of 4000000000 exceeds any state, so the modulo changes nothing and the result is
    // the state minus 2000000000.
    EXPECT_EQ(wide, int(-2000000000 + generator.State() % 4000000000LL));
    const double d = generator.NextDouble(10.0, 20.0);
    EXPECT_DOUBLE_EQ(d, generator.State() / 2147483647.0 * 10.0 + 10.0);
  }
}

// Seeds whose first draw comes from the extreme states 1 and 2^31 - 2
// (seed + 1 = 16807^-2 and its negative, modulo 2^31 - 1).
constexpr int kSeedDrawingStateOne = 1475608307;
constexpr int kSeedDrawingStateMax = 671875338;

TEST(RandomGeneratorTest, NextDoubleNeverReachesEitherEnd) {
  RandomGenerator low(kSeedDrawingStateOne), high(kSeedDrawingStateMax);
  const double smallest = low.NextDouble(1.0), largest = high.NextDouble(1.0);
  EXPECT_EQ(low.State(), 1);
  EXPECT_EQ(high.State(), 2147483646);
  EXPECT_GT(smallest, 0.0);
  EXPECT_LT(largest, 1.0);
  // A fresh generator is needed because `high` has already made its draw. The largest state lies
  // about 0.47 below the scale of 1e9.
  EXPECT_LT(RandomGenerator(kSeedDrawingStateMax).NextDouble(1e9), 1e9);
}

TEST(RandomGeneratorTest, NextFloatCanReachScale) {
  // 2^31 - 2 rounds to 2^31 in single precision.
  EXPECT_EQ(RandomGenerator(kSeedDrawingStateMax).NextFloat(3.0f), 3.0f);
  EXPECT_GT(RandomGenerator(kSeedDrawingStateOne).NextFloat(3.0f), 0.0f);
}

TEST(RandomGeneratorTest, TimeSeedIsTheStateOfAClockSeededGenerator) {
  // TimeSeed reads the clock itself, so the time is taken on both sides of the call. If the second
  // changes in between, the seed matches one of the two readings.
  const int32_t before = int32_t(uint32_t(std::time(nullptr)));
  int seed = 0;
  RandomGenerator::TimeSeed(seed);
  const int32_t after = int32_t(uint32_t(std::time(nullptr)));
  EXPECT_TRUE(seed == RandomGenerator(before).State() || seed == RandomGenerator(after).State());
  EXPECT_GE(seed, 1);
  EXPECT_LE(seed, 2147483646);
}

}  // namespace
