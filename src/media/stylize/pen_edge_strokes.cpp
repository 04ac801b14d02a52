#include "media/stylize/pen_edge_strokes.h"

#include <algorithm>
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
  penPixel = Pixel<unsigned char>(PixelFormat(f.colorModel, f.colorChannels, true, f.straightAlpha, f.alphaLast));
  penPixel.Fill(0);
  *penPixel.Alpha() = 255;
  fitted_.reserve(31);
  stroke_.points.reserve(31);
}

float PenStrokeWidth(double widthBase, size_t n, float w, double chord) {
  const float factor = float(widthBase + std::clamp(double(n) / 25.0, 0.0, 1.0) * (1.0 - widthBase));
  float width = std::max(2.0f, factor * w);
  if (n == 4) width = float(std::max(0.5 * double(width), std::min(double(width), chord)));
  return width;
}

void PenEdgeStrokes<unsigned char>::TraceStroke(int& status, std::vector<CurveStroke>& out, float size,
                                                const std::vector<PointD>& piece) {
  status = 0;
  FitBezierToPolyline(luminance, piece, double(size), fitted_);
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
  stroke_.width = width;
  ExtendPolylineEnds(stroke_.points, 0.2 * width, bounds);
  out.push_back(stroke_);
}

void PenEdgeStrokes<unsigned char>::ColorStroke(CurveStroke& stroke) { stroke.color = penPixel; }
