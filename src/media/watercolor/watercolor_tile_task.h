// The watercolour tile task: the shared tile frame with the watercolour's
// stroke settings and margin, its renderer and its finishing.
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/watercolor/watercolor_stroke_renderer.h"
#include "media/watercolor/watercolor_traits.h"

struct WatercolorTileMedium : WatercolorTraits {
  // Strokes are chosen over the whole working rectangle whatever the layer
  // covers, and nothing after them reads past the tile but the finishing's
  // one pixel.
  static constexpr int kLayerHalo = 2;

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.tile, call.data,
                          call.canvasTile, call.progress, call.workRect);
  }
};

template <typename T>
using WatercolorTileTask = MediumTileTaskFrame<T, WatercolorTileMedium>;
