// The medium stroke set-up: StrokeSettings::Setup with one medium's
// constants, then that medium's blur factor. A medium's set-up task and its
// tile tasks call it with the same arguments, so their geometry agrees.
#pragma once

#include "filter/parameter_map.h"
#include "image/rect.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"

// Per-medium factors of the brush size that give the blur of the colour
// source image; float constants, widened when stored.
constexpr float kPaintBlurFactor = 0.12f;
constexpr float kImpastoBlurFactor = 0.15f;
constexpr float kPastelBlurFactor = 0.12f;
constexpr float kSketchBlurFactor = 0.15f;

struct MediumStrokeSetupArgs {
  double minFraction;
  double maxFraction;
  int workSize;
  float minBrushSize;
  float blurFactor;
};

void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const Rect& documentRect,
                               bool canvasEnabled, double previewScale, const MediumStrokeSetupArgs& medium);

template <typename T>
void SetupMediumStrokeSettings(StrokeSettings& settings, const ParameterMap& params, const RenderContext<T>& context,
                               bool canvasEnabled, double previewScale, const MediumStrokeSetupArgs& medium) {
  SetupMediumStrokeSettings(settings, params, context.filterRect, canvasEnabled, previewScale, medium);
}
