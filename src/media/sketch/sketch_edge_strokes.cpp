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

void SingleEdgeStrokes<unsigned char>::ColorStroke(CurveStroke& stroke) { stroke.color = lineColor; }
