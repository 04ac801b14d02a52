// The Ink set-up task: the one task of the Ink set-up stage, and the only
// writer of the Ink pipeline data while it runs.
//
// Every block prepares the painted-mask areas (the shared part of the task).
// Block 0 then loads the sixteen brushes once per pipeline data, loads the
// paper when CVpt changed and scales it on every run, and, when the
// parameters differ from those of the last completed build, makes the
// feature images of the working image and every Ink stroke into a new
// InkStrokeRenderer. Features and strokes are 8-bit or float in both depths,
// so both place the same strokes.
#pragma once

#include <vector>

#include "media/common/brush_media_setup.h"
#include "media/ink/ink_brush_files.h"
#include "media/ink/ink_stroke_placement.h"
#include "render/pipeline/pipeline_data.h"
#include "render/stages/stage_family.h"

// The length factor of a stroke-length percentage: (PTma x 0.008 + 0.2) x 2.
double InkLengthFactor(int percent);

// The unit direction of a painted area: (90 - trunc(BEsd + PIsd)) degrees,
// BEsd first reduced modulo 360 so that any real value stays meaningful.
PointD InkAreaDirection(double areaDirection, int strokeDirection);

// The feature images of one build from the working image: contrast and
// brightness, grey conversion, the blurred grey and luminance, the edge
// strength and its smoothed copy, all over the working image's rectangle.
InkFeatureImages BuildInkFeatures(const Image<unsigned char>& working, const StrokeSettings& settings,
                                  AbortTester* abort, ProgressUpdateSink* progress);

template <typename T>
class InkSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;

 protected:
  // Leaves by RenderAbortException, RenderException (a brush that does not
  // load: brushTextures is then empty again) or std::bad_alloc; an
  // interrupted build leaves strokeCache invalid, so the next run rebuilds.
  void RunOneOff(DauberyPipelineData<T>& data) override;
};

extern template class InkSetupTask<unsigned char>;
extern template class InkSetupTask<unsigned short>;
