// The ten media's Setup, Masking and Render stages and their tasks: the
// shared stage kinds with the medium's row of the stroke-constant table.
// Until the media land, a set-up task does only the shared mask work and a
// tile task copies the source over its piece.
#pragma once

#include "paint/toolkit/stroke_settings.h"
#include "render/stages/media_pipeline_data.h"
#include "render/stages/stage_family.h"
#include "render/stages/stroke_margin.h"

template <typename T, MediumIndex M>
float MediumStageMargin(const RenderContext<T>& context, bool canvasEnabled) {
  if (!context.parameters) return 0.0f;
  return MediumStrokeMargin<M>(*context.parameters, context, canvasEnabled);
}

template <typename T, MediumIndex M>
class MediumSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;
};

template <typename T, MediumIndex M>
class MediumSetupStage : public SetupRenderStage<T> {
 public:
  using SetupRenderStage<T>::SetupRenderStage;
  float StrokeMargin(const RenderContext<T>& context) const override {
    return MediumStageMargin<T, M>(context, this->CanvasEnabled());
  }

 protected:
  std::shared_ptr<RenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    return std::make_shared<MediumSetupTask<T, M>>(this, &context);
  }
  Rect WorkingRect(const RenderContext<T>& context) const override {
    const MediumStrokeConstants& row = kMediumStrokeConstants[M];
    StrokeSettings s;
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
class MediumTileTask : public CopyInputTileTask<T> {
 public:
  using CopyInputTileTask<T>::CopyInputTileTask;
};

template <typename T, MediumIndex M>
class MediumRenderStage : public TileRenderStage<T> {
 public:
  using TileRenderStage<T>::TileRenderStage;
  float StrokeMargin(const RenderContext<T>& context) const override {
    return MediumStageMargin<T, M>(context, this->CanvasEnabled());
  }

 protected:
  std::shared_ptr<TileRenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    return std::make_shared<MediumTileTask<T, M>>(this, &context);
  }
};

#define DAUBERY_MEDIUM_NAMES(Medium, Index)                                               \
  template <typename T> using Setup##Medium##RenderStage = MediumSetupStage<T, Index>;    \
  template <typename T> using Setup##Medium##RenderStageTask = MediumSetupTask<T, Index>; \
  template <typename T> using Medium##MaskingStage = MediumMaskingStage<T, Index>;        \
  template <typename T> using Medium##RenderStage = MediumRenderStage<T, Index>;          \
  template <typename T> using Medium##RenderStageTask = MediumTileTask<T, Index>;

DAUBERY_MEDIUM_NAMES(Paint, kPaint)
DAUBERY_MEDIUM_NAMES(Impasto, kImpasto)
DAUBERY_MEDIUM_NAMES(Pastel, kPastel)
DAUBERY_MEDIUM_NAMES(Sketch, kSketch)
DAUBERY_MEDIUM_NAMES(Ink, kInk)
DAUBERY_MEDIUM_NAMES(ColorPencil, kColorPencil)
DAUBERY_MEDIUM_NAMES(Comics, kComics)
DAUBERY_MEDIUM_NAMES(Watercolor, kWatercolor)
DAUBERY_MEDIUM_NAMES(Pointillism, kPointillism)
DAUBERY_MEDIUM_NAMES(Stylize, kStylize)
#undef DAUBERY_MEDIUM_NAMES
