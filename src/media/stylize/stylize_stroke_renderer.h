// The stylize stroke renderer: adds the pen work to one tile's stroke layer
// (the posterised picture in colour mode). In line-art mode it first turns
// the layer into a flat shading in the pen colour wherever the picture is
// darker than the shadow threshold. Then it draws the traced pen strokes,
// the background list and every painted area's own list seen through its
// mask, into a transparent pen layer that goes over the stroke layer.
//
// Made by the set-up task and read by all tile tasks at once: Render writes
// only the layer and images of its own. Failures leave as exceptions
// (RenderAbortException, std::bad_alloc).
#pragma once

#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "media/stylize/pen_rasterizer.h"
#include "media/stylize/stylize_traits.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/stroke_settings.h"
#include "paint/toolkit/work_to_image_transform.h"
#include "render/pipeline/render_context.h"

// The stylize readings of the settings' parameters.
bool IsStylizeLineArt(const StrokeSettings& settings);       // STsm is STla
bool IsFatPenStyle(const StrokeSettings& settings);          // PTst is 1
float PenStyleEffect(const StrokeSettings& settings);        // STss x 0.01
float NumberOfLines(const StrokeSettings& settings);         // STnl x 0.01
float StylizeShadingAmount(const StrokeSettings& settings);  // STtr x 0.005

// The pen width factor of one style at t in [0, 1] along the line, for
// style amount a: 0 tapers from 1 to 0.75 (1 - a), 2 swells 9 a + 1 times
// between 0.35 and 1, any other style keeps 1.
double PenWidthFactor(int style, double a, double t);

// Copies the colour components of a pixel of the same colour model; the
// alpha is left alone.
template <typename T>
void CopyColorComponents(Pixel<T>& to, const Pixel<T>& from);

// The pen colour of a colour text in a format's colour model, with alpha.
template <typename T>
Pixel<T> PenColorPixel(const QString& text, const PixelFormat& format);

template <typename T, typename U>
class StylizeStrokeRenderer {
 public:
  // Composites the pen colour into the layer with alpha = coverage x
  // opacity: straight "over" when the layer has alpha, a linear blend
  // otherwise. The rasteriser only passes points inside the layer.
  class StylizedDrawer final : public KWRasterize::IDrawPixel {
   public:
    StylizedDrawer(Image<T>& target, const Pixel<T>& pen, double opacity);
    void DrawPixel(const int point[2], double coverage) override;
    Rect GetBounds() const { return target_->GetRect(); }

   private:
    Image<T>* target_;
    Pixel<T> pen_;
    double opacity_;
  };

  // layer: with alpha, inside `work` (the tile grown by the margin; the
  // layer's rectangle when null); source: the render's input, which the
  // line-art shading reads and smooths over all of `work`. The pen work is
  // drawn and laid over the part of the layer inside `drawn` (the whole layer
  // when null): a pen pixel never depends on what is drawn around it, so a
  // tile needs its pen layer only where its finishing reads. A working
  // rectangle of 2 pixels or less across leaves the layer as it is.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& layer,
              const Image<T>& source, const StylizePipelineData<T>& data, ProgressUpdateSink* progress,
              const Rect* drawn = nullptr, const Rect* work = nullptr) const;

  // Every stroke of the list into the layer, stroke j with the j-th style
  // amount of the seed's sequence.
  void DrawPenStrokes(const RenderContext<T>& context, const StrokeSettings& settings, float w, float e, int style,
                      Image<T>& layer, const std::vector<CurveStroke>& strokes, ProgressUpdateSink& progress) const;

  // The samples of one stroke, spacing 1 pixel apart along each segment, the
  // end point of the last segment left out.
  static void PenSamples(const CurveStroke& stroke, int style, double amount, double spacing, float widthFactor,
                         const WorkToImageTransform& t, std::vector<PenSample>& samples);

  std::vector<CurveStroke> backgroundStrokes;
  std::vector<std::vector<CurveStroke>> areaStrokes;
};

extern template class StylizeStrokeRenderer<unsigned char, unsigned char>;
extern template class StylizeStrokeRenderer<unsigned short, unsigned char>;
