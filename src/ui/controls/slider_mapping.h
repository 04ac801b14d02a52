// The slider control's arithmetic, kept apart from the widgets so tests can
// call it without a window: where a value stands on the slider, which value
// a slider position stands for, and how far a drag must go to count as an
// undo step.
//
// A slider maps onto its value range either in one linear piece or in two
// that meet at the default value, the knee being the fraction of the travel
// where the default sits. The position mapping keeps the knee position as a
// real number while the value mapping truncates it to a slider position, so
// near a knee that is not a whole position the two are not exact inverses.
#pragma once

struct SliderScale {
  double sliderMinimum = 0;  // the numbers the two ends of the slider stand for
  double sliderMaximum = 100;
  double minimum = 0;  // the value range
  double maximum = 100;
  double knee = 0;  // 0: one linear piece
  double defaultValue = 0;
};

// The slider position of v, truncated toward zero. A v that is not a number
// counts as 0; v is clamped to the value range first, and a quotient 0/0
// (a zero-width piece) places the slider at its minimum.
int SliderPositionOfValue(const SliderScale& scale, double v);

// The value of slider position p, clamped to the value range. A knee that
// truncates to the slider minimum leaves the lower piece empty; that
// position then gives the minimum.
double SliderValueOfPosition(const SliderScale& scale, int p);

// Whether a drag from pressPosition to releasePosition on a slider of that
// range is big enough to count as an undo step: more than a fiftieth of the
// range (integer division), so 0..100 needs 3 positions and -100..100 needs 5.
bool SliderMoveIsUndoStep(int pressPosition, int releasePosition, int rangeMinimum,
                          int rangeMaximum);

// The int nearest to x, halves upward, saturated at the int range.
int RoundHalfUp(double x);
