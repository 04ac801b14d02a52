// Stroke margins: how far a medium's strokes reach, in pixels of the render's
// images. The Masking stage, the Render stage's input rectangle, the tile
// tasks and the set-up task's masks all grow by MarginPixels of the same
// value. A medium's traits give StrokeMargin(settings, params, scale); the
// shared shapes and the pieces the media's own margins are made of are here.
#pragma once

#include <cstdint>

#include "image/rect.h"
#include "masks/mask_layer_set.h"
#include "media/common/medium_stroke_settings.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_context.h"

// The counted painted areas of PBco (at most the three slots) with their
// stroke texts.
MaskLayerSet ReadStrokeAreas(const ParameterMap& params, int& counted);

// An area's BEsi as a fraction in -1..1 (NaN as 0).
float AreaSizeFraction(const LayerParameters& area);

// The stroke-length percentage of an area: percent adjusted by its BEbl.
int AreaLengthPercent(const LayerParameters& area, int percent);

// How far from its anchor a straight dab reaches in image pixels: half a
// width behind, max(half width, length) ahead, half a width to either side,
// plus one pixel for the half-pixel offset and the rounding of the corners.
float DabReach(float length, float halfWidth);

// rect grown by reach, within work (which holds rect): what a pass reading
// that far past rect works out. A reach as wide as work takes all of it.
Rect GrownWithin(const Rect& rect, int64_t reach, const Rect& work);

// An edge smoothing pass (SmoothAlongEdges) reads up to two pixels around
// each pixel, and the pixels of a field's outer ring, having no gradient of
// their own, borrow one; so each pass a tile runs widens its margin a little.
constexpr float kSmoothingSettle = 3.0f;

struct WorkScale {
  float mean;     // the dab drawers' width scale
  float largest;  // the larger axis, for lengths
};
WorkScale WorkScaleOf(const StrokeSettings& s, double scale);

// Working pixels per document pixel.
float WorkPerDocument(const StrokeSettings& s);

// The shared shape of the stroke media: the background's and each painted
// area's own stroke length. largest is the longest stroke, reach the
// furthest a stroke of factor x its length plus 1.5 sizes gets, where the
// background's size is `brush`.
struct AreaStrokeReach {
  float largest;
  float reach;
};
AreaStrokeReach ComputeAreaStrokeReach(const MediumStrokeConstants& medium, const StrokeSettings& s,
                                       const ParameterMap& params, double scale, float brush);

// factor x the longest stroke, background (of the settings' brush) or area.
float AreaStrokeMargin(const MediumStrokeConstants& medium, const StrokeSettings& s, const ParameterMap& params,
                       double scale);

// The margin of Medium (its traits' kStrokes and StrokeMargin) from the
// render's filterRect and scale; an empty filterRect or a scale <= 0 gives 0.
template <class Medium>
float ComputeStrokeMargin(const ParameterMap& params, const Rect& filterRect, double scale, bool canvasEnabled) {
  if (filterRect.IsEmpty() || !(scale > 0.0)) return 0.0f;
  StrokeSettings s;
  SetupMediumStrokeSettings(s, params, filterRect, canvasEnabled, scale, Medium::kStrokes);
  return Medium::StrokeMargin(s, params, scale);
}

template <class Medium, typename T>
float MediumStrokeMargin(const ParameterMap& params, const RenderContext<T>& context, bool canvasEnabled) {
  return ComputeStrokeMargin<Medium>(params, StrokeDocumentRect(context.filterRect), context.scale, canvasEnabled);
}
