// The watercolour tile task: the shared tile frame with the watercolour's
// stroke settings and margin, its renderer and its finishing.
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/watercolor/watercolor_stroke_renderer.h"
#include "media/watercolor/watercolor_traits.h"

struct WatercolorTileMedium : WatercolorTraits {
  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.tile, call.data,
                          call.canvasTile, call.progress);
  }
};

template <typename T>
using WatercolorTileTask = MediumTileTaskFrame<T, WatercolorTileMedium>;
