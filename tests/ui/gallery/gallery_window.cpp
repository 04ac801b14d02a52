/*
 * Shows one image through the tile renderer, the navigator and a grid of preset thumbnails, and
 * reports when the work has settled. A resize of the preview area computes the geometry and hands
 * it to the renderer; the resulting signal starts a preview in two steps on the clock. The first
 * completed preview requests the thumbnails, which come back through ReceiveThumbnail. A repeating
 * check watches the preview, the factory and the navigator, and emits idle under quitAfterIdle.
 * PrepareFilterWindow must run once to load the image into the pieces and start that check.
 */
#include "gallery_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "ui/preview/thumbnail_factory.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/preview/tile_renderer.h"
#include "ui/preview/shadow_sprite.h"
#include "ui/services/clock.h"
#include "ui/services/screen_info.h"

namespace {

// The idle check's period, and how many quiet checks in a row count as idle:
// a failed thumbnail delivers nothing, so only a quiet factory tells.
constexpr int kIdleCheckMs = 100;
constexpr int kQuietChecksForIdle = 5;
// The preview scene's default background.
const QColor kPreviewBackground(140, 140, 140);

// Without a filter this is an invalid size, which counts as empty, so UpdateGeometry stops before
// it divides by it.
QSize OutputSize() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? filter->GetOutputSize() : QSize();
}

}  // namespace

// One preset thumbnail: the factory's picture with the preset's name under it.
class GalleryThumbnail : public QWidget, public FactoryClient {
 public:
  GalleryThumbnail(const GalleryPreset& preset, QSize size, QWidget* parent)
      : QWidget(parent), preset_(preset), size_(size) {
    // Room for two text lines, as the names put the category over the preset name. With a font
    // height of 16 this adds 36 pixels, of which paintEvent leaves 2 as a gap under the picture.
    const int nameHeight = 2 * fontMetrics().height() + 4;
    setFixedSize(size.width(), size.height() + nameHeight);
  }

  // Asked in device pixels; the pictures carry the ratio they were asked at.
  void Request() {
    ratio_ = InterfaceDevicePixelRatio();
    // Whatever the factory returns here is shown at once but does not count as delivered; only
    // ReceiveThumbnail sets that flag.
    picture_ = ThumbnailFactory::Instance().RequestThumbnail(this, preset_.key, DevicePixelSize(size_, ratio_));
    picture_.setDevicePixelRatio(ratio_);
    update();
  }
  void ReceiveThumbnail(QPixmap pixmap) override {
    picture_ = pixmap;
    // Uses the ratio stored by Request, not the current one, because the pixels were ordered at
    // that ratio.
    picture_.setDevicePixelRatio(ratio_);
    delivered_ = true;
    update();
  }
  bool Delivered() const { return delivered_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect pictureRect(QPoint(0, 0), size_);
    // A grey box holds the place while there is no picture, so a thumbnail that fails can stay
    // grey.
    if (picture_.isNull())
      painter.fillRect(pictureRect, QColor(192, 192, 192));
    else
      painter.drawPixmap(pictureRect, picture_);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, size_.height() + 2, width(), height() - size_.height() - 2),
                     Qt::AlignHCenter | Qt::AlignTop, preset_.name);
  }

 private:
  const GalleryPreset preset_;
  const QSize size_;
  qreal ratio_ = 1.0;
  QPixmap picture_;
  bool delivered_ = false;
};

PreviewArea::PreviewArea(TileRenderer& renderer, bool fit, QWidget* parent)
    : QWidget(parent), renderer_(renderer), fit_(fit) {
  // Qt no longer clears the background, so paintEvent has to cover the whole widget; its first
  // fill does that even when no picture follows.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateGeometry();
}

