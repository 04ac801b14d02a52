// Fixtures of the pastel tests: factory parameters, painted-area texts and
// the set-up task run by hand on a working image.
#pragma once

#include "media/common/media_test_helpers.h"
#include "media/pastel/pastel_setup_task.h"
#include "media/pastel/pastel_stroke_renderer.h"
#include "media/pastel/pastel_traits.h"

namespace pastel_test {

using media_test::FactoryData;
using media_test::OneStroke;
using media_test::WithArea;

inline ParameterMap PastelDefaults(int seed = 5) { return media_test::RegisteredDefaults(Code::FiPA, seed); }

using SetupTask = media_test::OpenSetupTask<PastelSetupTask<unsigned char>>;
using SetupRun = media_test::SetupTaskRun<PastelSetupTask, PastelPipelineData, PastelTraits, Code::FiPA, 5>;

}  // namespace pastel_test
