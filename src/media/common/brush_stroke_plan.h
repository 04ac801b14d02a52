// The strokes a textured-brush medium's set-up task plans for its renderer,
// in working-area pixels: the background's two passes and one pair of lists
// per painted mask area. Filled once by the set-up task, read-only after.
#pragma once

#include <memory>
#include <vector>

#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"

class TextureList;

struct BrushStrokePlan {
  std::shared_ptr<TextureList> brushTextures;
  std::vector<BrushDab> fillStrokes;
  std::vector<CurveStroke> edgeStrokes;
  // One list per mask area, empty for an area without strokes.
  std::vector<std::vector<BrushDab>> layerFillStrokes;
  std::vector<std::vector<CurveStroke>> layerEdgeStrokes;
};
