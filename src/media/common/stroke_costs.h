// What a medium's planned strokes will cost its tile tasks, added to the
// Render stage's piece map: each stroke by the area it sweeps in image
// pixels, dabs at their middle, curves segment by segment. A tile paints
// every stroke that reaches it, so this follows the picture where the
// strokes crowd (detail, hatching) rather than the pieces' equal areas.
#pragma once

#include <vector>

#include "media/common/brush_stroke_plan.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/work_to_image_transform.h"
#include "render/stages/piece_cost_map.h"

void AddDabCosts(PieceCostMap& map, const std::vector<BrushDab>& dabs, const WorkToImageTransformF& t);
void AddCurveCosts(PieceCostMap& map, const std::vector<CurveStroke>& curves, const WorkToImageTransform& t);

void AddDabCosts(PieceCostMap& map, const std::vector<std::vector<BrushDab>>& lists, const WorkToImageTransformF& t);
void AddCurveCosts(PieceCostMap& map, const std::vector<std::vector<CurveStroke>>& lists,
                   const WorkToImageTransform& t);

// What a medium's AddStrokeCosts is given: the map over the block and its
// renderer as the set-up left it, with the render's two transforms.
template <class Renderer>
struct StrokeCostCall {
  PieceCostMap& map;
  const Renderer& renderer;
  WorkToImageTransformF dabs;
  WorkToImageTransform curves;
};

// The lists every textured-brush plan holds, background and areas.
void AddPlanCosts(PieceCostMap& map, const BrushStrokePlan& plan, const WorkToImageTransformF& dabs,
                  const WorkToImageTransform& curves);
