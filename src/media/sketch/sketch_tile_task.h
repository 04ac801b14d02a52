// The pencil-sketch tile task: the stroke media's tile frame with the
// sketch's stroke settings and margin, a grey layer drawn by its renderer,
// and its finishing (the layer over a lightened paper, a relief of the paper
// alone lit by the highlight). No brush check: without brushes the set-up
// fails and no tile runs.
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/sketch/sketch_stroke_renderer.h"
#include "media/sketch/sketch_traits.h"

struct SketchTileMedium : SketchTraits {
  static constexpr bool kNeedsBrushTextures = false;
  // The renderer draws every mark that reaches the layer and works it pixel
  // by pixel; the finishing reads the layer over the tile and the paper one
  // pixel around it.
  static constexpr int kLayerHalo = 2;
  // The strokes each piece will paint, for handing the dearest out first.
  template <class Renderer>
  static void AddStrokeCosts(StrokeCostCall<Renderer>& call) {
    const Renderer& r = call.renderer;
    for (const auto* curves : {&r.edgeStrokes, &r.crossHatchStrokes, &r.hatchStrokes})
      AddCurveCosts(call.map, *curves, call.curves);
    AddCurveCosts(call.map, r.layerHatchStrokes, call.curves);
    AddDabCosts(call.map, r.shadingDabs, call.dabs);
    AddDabCosts(call.map, r.layerShadingDabs, call.dabs);
  }

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.greyLayer, call.source, call.tile, call.data,
                          call.canvasTile, call.progress);
  }
};

template <typename T> using SketchTileTask = MediumTileTaskFrame<T, SketchTileMedium>;
