// The pointillism tile task: the shared tile frame with the pointillism
// stroke settings and margin, its renderer and its finishing (the dot layer
// lit by its paint heights, composited over the canvas).
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/pointillism/pointillism_stroke_renderer.h"
#include "media/pointillism/pointillism_traits.h"

struct PointillismTileMedium : PointillismTraits {
  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.paintLayer, call.source, call.tile, call.data,
                          *call.heightLayer, call.canvasTile, call.progress);
  }
};

template <typename T>
using PointillismTileTask = MediumTileTaskFrame<T, PointillismTileMedium>;
