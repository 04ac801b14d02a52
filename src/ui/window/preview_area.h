// The preview scene and view as the filter window drives them. The window
// code never includes the scene or the view: the window layout plugs in an
// implementation over both; until then the window has none and skips these
// steps. The preview passes themselves go out as the window's signals.
#pragma once

#include <QColor>

#include "ui/preview/split_mode.h"

class QWidget;

class IPreviewArea {
 public:
  virtual ~IPreviewArea() = default;

  // The original picture in place of the effect (the Before view).
  virtual void SetShowOriginal(bool on) { (void)on; }
  // Stops the scene's running pass.
  virtual void AbortRendering() {}
  // The view's Space handling: the hand tool while the key is held.
  virtual void SpacePressed() {}
  virtual void SpaceReleased() {}
  // After an image switch: the view shows the new picture as a whole.
  virtual void ResetToImage() {}
  virtual void ZoomFit() {}
  virtual void ZoomOneToOne() {}
  // Either tile renderer of the scene still works.
  virtual bool AnyTileBusy() const { return false; }
  // Repaints the view and the whole scene.
  virtual void Repaint() {}
  // The scene reads the image's size and title again (after preferences).
  virtual void RefreshImageInfo() {}
  // The view widget: key forwarding and the browser's width limit read it;
  // null without a view.
  virtual QWidget* ViewWidget() const { return nullptr; }

  // ---- The zoom controls, tools and split view ------------------------
  // The scene's zoom, as its CurrentZoomChanged reports it; 0 before the
  // view set one.
  virtual double SceneZoom() const { return 0.0; }
  // A zoom from the navigator's menu or the typed zoom, in device pixels
  // per image pixel.
  virtual void SetZoomLevel(double zoom) { (void)zoom; }
  // The view's tools: the hand, the zoom box, the in-preview controls.
  virtual void UseHandDrag() {}
  virtual void UseZoomTool() {}
  virtual void UseInPreviewTool() {}
  // Drops a cursor an in-preview control left on the view's viewport.
  virtual void UnsetViewportCursor() {}
  // Shows or hides the scene's in-preview controls.
  virtual void SetInPreviewControlsVisible(bool visible) { (void)visible; }
  virtual void SetSplitMode(SPLITMODE mode) { (void)mode; }
  // Stored by the scene as the preview background.
  virtual void SetBackgroundColor(const QColor& color) { (void)color; }
};
