/*
 * Makes one black stroke from each traced piece of an edge map. The tracing inherited from
 * CurvedEdgeStrokes supplies the pieces; TraceStroke fits a cubic chain to each, sets its width
 * from length and edge strength, and lengthens its ends. The strong level is measured once, in the
 * constructor, so the edge map must be finished before an object is built on it.
 */
#include "media/stylize/pen_edge_strokes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>

PenEdgeStrokes<unsigned char>::PenEdgeStrokes(const SingleChannelImage<unsigned char>& edgeMap,
                                              const SingleChannelImage<unsigned short>& luminance,
                                              const Image<unsigned char>& working, double stepFactor,
                                              double turnThreshold, double b)
    : CurvedEdgeStrokes<unsigned char>(edgeMap, luminance, working), widthBase(1.0 - b) {
  this->stepFactor = stepFactor;
  this->splitCosine = turnThreshold;
  // Pen lines are never cut at turns, so a curl the tracing skips would be
  // drawn as a line across it.
  this->keepTightTurns = true;
  const PixelFormat& f = working.format;
  // Alpha is added even when the working image has none, because the pen's opacity is written
  // through Alpha() below.
  penPixel = Pixel<unsigned char>(PixelFormat(f.colorModel, f.colorChannels, true, f.straightAlpha, f.alphaLast));
  penPixel.Fill(0);
  *penPixel.Alpha() = 255;
  fitted_.reserve(31);
  stroke_.points.reserve(31);
  strongLevel_ = StrongEdgeLevel(edgeMap);
}

int StrongEdgeLevel(const SingleChannelImage<unsigned char>& edgeMap) {
  std::array<int64_t, 256> counts{};
  const Rect& r = edgeMap.GetRect();
  for (int y = r.top; y < r.bottom; ++y) {
    const unsigned char* row = edgeMap.PixelAddress(r.left, y);
    for (int x = 0; x < r.Width(); ++x) ++counts[row[x]];
  }
  int64_t edges = 0;
  for (int v = 1; v < 256; ++v) edges += counts[size_t(v)];
  if (edges == 0) return 0;
  // The level below which nine in ten of the picture's edge pixels lie.
  int64_t seen = 0;
  for (int v = 1; v < 256; ++v) {
    seen += counts[size_t(v)];
    // Whole-number form of seen / edges >= 0.9: nine pixels at 40 and one at 200 give 90 >= 90 and
    // return 40.
    if (10 * seen >= 9 * edges) return v;
  }
  return 255;
}

double PenStrengthFactor(double meanStrength, int strongLevel) {
  if (strongLevel <= 0) return 1.0;
  // Against a strong level of 200, a mean of 100 halves the width; a mean of 40 gives 0.2 and is
  // held at 0.35.
  return std::clamp(meanStrength / double(strongLevel), kWeakestPenShare, 1.0);
}

float PenStrokeWidth(double widthBase, size_t n, float w, double chord) {
  const float factor = float(widthBase + std::clamp(double(n) / 25.0, 0.0, 1.0) * (1.0 - widthBase));
  float width = std::max(2.0f, factor * w);
  // With base 0.5 and w 10, four points give 5.8; a chord of 3 cuts that to 3, a chord of 1 only
  // to 2.9.
  if (n == 4) width = float(std::max(0.5 * double(width), std::min(double(width), chord)));
  return width;
}

void PenEdgeStrokes<unsigned char>::TraceStroke(int& status, std::vector<CurveStroke>& out, float size,
                                                const std::vector<PointD>& piece) {
  status = 0;
  FitBezierToPolyline(luminance, piece, double(size), fitted_);
  // Keeps whole cubic segments only, one start point plus three per segment: 12 fitted points
  // become 10.
  const size_t n = fitted_.empty() ? 0 : 1 + 3 * ((fitted_.size() - 1) / 3);
  if (n == 0) return;
  const Rect bounds = edgeMap.GetRect();
  stroke_.points.assign(fitted_.begin(), fitted_.begin() + ptrdiff_t(n));
  stroke_.points[0] = bounds.ClampPointD(stroke_.points[0]);
  const PointD& a = stroke_.points.front();
  const PointD& e = stroke_.points.back();
  // The width goes by the length in steps: points kept for turns only shape it.
  const size_t turns = std::min(pieceTurnPoints, (n - 1) / 3);
  const double width = double(PenStrokeWidth(widthBase, n - 3 * turns, size, std::hypot(e.x - a.x, e.y - a.y)));
  stroke_.width = width * PenStrengthFactor(MeanStrength(piece), strongLevel_);
  ExtendPolylineEnds(stroke_.points, 0.2 * stroke_.width, bounds);
  out.push_back(stroke_);
}

double PenEdgeStrokes<unsigned char>::MeanStrength(const std::vector<PointD>& piece) const {
  double sum = 0.0;
  int count = 0;
  for (const PointD& p : piece) {
    const int v = edgeMap.Get(int(std::lround(p.x)), int(std::lround(p.y)));
    // Points that round onto a non-edge pixel are left out, so they do not thin the line.
    if (v == 0) continue;
    sum += v;
    ++count;
  }
  return count ? sum / count : 0.0;
}

void PenEdgeStrokes<unsigned char>::ColorStroke(CurveStroke& stroke) { stroke.color = penPixel; }
