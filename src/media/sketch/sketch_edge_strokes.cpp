#include "media/sketch/sketch_edge_strokes.h"

#include <algorithm>
#include <cmath>

SingleEdgeStrokes<unsigned char>::SingleEdgeStrokes(const SingleChannelImage<unsigned char>& edgeMap,
                                                    const SingleChannelImage<unsigned short>& luminance,
                                                    const Image<unsigned char>& tone, double stepFactor)
    : CurvedEdgeStrokes<unsigned char>(edgeMap, luminance, tone) {
  this->stepFactor = stepFactor;
  this->splitCosine = 0.0;  // cut where a chain turns by more than 90 degrees
  const PixelFormat& f = tone.format;
  lineColor = Pixel<unsigned char>(PixelFormat(f.colorModel, f.colorChannels, true, f.straightAlpha, f.alphaLast));
  lineColor.Fill(0);
  *lineColor.Alpha() = 255;
  fitted_.reserve(31);
  stroke_.points.reserve(31);
}

void SingleEdgeStrokes<unsigned char>::TraceStroke(int& status, std::vector<CurveStroke>& out, float size,
                                                   const std::vector<PointD>& piece) {
  status = 0;
  FitBezierToPolyline(luminance, piece, double(size), fitted_);
  const size_t n = fitted_.empty() ? 0 : 1 + 3 * ((fitted_.size() - 1) / 3);
  if (n == 0) return;
  const Rect bounds = edgeMap.GetRect();
  stroke_.points.assign(fitted_.begin(), fitted_.begin() + ptrdiff_t(n));
  stroke_.points[0] = bounds.ClampPointD(stroke_.points[0]);

  // Short chains draw thinner lines; 25 control points or more the full width.
  double w = std::max(2.0, (0.5 + 0.5 * std::clamp(double(n) / 25.0, 0.0, 1.0)) * double(size));
  if (n == 4) {
    const PointD& a = stroke_.points.front();
    const PointD& b = stroke_.points.back();
    const double e = std::hypot(b.x - a.x, b.y - a.y);
    w = std::max(0.5 * w, std::min(w, e));
  }
  stroke_.width = w;
  ExtendPolylineEnds(stroke_.points, 0.2 * w, bounds);
  out.push_back(stroke_);
}

namespace {

// The luminance step across an edge that gives an outline its full darkness;
// fainter steps give lighter lines, by the square root of their share, so
// that a clear step between two light tones still draws a line.
constexpr double kFullLineStep = 0.3;
// A single Bezier segment keeps this share of that darkness; from kLongLine
// segments on a line keeps all of it.
constexpr double kShortLine = 0.4;
constexpr double kLongLine = 5.0;

// The luminance difference across the field at p, between samples reach
// pixels either side, in 0..1.
double StepAcross(const SingleChannelImage<unsigned short>& luminance, const PointD& p, int reach) {
  const Rect& r = luminance.GetRect();
  const Point c = r.ClampPoint(Point{int(std::floor(p.x + 0.5)), int(std::floor(p.y + 0.5))});
  auto at = [&](int x, int y) {
    const Point q = r.ClampPoint(Point{x, y});
    return double(luminance.At(q.x, q.y));
  };
  const double dx = at(c.x + reach, c.y) - at(c.x - reach, c.y);
  const double dy = at(c.x, c.y + reach) - at(c.x, c.y - reach);
  return std::min(1.0, std::sqrt(dx * dx + dy * dy) / 32768.0);
}

}  // namespace

// Black, as dark as the edge it follows is strong: a line between two light
// areas is drawn however light the picture is around it, and the tone blend
// of the renderer leaves outlines this darkness.
void SingleEdgeStrokes<unsigned char>::ColorStroke(CurveStroke& stroke) {
  stroke.color = lineColor;
  if (stroke.points.empty() || luminance.GetRect().IsEmpty()) return;
  const int reach = std::max(1, int(std::ceil(0.5 * stroke.width)));
  double sum = 0.0;
  int count = 0;
  for (size_t i = 0; i < stroke.points.size(); i += 3, ++count) sum += StepAcross(luminance, stroke.points[i], reach);
  const double strength = std::sqrt(std::min(1.0, sum / double(count) / kFullLineStep));
  // A short piece is a speck of texture more often than a contour: as a
  // full-dark line it would stamp a blot (at a mouth's corner, in fur).
  const double pieces = double(stroke.points.size() - 1) / 3.0;
  const double length = kShortLine + (1.0 - kShortLine) * std::clamp((pieces - 1.0) / (kLongLine - 1.0), 0.0, 1.0);
  const double share = strength * length;
  *stroke.color.Alpha() = (unsigned char)(std::lround(255.0 * share));
}
