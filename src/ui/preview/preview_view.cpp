#include "ui/preview/preview_view.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/preview/preview_scene.h"
#include "ui/services/clock.h"
#include "ui/services/pointer_position.h"
#include "ui/services/screen_info.h"

namespace {

// Zoom values closer than this are the same zoom.
constexpr double kZoomTolerance = 1e-7;
// A wheel event within this many milliseconds of the last one continues the
// burst and keeps its anchor.
constexpr int64_t kWheelBurstMs = 200;
constexpr double kWheelOutFactor = 0.9;
constexpr double kWheelInFactor = 1.0 / 0.9;
// A band no larger than this either way is a click.
constexpr int kBandClickPixels = 5;
constexpr int kDashTickMs = 100;
constexpr int kDashPhases = 8;
constexpr int kFitMarginWidth = 20;
constexpr int kFitMarginHeight = 25;
constexpr int kStandaloneHost = 1;
// Filter::GetInitialPreviewZoom: 3 fits, 0 to 2 show one to one.
constexpr int kInitialZoomFit = 3;

void Count(const char* name) { ++UsageCounters()[QLatin1String(name)]; }

bool ShowOriginalKeyDown() {
  const BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  return application && application->ShowingOriginal;
}

QCursor MagnifierCursor(const QString& path, qreal ratio) {
  InitArtworkResources();
  QPixmap pixmap;
  if (ratio > 1.0) {
    pixmap.load(QString(path).replace(QLatin1String(".png"), QLatin1String("@2x.png")));
    pixmap.setDevicePixelRatio(2.0);
  } else {
    pixmap.load(path);
  }
  // Hot spots are in device-independent pixels whatever the pixmap's ratio.
  return QCursor(pixmap, PreviewView::kCursorHotSpotX, PreviewView::kCursorHotSpotY);
}

}  // namespace

double PreviewView::NextZoomStepIn(double d) {
  for (auto it = ZoomSteps.rbegin(); it != ZoomSteps.rend(); ++it)
    if (*it > d + kZoomTolerance) return *it;
  return ZoomSteps.front();
}

double PreviewView::NextZoomStepOut(double d) {
  for (double step : ZoomSteps)
    if (step < d - kZoomTolerance) return step;
  return ZoomSteps.back();
}

QCursor PreviewView::ToolCursor(int tool, qreal ratio) {
  switch (tool) {
    case HandTool: return QCursor(Qt::OpenHandCursor);
    case ZoomInTool:
      return MagnifierCursor(QStringLiteral(":/cursors/magnifying_glass_zoom_in_16_cursor.png"), ratio);
    case ZoomOutTool:
      return MagnifierCursor(QStringLiteral(":/cursors/magnifying_glass_zoom_out_16_cursor.png"), ratio);
    default: return QCursor(Qt::ArrowCursor);
  }
}

PreviewView::PreviewView(IHostAdapter* hostAdapter, Preview* scene, QWidget* parent)
    : QGraphicsView(scene, parent), host(hostAdapter), preview(scene) {
  bandTimer = CurrentClock().CreateTimer(this, IClock::Repeat::kRepeating, [this] { preview->update(); });

  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

  SetSceneRectFromImage();
  ApplyInitialZoom();
  preview->RefreshImageInfo();

  // Keys reach the view only through the window's key handling.
  setFocusPolicy(Qt::NoFocus);
  viewport()->setFocusPolicy(Qt::NoFocus);
  // Plain moves too: Control must know whether the pointer rests on an
  // in-preview control.
  viewport()->setMouseTracking(true);

  dashPhase = 0;
  nextDashTick = CurrentClock().ElapsedMs() - kDashTickMs;
  SetScrollBarPolicies(Qt::ScrollBarAlwaysOff);
}

PreviewView::~PreviewView() = default;

// ---- Zoom -----------------------------------------------------------------

double PreviewView::DeviceZoom() const { return preview->Zoom() * InterfaceDevicePixelRatio(); }

void PreviewView::ApplyZoom() {
  const double zoom = preview->Zoom();
  setTransform(QTransform::fromScale(zoom, zoom));
}

