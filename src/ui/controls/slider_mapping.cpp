/*
 * Converts between slider positions and parameter values, in one linear piece or in two that join
 * at the default. Both directions clamp to the value range and turn a 0/0 quotient into 0, so a
 * range of zero width brings no NaN into the result. The remaining functions judge the length of a
 * drag and round a value to an int.
 */
#include "ui/controls/slider_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

double NotANumberAsZero(double x) { return std::isnan(x) ? 0.0 : x; }

// A position as an int, truncated toward zero and kept inside the int range
// so an enormous scale cannot overflow the conversion.
int TruncatedPosition(double x) {
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(NotANumberAsZero(x)), kLowest, kHighest));
}

double Knee(const SliderScale& scale) { return std::isnan(scale.knee) ? 0.0 : scale.knee; }

}  // namespace

int SliderPositionOfValue(const SliderScale& s, double v) {
  // std::clamp needs a lower bound that is not above the upper one; the max turns a reversed range
  // into the single value minimum.
  const double c = std::clamp(NotANumberAsZero(v), s.minimum, std::max(s.minimum, s.maximum));
  const double k = Knee(s);
  const double travel = s.sliderMaximum - s.sliderMinimum;
  if (k > 0) {
    const double kneePosition = s.sliderMinimum + k * travel;
    if (c <= s.defaultValue) {
      const double f = NotANumberAsZero((c - s.minimum) / (s.defaultValue - s.minimum));
      return TruncatedPosition(s.sliderMinimum + (kneePosition - s.sliderMinimum) * f);
    }
    const double f = NotANumberAsZero((c - s.defaultValue) / (s.maximum - s.defaultValue));
    // With a slider of 0..1000, values 0..10, default 2 and knee 0.5, the knee is at 500; value 6
    // is halfway up the upper piece and lands on 750.
    return TruncatedPosition(kneePosition + (s.sliderMaximum - kneePosition) * f);
  }
  const double f = std::clamp(NotANumberAsZero((c - s.minimum) / (s.maximum - s.minimum)), 0.0, 1.0);
  return TruncatedPosition(s.sliderMinimum + travel * f);
}

double SliderValueOfPosition(const SliderScale& s, int p) {
  const double k = Knee(s);
  const double travel = s.sliderMaximum - s.sliderMinimum;
  double value = s.minimum;
  if (k > 0) {
    const int kneePosition = TruncatedPosition(s.sliderMinimum + k * travel);
    if (p <= kneePosition) {
      const double lowerTravel = kneePosition - s.sliderMinimum;
      if (lowerTravel > 0)
        value = s.minimum + (s.defaultValue - s.minimum) * (p - s.sliderMinimum) / lowerTravel;
    } else {
      // On that same scale position 750 comes back as 2 + 8 * 250 / 500 = 6.
      value = s.defaultValue +
              (s.maximum - s.defaultValue) * (p - kneePosition) / (s.sliderMaximum - kneePosition);
    }
  } else if (travel != 0) {
    value = s.minimum + (s.maximum - s.minimum) * (p - s.sliderMinimum) / travel;
  }
  return std::clamp(NotANumberAsZero(value), s.minimum, std::max(s.minimum, s.maximum));
}

bool SliderMoveIsUndoStep(int pressPosition, int releasePosition, int rangeMinimum,
                          int rangeMaximum) {
  // The positions are widened before subtracting, since two ints can differ by more than an int
  // holds. On 0..1000 the limit is 20, so 20 positions do not count and 21 do.
  const long long moved = std::llabs(static_cast<long long>(pressPosition) - releasePosition);
  const long long range = static_cast<long long>(rangeMaximum) - rangeMinimum;
  return moved > range / 50;
}

int RoundHalfUp(double x) {
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::floor(NotANumberAsZero(x) + 0.5), kLowest, kHighest));
}
