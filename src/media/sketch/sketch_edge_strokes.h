// The pencil sketch's outlines: single black strokes along the thin edges of
// the edge map, one per chain piece, thinner for short chains, their alpha
// the strength of the edge under them.
// Built on the set-up task's stack for one generation; the images are
// borrowed and must outlive it.
#pragma once

#include <vector>

#include "image/image.h"
#include "paint/toolkit/edge_strokes.h"

template <typename T>
class SingleEdgeStrokes;

template <>
class SingleEdgeStrokes<unsigned char> final : public CurvedEdgeStrokes<unsigned char> {
 public:
  // tone: only its pixel format is used, for the line colour.
  SingleEdgeStrokes(const SingleChannelImage<unsigned char>& edgeMap,
                    const SingleChannelImage<unsigned short>& luminance, const Image<unsigned char>& tone,
                    double stepFactor);

  // One stroke per piece; status is always 0.
  void TraceStroke(int& status, std::vector<CurveStroke>& out, float size, const std::vector<PointD>& piece) override;
  // lineColor with an alpha from the luminance step across the stroke,
  // averaged over its on-curve points.
  void ColorStroke(CurveStroke& stroke) override;

  Pixel<unsigned char> lineColor;  // opaque black in the tone's colour model

 private:
  std::vector<PointD> fitted_;
  CurveStroke stroke_;
};
