// The comics set-up task: the one task of the Comics set-up stage and the
// only writer of the Comics pipeline data while it runs.
//
// Every block prepares the painted-mask areas (the shared part). Block 0 then
// loads the 16 shading patterns once per pipeline data, makes a new renderer
// on every run, loads the paper when CVpt changed and scales it to the
// document, and, in colour mode when the parameters differ from those of the
// last completed build, trains a new colour segmenter on the (softened)
// working image. The working image is 8-bit in both depths.
#pragma once

#include <vector>

#include "media/comics/comics_brush_files.h"
#include "media/common/brush_media_setup.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/pipeline_data.h"
#include "render/stages/stage_family.h"

// The working rectangle differs from the document rectangle.
bool IsReducedWorkArea(const StrokeSettings& settings);

// The clusters a posterization value trains: STcl held to 3..12 (labels are
// 8-bit and a large count trains for hours).
int ComicsClusterCount(int posterization);

template <typename T>
class ComicsSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;

 protected:
  // Leaves by RenderAbortException, RenderException (a pattern that does not
  // load: brushTextures is then empty again) or std::bad_alloc; a training
  // cut short leaves strokeCache invalid, so the next run retrains.
  void RunOneOff(DauberyPipelineData<T>& data) override;
};

extern template class ComicsSetupTask<unsigned char>;
extern template class ComicsSetupTask<unsigned short>;
