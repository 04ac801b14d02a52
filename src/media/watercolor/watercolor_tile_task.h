// The watercolour tile task: the shared tile frame with the watercolour's
// stroke settings and margin, its renderer and its finishing.
#pragma once

#include "media/common/medium_tile_task.h"
#include "media/watercolor/watercolor_stroke_renderer.h"
#include "render/stages/media_pipeline_data.h"

struct WatercolorTileMedium {
  static constexpr MediumIndex kMedium = kWatercolor;
  static constexpr TileFinishing kFinishing = TileFinishing::kWatercolor;
  template <typename T>
  using Data = WatercolorPipelineData<T>;
  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.tile, call.data,
                          call.canvasTile, call.progress);
  }
};

template <typename T>
using WatercolorTileTask = MediumTileTaskFrame<T, WatercolorTileMedium>;
