// Fixtures of the pencil-sketch tests: factory parameters, painted-area
// texts and the set-up task run by hand on a working image.
#pragma once

#include "media/common/media_test_helpers.h"
#include "media/sketch/sketch_setup_task.h"
#include "media/sketch/sketch_stroke_renderer.h"
#include "media/sketch/sketch_traits.h"

namespace sketch_test {

using media_test::FactoryData;
using media_test::OneStroke;
using media_test::WithArea;

inline ParameterMap SketchDefaults(int seed = 5) { return media_test::RegisteredDefaults(Code::FiPS, seed); }

using SetupTask = media_test::OpenSetupTask<SketchSetupTask<unsigned char>>;
using SetupRun = media_test::SetupTaskRun<SketchSetupTask, PencilSketchPipelineData, SketchTraits, Code::FiPS, 5>;

}  // namespace sketch_test
