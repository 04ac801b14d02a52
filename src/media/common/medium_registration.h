// Puts a medium's row into the pipelines' medium table: the shared Setup,
// Masking and Render stage kinds with the medium's traits (its stroke
// constants give the margin and the working rectangle) and its own set-up
// and tile tasks.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_pipeline.h"
#include "render/stages/stage_family.h"

// The one margin that the medium's Setup, Masking and Render stages report. Each passes its own
// CanvasEnabled(), so the three agree as long as those flags do.
template <typename T, class Medium>
float MediumStageMargin(const RenderContext<T>& context, bool canvasEnabled) {
  // Without parameters there is no map to dereference below, so the margin is 0.
  if (!context.parameters) return 0.0f;
  return MediumStrokeMargin<Medium>(*context.parameters, context, canvasEnabled);
}

template <typename T, class Medium, template <class> class SetupTask>
class MediumSetupStage : public SetupRenderStage<T> {
 public:
  using SetupRenderStage<T>::SetupRenderStage;
  float StrokeMargin(const RenderContext<T>& context) const override {
    return MediumStageMargin<T, Medium>(context, this->CanvasEnabled());
  }

 protected:
  // Runs the medium's whole stroke set-up on a throwaway settings object and keeps only its
  // workRect.
  Rect WorkingRect(const RenderContext<T>& context) const override {
    StrokeSettings s;
    // The conditional makes a temporary map, a copy of the context's or an empty one, that lives
    // until the call returns.
    SetupMediumStrokeSettings<Medium>(s, context.parameters ? *context.parameters : ParameterMap(), context,
                                      this->CanvasEnabled(), context.scale);
    return s.workRect;
  }
  std::shared_ptr<RenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    // The task receives plain pointers to this stage and the context, so both must stay alive
    // until it has run.
    return std::make_shared<SetupTask<T>>(this, &context);
  }
};

template <typename T, class Medium>
class MediumMaskingStage : public MaskingStage<T> {
 public:
  using MaskingStage<T>::MaskingStage;
  float StrokeMargin(const RenderContext<T>& context) const override {
    return MediumStageMargin<T, Medium>(context, this->CanvasEnabled());
  }
};

// A tile task that estimates its pieces' costs gives a static PieceCosts
// (MediumTileTaskFrame does).
template <class Task, typename T, class = void>
struct TaskHasPieceCosts : std::false_type {};
// Chosen when Task::PieceCosts compiles as a static call with a stage, the pieces and a context. A
// PieceCosts with other parameters does not match and silently falls back to false.
template <class Task, typename T>
struct TaskHasPieceCosts<Task, T,
                         std::void_t<decltype(Task::PieceCosts(std::declval<const RenderStage<T>&>(),
                                                               std::declval<const std::vector<Rect>&>(),
                                                               std::declval<const RenderContext<T>&>()))>>
    : std::true_type {};

template <typename T, class Medium, template <class> class TileTask>
class MediumRenderStage : public TileRenderStage<T> {
 public:
  using TileRenderStage<T>::TileRenderStage;
  float StrokeMargin(const RenderContext<T>& context) const override {
    return MediumStageMargin<T, Medium>(context, this->CanvasEnabled());
  }
  std::vector<double> PieceCosts(const std::vector<Rect>& pieces, const RenderContext<T>& context) const override {
    // The untaken branch is dropped at compile time, so a task without PieceCosts still builds and
    // the base stage answers instead. The stage itself is passed because no task object exists
    // here: MediumTileTaskFrame finds the pipeline data through it.
    if constexpr (TaskHasPieceCosts<TileTask<T>, T>::value) return TileTask<T>::PieceCosts(*this, pieces, context);
    else return TileRenderStage<T>::PieceCosts(pieces, context);
  }

 protected:
  std::shared_ptr<TileRenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    return std::make_shared<TileTask<T>>(this, &context);
  }
};

// Fixes the medium and its two tasks, leaving templates over T alone, the form in which
// MakeMediumRow is given the stages.
template <class Medium, template <class> class SetupTask, template <class> class TileTask>
struct MediumStages {
  template <class T> using Setup = MediumSetupStage<T, Medium, SetupTask>;
  template <class T> using Masking = MediumMaskingStage<T, Medium>;
  template <class T> using Render = MediumRenderStage<T, Medium, TileTask>;
};

// A medium's kFinestFaithfulScale, 0 (any scale) when its traits have none.
template <class Medium, class = void>
struct FinestFaithfulScaleOf {
  static constexpr double kValue = 0.0;
};
// Preferred over the primary template only when Medium::kFinestFaithfulScale exists, since void_t
// forms no type otherwise.
template <class Medium>
struct FinestFaithfulScaleOf<Medium, std::void_t<decltype(Medium::kFinestFaithfulScale)>> {
  static constexpr double kValue = Medium::kFinestFaithfulScale;
};

// Registers both depths under the medium's filter code.
template <class Medium, template <class> class SetupTask, template <class> class TileTask>
void RegisterMediumStages() {
  using Stages = MediumStages<Medium, SetupTask, TileTask>;
  // Data and the three stages are instantiated here for each sample type, so a medium's templates
  // must compile for both unsigned char and unsigned short.
  MediumRow<unsigned char> row8 =
      MakeMediumRow<unsigned char, typename Medium::template Data<unsigned char>, Stages::template Setup,
                    Stages::template Masking, Stages::template Render>(Medium::kCode);
  MediumRow<unsigned short> row16 =
      MakeMediumRow<unsigned short, typename Medium::template Data<unsigned short>, Stages::template Setup,
                    Stages::template Masking, Stages::template Render>(Medium::kCode);
  // Set on both rows before they are registered, so the two depths carry the same value.
  row8.finestFaithfulScale = row16.finestFaithfulScale = FinestFaithfulScaleOf<Medium>::kValue;
  // Each depth has a table of its own; without one of these calls the medium would not be
  // registered here for that depth.
  MediumTable<unsigned char>::Register(row8);
  MediumTable<unsigned short>::Register(row16);
}
