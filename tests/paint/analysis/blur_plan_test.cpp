/*
 * Checks what BlurPlan::Build derives from a sigma, without blurring a picture. Per axis a plan
 * holds a pre-filter that decimates by a factor, a residual kernel that runs at the reduced rate,
 * and an interpolation table with one row per phase that leads back to the full rate. At factor 1
 * the residual kernel carries the whole blur and the table has no columns. The tests compare these
 * parts with worked numbers, with their own mirror images, and with plans built from other sigmas.
 */
#include "paint/analysis/blur_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct PlanCase {
  float sigma;
  int factor;
  // The residual and interpolation sigmas are in reduced samples, and the three variances add up
  // to the requested one. For sigma 3 with factor 2: 1.932048² + (2 x 0.437947)² + (2 x 1.060660)²
  // = 3.733 + 0.767 + 4.5 = 9.
  double pre, residual, interp;  // negative: not checked
  // The support radius, in full-rate pixels, is the sum of what the stages reach. For sigma 10
  // with factor 4: 12 from 25 pre-filter taps, 5 x 4 from 11 residual taps and 8 x 4 from a table
  // 16 wide, together 64.
  int preTaps, residualTaps, tableWidth, supportRadius;
};

const PlanCase kPlanCases[] = {
    {0.005f, 1, 0, 0.005, 0, 1, 1, 0, 0},
    {1.0f, 1, 0, 1, 0, 1, 7, 0, 3},
    {2.7f, 1, 0, 2.7, 0, 1, 19, 0, 9},
    {3.0f, 2, 1.932048, 0.437947, 1.060660, 13, 5, 10, 20},
    {10.0f, 4, 3.864096, 1.480472, 1.767767, 25, 11, 16, 64},
    {50.0f, 32, 30.912769, 0.536191, 1.104854, 187, 5, 10, 317},
    // Either side of the first decimation threshold.
    {2.7323f, 1, 0, 2.7323, 0, 1, 19, 0, 9},
    {2.7324f, 2, -1, -1, -1, 13, 1, 10, 16},
    {2.74f, 2, -1, -1, -1, 13, 3, 10, -1},
};

// The tolerance is relative above 1 and absolute below it: 30.9 may be off by about 3.1e-5, 0.4 by
// 1e-6. An expected 0 is still checked, as only negative values are skipped.
void ExpectRelative(double expected, float actual, const char* what, float sigma) {
  if (expected < 0) return;
  EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, expected)) << what << " at sigma " << sigma;
}

TEST(BlurPlanTest, WorkedValuesPerSigma) {
  for (const PlanCase& c : kPlanCases) {
    BlurPlan plan;
    plan.Build(c.sigma, c.sigma, Rect(0, 0, 10, 10), 1);
    for (const BlurKernel* pre : {&plan.preX, &plan.preY}) {
      EXPECT_EQ(pre->factor, c.factor) << c.sigma;
      EXPECT_EQ(pre->length, c.preTaps) << c.sigma;
      ExpectRelative(c.pre, pre->sigma, "pre sigma", c.sigma);
    }
    for (const BlurKernel* residual : {&plan.residualX, &plan.residualY}) {
      EXPECT_EQ(residual->factor, 1) << c.sigma;
      EXPECT_EQ(residual->length, c.residualTaps) << c.sigma;
      ExpectRelative(c.residual, residual->sigma, "residual sigma", c.sigma);
    }
    for (const BlurInterpolator* interp : {&plan.interpX, &plan.interpY}) {
      // Even a plan without decimation must own a table, one row high and zero columns wide; the
      // checks below dereference it.
      ASSERT_TRUE(interp->table) << c.sigma;
      EXPECT_EQ(interp->phases, c.factor) << c.sigma;
      EXPECT_EQ(interp->table->Width(), c.tableWidth) << c.sigma;
      EXPECT_EQ(interp->table->Height(), c.factor) << c.sigma;
      ExpectRelative(c.interp, interp->sigma, "interpolation sigma", c.sigma);
    }
    if (c.supportRadius >= 0) {
      EXPECT_EQ(BlurSupportRadius(c.sigma), c.supportRadius) << c.sigma;
    }
  }
}

void ExpectNormalisedSymmetric(const BlurKernel& k, float sigma) {
  double sum = 0;
  for (int i = 0; i < k.length; ++i) {
    sum += k.taps[i];
    EXPECT_EQ(k.taps[i], k.taps[k.length - 1 - i]) << "sigma " << sigma << " tap " << i;
  }
  EXPECT_NEAR(sum, 1.0, 1e-6) << sigma;
}

// Integer samples keep the full rate over factor 2's range (the direct sweep
// beats it there), and from factor 4 on decimate as float samples do.
TEST(BlurPlanTest, IntegerSamplesAreNotDecimatedBelowFactorFour) {
  struct Case {
    float sigma;
    int floatFactor, integerFactor;
  };
  const Case cases[] = {{2.7323f, 1, 1}, {2.7324f, 2, 1}, {4.0f, 2, 1},
                        {5.4646f, 2, 1}, {5.4647f, 4, 4}, {10.0f, 4, 4}};
  const Rect area(0, 0, 64, 64);
  for (const Case& c : cases) {
    BlurPlan floats, integers;
    floats.Build(c.sigma, c.sigma, area, 1, DirectBlurSigma<float>());
    // The Y sigma of 1 differs from X on purpose: the factor is chosen per axis, so Y must stay at
    // 1 even where X goes to 4.
    integers.Build(c.sigma, 1.0f, area, 1, DirectBlurSigma<unsigned short>());
    EXPECT_EQ(floats.preX.factor, c.floatFactor) << c.sigma;
    EXPECT_EQ(integers.preX.factor, c.integerFactor) << c.sigma;
    EXPECT_EQ(integers.preY.factor, 1) << c.sigma;
    if (c.integerFactor == 1) {
      EXPECT_FLOAT_EQ(integers.residualX.sigma, c.sigma);
      // The direct kernel reaches no further than the support radius says.
      EXPECT_LE(integers.residualX.Radius(), BlurSupportRadius(c.sigma)) << c.sigma;
    }
  }
}

