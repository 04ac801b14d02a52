// The media's stroke set-ups: StrokeSettings::Setup with the stroke
// constants a medium declares (its traits' kStrokes), then its smoothing
// factor. A medium's set-up task, its tile tasks, its render stages'
// working rectangle and its stroke margin read the same constants, so
// their geometry agrees.
#pragma once

#include "image/rect.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_context.h"

struct MediumStrokeConstants {
  double minFraction;
  double maxFraction;
  int workSize;
  float minBrushSize;
  // The stroke length of the shared margin shapes: factor x (PTma x
  // lengthPerPercent + lengthBase) sizes.
  float lengthPerPercent;
  float lengthBase;
  float factor;
  // smoothingFactor = PTet x smoothingPerPercent + smoothingBase, in single
  // precision; 0 per percent leaves it constant.
  float smoothingBase;
  float smoothingPerPercent;
};

void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const Rect& documentRect,
                               bool canvasEnabled, double previewScale, const MediumStrokeConstants& medium);

// The document the strokes are placed on: the filter rectangle moved to the
// origin. Every render (final, preview tile, thumbnail) paints a plane that
// starts at (0, 0), so a filter rectangle elsewhere paints what a picture of
// just that part would. Sides beyond int are held to it.
Rect StrokeDocumentRect(const Rect& filterRect);

// Medium is a medium's traits (or a class derived from them).
template <class Medium, typename T>
void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const RenderContext<T>& context,
                               bool canvasEnabled, double previewScale) {
  SetupMediumStrokeSettings(settings, params, StrokeDocumentRect(context.filterRect), canvasEnabled, previewScale,
                            Medium::kStrokes);
}
