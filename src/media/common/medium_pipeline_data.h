// What the media's pipeline data share beyond the common base: the pointer
// types of their working and feature images, and the one layout of the
// brush media (paint, impasto, pastel). Each medium's own data class lives
// in its traits header. The classes only hold data: the Setup stage
// allocates the working image, the medium's set-up task fills the rest,
// tile tasks read.
#pragma once

#include <memory>

#include "image/image.h"
#include "paint/toolkit/parameter_cache.h"
#include "render/pipeline/pipeline_data.h"

using WorkingImagePtr = std::shared_ptr<Image<unsigned char>>;
using ByteFieldPtr = std::shared_ptr<SingleChannelImage<unsigned char>>;
using WordFieldPtr = std::shared_ptr<SingleChannelImage<unsigned short>>;
using FloatFieldPtr = std::shared_ptr<SingleChannelImage<float>>;

template <typename T, template <class, class> class Renderer>
class BrushPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<Renderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  WorkingImagePtr smoothedImage;
  WordFieldPtr luminanceField;
  ByteFieldPtr detailMap;
  FloatFieldPtr orientationStrength;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;
  ParameterCache strokeCache;
};