QPointF PreviewView::ViewportCentreInScene() const {
  return viewportTransform().inverted().map(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void PreviewView::SetScrollBarPolicies(Qt::ScrollBarPolicy policy) {
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

void PreviewView::SetSceneRectFromImage() {
  GeneralFilter* filter = GeneralFilter::Instance();
  const QSize size = filter ? filter->GetOutputSize() : QSize();
  preview->setSceneRect(0, 0, std::max(0, size.width()), std::max(0, size.height()));
}

void PreviewView::ApplyInitialZoom() {
  const GeneralFilter* filter = GeneralFilter::Instance();
  const int mode = filter && filter->GetFilter() ? filter->GetFilter()->GetInitialPreviewZoom() : kInitialZoomFit;
  if (mode == kInitialZoomFit) {
    ZoomFit();
  } else if (mode >= 0 && mode < kInitialZoomFit) {
    ZoomOneToOne();
  }
}

void PreviewView::ResetToImage() {
  SetSceneRectFromImage();
  ApplyInitialZoom();
  preview->RefreshImageInfo();
}

bool PreviewView::StepZoomBy(double (*nextStep)(double)) {
  if (!preview->SetZoom(nextStep(DeviceZoom()))) return false;
  ApplyZoom();
  zoomIsFit = false;
  emit geometryChanged(RedrawGeometryChanged);
  emit StepZoom(preview->Zoom());
  return true;
}

void PreviewView::ZoomIn() {
  Count("ZoomedIn");
  StepZoomBy(&NextZoomStepIn);
}

void PreviewView::ZoomOut() {
  Count("ZoomedOut");
  StepZoomBy(&NextZoomStepOut);
}

void PreviewView::ZoomFit() {
  const QRectF scene = preview->sceneRect();
  const double availableWidth = width() - kFitMarginWidth;
  const double availableHeight = height() - preview->CaptionHeight() - kFitMarginHeight;
  // An empty scene has nothing to fit; it shows at one to one.
  double deviceZoom = 1.0;
  if (scene.width() > 0 && scene.height() > 0)
    deviceZoom = std::min(availableWidth / scene.width(), availableHeight / scene.height()) *
                 InterfaceDevicePixelRatio();
  preview->SetZoom(std::min(deviceZoom, 1.0));
  ApplyZoom();
  preview->update();
  zoomIsFit = true;
  SetScrollBarPolicies(Qt::ScrollBarAlwaysOff);
  emit geometryChanged(RedrawGeometryChanged);
  emit ZoomWasFit(preview->Zoom());
}

void PreviewView::ZoomOneToOne() {
  preview->SetZoom(1.0);
  ApplyZoom();
  preview->update();
  zoomIsFit = false;
  SetScrollBarPolicies(Qt::ScrollBarAsNeeded);
  emit geometryChanged(RedrawGeometryChanged);
  emit ZoomWasSetToOneToOne();
}

void PreviewView::setZoomLevel(double zoom) {
  preview->SetZoom(zoom);
  ApplyZoom();
  preview->update();
  zoomIsFit = false;
  SetScrollBarPolicies(Qt::ScrollBarAsNeeded);
  emit geometryChanged(RedrawGeometryChanged);
}

void PreviewView::ZoomInArea(QPoint P0, QPoint P1) {
  Count("ZoomedInArea");
  const QPointF s0 = mapToScene(P0);
  const QPointF s1 = mapToScene(P1);
  // A box that is a line one way fits the other way (a zero extent gives an
  // infinite ratio, which min passes over and the scene clamps).
  const double deviceZoom =
      std::min(width() / (s1.x() - s0.x()), height() / (s1.y() - s0.y())) * InterfaceDevicePixelRatio();
  if (!std::isnan(deviceZoom)) preview->SetZoom(deviceZoom);
  ApplyZoom();
  centerOn((s0 + s1) / 2.0);
  zoomIsFit = false;
  SetScrollBarPolicies(Qt::ScrollBarAsNeeded);
  emit geometryChanged(RedrawGeometryChanged);
  emit BoxZoom(preview->Zoom());
}

void PreviewView::recenterView(double RelativeX, double RelativeY) {
  const QRectF scene = preview->sceneRect();
  centerOn(RelativeX * scene.width(), RelativeY * scene.height());
}

void PreviewView::wheelEvent(QWheelEvent* event) {
  const QPoint cursor = event->position().toPoint();
  const int64_t now = CurrentClock().ElapsedMs();
  if (wheelClock < 0 || now - wheelClock > kWheelBurstMs) wheelAnchor = mapToScene(cursor);
  wheelClock = now;

  // The scene point centerOn puts back: the viewport's own centre (the view
  // widget's is off by the frame and the scroll bars, and the anchor would
  // drift by that much on every event).
  const QPointF centre = ViewportCentreInScene();
  const bool out = event->angleDelta().y() < 0;
  // The wheel zooms and never scrolls the preview.
  event->ignore();
  if (!preview->SetZoom(DeviceZoom() * (out ? kWheelOutFactor : kWheelInFactor))) return;

  Count(out ? "ZoomOutWheel" : "ZoomInWheel");
  ApplyZoom();
  const QPointF underCursor = mapToScene(cursor);
  centerOn(centre - (underCursor - wheelAnchor));
  zoomIsFit = false;
  SetScrollBarPolicies(Qt::ScrollBarAsNeeded);
  emit geometryChanged(RedrawGeometryChanged);
  emit StepZoom(preview->Zoom());
}

void PreviewView::scrollContentsBy(int dx, int dy) {
  // A scene being destroyed takes itself off the view first, which may
  // scroll it; nothing is left to redraw then, and the window may be going.
  if (!scene()) {
    QGraphicsView::scrollContentsBy(dx, dy);
    return;
  }
  preview->GeometryHasChanged();
  QGraphicsView::scrollContentsBy(dx, dy);
  zoomIsFit = false;
  emit geometryChanged(RedrawGeometryChanged);
}

void PreviewView::resizeEvent(QResizeEvent* event) {
  if (!scene()) {
    QGraphicsView::resizeEvent(event);
    return;
  }
  if (zoomIsFit) ZoomFit();
  emit geometryChanged(RedrawGeometryChanged);
  preview->GeometryHasChanged();
  QGraphicsView::resizeEvent(event);
}

// ---- Tools ----------------------------------------------------------------

void PreviewView::ApplyToolCursor() {
  if (currentTool == NoTool) return;
  setDragMode(currentTool == HandTool ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
  viewport()->setCursor(ToolCursor(currentTool, InterfaceDevicePixelRatio()));
}

void PreviewView::useHandDrag() {
  chosenTool = currentTool = HandTool;
  ApplyToolCursor();
}

void PreviewView::useZoomTool() {
  chosenTool = currentTool = ZoomInTool;
  ApplyToolCursor();
}

void PreviewView::useInPreviewTool() {
  chosenTool = currentTool = InPreviewTool;
  ApplyToolCursor();
}

void PreviewView::spacePressed() {
  currentTool = HandTool;
  ApplyToolCursor();
}

void PreviewView::spaceReleased() {
  currentTool = chosenTool;
  ApplyToolCursor();
}

void PreviewView::keyPressEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat()) {
    if (event->key() == Qt::Key_Control) {
      // Control over an in-preview control belongs to that control.
      if (!overItem) currentTool = ZoomInTool;
    } else if (event->key() == Qt::Key_Alt) {
      currentTool = ZoomOutTool;
    }
  }
  ApplyToolCursor();
}

void PreviewView::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Control || event->key() == Qt::Key_Alt)) {
    switch (chosenTool) {
      case HandTool:
        setDragMode(QGraphicsView::ScrollHandDrag);
        currentTool = HandTool;
        break;
      case InPreviewTool:
        setDragMode(QGraphicsView::NoDrag);
        currentTool = InPreviewTool;
        break;
      case ZoomInTool: currentTool = ZoomInTool; break;
      default: break;
    }
  }
  ApplyToolCursor();
}

