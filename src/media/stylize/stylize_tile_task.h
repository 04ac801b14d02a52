// The stylize tile task: the drawing media's tile frame with the stylize
// stroke settings and margin, one step before the renderer and the stylize
// finishing. In colour mode the step fills the stroke layer with the source,
// softened and posterised by the set-up's segmenter (its darkest clusters
// black); in line-art mode the renderer makes the whole layer.
#pragma once

#include <algorithm>

#include "image/render_exception.h"
#include "media/common/medium_tile_task.h"
#include "media/common/segmented_layer.h"
#include "media/stylize/stylize_stroke_renderer.h"
#include "media/stylize/stylize_traits.h"
#include "paint/analysis/segmenter.h"

struct StylizeTileMedium : StylizeTraits {
  // The renderer draws without the paper; the finishing lights it.
  static constexpr bool kRendererReadsPaper = false;

  template <typename T>
  static void Prepare(MediumTileCall<T, Data<T>>& call) {
    AbortTester* abort = call.context.abortTester;
    if (IsStylizeLineArt(call.settings)) {
      if (abort) abort->ThrowIfAborted();
      return;
    }
    // Held for the call: a later set-up may replace the data's one.
    const auto segmenter = call.data.segmenter;
    if (!segmenter) throw RenderException("stylize colour tile without a trained segmenter");
    const Rect needed = call.tile.GetRect().Inflated(kPenHalo);
    SegmentIntoLayer(*call.strokeLayer, call.source, *segmenter, ColorSigma(call.settings), call.workRect, abort,
                     call.preparation, &needed);
  }

  // How far past the tile the pen work is drawn: the finishing reads one
  // pixel around it. Line art shades from the source read over the working
  // rectangle, so its layer reaches only as far as the pen work; a colour
  // layer also holds what its colours are worked out from, and is worked in
  // place.
  static constexpr int kPenHalo = 2;
  static float ColorSigma(const StrokeSettings& settings) { return std::max(0.5f, 0.2f * settings.brushSize); }
  static int LayerHaloFor(const StrokeSettings& settings) {
    return IsStylizeLineArt(settings) ? kPenHalo : kPenHalo + SegmentedLayerReach(ColorSigma(settings));
  }

  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    const Rect drawn = call.tile.GetRect().Inflated(kPenHalo);
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.data, &call.progress,
                          &drawn, &call.workRect);
  }
};

template <typename T> using StylizeTileTask = MediumTileTaskFrame<T, StylizeTileMedium>;
