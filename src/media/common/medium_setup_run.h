// The opening every medium's set-up run shares: the medium's own pipeline
// data out of the stage's, the abort tester, the bounded parameter map and
// the stroke settings of the medium's constants, then the brush, paper and stroke
// cache steps of the media that load a brush table.
//
// Made on the run's stack by RunOneOff; the references point into the
// context and the pipeline data, which outlive it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "image/parallel_rows.h"
#include "image/render_exception.h"
#include "media/common/brush_media_setup.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_context.h"

// Stroke lists of one build at once on the pool, the caller taking those no
// free thread does: each writes only its own list and reads what they
// share. Their walks each draw from streams of their own, so none waits for
// another; they report no progress, which the caller gives after.
template <class... Builds>
void BuildSideBySide(Builds&&... builds) {
  const std::function<void()> parts[] = {std::function<void()>(std::ref(builds))...};
  ForEachIndexBand(int(sizeof...(Builds)), [&](int begin, int end) {
    for (int part = begin; part < end; ++part) parts[part]();
  }, 1);
}

template <class Medium, typename T>
class MediumSetupRun {
 public:
  using Data = typename Medium::template Data<T>;

  // Pipeline data of another kind throws RenderException(wrongData); an
  // abort already asked for leaves by RenderAbortException.
  MediumSetupRun(const RenderContext<T>& given, DauberyPipelineData<T>& base, const char* wrongData)
      : context(given),
        data(OwnData(base, wrongData)),
        abort(given.abortTester ? *given.abortTester : noAbort_),
        params(*given.parameters),
        sized(BoundedSizeParameters(params)) {
    abort.ThrowIfAborted();
    // The tile tasks read their geometry through the same bounded map.
    SetupMediumStrokeSettings<Medium>(settings, sized, context, data.canvasEnabled, context.scale);
  }
  MediumSetupRun(const MediumSetupRun&) = delete;
  MediumSetupRun& operator=(const MediumSetupRun&) = delete;

  // False when the strokes of the last completed build still hold;
  // otherwise the stroke cache is left invalid, so that a build cut short
  // is made again by the next run.
  bool StrokesToBuild() {
    if (data.strokeCache.Matches(params)) return false;
    data.strokeCache.Invalidate();
    return true;
  }

  // The table into holder once per pipeline data (a load that fails throws
  // RenderException(failed)), the paper, then StrokesToBuild.
  bool PrepareBrushesAndPaper(std::shared_ptr<TextureList>& holder, const std::vector<BrushFileEntry>& table,
                              const char* failed, ProgressUpdateSink& brushes, ProgressUpdateSink& paper,
                              int slotCount = 2) {
    EnsureBrushTextures(holder, table, failed, brushes, slotCount);
    PrepareBrushPaper(data, params, sized, context, &abort, &paper);
    return StrokesToBuild();
  }

  // The paper (PreparePaper, which writes only the paper's fields) beside
  // build() on the pool when StrokesToBuild, alone otherwise. build must not
  // read the paper; the paper reports its progress once both are done.
  template <class Build>
  void PaperBesideStrokes(ProgressUpdateSink& paper, Build&& build) {
    const bool load = PaperToLoad(data, params);
    if (!StrokesToBuild()) {
      PreparePaper(data, params, sized, context, load, &abort, &paper);
      return;
    }
    ForEachIndexBand(2, [&](int begin, int end) {
      for (int part = begin; part < end; ++part) {
        if (part == 0) PreparePaper(data, params, sized, context, load, &abort, nullptr);
        else build();
      }
    }, 1);
    paper.SetProgress(1.0);
  }

  const RenderContext<T>& context;
  Data& data;
  AbortTester& abort;  // the context's, or one that never aborts
  const ParameterMap& params;
  const ParameterMap sized;
  StrokeSettings settings;

 private:
  static Data& OwnData(DauberyPipelineData<T>& base, const char* wrongData) {
    auto* own = dynamic_cast<Data*>(&base);
    if (!own) throw RenderException(wrongData);
    return *own;
  }

  DummyAbortTester noAbort_;
};
