// The batch strip's drag arithmetic as plain functions, so that the click
// slop, the pull past the ends, the flick and the height drag are tested
// without a widget. Positions are pixels along the strip (x for the
// horizontal strip, y otherwise); times are clock-service milliseconds.
#pragma once

#include <QEasingCurve>
#include <cstdint>
#include <vector>

// One pointer position of a drag and when it was seen.
struct StripDragSample {
  int position = 0;
  int64_t timeMs = 0;
};

// A scroll animation to run: its values, length and easing.
struct StripScrollGlide {
  int from = 0;
  int to = 0;
  int durationMs = 0;
  QEasingCurve::Type curve = QEasingCurve::OutCubic;
};

namespace StripDrag {

// A press that moves up to this far is still a click.
constexpr int kClickSlopPixels = 10;
// Past either end the view follows the pointer a third as far.
constexpr int kEdgeResistance = 3;
// A release later than this after the last move throws nothing.
constexpr int kFlickMaxIdleMs = 100;
// The last two samples measure the speed when at least this far apart;
// closer ones are too noisy, so the whole drag does.
constexpr int kFlickMinSpanMs = 50;
// The glide covers a quarter of what the release speed would cover over
// the animation.
constexpr double kFlickGlideShare = 0.25;
// The pointer's local y below which the strip's top edge offers a height drag.
constexpr int kResizeEdgePixels = 5;
// The smallest preferred height the settings may give.
constexpr int kMinimumPreferredHeight = 50;

// |delta| beyond the click slop.
bool IsDragDelta(int delta);

// value itself inside [softMin, softMax]; beyond a limit, that limit plus a
// third of the overshoot (integer division toward zero).
int ResistedScrollValue(int64_t value, int softMin, int softMax);

// Pixels per millisecond at a release at releaseMs; 0 with fewer than two
// samples, after a pause of more than 100 ms, or without time between the
// samples measured.
double FlickVelocity(const std::vector<StripDragSample>& samples, int64_t releaseMs);

// How far the view glides for velocity over an animation of durationMs:
// floor(v x 0.25 x duration + 0.5). Negative toward the later items.
int FlickDistance(double velocity, int durationMs);

// The animation a release at releaseMs starts from scrollValue: it ends in
// the soft range, takes the whole duration from inside it and half of it
// from beyond an end, and overshoots (OutBack) when the unclamped target
// lies past an end.
StripScrollGlide PlanFlick(const std::vector<StripDragSample>& samples, int64_t releaseMs,
                           int scrollValue, int softMin, int softMax, int durationMs);

// The height after dragging the top edge from startGlobalY to globalY:
// upward grows; the maximum applies first, then the minimum.
int HeightDragHeight(int originHeight, int startGlobalY, int globalY, int minimumHeight,
                     int maximumHeight);

// The stored preferred height's default: a tenth of the screen's height.
int DefaultPreferredHeight(int screenHeight);
// A stored preferred height of 50 or less (0 for text that is no number)
// reads as 50.
int RaisedPreferredHeight(int stored);

}  // namespace StripDrag
