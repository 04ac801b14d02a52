// Fixtures of the pointillism tests: factory parameters, painted-area texts,
// pictures and the set-up task run by hand on a working image.
#pragma once

#include <QVariant>

#include "media/common/media_test_helpers.h"
#include "media/common/medium_stroke_settings.h"
#include "media/pointillism/pointillism_setup_task.h"
#include "media/pointillism/pointillism_stroke_renderer.h"
#include "media/pointillism/pointillism_traits.h"
#include "params/four_char_code.h"

namespace pointillism_test {

template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

using media_test::AreasText;
using media_test::FactoryData;
using media_test::OneStroke;
using media_test::Picture;
using media_test::WithArea;

inline ParameterMap Defaults(int seed = 5) { return media_test::RegisteredDefaults(Code::FiPO, seed); }

using media_test::With;

// The set-up's one-off work on the pipeline data of depth T.
template <typename T = unsigned char>
using SetupRun = media_test::SetupTaskRun<PointillismSetupTask, PointillismPipelineData, PointillismTraits, Code::FiPO, 5, T>;

}  // namespace pointillism_test
