// The batch strip's navigation rules as plain functions, so the rows a key
// or a button reaches can be read without a view.
#pragma once

// The row after current (-1 for none) among count rows: wraps to 0 past the
// last with wrapAround, else stays on the last.
int NextStripRow(int current, int count, bool wrapAround);
// The row before current: wraps to the last before row 0 with wrapAround,
// else stays on row 0; no current row counts as row 0 (or the end when
// wrapping).
int PreviousStripRow(int current, int count, bool wrapAround);
// An item this close to either end of the strip (in pixels) is centred
// when a selection brings it into view; farther in, the view stays.
constexpr int kStripCentreDistance = 50;
// The distance of an item spanning [first, last] from the nearer end of a
// strip of extent pixels.
int DistanceFromStripEnds(int first, int last, int extent);
