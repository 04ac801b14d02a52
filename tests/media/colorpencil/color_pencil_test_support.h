// Fixtures of the colour pencil tests: factory parameters, painted-area
// texts and the set-up task run by hand on a working image.
#pragma once

#include "media/colorpencil/color_pencil_setup_task.h"
#include "media/colorpencil/color_pencil_stroke_renderer.h"
#include "media/colorpencil/color_pencil_traits.h"
#include "media/common/media_test_helpers.h"
#include "media/common/medium_stroke_settings.h"

namespace color_pencil_test {

using media_test::AreasText;
using media_test::FactoryData;
using media_test::OneStroke;
using media_test::WithArea;

// The default seed is the same 5 that SetupRun is given, so parameters made either way start from
// one seed.
inline ParameterMap Defaults(int seed = 5) { return media_test::RegisteredDefaults(Code::FiCP, seed); }

template <typename T>
using SetupTask = media_test::OpenSetupTask<ColorPencilSetupTask<T>>;
template <typename T = unsigned char>
using SetupRun =
    media_test::SetupTaskRun<ColorPencilSetupTask, ColorPencilPipelineData, ColorPencilTraits, Code::FiCP, 5, T>;

template <typename T>
void ClearImage(Image<T>& image) {
  // Works row by row through the buffer's own rectangle, so it does not rely on rows being
  // contiguous in memory. Zero bytes clear alpha along with colour.
  const KWImageBuffer& b = image.buffer;
  for (int y = b.rect.top; y < b.rect.bottom; ++y)
    std::memset(b.ByteAddress(b.rect.left, y), 0, size_t(b.rect.Width()) * size_t(b.pixelBytes));
}

// Compares raw bytes using the pixel size of a, so both images need the same format and must
// contain the area. An area without rows counts as equal.
template <typename T>
bool SameIn(const Image<T>& a, const Image<T>& b, const Rect& area) {
  for (int y = area.top; y < area.bottom; ++y)
    if (std::memcmp(a.PixelAddress(area.left, y), b.PixelAddress(area.left, y),
                    size_t(area.Width()) * size_t(a.buffer.pixelBytes)) != 0)
      return false;
  return true;
}

}  // namespace color_pencil_test
