/*
 * Looks up neighbouring entries in the fixed zoom table and routes the view's events. Mouse,
 * paint, resize and scroll events go straight on to QGraphicsView, a wheel event is ignored so
 * that Qt can offer it to the parent widget, and the pointer's entering and leaving are announced
 * as signals. The two zoom lookups are static and touch no state of the view.
 */
#include "ui/preview/preview_view.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include "host/host_adapter.h"
#include "ui/preview/preview_scene.h"
#include "ui/services/clock.h"

// The table runs from largest to smallest, so the walk from its end meets the smallest larger step
// first. The strict comparison makes an exact step move on: 1 gives 2, 0.7 gives 1, and 32 stays
// 32.
double PreviewView::NextZoomStepIn(double d) {
  for (auto it = ZoomSteps.rbegin(); it != ZoomSteps.rend(); ++it)
    if (*it > d) return *it;
  return ZoomSteps.front();
}

// Walking from the front, the first step below d is the largest such: 1 gives 0.6667, 0.3 gives
// 0.25, and 0.01 stays 0.01.
double PreviewView::NextZoomStepOut(double d) {
  for (double step : ZoomSteps)
    if (step < d) return step;
  return ZoomSteps.back();
}

PreviewView::PreviewView(IHostAdapter* hostAdapter, Preview* scene, QWidget* parent)
    : QGraphicsView(scene, parent), host(hostAdapter), preview(scene) {}

// Defined here because the header only forward-declares ClockTimer, and deleting bandTimer needs
// the complete type.
PreviewView::~PreviewView() = default;

void PreviewView::ResetToImage() {}
void PreviewView::ApplyToolCursor() {}

void PreviewView::ZoomIn() {}
void PreviewView::ZoomOut() {}
void PreviewView::ZoomFit() {}
void PreviewView::ZoomOneToOne() {}
void PreviewView::ZoomInArea(QPoint P0, QPoint P1) {
  (void)P0;
  (void)P1;
}
void PreviewView::recenterView(double RelativeX, double RelativeY) {
  (void)RelativeX;
  (void)RelativeY;
}
void PreviewView::useHandDrag() {}
void PreviewView::useZoomTool() {}
void PreviewView::useInPreviewTool() {}
void PreviewView::setZoomLevel(double zoom) { (void)zoom; }
void PreviewView::spacePressed() {}
void PreviewView::spaceReleased() {}

void PreviewView::mousePressEvent(QMouseEvent* event) { QGraphicsView::mousePressEvent(event); }
void PreviewView::mouseReleaseEvent(QMouseEvent* event) { QGraphicsView::mouseReleaseEvent(event); }
void PreviewView::mouseDoubleClickEvent(QMouseEvent* event) { QGraphicsView::mouseDoubleClickEvent(event); }
void PreviewView::mouseMoveEvent(QMouseEvent* event) { QGraphicsView::mouseMoveEvent(event); }
void PreviewView::wheelEvent(QWheelEvent* event) { event->ignore(); }
void PreviewView::keyPressEvent(QKeyEvent* event) { (void)event; }
void PreviewView::keyReleaseEvent(QKeyEvent* event) { (void)event; }
// Qt owns the event and it lives only during this call, so a slot must be connected directly and
// must not keep the pointer.
void PreviewView::enterEvent(QEvent* event) { emit previewEntered(event); }
void PreviewView::leaveEvent(QEvent* event) { emit previewLeft(event); }
void PreviewView::paintEvent(QPaintEvent* event) { QGraphicsView::paintEvent(event); }
void PreviewView::resizeEvent(QResizeEvent* event) { QGraphicsView::resizeEvent(event); }
void PreviewView::contextMenuEvent(QContextMenuEvent* event) { (void)event; }
void PreviewView::dragEnterEvent(QDragEnterEvent* event) { (void)event; }
void PreviewView::dragMoveEvent(QDragMoveEvent* event) { (void)event; }
void PreviewView::dropEvent(QDropEvent* event) { (void)event; }
void PreviewView::scrollContentsBy(int dx, int dy) { QGraphicsView::scrollContentsBy(dx, dy); }
