// The stroke set-ups of the drawing media (ink, colour pencil, comics,
// watercolour, pointillism, stylize): StrokeSettings::Setup with the
// medium's row of the stages' constant table, then its smoothingFactor.
// A medium's set-up task and tile task call its set-up; the render stages'
// working rectangle and the stroke margin read the same row, so all four
// agree on the brush size and the working rectangle.
//
// Callers pass a freshly constructed StrokeSettings, the context's parameter
// map (bounded by BoundedSizeParameters in the tile frame), the context, the
// pipeline data's canvasEnabled and the context's scale.
#pragma once

#include "params/parameter_map.h"
#include "media/common/medium_stroke_settings.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"
#include "render/stages/stroke_margin.h"

// smoothingFactor = PTet x 0.0025 + 0.1 in single precision (0.1 without PTet).
template <typename T>
void InkStrokeSetup(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                    double scale) {
  SetupMediumStrokeSettings<kInk>(s, p, c, canvasEnabled, scale);
}

// smoothingFactor = 0.2f.
template <typename T>
void ColorPencilStrokeSetup(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                            double scale) {
  SetupMediumStrokeSettings<kColorPencil>(s, p, c, canvasEnabled, scale);
}

// smoothingFactor = 0.5; a brush of at least 1 px.
template <typename T>
void ComicsStrokeSetup(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                       double scale) {
  SetupMediumStrokeSettings<kComics>(s, p, c, canvasEnabled, scale);
}

// smoothingFactor = 0.2f.
template <typename T>
void WatercolorStrokeSetup(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                           double scale) {
  SetupMediumStrokeSettings<kWatercolor>(s, p, c, canvasEnabled, scale);
}

// smoothingFactor = 0.15f.
template <typename T>
void PointillismStrokeSetup(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                            double scale) {
  SetupMediumStrokeSettings<kPointillism>(s, p, c, canvasEnabled, scale);
}

// smoothingFactor = 0.2f.
template <typename T>
void StylizeStrokeSetup(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                        double scale) {
  SetupMediumStrokeSettings<kStylize>(s, p, c, canvasEnabled, scale);
}
