// What the set-up tasks of the textured-brush media (oil paint, pastel)
// share: the brush table and its loader, the feature images of the working
// image, the paper and canvas step, and the tracing of edge strokes. The
// media differ here only by constants, which they pass in; their stroke
// plans stay in their own folders.
//
// The data holders are a medium's BrushPipelineData; the images built here
// are 8-bit or float in both depths. Their passes take the pool's free threads
// through image/parallel_rows.h.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "image/progress.h"
#include "image/render_exception.h"
#include "media/common/brush_file_entry.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_pipeline_data.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/canvas_texture.h"
#include "paint/toolkit/fill_strokes.h"
#include "params/four_char_code.h"
#include "render/pipeline/render_context.h"

// The table's files from the data folder into a new list of 4 groups of
// `slotCount` slots; progress 0, then after each group its share. A file that
// does not load throws RenderException; running out of memory leaves as
// bad_alloc.
std::shared_ptr<TextureList> LoadBrushTable(const std::vector<BrushFileEntry>& table, ProgressUpdateSink& progress,
                                            int slotCount = 2);

// The share of a set-up run each step reports into, over the task's sink or
// a silent one. Not copyable: the ranges point at the sink.
struct BrushSetupProgress {
  explicit BrushSetupProgress(ProgressUpdateSink* given)
      : sink(given ? given : &silent),
        brushes(sink, 0.0, 0.05),
        paper(sink, 0.05, 0.1),
        features(sink, 0.1, 0.2),
        background(sink, 0.2, 0.6),
        areas(sink, 0.6, 1.0) {}
  BrushSetupProgress(const BrushSetupProgress&) = delete;
  BrushSetupProgress& operator=(const BrushSetupProgress&) = delete;

  NullProgressSink silent;
  ProgressUpdateSink* sink;
  ProgressRange brushes, paper, features, background, areas;
};

// Loads the table into an empty holder; a holder already filled is kept. A
// load that fails leaves the holder empty and throws RenderException(failed);
// std::bad_alloc and RenderAbortException leave unchanged.
void EnsureBrushTextures(std::shared_ptr<TextureList>& holder, const std::vector<BrushFileEntry>& table,
                         const char* failed, ProgressUpdateSink& progress, int slotCount = 2);

// The feature images of one stroke build, all over the working rectangle.
struct BrushFeatureImages {
  WorkingImagePtr smoothed;
  WordFieldPtr luminance;
  FloatFieldPtr strength;
  ByteFieldPtr detail;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;

  FillStrokeFields Fields() const {
    return FillStrokeFields{smoothed.get(), strength.get(), nullptr, detail.get(),
                            luminance.get(), orientationX.get(), orientationY.get()};
  }
};

// Smooths the premultiplied working image by sigma, then fills luminance,
// edge strength, the detail map (cut at detailThreshold) and the stroke
// orientation into f, which must be allocated over one rectangle.
void ComputeBrushFeatures(const Image<unsigned char>& working, const BrushFeatureImages& f, float sigma,
                          float detailThreshold, AbortTester* abort, ProgressUpdateSink* progress);

// The unblurred twin of f's colour image, for fill strokes that narrow over
// small features (paint/toolkit/detail_narrowing.h); none when the medium's
// fill strokes keep one width.
std::unique_ptr<const Image<unsigned char>> FillDetailTwin(const Image<unsigned char>& working,
                                                           const BrushFeatureImages& f, bool narrows);

// New feature images over workRect, held by data as well, and computed from
// data's working image; without one, throws RenderException(missing).
template <typename Data>
BrushFeatureImages BuildBrushFeatures(Data& data, const Rect& workRect, float sigma, float detailThreshold,
                                      const char* missing, AbortTester* abort, ProgressUpdateSink* progress) {
  if (!data.workingImage) throw RenderException(missing);
  BrushFeatureImages f;
  data.smoothedImage = f.smoothed = std::make_shared<Image<unsigned char>>(data.workingImage->format, workRect);
  data.luminanceField = f.luminance = std::make_shared<SingleChannelImage<unsigned short>>(workRect);
  data.orientationStrength = f.strength = std::make_shared<SingleChannelImage<float>>(workRect);
  data.detailMap = f.detail = std::make_shared<SingleChannelImage<unsigned char>>(workRect);
  data.orientationX = f.orientationX = std::make_shared<SingleChannelImage<float>>(workRect);
  data.orientationY = f.orientationY = std::make_shared<SingleChannelImage<float>>(workRect);
  ComputeBrushFeatures(*data.workingImage, f, sigma, detailThreshold, abort, progress);
  return f;
}

// Whether the paper of CVpt is to be loaded again: none is held, or CVpt
// changed since the last completed build.
template <typename Data>
bool PaperToLoad(const Data& data, const ParameterMap& params) {
  return !data.paperTexture || data.strokeCache.HasChanged(params, Code::CVpt);
}

// Loads the paper of CVpt when load says so and scales it to the document on
// every run, into data's canvas texture; nothing with CVp0. sized is the
// bounded parameter map of the stroke settings. Reads no other field of data.
template <typename Data, typename T>
void PreparePaper(Data& data, const ParameterMap& params, const ParameterMap& sized, const RenderContext<T>& context,
                  bool load, AbortTester* abort, ProgressUpdateSink* progress) {
  const int paper = GetIntParameter(params, Code::CVpt);
  if (paper == Code::CVp0) return;
  ProgressRange loadRange(progress, 0.0, 0.5);
  if (load) {
    // The loader empties the holder first: a paper that fails shows no
    // paper at all, never the one of an earlier choice.
    try {
      LoadPaperTexture(paper, data.paperTexture, abort, progress ? &loadRange : nullptr);
    } catch (const paper_texture_file_exception&) {
    }
  }
  if (data.paperTexture) {
    std::shared_ptr<Image<unsigned char>> canvas;
    data.canvasScale = PrepareCanvasTexture(data.paperTexture, canvas, double(PercentParameter(sized, Code::CVcs)) * 0.01,
                                            context.filterRect, context.scale);
    if (canvas)
      data.mediumCanvasTexture = std::make_shared<SingleChannelImage<unsigned char>>(std::move(canvas->buffer));
    else
      data.mediumCanvasTexture.reset();
  } else {
    data.mediumCanvasTexture.reset();
  }
  if (progress) progress->SetProgress(1.0);
}

// PreparePaper, loading when PaperToLoad.
template <typename Data, typename T>
void PrepareBrushPaper(Data& data, const ParameterMap& params, const ParameterMap& sized,
                       const RenderContext<T>& context, AbortTester* abort, ProgressUpdateSink* progress) {
  PreparePaper(data, params, sized, context, PaperToLoad(data, params), abort, progress);
}

// The numbers one tracing of edge strokes differs by.
struct EdgeStrokeValues {
  double length;        // stroke length factor
  double offset;        // from the edge
  float width;
  float colorVariation;
  int minimumPoints;
  int seed;
  ColorJitter jitter = JitterColor;
};

// Edge strokes along the feature images' edges, appended to out.
void TraceBrushEdgeStrokes(const BrushFeatureImages& f, const EdgeStrokeValues& values,
                           std::vector<CurveStroke>& out, AbortTester* abort, ProgressUpdateSink* progress);