// Fit shows the whole image; 100 % shows its centre at one image pixel per
// logical pixel.
void PreviewArea::UpdateGeometry() {
  geometrySize_ = size();
  const QSize image = OutputSize();
  const QRectF scene(0, 0, image.width(), image.height());
  const QRectF viewport(0, 0, width(), height());
  // Nothing is emitted for an empty image, and the divisions below never see a zero width or
  // height.
  if (image.isEmpty()) return;
  renderer_.SetDevicePixelRatio(InterfaceDevicePixelRatio());
  if (fit_) {
    // The smaller ratio makes both sides fit. A 4000 x 3000 image in a 1200 x 800 view gives 0.3
    // and about 0.267, so the height decides and the picture is about 1067 wide.
    zoom_ = std::min(viewport.width() / scene.width(), viewport.height() / scene.height());
    visible_ = scene;
  } else {
    zoom_ = 1.0;
    const QRectF view(0, 0, viewport.width() / zoom_, viewport.height() / zoom_);
    // For a 4000 x 3000 image in a 1200 x 800 view this is the region at 1400, 1100. An image of
    // 600 x 400 would start at -300, -200; the intersection with the scene cuts that back to the
    // whole image.
    visible_ = QRectF((scene.width() - view.width()) / 2, (scene.height() - view.height()) / 2, view.width(),
                      view.height()) & scene;
  }
  if (zoom_ <= 0.0) {
    // An empty viewport shows nothing and renders nothing.
    visible_ = QRectF();
    renderer_.AbortRendering();
    return;
  }
  // The renderer fills in offset_, which paintEvent uses to place both the picture and its shadow.
  renderer_.SetGeometry(offset_, visible_, scene, viewport, zoom_);
  // The navigator gets the new region before geometryChanged restarts the preview.
  emit CurrentRectangleChanged(visible_);
  emit geometryChanged();
}

namespace {

// The shadow's corners sit outside the picture's corners, its edges along
// its sides, as the preview scene draws them.
void DrawShadowFrame(QPainter& painter, const QRect& r, const ShadowPieces& pieces) {
  // Positions use left plus width and top plus height, because QRect::right() and bottom() lie one
  // pixel inside: for left 10 and width 100 the right-hand pieces start at 110, while right() is
  // 109.
  painter.drawImage(r.left() - pieces.topLeft.width(), r.top() - pieces.topLeft.height(), pieces.topLeft);
  painter.drawImage(r.left() + r.width(), r.top() - pieces.topRight.height(), pieces.topRight);
  painter.drawImage(r.left() - pieces.bottomLeft.width(), r.top() + r.height(), pieces.bottomLeft);
  painter.drawImage(r.left() + r.width(), r.top() + r.height(), pieces.bottomRight);
  painter.drawTiledPixmap(QRect(r.left() - pieces.left.width(), r.top(), pieces.left.width(), r.height()),
                          QPixmap::fromImage(pieces.left));
  painter.drawTiledPixmap(QRect(r.left() + r.width(), r.top(), pieces.right.width(), r.height()),
                          QPixmap::fromImage(pieces.right));
  painter.drawTiledPixmap(QRect(r.left(), r.top() - pieces.top.height(), r.width(), pieces.top.height()),
                          QPixmap::fromImage(pieces.top));
  painter.drawTiledPixmap(QRect(r.left(), r.top() + r.height(), r.width(), pieces.bottom.height()),
                          QPixmap::fromImage(pieces.bottom));
}

}  // namespace

void PreviewArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kPreviewBackground);
  // Only the background is drawn until a geometry exists for the present size, so a picture is not
  // placed by an outdated offset.
  if (zoom_ <= 0.0 || size() != geometrySize_) return;
  QPixmap* current = renderer_.CurrentPixmap(mapToGlobal(offset_));
  if (!current || current->isNull()) return;
  // The pixmap carries its ratio: device pixels below one image pixel per
  // device pixel, logical ones above.
  const QRect picture(offset_, current->size() / current->devicePixelRatio());
  // Built on the first paint that has a picture, then kept; a null top piece means not built yet.
  if (shadow_.top.isNull()) shadow_ = BuildShadowSprite();
  DrawShadowFrame(painter, picture, shadow_);
  painter.drawPixmap(offset_, *current);
}

