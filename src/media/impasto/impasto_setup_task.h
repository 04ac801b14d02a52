// The impasto set-up task: the one task of the Impasto set-up stage, and the
// only writer of the Impasto pipeline data while it runs.
//
// Every block prepares the painted-mask areas (the shared part of the task).
// Block 0 then loads the brushes once per pipeline data, loads the paper when
// CVpt changed and scales it to the document on every run, and, when the
// parameters differ from those of the last completed build, rebuilds the
// feature images of the working image and every stroke (fill dabs, edge
// strokes, traced strokes; the background's and each area's) into a new
// ImpastoStrokeRenderer. The working image, feature images, brushes and
// strokes are 8-bit or float in both depths, so both build the same strokes.
#pragma once

#include <memory>
#include <vector>

#include "media/common/brush_media_setup.h"
#include "media/impasto/impasto_brush_files.h"
#include "render/pipeline/pipeline_data.h"
#include "render/stages/stage_family.h"

class TextureList;

// LoadBrushTable of the table into 4 groups of 3 slots.
std::shared_ptr<TextureList> LoadImpastoBrushes(ProgressUpdateSink& progress);

template <typename T>
class ImpastoSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;

 protected:
  // Leaves by RenderAbortException, RenderException (a brush that does not
  // load: brushTextures is then empty again) or std::bad_alloc; an
  // interrupted build leaves strokeCache invalid, so the next run rebuilds.
  void RunOneOff(DauberyPipelineData<T>& data) override;
};

extern template class ImpastoSetupTask<unsigned char>;
extern template class ImpastoSetupTask<unsigned short>;
