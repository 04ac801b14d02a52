// One brush stroke of a mask area and the rasteriser that draws it.
//
// Stroke points are fractions of the full image's filter rectangle, and the
// brush size follows the diagonal of the image drawn into, so one stroke
// covers the same part of the picture in a small preview and in the
// full-resolution render. Dabs are composited with QPainter on premultiplied
// ARGB images: source-over adds coverage, destination-out (negative amount)
// removes it. Only dabs that can touch the target image are generated, so a
// point far outside the picture costs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include "image/image.h"
#include "image/rect.h"
#include "image/render_exception.h"

// A drawing target: `image` holds the `visibleRect` part of `fullRect`.
struct OverlayBuffer {
  QImage image;  // QImage::Format_ARGB32_Premultiplied
  QRect visibleRect;
  QRect fullRect;
  QPoint offset;  // visibleRect's top-left relative to fullRect
  QSize size;     // visibleRect's size

  // Replaces the contents by the mask (one value per pixel of fullRect at
  // this buffer's resolution) drawn in the colour; transparent without one.
  void DrawMask(const SingleChannelImage<unsigned char>* mask, const QColor& color);
};

class MaskBrushStroke {
 public:
  float size;     // 0..1
  float feather;  // 0..1
  float amount;   // -1..1; negative erases
  std::vector<QPointF> points;
  int32_t spacing = 0;  // dab distance in pixels of the last target

  // Clamps the three values to their ranges; starts without points.
  MaskBrushStroke(float size, float feather, float amount);

  // Live painting. `position` is in pixels of the full image's filter
  // rectangle; `brush` is this stroke's dab (MakeBrushImage).
  void Begin(const QPointF& position, OverlayBuffer& target, const std::shared_ptr<QImage>& brush,
             const Rect& filterRect);
  void AddPoint(const QPointF& position, OverlayBuffer& target,
                const std::shared_ptr<QImage>& brush, const Rect& filterRect);

  // The dab for a target whose diagonal is that of `scale`; null when the
  // rectangle has no area. Throws std::bad_alloc when it cannot be held.
  std::shared_ptr<QImage> MakeBrushImage(const Rect& scale, const QColor& color) const;

  // The width of the brush's soft edge for a target whose diagonal is
  // that of `rect`, in its pixels; at least 1.
  float FeatherRadius(const Rect& rect) const;
  // Replays the whole stroke; the abort tester may be null.
  void Paint(OverlayBuffer& target, const QColor& color, AbortTester* abort);
  // The same without recording the spacing, for strokes shared between
  // render tasks on several threads.
  void Replay(OverlayBuffer& target, const QColor& color, AbortTester* abort) const;

  // The last dab made and what it was made for, kept across the strokes
  // of one replay so that strokes with equal values share it.
  struct BrushCache {
    std::shared_ptr<QImage> brush;
    int width = 0;
    int height = 0;
    float size = 0;
    float feather = 0;
    float amount = 0;
    QRgb color = 0;
  };
  void Replay(OverlayBuffer& target, const QColor& color, AbortTester* abort, BrushCache& cache) const;
};

using MaskBrushStrokePtr = std::shared_ptr<MaskBrushStroke>;

// Replays every stroke in order.
void PaintStrokes(const std::vector<MaskBrushStrokePtr>& strokes, OverlayBuffer& target,
                  AbortTester* abort, const QColor& color);
