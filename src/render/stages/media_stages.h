// The Setup, Masking and Render stages of a medium: the shared stage kinds
// with the medium's row of the stroke-constant table (margin and working
// rectangle). A medium supplies its own tasks when it registers.
#pragma once

#include "paint/toolkit/stroke_settings.h"
#include "render/stages/media_pipeline_data.h"
#include "render/stages/stage_family.h"
#include "render/stages/stroke_margin.h"

// Fixes the medium index M at compile time so that a medium's Setup, Masking and Render stages get
// their stroke margin from one helper. For the same context and canvas flag they therefore grow a
// block equally, which keeps the mask area that Setup prepares equal to the one Masking paints.
// Setup also derives its working rectangle from the table row M.
template <typename T, MediumIndex M>
float MediumStageMargin(const RenderContext<T>& context, bool canvasEnabled) {
  // Without parameters there is nothing to size a stroke by, so the block is not grown.
  if (!context.parameters) return 0.0f;
  return MediumStrokeMargin<M>(*context.parameters, context, canvasEnabled);
}

template <typename T, MediumIndex M>
class MediumSetupStage : public SetupRenderStage<T> {
 public:
  using SetupRenderStage<T>::SetupRenderStage;
  float StrokeMargin(const RenderContext<T>& context) const override {
    return MediumStageMargin<T, M>(context, this->CanvasEnabled());
  }

 protected:
  Rect WorkingRect(const RenderContext<T>& context) const override {
    const MediumStrokeConstants& row = kMediumStrokeConstants[M];
    StrokeSettings s;
    // Missing parameters become an empty map here, because Setup takes a map by value or reference
    // and the rectangle is needed even then.
    StrokeSettings::Setup(s, context.parameters ? *context.parameters : ParameterMap(), row.minFraction,
                          row.maxFraction, row.workSize, context, row.minBrushSize, this->CanvasEnabled(),
                          context.scale);
    return s.workRect;
  }
};

template <typename T, MediumIndex M>
class MediumMaskingStage : public MaskingStage<T> {
 public:
  using MaskingStage<T>::MaskingStage;
  float StrokeMargin(const RenderContext<T>& context) const override {
    return MediumStageMargin<T, M>(context, this->CanvasEnabled());
  }
};

template <typename T, MediumIndex M>
class MediumRenderStage : public TileRenderStage<T> {
 public:
  using TileRenderStage<T>::TileRenderStage;
  float StrokeMargin(const RenderContext<T>& context) const override {
    return MediumStageMargin<T, M>(context, this->CanvasEnabled());
  }
};
