// The pointillism tile task: the shared tile frame with the pointillism
// stroke settings and margin, its renderer and its finishing (the dot layer
// lit by its paint heights, composited over the canvas).
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/pointillism/pointillism_stroke_renderer.h"
#include "media/pointillism/pointillism_traits.h"

struct PointillismTileMedium : PointillismTraits {
  // Dots with a centre in the working rectangle are drawn whatever the
  // layers cover, the grain follows the pixel's place, and the finishing
  // reads one pixel around the tile.
  static constexpr int kLayerHalo = 2;

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.paintLayer, call.source, call.tile, call.data,
                          *call.heightLayer, call.canvasTile, call.progress, &call.workRect);
  }
};

template <typename T>
using PointillismTileTask = MediumTileTaskFrame<T, PointillismTileMedium>;
