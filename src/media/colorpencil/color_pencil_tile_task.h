// The colour pencil tile task: the shared tile frame with the colour
// pencil's stroke settings and margin, its renderer and its finishing (the
// pencil layer colour-adjusted over the canvas colour, lit by the paper's
// relief at the paint thickness).
#pragma once

#include "media/colorpencil/color_pencil_stroke_renderer.h"
#include "media/colorpencil/color_pencil_traits.h"
#include "media/common/medium_tile_task.h"

struct ColorPencilTileMedium : ColorPencilTraits {
  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.tile, call.data,
                          call.canvasTile, call.progress);
  }
};

template <typename T>
using ColorPencilTileTask = MediumTileTaskFrame<T, ColorPencilTileMedium>;
