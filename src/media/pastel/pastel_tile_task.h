// The pastel tile task: the stroke media's tile frame with pastel's stroke
// settings and margin, its renderer and its finishing (a relief of paint and
// paper, lit by the highlight only). No brush check: without brushes the
// set-up fails and no tile runs.
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/pastel/pastel_stroke_renderer.h"
#include "media/pastel/pastel_traits.h"

struct PastelTileMedium : PastelTraits {
  static constexpr bool kNeedsBrushTextures = false;
  // The finishing reads paint, paper and heights only one pixel past the
  // tile, and of the heights only their value; the grain and the heights go
  // only there. Every dab and ribbon is drawn wherever it meets a layer, so
  // the colour layers too stop near the tile (the margin still finds the
  // strokes): a 16-bit tile's layers were most of a render's peak.
  static constexpr bool kRendererReadsPaper = false;
  static constexpr bool kHeightLayerAlpha = false;
  static constexpr int kHeightLayerHalo = 1;
  static constexpr int kLayerHalo = 2;
  // The strokes each piece will paint, for handing the dearest out first.
  template <class Renderer>
  static void AddStrokeCosts(StrokeCostCall<Renderer>& call) {
    AddPlanCosts(call.map, call.renderer, call.dabs, call.curves);
  }

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.paintLayer, call.source, call.tile, call.data,
                          *call.heightLayer, call.canvasTile, call.progress);
  }
};

template <typename T> using PastelTileTask = MediumTileTaskFrame<T, PastelTileMedium>;
