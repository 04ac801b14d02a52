// The renderer's seeded random generator: Park-Miller minimal standard
// (multiplier 16807, modulus 2^31 - 1) stepped with Schrage's method, so the
// same seed paints the same picture on every run and platform.
//
// Every Next call advances the state exactly once, so the k-th value drawn is
// the same whichever forms drew the earlier ones. No lock: one thread at a
// time; copying a generator copies its sequence.
#pragma once

#include <cstdint>

class RandomGenerator {
 public:
  // Seeded from the calendar time in seconds.
  RandomGenerator();
  explicit RandomGenerator(int seed);

  // Any int is a valid seed: seeds equal modulo 2^31 - 2 give one sequence.
  void SetSeed(int seed);
  // The state a clock-seeded generator would start with, for use as a new seed.
  static void TimeSeed(int& out);

  // 0 .. n - 1, for n > 0.
  int NextInt(int n);
  // lo .. hi - 1, for hi > lo.
  int NextInt(int lo, int hi);
  // In (0, scale): never exactly 0 or scale.
  double NextDouble(double scale);
  double NextDouble(double lo, double hi);
  // In (0, scale]: the largest states round up to 2^31 in single precision.
  float NextFloat(float scale);
  float NextFloat(float lo, float hi);

  // Advances as `count` draws would, in a few dozen steps whatever the count,
  // so bands of a list on the pool can each start where one walk would be;
  // a count below 1 leaves it.
  void Skip(int64_t count);

  // Always in 1 .. 2^31 - 2.
  int State() const { return state_; }

 private:
  static int32_t Step(int32_t x);
  static int32_t CalendarSeconds();
  void Advance() { state_ = Step(state_); }

  int32_t state_ = 1;
};

// A draw of its own for every key and seed, 64 well-mixed bits (a 64-bit
// finaliser): for draws that must not depend on how many others came
// before, such as a pixel's grain or a seed point's keep-or-drop.
inline uint64_t HashedDraw(uint64_t key, int seed) {
  uint64_t h = key ^ (uint64_t(uint32_t(seed)) * 0x9E3779B97F4A7C15ull);
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return h;
}
