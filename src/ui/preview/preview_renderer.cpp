/*
 * Forwards the scene's calls to an owned TileRenderer and relays its signals back, so that the
 * scene can work through the abstract interface. Calls go down by plain delegation; signals return
 * through the connections made in the constructor.
 */
#include "ui/preview/preview_renderer.h"

#include "ui/preview/tile_renderer.h"

PreviewRenderer::~PreviewRenderer() = default;

TilePreviewRenderer::TilePreviewRenderer() : tiles_(std::make_unique<TileRenderer>()) {
  // Signal to signal: what the tile renderer emits is emitted again by this object with the same
  // arguments.
  connect(tiles_.get(), &TileRenderer::newPixmapAvailable, this, &PreviewRenderer::newPixmapAvailable);
  connect(tiles_.get(), &TileRenderer::renderingError, this, &PreviewRenderer::renderingError);
  connect(tiles_.get(), &TileRenderer::FullResCompleted, this, &PreviewRenderer::FullResCompleted);
  connect(tiles_.get(), &TileRenderer::forcePipelineRerun, this, &PreviewRenderer::forcePipelineRerun);
}

// Defined here, where TileRenderer is a complete type, because unique_ptr needs that to delete it.
TilePreviewRenderer::~TilePreviewRenderer() = default;

void TilePreviewRenderer::SetDevicePixelRatio(double ratio) { tiles_->SetDevicePixelRatio(ratio); }

void TilePreviewRenderer::SetGeometry(QPoint& offset, const QRectF& exposedRect, const QRectF& sceneRect,
                                      const QRectF& viewportRect, double zoom) {
  tiles_->SetGeometry(offset, exposedRect, sceneRect, viewportRect, zoom);
}

QPixmap* TilePreviewRenderer::CurrentPixmap(QPoint where) { return tiles_->CurrentPixmap(where); }
QPixmap* TilePreviewRenderer::SplitSourcePixmap(QPoint where) { return tiles_->SplitSourcePixmap(where); }
QPixmap* TilePreviewRenderer::FullSourcePixmap(QPoint where) { return tiles_->FullSourcePixmap(where); }
bool TilePreviewRenderer::IsSlow() const { return tiles_->IsSlow(); }
double TilePreviewRenderer::Progress() const { return tiles_->Progress(); }

bool TilePreviewRenderer::AnyTileBusy() const {
  // The full-resolution tile is asked only when the low-resolution one is idle.
  return tiles_->LowResTile().IsBusy() || tiles_->FullResTile().IsBusy();
}

void TilePreviewRenderer::AbortRendering() { tiles_->AbortRendering(); }
void TilePreviewRenderer::Step1() { tiles_->Step1(); }
void TilePreviewRenderer::Step2() { tiles_->Step2(); }
