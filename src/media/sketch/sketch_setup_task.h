// The pencil-sketch set-up task: the one task of the sketch's set-up stage,
// and the only writer of its pipeline data while it runs.
//
// Every block prepares the painted-mask areas (the shared part). Block 0 then
// loads the pencil brushes once per pipeline data, loads the paper when CVpt
// changed and scales it to the document on every run, and, when the
// parameters differ from those of the last completed build, rebuilds the
// feature images of the working image and every mark into a new
// PencilSketchStrokeRenderer. Feature images and marks are 8-bit, 16-bit
// grey or float in both depths, so both depths build the same marks.
#pragma once

#include <memory>
#include <vector>

#include "media/common/brush_media_setup.h"
#include "media/sketch/sketch_brush_files.h"
#include "render/pipeline/pipeline_data.h"
#include "render/stages/stage_family.h"

template <typename T>
class SketchSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;

 protected:
  // Leaves by RenderAbortException, RenderException (a brush that does not
  // load: pencilTextures is then empty again) or std::bad_alloc; an
  // interrupted build leaves strokeCache invalid, so the next run rebuilds.
  void RunOneOff(DauberyPipelineData<T>& data) override;
};

extern template class SketchSetupTask<unsigned char>;
extern template class SketchSetupTask<unsigned short>;
