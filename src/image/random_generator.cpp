/*
 * Draws numbers by stepping a single int32_t state. Both constructors go through SetSeed, which
 * folds the seed into the valid states and takes one step. A draw calls Advance first and then
 * scales the new state, so state_ holds the value last drawn, not the next one. Skip has to land
 * on the state that as many Step calls would reach.
 */
#include "image/random_generator.h"

#include <ctime>

#include "image/rect.h"

namespace {
constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQuotient = 127773;     // kModulus / kMultiplier
constexpr int32_t kRemainder = 2836;      // kModulus % kMultiplier
}  // namespace

int32_t RandomGenerator::Step(int32_t x) {
  // Schrage's decomposition keeps 16807 * x inside 32 bits.
  const int32_t next = kMultiplier * (x % kQuotient) - kRemainder * (x / kQuotient);
  // One added modulus is enough to return to range: x = 127773 gives 0 - 2836, which becomes
  // 2147480811, exactly 16807 * 127773.
  return next <= 0 ? next + kModulus : next;
}

int32_t RandomGenerator::CalendarSeconds() {
  return static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
}

RandomGenerator::RandomGenerator() { SetSeed(CalendarSeconds()); }

RandomGenerator::RandomGenerator(int seed) { SetSeed(seed); }

void RandomGenerator::SetSeed(int seed) {
  // 1 .. 2^31 - 2: never the fixed point 0.
  state_ = Step(PositiveModulo(seed, kModulus - 1) + 1);
}

void RandomGenerator::TimeSeed(int& out) { out = RandomGenerator().State(); }

void RandomGenerator::Skip(int64_t count) {
  // The k-th state is the first times 16807^k modulo 2^31 - 1.
  uint64_t power = 1, base = uint64_t(kMultiplier);
  // Square and multiply over the bits of count: 5 is binary 101, so 16807^1 and 16807^4 are
  // multiplied in. Factors stay below 2^31, so their products fit 64 bits.
  for (uint64_t k = count > 0 ? uint64_t(count) : 0; k != 0; k >>= 1) {
    if (k & 1) power = power * base % uint64_t(kModulus);
    base = base * base % uint64_t(kModulus);
  }
  state_ = int32_t(uint64_t(state_) * power % uint64_t(kModulus));
}

int RandomGenerator::NextInt(int n) {
  Advance();
  return state_ % n;
}

int RandomGenerator::NextInt(int lo, int hi) {
  Advance();
  // hi - lo can exceed int for a wide signed range.
  return static_cast<int>(lo + state_ % (int64_t(hi) - lo));
}

double RandomGenerator::NextDouble(double scale) {
  Advance();
  return state_ / 2147483647.0 * scale;
}

double RandomGenerator::NextDouble(double lo, double hi) {
  Advance();
  return state_ / 2147483647.0 * (hi - lo) + lo;
}

float RandomGenerator::NextFloat(float scale) {
  Advance();
  return float(state_) * (1.0f / 2147483648.0f) * scale;
}

float RandomGenerator::NextFloat(float lo, float hi) {
  Advance();
  return float(state_) * (1.0f / 2147483648.0f) * (hi - lo) + lo;
}
