// The ink tile task: the shared tile chain with the Ink stroke set-up and
// margin, the Ink renderer, and the Ink finishing (black ink of the layer's
// smoothed coverage over the lightened canvas colour, no colour adjustment).
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/common/tile_finishing.h"
#include "media/ink/ink_stroke_renderer.h"
#include "media/ink/ink_traits.h"

struct InkTileMedium : InkTraits {

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.tile, call.data,
                          call.canvasTile, call.progress);
  }
};

template <typename T>
using InkTileTask = MediumTileTaskFrame<T, InkTileMedium>;