GalleryWindow::GalleryWindow(const GalleryLayout& layout, std::vector<GalleryPreset> presets,
                             const PresetSource* presetSource)
    : layout_(layout), presets_(std::move(presets)), renderer_(std::make_unique<TileRenderer>()) {
  setWindowTitle(QStringLiteral("Daubery preview gallery"));
  setWindowIcon(BaseGraphicsApplication::ApplicationIcon());
  // The factory is given a bare pointer, so the source has to outlive its use there; main destroys
  // the window and the factory before the source.
  ThumbnailFactory::Instance().SetPresetSource(presetSource);

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(12);
  area_ = new PreviewArea(*renderer_, layout.fit, central);
  area_->setFixedSize(layout.viewSize);
  row->addWidget(area_, 0, Qt::AlignTop);

  auto* side = new QVBoxLayout;
  side->setSpacing(8);
  GeneralFilter* filter = GeneralFilter::Instance();
  navigator_ = new ThumbnailWidget(filter ? filter->GetHostAdapter() : nullptr, layout.navigatorWidth);
  side->addWidget(navigator_, 0, Qt::AlignLeft);
  status_ = new QLabel(central);
  side->addWidget(status_);
  auto* grid = new QGridLayout;
  grid->setSpacing(6);
  constexpr int kColumns = 3;
  for (size_t i = 0; i < presets_.size(); ++i) {
    auto* thumbnail = new GalleryThumbnail(presets_[i], layout.thumbnailSize, central);
    // Fills row by row: index 4 lands in row 1, column 1, and twelve presets take four rows.
    grid->addWidget(thumbnail, int(i) / kColumns, int(i) % kColumns);
    thumbnails_.push_back(thumbnail);
  }
  side->addLayout(grid);
  side->addStretch(1);
  // The navigator was created without a parent; joining the row's layout makes it a child of
  // central, which then owns it.
  row->addLayout(side);
  setCentralWidget(central);

  connect(renderer_.get(), &TileRenderer::newPixmapAvailable, area_, qOverload<>(&QWidget::update));
  connect(renderer_.get(), &TileRenderer::FullResCompleted, this, &GalleryWindow::PreviewProcessingDone);
  connect(renderer_.get(), &TileRenderer::renderingError, this, &GalleryWindow::ShowRenderingError);
  // A rerun asked for by the renderer goes through the same start as a geometry change, so the
  // done flag is cleared again.
  connect(renderer_.get(), &TileRenderer::forcePipelineRerun, this, &GalleryWindow::StartPreview);
  connect(area_, &PreviewArea::geometryChanged, this, &GalleryWindow::StartPreview);
  connect(area_, &PreviewArea::CurrentRectangleChanged, navigator_, &ThumbnailWidget::setCurrentRectangle);

  idleTimer_ = CurrentClock().CreateTimer(this, IClock::Repeat::kRepeating, [this] { CheckIdle(); });
}

GalleryWindow::~GalleryWindow() {
  // Work stops while the thumbnails still exist: the factory was given pointers to them as
  // clients, and the child widgets are destroyed only after this body.
  ThumbnailFactory::Instance().StopAll();
  renderer_->AbortRendering();
}

void GalleryWindow::PrepareFilterWindow() {
  navigator_->NewImage();
  // The frame needs the navigator's picture: a region reported before
  // NewImage is reported again.
  if (!area_->VisibleImageRect().isEmpty()) navigator_->setCurrentRectangle(area_->VisibleImageRect());
  ThumbnailFactory::Instance().NewImage();
  // Has to be the same size and ratio that GalleryThumbnail::Request asks for later.
  ThumbnailFactory::Instance().SetThumbnailSize(DevicePixelSize(layout_.thumbnailSize, InterfaceDevicePixelRatio()));
  // A geometry change starts the preview; an empty view never has one.
  CurrentClock().SingleShot(0, this, [this] {
    // Without this start an empty view would never complete a preview, so the thumbnails would not
    // be requested and the idle check could not succeed.
    if (area_->Zoom() <= 0.0) StartPreview();
  });
  startMs_ = CurrentClock().ElapsedMs();
  idleTimer_->Start(kIdleCheckMs);
  if (layout_.quitAfterIdle) {
    CurrentClock().SingleShot(layout_.quitBoundMs, this, [this] {
      // main compares FirstError with this exact text to choose the exit status for an expired
      // bound, so both strings must change together. An earlier error is kept.
      if (firstError_.isEmpty()) firstError_ = QStringLiteral("not done within the bound");
      emit idle();
    });
  }
}

