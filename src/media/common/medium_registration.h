// Puts a medium's row into the pipelines' medium table: the shared stage
// kinds with the medium's own set-up and tile tasks. The Masking stage and
// the stroke margins are the shared ones.
#pragma once

#include <memory>

#include "render/pipeline/render_pipeline.h"
#include "render/stages/media_stages.h"

template <typename T, MediumIndex M, template <class> class SetupTask>
class MediumSetupStageWith : public MediumSetupStage<T, M> {
 public:
  using MediumSetupStage<T, M>::MediumSetupStage;

 protected:
  std::shared_ptr<RenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    return std::make_shared<SetupTask<T>>(this, &context);
  }
};

template <typename T, MediumIndex M, template <class> class TileTask>
class MediumRenderStageWith : public MediumRenderStage<T, M> {
 public:
  using MediumRenderStage<T, M>::MediumRenderStage;

 protected:
  std::shared_ptr<TileRenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    return std::make_shared<TileTask<T>>(this, &context);
  }
};

template <MediumIndex M, template <class> class SetupTask, template <class> class TileTask>
struct MediumStagesWith {
  template <class T> using Setup = MediumSetupStageWith<T, M, SetupTask>;
  template <class T> using Masking = MediumMaskingStage<T, M>;
  template <class T> using Render = MediumRenderStageWith<T, M, TileTask>;
};

// Registers both depths. Data is the medium's pipeline data template.
template <MediumIndex M, template <class> class Data, template <class> class SetupTask,
          template <class> class TileTask>
void RegisterMediumStages() {
  using Stages = MediumStagesWith<M, SetupTask, TileTask>;
  const int code = kMediumStrokeConstants[M].code;
  MediumTable<unsigned char>::Register(
      MakeMediumRow<unsigned char, Data<unsigned char>, Stages::template Setup, Stages::template Masking,
                    Stages::template Render>(code));
  MediumTable<unsigned short>::Register(
      MakeMediumRow<unsigned short, Data<unsigned short>, Stages::template Setup, Stages::template Masking,
                    Stages::template Render>(code));
}