// ---- Mouse ----------------------------------------------------------------

void PreviewView::ShowOriginal(bool on) {
  preview->setShowOriginal(on);
  preview->update();
}

QRect PreviewView::BandBox() const {
  const QRect image = mapFromScene(preview->sceneRect()).boundingRect();
  const auto clamp = [&image](const QPoint& p) {
    return QPoint(std::clamp(p.x(), image.left(), std::max(image.left(), image.right())),
                  std::clamp(p.y(), image.top(), std::max(image.top(), image.bottom())));
  };
  const QPoint topLeft(std::min(bandStart.x(), bandEnd.x()), std::min(bandStart.y(), bandEnd.y()));
  const QPoint bottomRight(std::max(bandStart.x(), bandEnd.x()), std::max(bandStart.y(), bandEnd.y()));
  return QRect(clamp(topLeft), clamp(bottomRight));
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && currentTool != ZoomInTool && currentTool != ZoomOutTool) {
    if (chosenTool == InPreviewTool) {
      // An in-preview control under the mouse takes the press.
      QGraphicsView::mousePressEvent(event);
      if (!event->isAccepted()) ShowOriginal(true);
    } else {
      ShowOriginal(true);
      QGraphicsView::mousePressEvent(event);
    }
    return;
  }
  if (currentTool == ZoomInTool) {
    event->accept();
    if (event->button() == Qt::LeftButton) {
      bandActive = true;
      bandStart = event->pos();
      bandEnd = bandStart;
      bandTimer->Start(kDashTickMs);
    }
    return;
  }
  // The zoom-out tool acts on release.
  if (currentTool == ZoomOutTool) return;
  QGraphicsView::mousePressEvent(event);
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
  overItem = itemAt(event->pos()) != nullptr;
  if (overItem) {
    QGraphicsView::mouseMoveEvent(event);
    return;
  }
  if (currentTool == ZoomInTool) {
    event->accept();
    const QPoint moved = event->pos() - bandStart;
    if (bandActive && (std::abs(moved.x()) > kBandClickPixels || std::abs(moved.y()) > kBandClickPixels))
      preview->update();
    return;
  }
  if (currentTool == ZoomOutTool) return;
  QGraphicsView::mouseMoveEvent(event);
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
  const bool leftUp = !(event->buttons() & Qt::LeftButton);
  if (leftUp) {
    // Space or backslash held in the window keeps the original.
    if (!ShowOriginalKeyDown()) preview->setShowOriginal(false);
    preview->update();
  }

  if (currentTool == ZoomInTool && leftUp && bandActive) {
    event->accept();
    bandActive = false;
    bandTimer->Stop();
    bandEnd = event->pos();
    const QRect box = BandBox();
    const QPoint topLeft = box.topLeft();
    const QPoint bottomRight = box.bottomRight();
    if (bottomRight.x() - topLeft.x() > kBandClickPixels || bottomRight.y() - topLeft.y() > kBandClickPixels) {
      ZoomInArea(topLeft, bottomRight);
    } else {
      const QPointF clicked = mapToScene(topLeft);
      ZoomIn();
      centerOn(clicked);
      emit geometryChanged(RedrawGeometryChanged);
    }
    preview->update();
    ApplyToolCursor();
    return;
  }
  if (currentTool == ZoomOutTool && leftUp) {
    const QPointF clicked = mapToScene(event->pos());
    Count("ZoomedOut");
    StepZoomBy(&NextZoomStepOut);
    centerOn(clicked);
    emit geometryChanged(RedrawGeometryChanged);
    ApplyToolCursor();
    return;
  }
  QGraphicsView::mouseReleaseEvent(event);
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (currentTool == ZoomInTool || currentTool == ZoomOutTool) {
    event->accept();
    return;
  }
  QGraphicsView::mouseDoubleClickEvent(event);
}

