#include "ui/preview/preview_scene.h"

#include <QPainter>

#include "host/host_adapter.h"
#include "ui/services/clock.h"

Preview::Preview(QObject* parent, IHostAdapter* hostAdapter, std::unique_ptr<PreviewRenderer> tileRenderer)
    : QGraphicsScene(parent),
      host(hostAdapter),
      renderer(tileRenderer ? std::move(tileRenderer) : std::make_unique<TilePreviewRenderer>()),
      backgroundKey(QStringLiteral("PreviewBackground")) {}

Preview::~Preview() = default;

bool Preview::SetZoom(double viewZoom) {
  (void)viewZoom;
  return false;
}

void Preview::RefreshImageInfo() {}
bool Preview::AnyTileBusy() const { return renderer->AnyTileBusy(); }

void Preview::GeometryHasChanged() { geometryChanged = true; }
void Preview::RunFilterStep1() {}
void Preview::RunFilterStep2() {}
void Preview::abortRendering() { renderer->AbortRendering(); }
void Preview::setSplitMode(SPLITMODE newMode) { splitMode = newMode; }
void Preview::showError(PreviewErrorException e) { (void)e; }
void Preview::setShowOriginal(bool Original) { showOriginal = Original; }
void Preview::allDone() { emit PreviewProcessingDone(); }
void Preview::forwardRerunRequest() { emit forcePipelineRerun(); }
void Preview::updateProgress() {}
void Preview::setBackgroundColor(QColor color) { backgroundColor = color; }

void Preview::drawBackground(QPainter* painter, const QRectF& exposed) {
  (void)painter;
  (void)exposed;
}

void Preview::drawForeground(QPainter* painter, const QRectF& rect) {
  (void)painter;
  (void)rect;
}

bool Preview::HasImage() { return false; }
void Preview::PaintPreview(QPainter* painter, const QRectF& exposed) {
  (void)painter;
  (void)exposed;
}
void Preview::DrawShadowFrame(QPainter* painter, int x, int y, int w, int h) {
  (void)painter;
  (void)x;
  (void)y;
  (void)w;
  (void)h;
}
void Preview::PostRunStep1() {}
void Preview::ReportFailure(std::exception_ptr failure) { (void)failure; }
