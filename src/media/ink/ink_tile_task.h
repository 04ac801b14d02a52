// The ink tile task: the shared tile chain with the Ink stroke set-up and
// margin, the Ink renderer, and the Ink finishing (black ink of the layer's
// smoothed coverage over the lightened canvas colour, no colour adjustment).
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/common/tile_finishing.h"
#include "media/ink/ink_stroke_renderer.h"
#include "media/ink/ink_traits.h"

struct InkTileMedium : InkTraits {
  // The renderer draws every dab that reaches the layer and works out the
  // tone around it; the finishing's coverage smoothing settles within this.
  static constexpr int kLayerHalo = int(kSmoothingSettle);

  // The strokes each piece will paint, for handing the dearest out first.
  template <class Renderer>
  static void AddStrokeCosts(StrokeCostCall<Renderer>& call) {
    const Renderer& r = call.renderer;
    for (const auto* dabs : {&r.toneStrokes, &r.crossHatchStrokes, &r.edgeStrokes})
      AddDabCosts(call.map, *dabs, call.dabs);
    for (const auto* lists : {&r.areaToneStrokes, &r.areaCrossHatchStrokes, &r.areaEdgeStrokes})
      AddDabCosts(call.map, *lists, call.dabs);
  }

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.data, call.progress,
                          call.workRect);
  }
};

template <typename T>
using InkTileTask = MediumTileTaskFrame<T, InkTileMedium>;
