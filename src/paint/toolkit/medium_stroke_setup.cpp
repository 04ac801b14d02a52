/*
 * Runs the common stroke set-up with one medium's constants, then writes the blur factor last, so
 * it replaces any smoothingFactor that Setup left behind.
 */
#include "paint/toolkit/medium_stroke_setup.h"

void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const Rect& documentRect,
                               bool canvasEnabled, double previewScale, const MediumStrokeSetupArgs& medium) {
  StrokeSettings::Setup(settings, params, medium.minFraction, medium.maxFraction, medium.workSize, documentRect,
                        medium.minBrushSize, canvasEnabled, previewScale);
  settings.smoothingFactor = double(medium.blurFactor);
}
