// Stroke detail maps: the thin, linked edge lines along which the media lay
// their edge strokes, found in the three steps of Canny edge detection
// (suppression across the edge, a high level from a histogram of strengths,
// hysteresis linking at 0.7 x the high level).
//
// All rectangles are the edge map's; the interior is that rectangle shrunk
// by one pixel. The fields should cover the edge map's rectangle; a sample
// they lack reads as the field's outsideValue. An edge pixel holds its
// strength x 255; the one-pixel border is always 0. The builders work in
// row bands on the shared pool, and the maps do not depend on the bands;
// the fields are only read, so tasks may share them.
#pragma once

#include <cstdint>
#include <memory>

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"

// The holder the set-up tasks keep for one build: the two levels in the edge
// map's scale and the two scratch maps of the linking step.
struct StrokeDetailMaps {
  // Zero from the start: a map too small to have an interior leaves them
  // unwritten, and callers still read them.
  uint8_t lowLevel = 0;
  uint8_t highLevel = 0;
  std::shared_ptr<SingleChannelImage<unsigned char>> primaryMap;    // visited pixels
  std::shared_ptr<SingleChannelImage<unsigned char>> secondaryMap;  // linked pixels
  // Members go in reverse order: secondaryMap, then primaryMap.
};

// From a strength field in [0, 1] (values outside land in the first or last
// histogram bin) and the x and y components of the vector across the edge.
// automatic: the high level is where more than quantile of the interior's
// strengths have been counted; otherwise it is quantile x 255.
void BuildStrokeDetailMaps(StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap,
                           const SingleChannelImage<float>& strength, const SingleChannelImage<float>& directionX,
                           const SingleChannelImage<float>& directionY, float quantile, bool automatic,
                           AbortTester* abort, ProgressUpdateSink* sink);

// The pencil-sketch twin: the direction is the central difference of a Q15
// grey field, and ties with a neighbour are kept.
void BuildSketchDetailMaps(StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap,
                           const SingleChannelImage<float>& strength, const SingleChannelImage<unsigned short>& grey,
                           float quantile, bool automatic, AbortTester* abort, ProgressUpdateSink* sink);

// The linking step on the holder's levels: keeps the edge pixels connected
// through 8-neighbours above the low level to one at or above the high level,
// and clears the rest. visited and linked cover the edge map's rectangle and
// start at 0. Always returns 0.
int HysteresisThreshold(const StrokeDetailMaps& maps, SingleChannelImage<unsigned char>& edgeMap,
                        SingleChannelImage<unsigned char>& visited, SingleChannelImage<unsigned char>& linked,
                        AbortTester* abort, ProgressUpdateSink* sink);

// Which instruction set the hot loops run on. Every level gives the same
// bits, so the choice is one of speed; tests step through the levels.
enum class DetailMapsVectorLevel { kScalar, kSse2, kAvx2 };

// The best level this processor and build offer; taken at start.
DetailMapsVectorLevel BestDetailMapsVectorLevel();
// Runs the loops at `level`, or at the best level where that is lower. Not
// for use while maps are built.
void SetDetailMapsVectorLevel(DetailMapsVectorLevel level);

// The integer rectangle that encloses the four points (floor of the least,
// ceiling of the greatest coordinates).
Rect BoundingBoxOfQuad(PointD a, PointD b, PointD c, PointD d);
