// The item over the preview: its geometry, the overlay buffers and the
// paint routine. The buffers are view-aligned: view pixels up to zoom 1,
// image pixels above it (drawn scaled by the zoom), so they never exceed
// the view's pixel count.
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <new>

#include "ui/masks/in_preview_paint_control.h"
#include "ui/services/clock.h"

namespace {

// Replaces the painter's own opacity for each overlay image; Paint puts the old value back
// afterwards.
constexpr double kOverlayOpacity = 0.4;
constexpr float kMarkerRadiusViewPixels = 8;
constexpr int kHintLargestPoints = 18;
constexpr int kHintSmallestPoints = 10;
constexpr int kRebuildRedrawDelayMs = 1000;

// The rounding the buffers take their rectangles by.
QRect Rounded(const QRectF& r) {
  // Position and size are rounded apart, so the size depends only on the width and height: x 0.4
  // with width 10.4 gives 0 and 10, although the right edge at 10.8 would round to 11.
  return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

// Sets the rectangles; a new image only when the size changed and is
// positive. Throws std::bad_alloc when the image cannot be had.
void Fit(OverlayBuffer& buffer, const QRect& visible, const QRect& full, bool clearNew) {
  // The rectangles are set before the early return, so a scroll that keeps the size reuses the
  // image but still gets its new offset.
  buffer.visibleRect = visible;
  buffer.fullRect = full;
  // Where the buffer starts inside the whole image: visible at x 0 and full at x -120 give an
  // offset of 120.
  buffer.offset = visible.topLeft() - full.topLeft();
  buffer.size = visible.size();
  // An empty visible rectangle leaves the previous image in place, so code that draws has to test
  // the rectangles as well as the image.
  if (buffer.image.size() == visible.size() || visible.width() <= 0 || visible.height() <= 0)
    return;
  // Lets go of the old pixels before the new ones are allocated, so that this buffer does not hold
  // both at once.
  buffer.image = QImage();
  QImage image(visible.size(), QImage::Format_ARGB32_Premultiplied);
  // QImage reports a failed allocation as a null image; the exception carries it to the catch in
  // RebuildBufferAndBrush.
  if (image.isNull()) throw std::bad_alloc();
  // A new QImage has undefined pixels. A caller that passes false has to clear the buffer itself,
  // as RebuildBuffersNow does.
  if (clearNew) image.fill(Qt::transparent);
  buffer.image = image;
}

void Clear(OverlayBuffer& buffer) {
  if (!buffer.image.isNull()) buffer.image.fill(Qt::transparent);
}

}  // namespace

// Gives the image's rectangle in viewport coordinates, or in image pixels when imageScale is set
// and the zoom is above 1. At zoom 2 in a view 800 wide, an image shown from -400 with width 3000
// becomes -200 and 1500, the view becomes 400, and clipping leaves 0 to 400. Without a view the
// result is empty.
QRectF InPreviewPaintControl::VisibleImageRect(bool clipToView, bool imageScale) const {
  const QGraphicsView* view = FirstView();
  if (view == nullptr) return QRectF();
  const QRect bounds = view->mapFromScene(SceneRect()).boundingRect();
  QRectF r(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  const QSize viewSize = view->viewport()->size();
  QRectF shown(0, 0, viewSize.width(), viewSize.height());
  // The view is clipped in the same scale, so above zoom 1 the buffers
  // hold only the image pixels the view shows.
  const double z = Zoom();
  if (z > 1 && imageScale) {
    r = QRectF(r.x() / z, r.y() / z, r.width() / z, r.height() / z);
    shown = QRectF(0, 0, shown.width() / z, shown.height() / z);
  }
  if (clipToView) r = r.intersected(shown);
  return r;
}

// The item covers the whole viewport, not just the image, so its bounds change with every scroll
// and zoom.
QRectF InPreviewPaintControl::ItemBoundingRect() const {
  const QGraphicsView* view = FirstView();
  if (view == nullptr) return QRectF();
  return view->mapToScene(view->viewport()->rect()).boundingRect();
}

// An allocation failure leaves the overlay empty; the next rebuild, at
// the next paint, tries again.
void InPreviewPaintControl::RebuildBufferAndBrush(bool force) {
  try {
    RebuildBuffersNow(force);
  } catch (const std::bad_alloc&) {
    // Resetting the rectangles along with the images is what makes the comparison in
    // RebuildBuffersNow fail at the next paint, and so brings the retry.
    for (OverlayBuffer* buffer : {&currentMaskBuffer, &strokeBuffer, &areaBuffers[0],
                                  &areaBuffers[1], &areaBuffers[2]})
      *buffer = OverlayBuffer();
    brushImage.reset();
    hostSelectionMask.reset();
    for (bool& drawn : areaDrawn) drawn = false;
    painting = false;
  }
}

void InPreviewPaintControl::RebuildBuffersNow(bool force) {
  const QRect visible = Rounded(VisibleImageRect(true, true));
  const QRect full = Rounded(VisibleImageRect(false, true));
  // Paint comes through here each time, so unchanged geometry must cost little. Both rectangles
  // count: scrolling a zoomed image can leave the visible one at 0, 0 with the view's size while
  // the full one moves.
  if (!force && currentMaskBuffer.fullRect == full && currentMaskBuffer.visibleRect == visible)
    return;
  Fit(currentMaskBuffer, visible, full, false);
  Fit(strokeBuffer, visible, full, false);
  // A stroke in progress is given up, because its pixels and its dab belong to the old geometry.
  // Later moves are ignored until a new press.
  painting = false;
  Clear(currentMaskBuffer);
  Clear(strokeBuffer);
  // The dab is rebuilt on next use, at once: a press right after a scroll
  // must not find the throttle holding no brush.
  RenewBrushStroke();
  brushImage.reset();
  brushDueSet = false;
  // Needs the buffer already fitted, since the selection is read at the size of its fullRect.
  hostSelectionMask = ReadHostSelection(currentMaskBuffer);
  hoverMaskValid = false;
  currentMaskText.clear();
  for (int i = 0; i < MaskLayerSet::kSlotCount; ++i) {
    Fit(areaBuffers[i], visible, full, true);
    areaMaskTexts[i] = QStringLiteral("0");
    // While this is false, a forced UpdateHoverMask cannot skip the slot on a matching text.
    areaDrawn[i] = false;
  }
  // The rebuild runs inside Paint, so replaying the strokes is left to a deferred call and the
  // overlay starts out blank.
  DeferCall(kRebuildRedrawDelayMs, &InPreviewPaintControl::UpdateCurrentMask);
}

// The forced hover refresh reads the host and re-checks presets: it runs
// after the paint that asked for it, once.
void InPreviewPaintControl::ApplyCursorMode(int mode) {
  if (item == nullptr || FilterRect().IsEmpty()) return;
  // The modes are the kinds from HitTestMarkers: 0 for no marker, 1 for the current area's marker,
  // 2 for another one. In mode 0 the system cursor is hidden because Paint draws the brush cross
  // instead.
  if (mode == 0) {
    GraphicsItem()->setCursor(Qt::BlankCursor);
    return;
  }
  if (mode != 1 && mode != 2) return;
  GraphicsItem()->setCursor(Qt::PointingHandCursor);
  // Several paints may pass here before the timer fires; the posted flag keeps them to one
  // refresh.
  if (hoverMaskValid || hoverRefreshPosted) return;
  hoverRefreshPosted = true;
  CurrentClock().SingleShot(0, this, [this] {
    hoverRefreshPosted = false;
    // HoverMove may have refreshed the images since the call was posted.
    if (hoverMaskValid) return;
    UpdateHoverMask(true);
    hoverMaskValid = true;
    RepaintItem();
  });
}

void InPreviewPaintControl::SetMaskOverlayVisible(bool visible) {
  if (!maskOverlayVisible && visible) UpdateCurrentMask();
  if (visible != maskOverlayVisible) RepaintItem();
  maskOverlayVisible = visible;
}

void InPreviewPaintControl::Paint(QPainter* painter) {
  if (ShowingOriginal()) return;
  const QGraphicsView* view = FirstView();
  if (view == nullptr) return;
  const Rect filter = FilterRect();
  const double z = Zoom();
  const QRect shown = view->mapFromScene(SceneRect()).boundingRect();
  const int left = shown.left();
  const int top = shown.top();
  const int viewWidth = view->viewport()->width();
  const int viewHeight = view->viewport()->height();
  const int current = CurrentSlot();
  if (current < 0 || filter.IsEmpty()) return;

  if (!cursorOutside) ApplyCursorMode(cursorMode);
  RebuildBufferAndBrush(false);
  const bool pointing = cursorMode == 1 || cursorMode == 2;

  const std::shared_ptr<BrushMask> currentMask = CurrentBrushMask();
  // The hint goes away as soon as a stroke is started, before the mask holds one.
  if (hintPhase < 0.99 && !painting && currentMask && currentMask->strokes.empty())
    PaintHint(painter, left, top, shown.width(), shown.height(), viewWidth, viewHeight);

  if (maskOverlayVisible || painting || pointing) {
    const qreal opacity = painter->opacity();
    painter->save();
    // The buffers are aligned to the view, so the item's transform must not apply. Above zoom 1
    // one buffer pixel is one image pixel and is enlarged by s; at zoom 1 and below s is 1.
    painter->resetTransform();
    const double s = std::max(z, 1.0);
    painter->scale(s, s);
    // A buffer clipped at the view's edge starts at 0 even when the image starts at -400. An image
    // starting 40 view pixels in is placed at 20 when the zoom is 2, since the painter scales by 2
    // again.
    const QPointF at(std::max(0, left) / s, std::max(0, top) / s);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Keeps the index inside the layers; the inner max gives clamp a valid upper bound when there
    // are none.
    const int hovered = std::clamp(hoverDotArea, 0, std::max(0, int(maskLayers.layerCount) - 1));
    if (maskOverlayVisible) {
      painter->setOpacity(kOverlayOpacity);
      // With the overlay shown, a running stroke is drawn straight into this buffer (see
      // LiveBuffer), so one image is enough. Hidden, the stroke and the earlier strokes lie in two
      // buffers and both are drawn.
      painter->drawImage(at, currentMaskBuffer.image);
    } else if (painting) {
      painter->setOpacity(kOverlayOpacity);
      painter->drawImage(at, strokeBuffer.image);
      painter->drawImage(at, currentMaskBuffer.image);
    }
    // The current area's image is left out when the overlay already shows it; a second copy would
    // only make it denser.
    if (pointing && (!maskOverlayVisible || hovered != maskLayers.currentLayer)) {
      painter->setOpacity(kOverlayOpacity);
      painter->drawImage(at, areaBuffers[hovered].image);
    }
    painter->setOpacity(opacity);
    painter->restore();
  }

  const float zf = float(z);
  // In item coordinates, so that the marker keeps its size on screen: at zoom 2 the radius is 4,
  // which the painter scales back to 8. The test avoids dividing by a zoom near zero.
  const float r = zf < 1e-7f ? kMarkerRadiusViewPixels : kMarkerRadiusViewPixels / zf;
  if (!painting && MarkersFit()) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    const bool selection = HostHasSelection();
    for (int i = 0; i < maskLayers.layerCount && i < MaskLayerSet::kSlotCount; ++i) {
      const QPointF m = AreaMarkerPosition(i, zf);
      QPen pen = areaStyles[i].pens[9];
      pen.setColor(Qt::black);
      painter->setPen(pen);
      // An area without strokes has no marker, except the first one while the host has a
      // selection.
      if (AreaPainted(i) || (i == 0 && selection)) {
        painter->setBrush(areaStyles[i].brushes[1]);
        painter->drawEllipse(m, r, r);
        if (i == maskLayers.currentLayer) {
          painter->setBrush(Qt::black);
          painter->drawEllipse(m, 0.6 * r, 0.6 * r);
        }
      }
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
  }

  const bool underMouse = item != nullptr && GraphicsItem()->isUnderMouse();
  // With the pointer away, the brush is drawn only if a control has put it in the centre. Over a
  // marker no brush is drawn at all.
  if ((cursorOutside && !underMouse && !brushInCentre) || cursorMode != 0 || !brushStroke) return;
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setOpacity(1);
  const float e = 0.5f * r;
  if (!AreaPainted(current) && !painting && !eraseMode && !brushInCentre) {
    painter->setPen(areaStyles[current].pens[9]);
    painter->setBrush(areaStyles[current].brushes[1]);
    painter->drawEllipse(brushPosition, r, r);
  }
  if (brushInCentre) {
    // The dab may have been dropped by a rebuild or a failed allocation. UpdateBrush can also put
    // the work off, hence the second test.
    if (!brushImage || brushImage->isNull()) UpdateBrush();
    if (!brushImage || brushImage->isNull()) {
      painter->setRenderHint(QPainter::Antialiasing, false);
      return;
    }
    painter->save();
    painter->resetTransform();
    const double s = std::max(z, 1.0);
    const double k = std::min(z, 1.0);
    painter->scale(s, s);
    // Centres the dab on the brush position in scaled units. Position 100 stays 100 at zoom 2 and
    // lands at 200 view pixels through s; at zoom 0.5, k makes it 50 and s is 1.
    const QPointF at(left / s - 0.5 * brushImage->width() + brushPosition.x() * k,
                     top / s - 0.5 * brushImage->height() + brushPosition.y() * k);
    painter->drawImage(at, *brushImage);
    // The second pass makes the dab denser: a pixel with alpha 0.5 ends at 0.75.
    painter->drawImage(at, *brushImage);
    painter->restore();
  }
  const float x = float(brushPosition.x());
  const float y = float(brushPosition.y());
  painter->setPen(brushStyle.pens[2]);
  // The cross is a plus when adding; without this line it is the minus of erase mode.
  if (!eraseMode) painter->drawLine(QPointF(x, y - e), QPointF(x, y + e));
  painter->drawLine(QPointF(x - e, y), QPointF(x + e, y));

  const float dx = float(filter.left) - float(filter.right);
  const float dy = float(filter.top) - float(filter.bottom);
  const float d = std::sqrt(dx * dx + dy * dy);
  const float size = brushStroke->size;
  // A diameter that grows with the filter's diagonal and the size to the power 1.5, but never
  // below 5. A 3000 by 4000 filter has d 5000, so size 0.25 gives 187.5 and r1 is 93.
  const float core = std::max(5.0f, 0.3f * d * std::sqrt(size) * size);
  const float feather = brushStroke->FeatherRadius(filter);
  const int r1 = int(0.5f * core);
  const int r2 = int(std::ceil(core + feather)) / 2;
  // Small brushes get the cross alone; the least core, 5, gives r1 = 2.
  if (r1 > 6) {
    painter->setBrush(Qt::NoBrush);
    // The wide dark pen goes first and the thin lighter one on top, which leaves a dark rim. The
    // dashed outer circle below is built the same way.
    for (int pen : {2, 0}) {
      painter->setPen(brushStyle.pens[pen]);
      painter->drawEllipse(brushPosition, r1, r1);
    }
    for (int pen : {6, 4}) {
      painter->setPen(brushStyle.pens[pen]);
      painter->drawEllipse(brushPosition, r2, r2);
    }
  }
  painter->setRenderHint(QPainter::Antialiasing, false);
}

void InPreviewPaintControl::PaintHint(QPainter* painter, int left, int top, int width, int height,
                                      int viewWidth, int viewHeight) {
  painter->save();
  painter->resetTransform();
  painter->setRenderHint(QPainter::Antialiasing, true);
  QPen pen(QColor(64, 64, 64));
  pen.setWidth(1);
  pen.setStyle(Qt::SolidLine);
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::BevelJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::white);

  const QString text = tr("The mask is empty (draw the mask here on the image)");
  int points = kHintLargestPoints;
  QFont font(QStringLiteral("ariel"), points, QFont::Bold, false);
  font.setStyleHint(QFont::SansSerif, QFont::ForceOutline);
  QPainterPath path;
  path.addText(QPointF(left, top + 0.5 * height), font, text);
  // Shrinks the font a point at a time until the text fits both the shown image and the view. At
  // 10 points it stops, even if the text is still too wide.
  while ((path.boundingRect().width() > width || path.boundingRect().width() > viewWidth) &&
         points > kHintSmallestPoints) {
    --points;
    font = QFont(QStringLiteral("ariel"), points, QFont::Bold);
    path = QPainterPath();
    path.addText(QPointF(left, top + 0.5 * height), font, text);
  }
  const int measured = int(path.boundingRect().width());
  // This path served only for measuring; the text is laid out again in the middle of the view. A
  // view of 800 and a text of 500 give x 150. Text wider than the view is not drawn.
  if (viewWidth >= path.boundingRect().width()) {
    QPainterPath centred;
    centred.addText(QPointF(std::max(0, int((viewWidth - measured) * 0.5)), 0.5 * viewHeight),
                    font, text);
    painter->drawPath(centred);
  }
  painter->restore();
}
