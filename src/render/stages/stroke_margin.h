// Stroke margins: how far a medium's strokes reach, in pixels of the render's
// images. The Masking stage, the Render stage's input rectangle, the tile
// tasks and the set-up task's masks all grow by MarginPixels of the same
// value. One table holds the media's constants; the stroke set-ups of the
// media read the same rows.
#pragma once

#include "params/parameter_map.h"
#include "image/rect.h"
#include "render/pipeline/render_context.h"

enum class MarginShape {
  kAreas,           // background and each painted area's own stroke length
  kBrushFloor2,     // the largest brush, background or area; an area never below 2 px
  kWatercolor,      // areas as kAreas, at least twice the brush
  // The drawing media, from the reach of their dabs and the blurs each tile
  // runs over its own stroke layer (stroke_margin.cpp).
  kInk,
  kColorPencil,
  kComics,
};

struct MediumStrokeConstants {
  int code;  // FiMO
  double minFraction;
  double maxFraction;
  int workSize;
  float minBrushSize;
  MarginShape shape;
  float lengthPerPercent;  // k1
  float lengthBase;        // k0
  float factor;
  // The medium's smoothingFactor, base + PTet x perPercent in single
  // precision; only ink's depends on PTet.
  float smoothingBase;
  float smoothingPerPercent;
};

enum MediumIndex {
  kPaint, kImpasto, kPastel, kSketch, kInk, kColorPencil, kComics, kWatercolor, kPointillism, kStylize,
  kMediumCount
};

// One row per medium, in MediumIndex order.
extern const MediumStrokeConstants kMediumStrokeConstants[kMediumCount];

// The margin from the render's filterRect and scale; an empty filterRect or
// a scale <= 0 gives 0.
float ComputeStrokeMargin(const MediumStrokeConstants& medium, const ParameterMap& params,
                          const Rect& filterRect, double scale, bool canvasEnabled);

template <MediumIndex M, typename T>
float MediumStrokeMargin(const ParameterMap& params, const RenderContext<T>& context, bool canvasEnabled) {
  return ComputeStrokeMargin(kMediumStrokeConstants[M], params, context.filterRect, context.scale, canvasEnabled);
}

template <typename T> float PaintStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kPaint>(p, c, e); }
template <typename T> float ImpastoStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kImpasto>(p, c, e); }
template <typename T> float PastelStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kPastel>(p, c, e); }
template <typename T> float SketchStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kSketch>(p, c, e); }
template <typename T> float InkStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kInk>(p, c, e); }
template <typename T> float ColorPencilStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kColorPencil>(p, c, e); }
template <typename T> float ComicsStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kComics>(p, c, e); }
template <typename T> float WatercolorStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kWatercolor>(p, c, e); }
template <typename T> float PointillismStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kPointillism>(p, c, e); }
template <typename T> float StylizeStrokeMargin(const ParameterMap& p, const RenderContext<T>& c, bool e) { return MediumStrokeMargin<kStylize>(p, c, e); }
