// The impasto tile task: the stroke media's tile frame with the Impasto
// stroke settings and margin, its renderer and its finishing (one relief of
// paint height and paper, shaded in one pass). No brush check: without
// brushes the set-up fails and no tile runs.
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/common/tile_finishing.h"
#include "media/impasto/impasto_stroke_renderer.h"
#include "render/stages/media_pipeline_data.h"
#include "render/stages/stroke_margin.h"

struct ImpastoTileMedium {
  static constexpr MediumIndex kMedium = kImpasto;
  static constexpr TileFinishing kFinishing = TileFinishing::kImpasto;
  static constexpr bool kNeedsBrushTextures = false;
  template <typename T>
  using Data = ImpastoPipelineData<T>;

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.paintLayer, call.source, call.tile, call.data,
                          *call.heightLayer, call.canvasTile, call.progress);
  }
};

template <typename T>
using ImpastoTileTask = MediumTileTaskFrame<T, ImpastoTileMedium>;
