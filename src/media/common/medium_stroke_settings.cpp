#include "media/common/medium_stroke_settings.h"

#include "params/four_char_code.h"

void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const Rect& documentRect,
                               bool canvasEnabled, double previewScale, const MediumStrokeConstants& medium) {
  StrokeSettings::Setup(settings, params, medium.minFraction, medium.maxFraction, medium.workSize, documentRect,
                        medium.minBrushSize, canvasEnabled, previewScale);
  float smoothing = medium.smoothingBase;
  if (medium.smoothingPerPercent != 0.0f)
    smoothing = float(GetIntParameter(params, Code::PTet)) * medium.smoothingPerPercent + medium.smoothingBase;
  settings.smoothingFactor = double(smoothing);
}
