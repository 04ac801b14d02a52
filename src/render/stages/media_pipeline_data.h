// The data each medium's stages share beyond the common base: its stroke
// renderer, scaled paper, working image, feature images and the record of
// its last stroke build. The classes only hold data: the Setup stage
// allocates the working image, the medium's set-up task fills the rest, tile
// tasks read. Renderers, texture lists and segmenters are the media's; here
// they are only pointed at.
#pragma once

#include <memory>

#include "image/image.h"
#include "paint/toolkit/parameter_cache.h"
#include "render/pipeline/pipeline_data.h"

// Declarations are enough here because std::shared_ptr can hold an incomplete type and takes its
// deleter when the object is created. Code that creates or dereferences a renderer needs the full
// definition.
template <typename T, typename U> class PaintStrokeRenderer;
template <typename T, typename U> class ImpastoStrokeRenderer;
template <typename T, typename U> class PastelStrokeRenderer;
template <typename T, typename U> class PencilSketchStrokeRenderer;
template <typename T, typename U> class InkStrokeRenderer;
template <typename T, typename U> class ColorPencilStrokeRenderer;
template <typename T, typename U> class ComicsStrokeRenderer;
template <typename T, typename U> class WatercolorStrokeRenderer;
template <typename T, typename U> class PointillismStrokeRenderer;
template <typename T, typename U> class StylizeStrokeRenderer;
template <typename T, typename U> class Segmenter;
class TextureList;

using WorkingImagePtr = std::shared_ptr<Image<unsigned char>>;
using ByteFieldPtr = std::shared_ptr<SingleChannelImage<unsigned char>>;
using WordFieldPtr = std::shared_ptr<SingleChannelImage<unsigned short>>;
using FloatFieldPtr = std::shared_ptr<SingleChannelImage<float>>;

// Paint, Impasto and Pastel share one layout.
template <typename T, template <class, class> class Renderer>
class BrushPipelineData : public DauberyPipelineData<T> {
 public:
  // Hands out the address of the member itself, so the Setup stage can put a new image in it and
  // DropWorkingImage can reset it. The address is good only while this data object lives.
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  // The first argument follows the channel depth; the second stays unsigned char, like the samples
  // of workingImage.
  std::shared_ptr<Renderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  // Starts at 0.0, while mediumCanvasTexture is still null.
  double canvasScale = 0.0;
  // 8 bits per sample even when T is unsigned short. Null until allocated, and again after
  // DropWorkingImage.
  WorkingImagePtr workingImage;
  // DropWorkingImage resets workingImage alone, so this image and the fields below can outlast the
  // pixels they accompany.
  WorkingImagePtr smoothedImage;
  // 16 bits at both channel depths, unlike the 8-bit detailMap.
  WordFieldPtr luminanceField;
  ByteFieldPtr detailMap;
  FloatFieldPtr orientationStrength;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;
  // Held by value, so it lives and dies with the data object: a rebuild for another medium starts
  // with a fresh record.
  ParameterCache strokeCache;
};

// A class of its own rather than an alias, but it adds no members, so code written against
// BrushPipelineData serves all three media.
template <typename T>
class PaintPipelineData : public BrushPipelineData<T, PaintStrokeRenderer> {};
template <typename T>
class ImpastoPipelineData : public BrushPipelineData<T, ImpastoStrokeRenderer> {};
template <typename T>
class PastelPipelineData : public BrushPipelineData<T, PastelStrokeRenderer> {};

// Has no smoothed image, luminance, detail or orientation fields; code shared with the brush media
// cannot count on them.
template <typename T>
class PencilSketchPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<PencilSketchStrokeRenderer<T, unsigned char>> strokeRenderer;
  std::shared_ptr<TextureList> pencilTextures;  // not the base's brushTextures
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  ParameterCache strokeCache;
};

// The smallest layout of the media: renderer, paper with its scale, working image and stroke
// record.
template <typename T>
class InkPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<InkStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  ParameterCache strokeCache;
};

// Has the same members as BrushPipelineData but does not derive from it, so a member added there
// does not appear here.
template <typename T>
class ColorPencilPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  // Declared first and therefore destroyed last, after the renderer and the images.
  ParameterCache strokeCache;
  std::shared_ptr<ColorPencilStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  WorkingImagePtr smoothedImage;
  WordFieldPtr luminanceField;
  ByteFieldPtr detailMap;
  FloatFieldPtr orientationStrength;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;
};

template <typename T>
class ComicsPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<ComicsStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  // Only this class and StylizePipelineData hold a segmenter. It is declared before workingImage,
  // so it is destroyed after it.
  std::shared_ptr<Segmenter<T, unsigned char>> segmenter;
  WorkingImagePtr workingImage;
  ParameterCache strokeCache;
};

// Keeps its scaled paper in the base's canvasTexture.
template <typename T>
class WatercolorPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<WatercolorStrokeRenderer<T, unsigned char>> strokeRenderer;
  // Goes with the base's canvasTexture, since this class has no mediumCanvasTexture.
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

// The BrushPipelineData members plus auxiliaryField, again without deriving from it.
template <typename T>
class PointillismPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<PointillismStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  WorkingImagePtr smoothedImage;
  WordFieldPtr luminanceField;
  ByteFieldPtr detailMap;
  FloatFieldPtr orientationStrength;
  // Float at both channel depths, like the orientation fields around it, and null until it is
  // filled.
  FloatFieldPtr auxiliaryField;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;
  ParameterCache strokeCache;
};

// Sits between the small and the full layouts: it has a smoothed image and a detail map, but no
// luminance or orientation fields.
template <typename T>
class StylizePipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<StylizeStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  std::shared_ptr<Segmenter<T, unsigned char>> segmenter;
  WorkingImagePtr workingImage;
  WorkingImagePtr smoothedImage;
  ByteFieldPtr detailMap;
  ParameterCache strokeCache;
};
