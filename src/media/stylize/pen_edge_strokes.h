// The stylize medium's pen lines: one opaque black stroke along every traced
// piece of the picture's edges, fitted as a cubic chain, narrower for short
// pieces by the width base, one-segment strokes never wider than long, both
// ends lengthened by a fifth of the width. Built on the set-up task's stack
// for one generation; the images are borrowed and must outlive it.
#pragma once

#include <vector>

#include "image/image.h"
#include "paint/toolkit/edge_strokes.h"

template <typename T>
class PenEdgeStrokes;

template <>
class PenEdgeStrokes<unsigned char> final : public CurvedEdgeStrokes<unsigned char> {
 public:
  // b: 1 - the width base (the share of the full width the shortest strokes
  // keep). working: only its pixel format is used, for the pen colour.
  PenEdgeStrokes(const SingleChannelImage<unsigned char>& edgeMap, const SingleChannelImage<unsigned short>& luminance,
                 const Image<unsigned char>& working, double stepFactor, double turnThreshold, double b);

  // One stroke per piece; status is always 0.
  void TraceStroke(int& status, std::vector<CurveStroke>& out, float size, const std::vector<PointD>& piece) override;
  void ColorStroke(CurveStroke& stroke) override;

  double widthBase;                // c
  Pixel<unsigned char> penPixel;  // opaque black in the working image's colour model

 private:
  double MeanStrength(const std::vector<PointD>& piece) const;

  int strongLevel_ = 0;
  std::vector<PointD> fitted_;
  CurveStroke stroke_;
};

// The width a fitted chain of n control points gets from w before the
// driver's minimum: max(2, (c + clamp(n / 25, 0, 1) (1 - c)) w), and for a
// single segment of chord length `chord` no more than the chord unless that
// is below half the width.
float PenStrokeWidth(double widthBase, size_t n, float w, double chord);

// A soft boundary (a shadow across a cheek, a cloud's edge) is traced as
// long as a contour and would get as wide a line; the pen draws it thinner
// by its mean strength over that of the picture's strong edges, down to
// this share of the width.
constexpr double kWeakestPenShare = 0.35;
// The edge value below which nine in ten of the map's edge pixels lie (0 on
// an empty map).
int StrongEdgeLevel(const SingleChannelImage<unsigned char>& edgeMap);
// The share of the width a line of the given mean edge value keeps.
double PenStrengthFactor(double meanStrength, int strongLevel);