// ---- Painting, menu, drops --------------------------------------------------

void PreviewView::paintEvent(QPaintEvent* event) {
  QGraphicsView::paintEvent(event);
  if (!bandActive) return;

  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen pen;
  pen.setCosmetic(true);
  pen.setWidth(0);
  pen.setDashPattern({4, 4});
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::BevelJoin);

  const int64_t now = CurrentClock().ElapsedMs();
  if (now >= nextDashTick) {
    dashPhase = (dashPhase + 1) % kDashPhases;
    nextDashTick = now + kDashTickMs;
  }
  bandEnd = viewport()->mapFromGlobal(CurrentPointerPosition().GlobalPos());
  const QRect box = BandBox();
  const QLine edges[] = {{box.topLeft(), box.topRight()},
                         {box.topRight(), box.bottomRight()},
                         {box.bottomRight(), box.bottomLeft()},
                         {box.bottomLeft(), box.topLeft()}};
  // White dashes fill the black gaps; the pattern crawls a pixel a tick.
  pen.setColor(Qt::black);
  pen.setDashOffset(7 - dashPhase);
  painter.setPen(pen);
  painter.drawLines(edges, 4);
  pen.setColor(Qt::white);
  pen.setDashOffset(11 - dashPhase);
  painter.setPen(pen);
  painter.drawLines(edges, 4);
}

void PreviewView::contextMenuEvent(QContextMenuEvent* event) {
  if (!contextMenu) return;
  event->accept();
  // Not exec: the menu must not run an event loop of its own.
  contextMenu->popup(CurrentPointerPosition().GlobalPos());
}

void PreviewView::dragEnterEvent(QDragEnterEvent* event) {
  if (host && host->GetHostKind() == kStandaloneHost && event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void PreviewView::dragMoveEvent(QDragMoveEvent* event) {
  if (host && host->GetHostKind() == kStandaloneHost && event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void PreviewView::dropEvent(QDropEvent* event) {
  if (host && host->GetHostKind() == kStandaloneHost && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    emit droppedData(event->mimeData()->urls());
  } else {
    event->ignore();
  }
}

void PreviewView::enterEvent(QEvent* event) { emit previewEntered(event); }
void PreviewView::leaveEvent(QEvent* event) { emit previewLeft(event); }