int GalleryWindow::ThumbnailsDelivered() const {
  int delivered = 0;
  for (const GalleryThumbnail* thumbnail : thumbnails_) delivered += thumbnail->Delivered() ? 1 : 0;
  return delivered;
}

void GalleryWindow::StartPreview() {
  // Cleared before anything is scheduled, so CheckIdle cannot take the wait for the first step as
  // quiet.
  SetPreviewDone(false);
  navigator_->IncomingPreviewRendering();
  if (area_->Zoom() <= 0.0) {
    // Nothing in view: the empty preview is complete at once.
    PreviewProcessingDone();
    return;
  }
  CurrentClock().SingleShot(0, this, [this] {
    try {
      renderer_->Step1();
    } catch (...) {
      const int code = PreviewFailureCode(std::current_exception());
      // A code of 0 is not shown as an error. Either way the second step is not scheduled and the
      // preview stays marked as not done until a later start completes.
      if (code != 0) ShowRenderingError(PreviewErrorException(code));
      return;
    }
    // A separate clock callback lets the first step return before the full one begins.
    CurrentClock().SingleShot(0, this, [this] { renderer_->Step2(); });
  });
}

void GalleryWindow::PreviewProcessingDone() {
  ++previewsCompleted_;
  SetPreviewDone(true);
  navigator_->PreviewRenderingDone();
  // Only the first completion requests thumbnails; later previews, after a resize or a rerun,
  // leave them alone.
  if (!thumbnailsRequested_) RequestThumbnails();
}

void GalleryWindow::RequestThumbnails() {
  // CheckIdle also needs this flag, since a factory that has not been asked for anything looks
  // just as quiet as a finished one.
  thumbnailsRequested_ = true;
  for (GalleryThumbnail* thumbnail : thumbnails_) thumbnail->Request();
}

void GalleryWindow::ShowRenderingError(const PreviewErrorException& error) {
  const QString text = error.Message().isEmpty() ? QStringLiteral("error %1").arg(error.Code()) : error.Message();
  status_->setText(text);
  // The status line shows the latest error, while only the first is kept and printed.
  if (firstError_.isEmpty()) {
    firstError_ = text;
    std::fprintf(stderr, "preview error %d: %s\n", error.Code(), qUtf8Printable(text));
  }
  // After a failure the preview may never be marked done, so idle is emitted here instead of
  // waiting for CheckIdle.
  if (layout_.quitAfterIdle) emit idle();
}

// The status line ticks while anything renders, so the screen stays in
// motion until the last picture is in (the screenshot waits for a still
// screen), and says when all is done.
void GalleryWindow::CheckIdle() {
  const int delivered = ThumbnailsDelivered();
  const bool allDelivered = delivered == int(thumbnails_.size());
  const bool quiet = IsPreviewDone() && thumbnailsRequested_ && !ThumbnailFactory::Instance().IsBusy() &&
                     !navigator_->IsRendering();
  // One busy check resets the count, so the quiet checks have to be consecutive.
  quietChecks_ = quiet ? quietChecks_ + 1 : 0;
  const double seconds = double(CurrentClock().ElapsedMs() - startMs_) / 1000.0;
  const QString counts = QStringLiteral("%1 of %2 thumbnails").arg(delivered).arg(thumbnails_.size());
  // With all 12 of 12 delivered the first quiet check ends the wait. With 11 of 12, one having
  // failed, it takes five quiet checks, about half a second. An empty grid counts as all
  // delivered.
  if (quiet && (allDelivered || quietChecks_ >= kQuietChecksForIdle)) {
    idleTimer_->Stop();
    // An error text stays on the status line instead of being replaced by the summary.
    if (firstError_.isEmpty()) status_->setText(QStringLiteral("Done: %1.").arg(counts));
    if (layout_.quitAfterIdle) emit idle();
    return;
  }
  if (firstError_.isEmpty())
    status_->setText(QStringLiteral("Rendering %1 s: %2").arg(seconds, 0, 'f', 1).arg(counts));
}
