// The oil-paint tile task: the shared tile frame with the Paint stroke
// settings and margin, the Paint renderer and the Paint finishing. A tile
// without brush textures keeps the copied source.
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/common/tile_finishing.h"
#include "media/paint/paint_stroke_renderer.h"
#include "media/paint/paint_traits.h"

struct PaintTileMedium : PaintTraits {
  static constexpr bool kNeedsBrushTextures = true;
  // Dabs are drawn wherever they reach the layer and curves always, so a
  // tile's pixels do not depend on the layer's size; the finishing's relief
  // reads one pixel around the tile.
  static constexpr int kLayerHalo = 2;

  // The strokes each piece will paint, for handing the dearest out first.
  template <class Renderer>
  static void AddStrokeCosts(StrokeCostCall<Renderer>& call) {
    AddPlanCosts(call.map, call.renderer, call.dabs, call.curves);
    AddDabCosts(call.map, call.renderer.detailStrokes, call.dabs);
    AddDabCosts(call.map, call.renderer.layerDetailStrokes, call.dabs);
  }

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.paintLayer, call.source, call.tile, call.data,
                          *call.heightLayer, call.canvasTile, call.progress);
  }
};

template <typename T>
using PaintTileTask = MediumTileTaskFrame<T, PaintTileMedium>;