TEST(BlurPlanTest, KernelsAndTablesAreNormalisedAndMirrored) {
  for (float sigma : {0.005f, 1.0f, 2.7f, 2.7324f, 3.0f, 7.5f, 10.0f, 50.0f, 300.0f}) {
    BlurPlan plan;
    plan.Build(sigma, sigma, Rect(0, 0, 1, 1), 1);
    ExpectNormalisedSymmetric(plan.preX, sigma);
    ExpectNormalisedSymmetric(plan.residualX, sigma);
    const BlurInterpolator& in = plan.interpX;
    const int w = in.Width();
    // A table without columns has no weights to sum, so the plans with factor 1 skip this loop.
    for (int n = 0; n < in.phases && w > 0; ++n) {
      double sum = 0;
      for (int k = 0; k < w; ++k) sum += in.Row(n)[k];
      EXPECT_NEAR(sum, 1.0, 1e-6) << "sigma " << sigma << " row " << n;
      // Phase n mirrors phase f - n, so with factor 4 rows 1 and 3 are a pair and row 2 mirrors
      // itself. Row 0 would pair with row 4, which the table does not have.
      if (n == 0) continue;
      for (int k = 0; k < w; ++k)
        EXPECT_NEAR(in.Row(n)[w - 1 - k], in.Row(in.phases - n)[k], 1e-6)
            << "sigma " << sigma << " row " << n << " column " << k;
    }
  }
}

TEST(BlurPlanTest, AxesAreIndependent) {
  BlurPlan wide, narrow, mixed;
  wide.Build(10, 10, Rect(), 1);
  narrow.Build(1, 1, Rect(), 1);
  mixed.Build(10, 1, Rect(2, 3, 4, 5), 0);
  EXPECT_EQ(mixed.bounds, Rect(2, 3, 4, 5));
  EXPECT_EQ(mixed.edgeMode, 0);
  auto same = [](const BlurKernel& a, const BlurKernel& b) {
    EXPECT_EQ(a.factor, b.factor);
    // The lengths must agree before the loop may index both tap arrays.
    ASSERT_EQ(a.length, b.length);
    for (int i = 0; i < a.length; ++i) EXPECT_EQ(a.taps[i], b.taps[i]);
  };
  same(mixed.preX, wide.preX);
  same(mixed.residualX, wide.residualX);
  same(mixed.preY, narrow.preY);
  same(mixed.residualY, narrow.residualY);
  EXPECT_EQ(mixed.interpX.phases, 4);
  EXPECT_EQ(mixed.interpX.Width(), wide.interpX.Width());
  EXPECT_EQ(mixed.interpY.phases, 1);
  EXPECT_EQ(mixed.interpY.Width(), 0);
}

TEST(BlurPlanTest, RebuildReplacesEverything) {
  BlurPlan plan;
  plan.Build(50, 3, Rect(0, 0, 5, 5), 1);
  // X drops from 187 pre-filter taps to one and Y grows from factor 2 to 4, so a value left over
  // from the first build would show in either direction.
  plan.Build(0.005f, 10, Rect(1, 1, 2, 2), 0);
  EXPECT_EQ(plan.preX.factor, 1);
  EXPECT_EQ(plan.preX.length, 1);
  EXPECT_EQ(plan.residualX.length, 1);
  EXPECT_EQ(plan.interpX.Width(), 0);
  EXPECT_EQ(plan.preY.factor, 4);
  EXPECT_EQ(plan.residualY.length, 11);
  EXPECT_EQ(plan.bounds, Rect(1, 1, 2, 2));
}

// Hostile sigmas end as one of the plans below 2^20 (NaN as 0, huge as 2^20);
// they must neither hang nor overflow.
TEST(BlurPlanTest, HostileSigmasMapOntoSaneOnes) {
  struct Case {
    float sigma;
    float sameAs;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {{std::nanf(""), 0.0f}, {-1.0f, 0.0f}, {-inf, 0.0f},
                        {1e12f, kMaxBlurSigma}, {1e30f, kMaxBlurSigma}, {inf, kMaxBlurSigma}};
  for (const Case& c : cases) {
    BlurPlan plan, expected;
    plan.Build(c.sigma, c.sigma, Rect(), 1);
    expected.Build(c.sameAs, c.sameAs, Rect(), 1);
    EXPECT_EQ(plan.preX.factor, expected.preX.factor) << c.sigma;
    EXPECT_EQ(plan.preX.length, expected.preX.length) << c.sigma;
    EXPECT_EQ(plan.residualX.length, expected.residualX.length) << c.sigma;
    EXPECT_EQ(plan.interpY.Width(), expected.interpY.Width()) << c.sigma;
    EXPECT_EQ(BlurSupportRadius(c.sigma), BlurSupportRadius(c.sameAs)) << c.sigma;
  }
  EXPECT_EQ(BlurSupportRadius(std::nanf("")), 0);
  const int widest = BlurSupportRadius(kMaxBlurSigma);
  // With the cap at 2^20 these limits are 1572864 and 16777216, so the radius and the products
  // here fit easily in an int.
  EXPECT_GT(widest, 3 * int(kMaxBlurSigma) / 2);
  EXPECT_LT(widest, 16 * int(kMaxBlurSigma));
}

}  // namespace
