// The preview gallery's window: the preview pieces wired as the filter
// window will wire them, for looking at them on a real display.
//
// A preview area draws the tile renderer's current picture centred in its
// viewport; beside it the navigator and a grid of preset thumbnails from
// the thumbnail factory. The preview starts with a quick step on the clock
// service; its full-resolution completion sets the window's preview-done
// flag, which lets the factory start, and tells the navigator to render.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/base/filter_window_interface.h"
#include "ui/preview/preview_error.h"
#include "ui/preview/shadow_sprite.h"

class ClockTimer;
class GalleryThumbnail;
class PresetSource;
class ThumbnailWidget;
class TileRenderer;

// One preset of the thumbnail grid: its key for the preset source and the
// name shown under it.
struct GalleryPreset {
  QString key;
  QString name;
};

// What the window shows and how it ends.
struct GalleryLayout {
  bool fit = true;                     // else 100 %, centred
  QSize viewSize = QSize(1200, 800);   // the preview area; may be empty
  int navigatorWidth = 200;
  QSize thumbnailSize = QSize(160, 120);
  // Quit once the preview, the navigator and the thumbnails are done, or on
  // the first error; quitBoundMs bounds the wait.
  bool quitAfterIdle = false;
  int quitBoundMs = 120000;
};

// Draws the renderer's picture at the offset SetGeometry gives, over the
// preview background.
class PreviewArea : public QWidget {
  Q_OBJECT

 public:
  PreviewArea(TileRenderer& renderer, bool fit, QWidget* parent = nullptr);

  // The zoom of the last geometry (logical pixels per image pixel).
  double Zoom() const { return zoom_; }
  // The part of the image in view, in image pixels.
  QRectF VisibleImageRect() const { return visible_; }

 signals:
  // The view geometry changed: the preview must start again.
  void geometryChanged();
  // The visible region in document pixels, for the navigator.
  void CurrentRectangleChanged(QRectF rect);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateGeometry();

  TileRenderer& renderer_;
  const bool fit_;
  double zoom_ = 0.0;
  QRectF visible_;
  QPoint offset_;
  QSize geometrySize_;
  ShadowPieces shadow_;
};

class GalleryWindow : public IFilterWindow {
  Q_OBJECT

 public:
  GalleryWindow(const GalleryLayout& layout, std::vector<GalleryPreset> presets,
                const PresetSource* presetSource);
  ~GalleryWindow() override;

  void PrepareFilterWindow() override;

  // The first error shown (empty while none); the process ends with it
  // under quitAfterIdle.
  const QString& FirstError() const { return firstError_; }
  int ThumbnailsDelivered() const;

 public slots:
  void showFileOpen() override {}
  // The preview's quick step; the full step follows on the clock.
  void StartPreview();

 signals:
  // Everything the window started has finished (or failed once).
  void idle();

 private slots:
  void PreviewProcessingDone();
  void ShowRenderingError(const PreviewErrorException& error);
  void CheckIdle();

 private:
  void RequestThumbnails();

  const GalleryLayout layout_;
  std::vector<GalleryPreset> presets_;
  std::unique_ptr<TileRenderer> renderer_;
  PreviewArea* area_ = nullptr;
  ThumbnailWidget* navigator_ = nullptr;
  QLabel* status_ = nullptr;
  std::vector<GalleryThumbnail*> thumbnails_;
  std::unique_ptr<ClockTimer> idleTimer_;
  QString firstError_;
  int previewsCompleted_ = 0;
  int quietChecks_ = 0;
  int64_t startMs_ = 0;
  bool thumbnailsRequested_ = false;
};
