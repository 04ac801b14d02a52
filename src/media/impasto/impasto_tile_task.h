// The impasto tile task: the stroke media's tile frame with the Impasto
// stroke settings and margin, its renderer and its finishing (one relief of
// paint height and paper, shaded in one pass). No brush check: without
// brushes the set-up fails and no tile runs.
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/common/tile_finishing.h"
#include "media/impasto/impasto_stroke_renderer.h"
#include "media/impasto/impasto_traits.h"

struct ImpastoTileMedium : ImpastoTraits {
  static constexpr bool kNeedsBrushTextures = false;
  // Strokes are painted around the working rectangle whatever the layers
  // cover; the finishing's relief reads one pixel around the tile.
  static constexpr int kLayerHalo = 2;

  // The strokes each piece will paint, for handing the dearest out first.
  template <class Renderer>
  static void AddStrokeCosts(StrokeCostCall<Renderer>& call) {
    AddPlanCosts(call.map, call.renderer, call.dabs, call.curves);
    AddCurveCosts(call.map, call.renderer.impastoStrokes, call.curves);
    AddCurveCosts(call.map, call.renderer.layerImpastoStrokes, call.curves);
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
using ImpastoTileTask = MediumTileTaskFrame<T, ImpastoTileMedium>;
