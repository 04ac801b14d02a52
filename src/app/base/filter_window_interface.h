// IFilterWindow: what the application object needs of the effect's main
// window. The window itself (panes, preview, controls) derives from it.
//
// The window result is 1 (cancelled) from construction and 0 once the
// window accepted its images; the start-up open flag is raised while the
// application object runs the first file-open dialog. The preview-done flag
// is false until the preview finished its last pass and falls back to false
// whenever a new preview starts; background thumbnails wait for it.
//
// The batch entries are the batch strip's per-image records, kept by the
// window (batch_image_entry.h). This base keeps none: it answers a default
// entry and ignores a store, as the window does for an ID without an entry.
#pragma once

#include <QMainWindow>

#include "app/base/batch_image_entry.h"

class IFilterWindow : public QMainWindow {
  Q_OBJECT

 public:
  using QMainWindow::QMainWindow;
  ~IFilterWindow() override = default;

  // Builds the panes, restores the saved state, sets the title and
  // schedules the first image update.
  virtual void PrepareFilterWindow() = 0;

  int WindowResult() const { return windowResult_; }
  void SetWindowResult(int result) { windowResult_ = result; }
  bool IsStartupOpen() const { return startupOpen_; }
  void SetStartupOpen(bool open) { startupOpen_ = open; }
  bool IsPreviewDone() const { return previewDone_; }
  void SetPreviewDone(bool done) { previewDone_ = done; }

  // A copy of the image's entry; a default entry when it has none.
  virtual BatchImageEntry GetImageEntry(int imageId) const {
    Q_UNUSED(imageId);
    return BatchImageEntry();
  }
  // Replaces the image's entry; an ID without an entry is ignored.
  virtual void SetImageEntry(int imageId, const BatchImageEntry& entry) {
    Q_UNUSED(imageId);
    Q_UNUSED(entry);
  }

 public slots:
  // The modal file-open dialog; chosen files go to the host adapter.
  virtual void showFileOpen() = 0;

 signals:
  void mainWindowClosed();

 private:
  int windowResult_ = 1;
  bool startupOpen_ = false;
  bool previewDone_ = false;
};
