// The pointillism stroke renderer: every dot of one render, painted into one
// tile's stroke and paint-height layers at a time. Textured brush dots in
// twenty variants, thinned by the paper's grain and pulled toward the
// softened photograph; each painted area repaints with its own dots and
// settings and is blended in through its mask.
//
// Built and filled by the set-up task, read-only afterwards: any number of
// tile tasks call Render on one renderer at once. Dots are 8-bit in both
// depths.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_context.h"

class TextureList;

template <typename T, typename U>
class PointillismStrokeRenderer {
 public:
  static constexpr int kVariants = 20;

  // Paints the dots whose centre lies in `centres` (strokeLayer's rectangle
  // when null) into strokeLayer (premultiplied, all 0, over the tile grown by
  // the stroke margin or by a few pixels) and leaves it with straight alpha;
  // heightLayer and paperTile cover the same rectangle. Only tile's rectangle
  // is read. Layers of 2 pixels or less either way stay empty.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& strokeLayer,
              const Image<T>& source, const Image<T>& tile, const DauberyPipelineData<T>& data,
              Image<unsigned short>& heightLayer, const SingleChannelImage<T>& paperTile,
              ProgressUpdateSink& progress, const Rect* centres = nullptr) const;

  std::shared_ptr<TextureList> brushTextures;
  std::vector<BrushDab> backgroundDots;
  // One list per painted area; an area inactive at set-up time has none.
  std::vector<std::vector<BrushDab>> layerDots;
};

// The background's photorealism blend, before the bias curve.
float PointillismBackgroundBlend(int photorealism);
// An area's colour variation: half of the base adjusted by the area's
// relative fraction, held to -1..1.
float PointillismAreaVariation(float variation, float areaVariation);
// An area's brush size, never below the minimum brush size.
float PointillismAreaBrushSize(float brushSize, float minimumSize, float areaSize);

extern template class PointillismStrokeRenderer<unsigned char, unsigned char>;
extern template class PointillismStrokeRenderer<unsigned short, unsigned char>;
