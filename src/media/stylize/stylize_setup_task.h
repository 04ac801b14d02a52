// The stylize set-up task: the one task of the Stylize set-up stage and the
// only writer of the Stylize pipeline data while it runs.
//
// Every block prepares the painted-mask areas (the shared part). Block 0
// then loads the paper when CVpt changed and scales it to the document, and,
// when the parameters differ from those of the last completed build, traces
// new pen strokes along the working image's edges (the background and every
// active area with its own values) and, in colour mode, trains a new colour
// segmenter. The working image is 8-bit in both depths; no brushes load.
#pragma once

#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/pipeline_data.h"
#include "render/stages/stage_family.h"

// The clusters a posterization value trains: STcl held to 3..12.
int StylizeClusterCount(int posterization);

// The edge quantile of a lines fraction: clamp01(1 - 0.34 lines).
float PenEdgeQuantile(float lines);
// The tracing step factor of a flexibility fraction: 0.75 .. 1.25.
double PenStepFactor(float flexibility);

template <typename T>
class StylizeSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;

 protected:
  // Leaves by RenderAbortException, RenderException (no working image) or
  // std::bad_alloc; a build cut short leaves strokeCache invalid, so the
  // next run rebuilds.
  void RunOneOff(DauberyPipelineData<T>& data) override;
};

extern template class StylizeSetupTask<unsigned char>;
extern template class StylizeSetupTask<unsigned short>;
