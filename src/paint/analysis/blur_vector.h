// Which instruction set the blur's hot loops run on. Every level gives the
// same bits: float sums keep their order and nothing is contracted into a
// fused multiply-add, and integer sums are exact, so the choice is one of
// speed only. The best level the
// processor has is taken at start; tests step through the levels to compare.
#pragma once

enum class BlurVectorLevel { kBaseline, kAvx2, kAvx512 };

// The best level this processor and build offer.
BlurVectorLevel BestBlurVectorLevel();
BlurVectorLevel CurrentBlurVectorLevel();
// Runs the loops at `level`, or at the best level where that is higher. Not
// for use while blurs run.
void SetBlurVectorLevel(BlurVectorLevel level);

// Definitions of a hot loop at each level: the baseline function and, on
// x86-64 GCC, builds of the same body for AVX2 and AVX-512 (full-width
// vectors; without it GCC keeps to half of them), or AVX2 intrinsics that do
// each sum's operations in the baseline's order.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define DAUBERY_BLUR_LEVELS 1
#define DAUBERY_TARGET_AVX2 __attribute__((target("avx2")))
#define DAUBERY_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,prefer-vector-width=512")))
#else
#define DAUBERY_BLUR_LEVELS 0
#endif
