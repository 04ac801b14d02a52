// The pastel set-up task: the one task of the Pastel set-up stage, and the
// only writer of the Pastel pipeline data while it runs.
//
// Every block prepares the painted-mask areas (the shared part). Block 0 then
// loads the brushes once per pipeline data, loads the paper when CVpt changed
// and scales it to the document on every run, and, when the parameters differ
// from those of the last completed build, rebuilds the feature images of the
// working image and every stroke into a new PastelStrokeRenderer. Working
// image, feature images and strokes are 8-bit or float in both depths, so
// both depths build the same strokes.
#pragma once

#include "render/pipeline/pipeline_data.h"
#include "render/stages/stage_family.h"

template <typename T>
class PastelSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;

 protected:
  // Leaves by RenderAbortException, RenderException (a brush that does not
  // load: brushTextures is then empty again) or std::bad_alloc; an
  // interrupted build leaves strokeCache invalid, so the next run rebuilds.
  void RunOneOff(DauberyPipelineData<T>& data) override;
};

extern template class PastelSetupTask<unsigned char>;
extern template class PastelSetupTask<unsigned short>;
