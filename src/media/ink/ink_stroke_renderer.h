// The Ink stroke renderer: the Ink strokes of one render, placed once by the
// set-up task in working-area pixels, painted into one tile's stroke layer
// at a time.
//
// Per tile it works out the tone of the source (grey, contrast, blur,
// luminance, gradient), draws the tone and cross-hatch dabs and erases them
// where the picture is lighter than the coverage allows, adds the edge dabs
// where edges are strong and dark enough, repaints every painted mask area
// with its own strokes, and shapes the ink's alpha by the tone. The tile
// task then lays the alpha as black ink over the canvas colour.
//
// Filled by the set-up task, only read afterwards: any number of tiles call
// Render at once, each with a layer of its own. T is the tile's type.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "media/ink/ink_traits.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"

template <typename T, typename U>
class InkStrokeRenderer {
 public:
  // layer: grey with alpha last, premultiplied, all 0, over the tile grown by
  // the stroke margin. source: the render's input image. On return the
  // layer's alpha is the ink coverage, its grey 0, its format straight. A
  // layer of 2 pixels or less across stays empty. tile and paperTile are not
  // read. Leaves by RenderAbortException, RenderException or std::bad_alloc.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& layer,
              const Image<T>& source, const Image<T>& tile, const InkPipelineData<T>& data,
              const SingleChannelImage<T>& paperTile, ProgressUpdateSink& progress) const;
  // The same for a layer over part of workRect (the tile grown by the stroke
  // margin, which holds the layer): it gets the bytes that part of a layer
  // over all of workRect would hold. The dabs are those anchored in workRect
  // and the tone is worked out InkToneReach around the layer.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& layer,
              const Image<T>& source, const InkPipelineData<T>& data, ProgressUpdateSink& progress,
              const Rect& workRect) const;

  // Four brush groups, slot 0 the tone brushes and slot 1 the edge brush.
  std::shared_ptr<TextureList> textures;
  std::vector<BrushDab> toneStrokes;
  std::vector<BrushDab> crossHatchStrokes;
  std::vector<BrushDab> edgeStrokes;
  // One list per painted area.
  std::vector<std::vector<BrushDab>> areaToneStrokes;
  std::vector<std::vector<BrushDab>> areaCrossHatchStrokes;
  std::vector<std::vector<BrushDab>> areaEdgeStrokes;
};

// The least ink (of full) a place of this luminance (0..32768) takes before
// the tone shaping: the darkest places are inked solid, where the strokes
// alone would leave paper between them. The dark band it fills grows with
// the coverage; at coverage 0 only pure black is filled.
int InkSolidFloor(int luminance, int full, float coverage);

// The factor that brings the tile's per-pixel edge strength to a picture of
// the reference side, at any preview scale: above 1 on larger pictures (their
// edges spread over more pixels), down to 0.5 on smaller ones (their shading
// is steeper per pixel).
float InkEdgeStrengthScale(const StrokeSettings& settings, double scale);

// How far beside an edge its darker side is looked for, in tile pixels.
int InkEdgeReach(const StrokeSettings& settings);

// How far the tone a layer pixel takes reads the source around it, in tile
// pixels: the tone blur's support, the gradient's neighbours and the darker
// side of an edge.
int InkToneReach(const StrokeSettings& settings);

// The edge test of the ink: strength above 0.08 - 0.02 p and luminance below
// 0.55 p^2 + 0.3 of white, at photorealism p.
bool InkEdgeInked(float strength, int luminance, float photorealism);

// overlay(base, blend) of the final tone shaping, at 8 and 16 bits.
int InkOverlay8(int base, int blend);
int InkOverlay16(int base, int blend);

extern template class InkStrokeRenderer<unsigned char, unsigned char>;
extern template class InkStrokeRenderer<unsigned short, unsigned char>;
