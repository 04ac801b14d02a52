// DauberyPipelineData: what every medium's stages share (brushes, paper, the
// painted areas, the canvas switch) and the painted-mask cache.
//
// The cache keeps one coverage image per area and pass kind (entry 2L for
// the low-resolution preview, 2L+1 for every other pass) with the text it
// was painted from, so an unchanged area is neither reallocated nor
// repainted. Writers are ordered by the stages: the set-up task prepares,
// masking tasks paint disjoint pieces, the render stage records the texts
// before its tasks read. No lock.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/rect.h"
#include "masks/mask_layer_set.h"
#include "render/pipeline/render_context.h"
#include "render/pipeline/render_pipeline.h"

class TextureList;

// The stroke count a mask text starts with: its first blank-separated part
// (empty parts kept) as a decimal integer, 0 when it is not one.
int MaskStrokeCount(const QString& text);

// The text without its first blank-separated part.
QString StripFirstToken(const QString& text);

// Cache entry of area `layer` (0..2) for pass code `pass`.
inline int LayerMaskIndex(int layer, int pass) { return 2 * layer + (pass == kPassPreviewReduced ? 0 : 1); }

template <typename T>
class DauberyPipelineData : public SharedPipelineData<T> {
 public:
  static constexpr int kLayerCount = 3;
  static constexpr int kEntryCount = 2 * kLayerCount;

  DauberyPipelineData() : layerMaskImages(kEntryCount), layerMaskTexts(kEntryCount) {}

  // Keeps, replaces (zeros, text "0") or drops the entry of layer and pass so
  // that an active area has an image over rect. Throws when aborted before
  // allocating; the entry is then unchanged.
  void PrepareLayerMask(int layer, int pass, const QString& maskText, const Rect& rect,
                        const RenderContext<T>& context);
  // Brings the entry's image up to maskText over tile: nothing when
  // recordedText (the text the image was painted from) is current, only the
  // appended strokes when the text grew, else a full repaint. Writes only
  // inside tile, so tasks with disjoint tiles run at once.
  void PaintLayerMask(int layer, int pass, const QString& maskText, const QString& recordedText,
                      const Rect& tile, const RenderContext<T>& context);
  std::shared_ptr<SingleChannelImage<T>> GetLayerMask(int layer, int pass) const {
    return layerMaskImages[size_t(LayerMaskIndex(layer, pass))];
  }

  // The medium's working image, for the Setup stage's Prepare; null for a
  // medium that keeps none.
  virtual std::shared_ptr<Image<unsigned char>>* WorkingImageHolder() { return nullptr; }
  // After a failed fill, so the next Prepare allocates (and is filled) again.
  void DropWorkingImage() {
    if (auto* holder = WorkingImageHolder()) holder->reset();
  }

  std::shared_ptr<TextureList> brushTextures;
  std::shared_ptr<SingleChannelImage<unsigned char>> canvasTexture;  // Watercolor only
  std::shared_ptr<Image<unsigned char>> paperTexture;
  MaskLayerSet maskLayers;
  std::vector<std::shared_ptr<SingleChannelImage<T>>> layerMaskImages;
  std::vector<QString> layerMaskTexts;
  bool canvasEnabled = false;
};

extern template class DauberyPipelineData<unsigned char>;
extern template class DauberyPipelineData<unsigned short>;
