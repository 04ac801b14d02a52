// The comics tile task: the drawing media's tile frame with the comics
// stroke settings and margin, one step before the renderer and the comics
// finishing (a paper relief lit by the highlight, its amplitude divided by
// the context's scale). In colour mode the step fills the stroke layer with
// the source, softened and posterised by the set-up's segmenter, so the
// renderer prints dots and ink over flat areas of colour; in black-and-white
// mode the layer stays empty and the renderer makes the whole picture.
#pragma once

#include <algorithm>

#include "image/render_exception.h"
#include "media/comics/comics_stroke_renderer.h"
#include "media/comics/comics_traits.h"
#include "media/common/medium_tile_task.h"
#include "media/common/segmented_layer.h"
#include "paint/analysis/segmenter.h"

struct ComicsTileMedium : ComicsTraits {
  // The renderer draws without the paper; the finishing lights it.
  static constexpr bool kRendererReadsPaper = false;
  // Both modes lay dots and ink only where the finishing reads, one pixel
  // around the tile (a dot reads the pixel beside it); the passes before
  // work out as far past the layer as they read (the renderer is given the
  // working rectangle).
  static constexpr int kLayerHalo = 2;

  template <typename T>
  static void Prepare(MediumTileCall<T, Data<T>>& call) {
    AbortTester* abort = call.context.abortTester;
    if (!IsComicsColorMode(call.settings)) {
      if (abort) abort->ThrowIfAborted();
      return;
    }
    // Held for the call: a later set-up may replace the data's one.
    const auto segmenter = call.data.segmenter;
    if (!segmenter) throw RenderException("comics colour tile without a trained segmenter");
    Image<T>& layer = *call.strokeLayer;
    const float sigma = float(std::max(0.5, 0.2 * double(call.settings.brushSize)));
    SegmentIntoLayer(layer, call.source, *segmenter, sigma, call.workRect, abort, call.preparation);
  }

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.data, &call.progress,
                          &call.workRect);
  }
};

template <typename T> using ComicsTileTask = MediumTileTaskFrame<T, ComicsTileMedium>;
