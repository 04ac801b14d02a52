// What the blur tests share: running a body at every vector level this
// processor has, and the pixel format of a channel count.
#pragma once

#include <vector>

#include "image/pixel_format.h"
#include "paint/analysis/blur_vector.h"

namespace blur_test {

// The levels to run a test body at; restores the best one when it goes.
class AtEachLevel {
 public:
  ~AtEachLevel() { SetBlurVectorLevel(BestBlurVectorLevel()); }
  std::vector<BlurVectorLevel> Levels() const {
    std::vector<BlurVectorLevel> levels;
    for (BlurVectorLevel l : {BlurVectorLevel::kBaseline, BlurVectorLevel::kAvx2, BlurVectorLevel::kAvx512})
      if (l <= BestBlurVectorLevel()) levels.push_back(l);
    return levels;
  }
};

inline PixelFormat FormatOf(int channels) {
  return channels == 1 ? PixelFormat::OneChannel() : channels == 3 ? PixelFormat::RGB() : PixelFormat::RGBA();
}

}  // namespace blur_test
