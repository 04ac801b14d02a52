// The pastel medium's stroke renderer: every stroke of one render, painted
// into one tile's layers at a time. Two passes of textured brushes (fill
// dabs, then edge ribbons) for the background and for each painted area; the
// paper's grain is pressed into the pigment, and an area replaces the
// background in proportion to its mask, only inside the mask's bounds.
//
// Built and filled by the set-up task, read-only afterwards: any number of
// tile tasks call Render on one renderer at once. Everything Render writes is
// its own or the calling tile's. The brush images are 8-bit in both depths.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "media/common/brush_stroke_plan.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_context.h"

class TextureList;

// The numbers where pastel differs from the other brush media, as the
// set-up task and the renderer use them.
struct PastelPassValues {
  double thickness;    // brush strength a
  double relief;       // paint height b
  float streakJitter;  // contrast c
};
// t: PTth as a fraction.
PastelPassValues PastelFillPassValues(float t);
PastelPassValues PastelEdgePassValues(float t);
// The fill strokes' density from the paint thickness p.
double PastelSpacingFactor(float p);
// PTet as stored, held to 0..1 after scaling.
float PastelPhotorealismAmount(int photorealism);
// 0.3 of CVpa as a fraction; 0 with the canvas disabled.
float PastelGrainAmount(const StrokeSettings& settings);

// The brushes of every group and slot cut to their bodies. Cut once per
// build: the tiles' passes then draw from the very same images, so they
// share each pass's textures instead of drawing one set per tile.
class PastelBrushBodies {
 public:
  explicit PastelBrushBodies(const TextureList& brushes);
  // The slot of group clamp(group, 0, groups - 1); a slot that does not
  // exist throws RenderException.
  const BrushImageList& Slot(int group, int slot) const;

 private:
  std::vector<std::vector<BrushImageList>> groups_;
};

template <typename T, typename U>
class PastelStrokeRenderer : public BrushStrokePlan {
 public:
  static constexpr int kOperationsPerPass = 20;

  // brushTextures cut to their bodies once by the set-up task, so that every
  // tile shares their textures; when null, each Render cuts its own.
  std::shared_ptr<const PastelBrushBodies> brushBodies;

  // Paints the strokes that reach paintLayer (premultiplied, all 0, over the
  // tile grown by the stroke margin) and its height layer (grey, with or
  // without alpha), and leaves paintLayer with straight colour. tile gives
  // only the tile's rectangle; canvasTile is the paper over the part of
  // paintLayer that is read afterwards (at least the tile grown by one
  // pixel), and only there is the grain pressed in. A layer 2 pixels wide or
  // high, or less, is left as it is.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& paintLayer,
              const Image<T>& source, const Image<T>& tile, const DauberyPipelineData<T>& data,
              Image<unsigned short>& heightLayer, const SingleChannelImage<T>& canvasTile,
              ProgressUpdateSink& progress) const;
};

extern template class PastelStrokeRenderer<unsigned char, unsigned char>;
extern template class PastelStrokeRenderer<unsigned short, unsigned char>;
