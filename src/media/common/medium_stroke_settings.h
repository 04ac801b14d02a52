// The media's stroke set-ups: StrokeSettings::Setup with one medium's row of
// the stages' constants table, then that medium's smoothing factor. A
// medium's set-up task, its tile tasks and its stroke margin read the same
// row, so their geometry agrees.
#pragma once

#include "params/parameter_map.h"
#include "image/rect.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"
#include "render/stages/stroke_margin.h"

void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const Rect& documentRect,
                               bool canvasEnabled, double previewScale, const MediumStrokeConstants& medium);

template <MediumIndex M, typename T>
void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const RenderContext<T>& context,
                               bool canvasEnabled, double previewScale) {
  SetupMediumStrokeSettings(settings, params, context.filterRect, canvasEnabled, previewScale,
                            kMediumStrokeConstants[M]);
}

template <typename T>
void SetupPaintStrokeSettings(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                              double previewScale) {
  SetupMediumStrokeSettings<kPaint>(s, p, c, canvasEnabled, previewScale);
}

template <typename T>
void SetupImpastoStrokeSettings(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c,
                                bool canvasEnabled, double previewScale) {
  SetupMediumStrokeSettings<kImpasto>(s, p, c, canvasEnabled, previewScale);
}

template <typename T>
void SetupPastelStrokeSettings(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                               double previewScale) {
  SetupMediumStrokeSettings<kPastel>(s, p, c, canvasEnabled, previewScale);
}

template <typename T>
void SetupSketchStrokeSettings(StrokeSettings& s, const ParameterMap& p, const RenderContext<T>& c, bool canvasEnabled,
                               double previewScale) {
  SetupMediumStrokeSettings<kSketch>(s, p, c, canvasEnabled, previewScale);
}
