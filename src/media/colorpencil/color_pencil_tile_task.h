// The colour pencil tile task: the shared tile frame with the colour
// pencil's stroke settings and margin, its renderer and its finishing (the
// pencil layer colour-adjusted over the canvas colour, lit by the paper's
// relief at the paint thickness).
#pragma once

#include "media/colorpencil/color_pencil_stroke_renderer.h"
#include "media/colorpencil/color_pencil_traits.h"
#include "media/common/medium_tile_task.h"

struct ColorPencilTileMedium : ColorPencilTraits {
  // Dabs anchored in the working rectangle and every edge stroke are drawn
  // whatever the layer covers, the grain follows the pixel's place, and the
  // finishing reads one pixel around the tile.
  static constexpr int kLayerHalo = 2;

  // The strokes each piece will paint, for handing the dearest out first.
  template <class Renderer>
  static void AddStrokeCosts(StrokeCostCall<Renderer>& call) {
    AddCurveCosts(call.map, call.renderer.edgeStrokes, call.curves);
    AddDabCosts(call.map, call.renderer.fillDabs, call.dabs);
    AddDabCosts(call.map, call.renderer.layerDabs, call.dabs);
  }

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.tile, call.data,
                          call.canvasTile, call.progress, &call.workRect);
  }
};

template <typename T>
using ColorPencilTileTask = MediumTileTaskFrame<T, ColorPencilTileMedium>;
