/*
 * Detects the processor's best level once and keeps the current level in an atomic that starts
 * there and is never set above it.
 */
#include "paint/analysis/blur_vector.h"

#include <algorithm>
#include <atomic>

namespace {

BlurVectorLevel Detect() {
#if DAUBERY_BLUR_LEVELS
  __builtin_cpu_init();
  // All three features are required because DAUBERY_TARGET_AVX512 enables all three; avx512f alone
  // falls through to the AVX2 test.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl"))
    return BlurVectorLevel::kAvx512;
  if (__builtin_cpu_supports("avx2")) return BlurVectorLevel::kAvx2;
#endif
  return BlurVectorLevel::kBaseline;
}

std::atomic<BlurVectorLevel>& Level() {
  static std::atomic<BlurVectorLevel> level(BestBlurVectorLevel());
  return level;
}

}  // namespace

BlurVectorLevel BestBlurVectorLevel() {
  static const BlurVectorLevel best = Detect();
  return best;
}

BlurVectorLevel CurrentBlurVectorLevel() { return Level().load(std::memory_order_relaxed); }

void SetBlurVectorLevel(BlurVectorLevel level) {
  // Relies on the enumerators running from lowest to highest: asking for kAvx512 where kAvx2 is
  // best stores kAvx2.
  Level().store(std::min(level, BestBlurVectorLevel()), std::memory_order_relaxed);
}
