// A painted area's relative adjustment of a medium's percentage: positive
// amounts take that share of the room up to 100, negative ones of the room
// down to 0.
#pragma once

// base and result 0..100, relative -100..100; out-of-range input is clamped
// before any conversion to int.
int AdjustPercentByRelative(int base, int relative);
// The same on fractions, neither converted nor clamped.
float AdjustFractionByRelative(float base, float relative);
