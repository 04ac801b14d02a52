// PreviewRenderer: what the preview scene asks of its two-pass renderer, so
// that the scene's tests can stand in a renderer whose pixels they choose.
// The program's is TilePreviewRenderer, over the landed TileRenderer; it
// passes every call and signal through unchanged. GUI thread; QtGui only.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <memory>

#include "ui/preview/preview_error.h"

class TileRenderer;

class PreviewRenderer : public QObject {
  Q_OBJECT

 public:
  ~PreviewRenderer() override;

  virtual void SetDevicePixelRatio(double ratio) = 0;
  // See TileRenderer::SetGeometry: offset receives where the pixmaps go in
  // the viewport.
  virtual void SetGeometry(QPoint& offset, const QRectF& exposedRect, const QRectF& sceneRect,
                           const QRectF& viewportRect, double zoom) = 0;
  // where is the picture's top-left corner in global screen coordinates.
  virtual QPixmap* CurrentPixmap(QPoint where) = 0;
  virtual QPixmap* SplitSourcePixmap(QPoint where) = 0;
  virtual QPixmap* FullSourcePixmap(QPoint where) = 0;
  virtual bool IsSlow() const = 0;
  virtual double Progress() const = 0;
  // Either tile still has a job running.
  virtual bool AnyTileBusy() const = 0;
  virtual void AbortRendering() = 0;
  // Throws what a failed source read or start throws.
  virtual void Step1() = 0;
  virtual void Step2() = 0;

 signals:
  void newPixmapAvailable();
  void renderingError(PreviewErrorException error);
  void FullResCompleted();
  void forcePipelineRerun();
};

class TilePreviewRenderer : public PreviewRenderer {
  Q_OBJECT

 public:
  TilePreviewRenderer();
  ~TilePreviewRenderer() override;

  void SetDevicePixelRatio(double ratio) override;
  void SetGeometry(QPoint& offset, const QRectF& exposedRect, const QRectF& sceneRect, const QRectF& viewportRect,
                   double zoom) override;
  QPixmap* CurrentPixmap(QPoint where) override;
  QPixmap* SplitSourcePixmap(QPoint where) override;
  QPixmap* FullSourcePixmap(QPoint where) override;
  bool IsSlow() const override;
  double Progress() const override;
  bool AnyTileBusy() const override;
  void AbortRendering() override;
  void Step1() override;
  void Step2() override;

  TileRenderer& Tiles() { return *tiles_; }

 private:
  std::unique_ptr<TileRenderer> tiles_;
};
