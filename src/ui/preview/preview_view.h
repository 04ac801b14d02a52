// PreviewView: the scrollable, zoomable view of the preview scene. It owns
// what the user does on the preview with the mouse, the wheel and the
// modifier keys: fit, 1:1, the fixed zoom steps, the zoom box, the wheel
// zoom round the cursor, the tools and their cursors, the hand while Space
// is held, the original while the left button is held, file drops and the
// context menu.
//
// The scene keeps the zoom (Preview::SetZoom); every rule here works in
// device zoom, the scene's zoom times the interface scale, and hands device
// values to the scene. Every change of the visible part is announced as
// geometryChanged(RedrawGeometryChanged). Time goes through the clock
// service. GUI thread only.
#pragma once

#include <QGraphicsView>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QUrl>
#include <array>
#include <cstdint>
#include <memory>

#include "ui/window/redraw_reason.h"

class ClockTimer;
class IHostAdapter;
class Preview;
class QMenu;

class PreviewView : public QGraphicsView {
  Q_OBJECT

 public:
  enum PreviewTool : int { NoTool = 0, HandTool = 1, ZoomInTool = 2, ZoomOutTool = 3, InPreviewTool = 4 };

  // The 25 device zooms of ZoomIn and ZoomOut, largest first.
  static constexpr std::array<double, 25> ZoomSteps = {
      32, 16, 12, 8, 7, 6, 5, 4, 3, 2, 1, 0.6667, 0.5, 0.3333, 0.25, 0.167, 0.125,
      0.0833, 0.0625, 0.05, 0.04, 0.03, 0.02, 0.015, 0.01};
  // The step after device zoom d: the smallest step above it (32 when none
  // is), and the largest below it (0.01 when none is).
  static double NextZoomStepIn(double d);
  static double NextZoomStepOut(double d);

  PreviewView(IHostAdapter* host, Preview* scene, QWidget* parent = nullptr);
  ~PreviewView() override;

  // A new or reloaded image: scene rectangle, initial zoom, caption.
  void ResetToImage();
  // Drag mode and cursor of the tool in effect; nothing for NoTool.
  void ApplyToolCursor();
  // The background and zoom menu, set once by the window (not owned).
  void SetContextMenu(QMenu* menu) { contextMenu = menu; }
  QMenu* ContextMenu() const { return contextMenu; }
  Preview* PreviewScene() const { return preview; }

  int ChosenTool() const { return chosenTool; }
  int CurrentTool() const { return currentTool; }
  bool IsZoomFit() const { return zoomIsFit; }
  bool IsBandActive() const { return bandActive; }

 signals:
  void geometryChanged(RedrawReason reason);
  void droppedData(QList<QUrl> urls);
  void previewEntered(QEvent* event);
  void previewLeft(QEvent* event);
  void StepZoom(double new_zoom);
  void BoxZoom(double new_zoom);
  void ZoomWasFit(double new_zoom);
  void ZoomWasSetToOneToOne();

 public slots:
  void ZoomIn();
  void ZoomOut();
  void ZoomFit();
  void ZoomOneToOne();
  void ZoomInArea(QPoint P0, QPoint P1);
  void recenterView(double RelativeX, double RelativeY);
  void useHandDrag();
  void useZoomTool();
  void useInPreviewTool();
  void setZoomLevel(double zoom);
  void spacePressed();
  void spaceReleased();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  IHostAdapter* host;
  Preview* preview;
  // Monotonic milliseconds of the last wheel event; -1 before the first.
  int64_t wheelClock = -1;
  QPointF wheelAnchor;
  QPoint bandStart;
  QPoint bandEnd;
  bool bandActive = false;
  int chosenTool = NoTool;
  int currentTool = NoTool;
  QMenu* contextMenu = nullptr;
  // Repaints the animated zoom box every 100 ms while it is dragged.
  std::unique_ptr<ClockTimer> bandTimer;
  int dashPhase = 0;
  // Monotonic milliseconds at which the dash phase next advances.
  int64_t nextDashTick = 0;
  bool zoomIsFit = false;
  bool overItem = false;
};
