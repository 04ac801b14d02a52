/*
 * Draws the preview picture in a graphics scene and drives the renderer that produces its pixels
 * in a quick and a full step. A paint after a geometry change hands the geometry to the renderer;
 * steps asked for before that are remembered and posted to the event loop after the paint.
 * Renderer signals come back as repaints, errors or completion. Failures of paints and steps meet
 * in ReportFailure, which marks the render failed and queues one box; the background paint is then
 * skipped until the geometry or the parameters change.
 */
#include "ui/preview/preview_scene.h"

#include <QFontMetrics>
#include <QGraphicsView>
#include <QPainter>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <new>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/settings_keys.h"
#include "ui/preview/preview_error_box.h"
#include "ui/preview/preview_tile.h"
#include "ui/preview/transparency_brush.h"
#include "ui/services/clock.h"
#include "ui/services/screen_info.h"

namespace {

constexpr double kLargestZoom = 32.0;
constexpr double kSmallestZoom = 0.01;
// The picture never shrinks below this many pixels either way.
constexpr double kSmallestPictureSide = 3.0;
// The quick step schedules one repaint this long after it starts, which lets drawForeground notice
// a slow pass even if no pixmap has arrived.
constexpr int kStepRepaintMs = 100;
constexpr int kProgressIntervalMs = 100;
constexpr int kBarRemovalMs = 100;
constexpr int kCaptionPointSize = 10;

// Restores the painter however the paint ends.
class PainterState {
 public:
  explicit PainterState(QPainter* painter) : painter_(painter) { painter_->save(); }
  ~PainterState() { painter_->restore(); }
  PainterState(const PainterState&) = delete;
  PainterState& operator=(const PainterState&) = delete;

 private:
  QPainter* painter_;
};

// 0.8 times the distance of a background component from mid grey: 255 gives 101, 0 gives 102 and
// 128 gives 0, so black and white backgrounds both get a dark grey caption.
int CaptionComponent(int c) { return int(0.8 * std::abs(128 - c)); }

}  // namespace

// A null tileRenderer selects TilePreviewRenderer. Steps may be requested as soon as this returns,
// but they wait for the paint that does the set-up.
Preview::Preview(QObject* parent, IHostAdapter* hostAdapter, std::unique_ptr<PreviewRenderer> tileRenderer)
    : QGraphicsScene(parent),
      host(hostAdapter),
      renderer(tileRenderer ? std::move(tileRenderer) : std::make_unique<TilePreviewRenderer>()),
      lastPaintedParameters(NewParameterMap()),
      reporter(PreviewErrorBox(), UsageCounters()) {
  IClock& clock = CurrentClock();
  progressTimer = clock.CreateTimer(this, IClock::Repeat::kRepeating, [this] { updateProgress(); });
  barRemoval = clock.CreateTimer(this, IClock::Repeat::kSingleShot, [this] { update(); });
  stepRepaint = clock.CreateTimer(this, IClock::Repeat::kSingleShot, [this] { update(); });

  RefreshImageInfo();

  connect(renderer.get(), &PreviewRenderer::newPixmapAvailable, this, [this] { update(); });
  connect(renderer.get(), &PreviewRenderer::renderingError, this, &Preview::showError);
  connect(renderer.get(), &PreviewRenderer::FullResCompleted, this, &Preview::allDone);
  connect(renderer.get(), &PreviewRenderer::forcePipelineRerun, this, &Preview::forwardRerunRequest);

  const QSettings settings;
  if (ContainsSetting(settings, SharedSettings::kPreviewBackground)) {
    const QColor stored(ReadTextSetting(settings, SharedSettings::kPreviewBackground));
    // A stored text that is no colour leaves the default background in place.
    if (stored.isValid()) backgroundColor = stored;
  }

  try {
    shadow = BuildShadowSprite();
  } catch (const std::bad_alloc&) {
    // Without its pieces the picture is drawn without a shadow.
    shadow = ShadowPieces();
  }
}

Preview::~Preview() = default;

bool Preview::HasImage() const {
  // The order matters: the host is tested for null before it is asked anything. An image id of -1
  // counts as no image.
  return host && GeneralFilter::Instance() && host->GetImageCount() > 0 && host->GetCurrentImageID() != -1;
}

QSize Preview::OutputSize() const {
  GeneralFilter* filter = GeneralFilter::Instance();
  // The filter may be null here; HasImage is false in that case, so the call after it is not
  // reached.
  if (!HasImage() || !filter->GetHostAdapter()) return QSize(0, 0);
  return filter->GetOutputSize();
}

QSize Preview::ViewportSize() const {
  const QList<QGraphicsView*> all = views();
  if (all.isEmpty() || !all.first()->viewport()) return QSize();
  return all.first()->viewport()->size();
}

bool Preview::AnyTileBusy() const { return renderer->AnyTileBusy(); }

// Reads the image's size and title again and returns the scene to its state before set-up: steps
// wait for the next paint, and an earlier failure no longer holds that paint back.
void Preview::RefreshImageInfo() {
  const QSize out = OutputSize();
  setSceneRect(0, 0, out.width(), out.height());
  geometryChanged = true;
  setUpDone = false;
  lastRenderFailed = false;

  captionFont = QFont(font().family(), kCaptionPointSize);
  caption = host && HasImage() ? host->GetImageTitle() : QString();
  captionSize = caption.isEmpty() ? QSize(0, 0)
                                  : QFontMetrics(captionFont).size(Qt::TextSingleLine, caption);
  update();
}

bool Preview::SetZoom(double viewZoom) {
  // NaN would pass through std::clamp and compare unequal to the stored zoom, so it would count as
  // a change on every call.
  if (!std::isfinite(viewZoom)) return false;
  // A view zoom of 1.0 at a device pixel ratio of 2 becomes 0.5. The ratio is divided out first,
  // so the limits apply to the stored zoom.
  double z = std::clamp(viewZoom / InterfaceDevicePixelRatio(), kSmallestZoom, kLargestZoom);
  // An empty scene has no side to keep visible; 3 / 0 would be infinite.
  const QRectF scene = sceneRect();
  // A scene 100 wide at zoom 0.01 would be 1 pixel wide, so z becomes 3 / 100 = 0.03. The height
  // test starts from that value and can only raise it further.
  if (scene.width() > 0 && scene.width() * z < kSmallestPictureSide) z = kSmallestPictureSide / scene.width();
  if (scene.height() > 0 && scene.height() * z < kSmallestPictureSide) z = kSmallestPictureSide / scene.height();
  if (z == zoom) return false;
  zoom = z;
  geometryChanged = true;
  emit CurrentZoomChanged(zoom);
  return true;
}

// ---- Painting ----------------------------------------------------------------

void Preview::drawBackground(QPainter* painter, const QRectF& exposed) {
  // A paint that starts inside another one returns here, so PaintPreview is not entered twice at
  // once. SetZoom never stores 0, so a zero zoom means that none has been taken yet.
  if (zoom == 0.0 || painting) return;

  if (!HasImage()) {
    // Without an image there is nothing to set up, so the set-up counts as done and waiting steps
    // are dropped.
    geometryChanged = false;
    setUpDone = true;
    stepPending = step2Pending = false;
    painter->fillRect(exposed, backgroundColor);
    return;
  }

  const ParameterMap& current = GeneralFilter::Instance()->CurrentParameters();
  if (lastRenderFailed) {
    // A failed preview is tried again only once something it used changed.
    if (!geometryChanged && current == lastPaintedParameters) return;
    lastRenderFailed = false;
  }

  painting = true;
  // Recorded before painting, so that after a failure the next paint compares with the parameters
  // that failed.
  lastPaintedParameters = current;
  // Lowered first: a scroll that the paint's own scene-rectangle change
  // causes is kept for the next paint.
  const bool newGeometry = geometryChanged;
  geometryChanged = false;
  // Catching everything here lets the lines below lower the painting flag and post waiting steps
  // after a failed paint too.
  try {
    PaintPreview(painter, exposed, newGeometry);
  } catch (...) {
    ReportFailure(std::current_exception());
  }
  painting = false;
  PostPendingSteps();
}

// Hands a new geometry to the renderer, then draws background, picture, shadow, split half and
// caption in that order, each over the last. Exceptions are left to drawBackground.
void Preview::PaintPreview(QPainter* painter, const QRectF& exposed, bool newGeometry) {
  const QSize out = OutputSize();
  QSize viewport = ViewportSize();
  // A scene rendered without a view paints onto the painter's device.
  if (!viewport.isValid() && painter->device())
    viewport = QSize(painter->device()->width(), painter->device()->height());
  if (newGeometry) {
    const QRectF scene(0, 0, out.width(), out.height());
    if (sceneRect() != scene) setSceneRect(scene);
    // A pass still running belongs to the old geometry: the window starts
    // it again.
    if (renderer->AnyTileBusy()) emit forcePipelineRerun();
    renderer->SetDevicePixelRatio(InterfaceDevicePixelRatio());
    // This call fills in imageOffset, and the drawing below is placed from it.
    renderer->SetGeometry(imageOffset, exposed, sceneRect(), QRectF(0, 0, viewport.width(), viewport.height()),
                          zoom);
    setUpDone = true;
  }
  const QRectF visible = exposed.intersected(sceneRect());

  {
    PainterState state(painter);
    // From here on positions are viewport pixels, not scene units; state puts the view's transform
    // back at the end of this block.
    painter->resetTransform();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRect(QPoint(0, 0), viewport), backgroundColor);

    QBrush transparencyBrush;
    const bool transparent = host->GetPixelFormat(nullptr).hasAlpha;
    if (transparent) transparencyBrush = TransparencyBrush();
    // Null stands for an opaque picture and turns the checkerboard off here and in DrawSplit. The
    // pointer refers to a local brush and must not be kept beyond this block.
    const QBrush* transparency = transparent ? &transparencyBrush : nullptr;

    const int x = imageOffset.x();
    const int y = imageOffset.y();
    // The host's display correction is told where the picture sits on the
    // screen, not in the viewport.
    const QList<QGraphicsView*> all = views();
    const QPoint global = all.isEmpty() ? imageOffset : all.first()->viewport()->mapToGlobal(imageOffset);

    // Lower edge of the drawn picture, for the caption's room test; without a pixmap it stays at
    // the picture's top.
    int bottom = y;
    QPixmap* pixmap = showOriginal ? renderer->FullSourcePixmap(global) : renderer->CurrentPixmap(global);
    if (pixmap && !pixmap->isNull()) {
      // A pixmap 800 pixels wide with ratio 2 covers 400 viewport pixels.
      const double ratio = std::max(1.0, pixmap->devicePixelRatio());
      const int w = int(pixmap->width() / ratio);
      const int h = int(pixmap->height() / ratio);
      // The checkerboard starts at the picture's corner.
      painter->setBrushOrigin(x, y);
      if (transparency) painter->fillRect(QRect(x, y, w, h), *transparency);
      painter->drawPixmap(QPoint(x, y), *pixmap);
      DrawShadowFrame(painter, x, y, w, h);
      bottom = y + h;
    }

    if (splitMode != NO_SPLIT) {
      if (QPixmap* original = renderer->SplitSourcePixmap(global)) {
        if (!original->isNull()) DrawSplit(painter, *original, x, y, transparency);
      }
    }
    DrawCaption(painter, viewport, bottom);
  }

  // The size test keeps the two divisions below from dividing by zero.
  if (newGeometry && out.width() > 0 && out.height() > 0) {
    const Rect filterRect = host->GetFilterRect();
    // Scales from preview pixels to the host's filter rectangle: an output 400 wide over a
    // rectangle 800 wide gives sx 2, so x 50 and width 100 are reported as 100 and 200.
    const double sx = double(filterRect.right - filterRect.left) / out.width();
    const double sy = double(filterRect.bottom - filterRect.top) / out.height();
    emit CurrentRectangleChanged(
        QRectF(visible.x() * sx, visible.y() * sy, visible.width() * sx, visible.height() * sy));
  }
}

// Paints one half of the unfiltered original over the finished picture, then a grey line between
// the halves. The plain modes cover the top or the left half, the _BA modes the bottom or the
// right one.
void Preview::DrawSplit(QPainter* painter, const QPixmap& original, int x, int y, const QBrush* transparency) {
  // Source halves in the pixmap's pixels; positions in viewport pixels.
  const int pw = original.width();
  const int ph = original.height();
  const double ratio = std::max(1.0, original.devicePixelRatio());
  const double w = pw / ratio;
  const double h = ph / ratio;
  const double hw = w / 2.0;
  const double hh = h / 2.0;

  QLine divider;
  switch (splitMode) {
    case HORIZONTAL:
      if (transparency) painter->fillRect(QRect(x, y, int(w), int(hh)), *transparency);
      // Integer halves leave no row out: with ph 101 this takes rows 0 to 49, and HORIZONTAL_BA
      // takes the 51 rows from 50 on.
      painter->drawPixmap(QPoint(x, y), original, QRect(0, 0, pw, ph / 2));
      divider = QLine(x, int(y + hh), int(x + w), int(y + hh));
      break;
    case VERTICAL:
      if (transparency) painter->fillRect(QRect(x, y, int(hw), int(h)), *transparency);
      painter->drawPixmap(QPoint(x, y), original, QRect(0, 0, pw / 2, ph));
      divider = QLine(int(x + hw), y, int(x + hw), int(y + h));
      break;
    case HORIZONTAL_BA:
      if (transparency) painter->fillRect(QRect(x, int(y + hh), int(w), int(hh)), *transparency);
      painter->drawPixmap(QPoint(x, int(1 + y + hh)), original, QRect(0, ph / 2, pw, ph - ph / 2));
      divider = QLine(x, int(y + hh), int(x + w), int(y + hh));
      break;
    case VERTICAL_BA:
      if (transparency) painter->fillRect(QRect(int(x + hw), y, int(hw), int(h)), *transparency);
      painter->drawPixmap(QPoint(int(1 + x + hw), y), original, QRect(pw / 2, 0, pw - pw / 2, ph));
      divider = QLine(int(x + hw), y, int(x + hw), int(y + h));
      break;
    // Returns before the pen is set, since there is no divider to draw.
    case NO_SPLIT: return;
  }
  painter->setPen(QPen(Qt::gray, 1));
  painter->drawLine(divider);
}

void Preview::DrawCaption(QPainter* painter, const QSize& viewport, int bottom) {
  if (caption.isEmpty() || !viewport.isValid()) return;
  // A viewport 600 high and a caption 16 high give top 583; a picture that ends below that leaves
  // no room, and the caption is left out rather than drawn over it.
  const int top = (viewport.height() - 1) - captionSize.height();
  if (bottom > top) return;
  const QColor c = backgroundColor;
  painter->setFont(captionFont);
  painter->setPen(QColor(CaptionComponent(c.red()), CaptionComponent(c.green()), CaptionComponent(c.blue())));
  // A QRect made from two points includes both corners, hence the minus ones.
  painter->drawText(QRect(QPoint(0, top), QPoint(viewport.width() - 1, viewport.height() - 1)),
                    Qt::AlignHCenter | Qt::AlignTop, caption);
}

void Preview::DrawShadowFrame(QPainter* painter, int x, int y, int w, int h) {
  // A null topLeft stands for no shadow at all, which is what the constructor leaves when memory
  // runs out.
  if (shadow.topLeft.isNull() || w <= 0 || h <= 0) return;
  const int cw = shadow.topLeft.width();
  const int ch = shadow.topLeft.height();
  // Each piece is placed outside the picture's rectangle by its own size, so the shadow does not
  // cover picture pixels.
  painter->drawImage(QPoint(x - cw, y - ch), shadow.topLeft);
  painter->drawImage(QPoint(x + w, y - shadow.topRight.height()), shadow.topRight);
  painter->drawImage(QPoint(x - shadow.bottomLeft.width(), y + h), shadow.bottomLeft);
  painter->drawImage(QPoint(x + w, y + h), shadow.bottomRight);
  // The one-pixel slices repeated along the sides: stretched without
  // smoothing, which repeats them exactly.
  painter->drawImage(QRect(x - shadow.left.width(), y, shadow.left.width(), h), shadow.left);
  painter->drawImage(QRect(x + w, y, shadow.right.width(), h), shadow.right);
  painter->drawImage(QRect(x, y - shadow.top.height(), w, shadow.top.height()), shadow.top);
  painter->drawImage(QRect(x, y + h, w, shadow.bottom.height()), shadow.bottom);
}

void Preview::drawForeground(QPainter* painter, const QRectF& rect) {
  (void)rect;
  if (zoom == 0.0 || !HasImage()) return;
  const bool slow = renderer->IsSlow();
  // The bar is drawn while the renderer is slow and once more after that. The last draw lowers
  // progressBarShown and starts the timer whose repaint leaves the bar out.
  if (slow || progressBarShown) {
    const QSize viewport = ViewportSize();
    if (viewport.isEmpty()) return;
    progressBarShown = true;
    PainterState state(painter);
    painter->resetTransform();
    // Once the renderer is no longer slow the stored value is used, so after allDone the last bar
    // is drawn full.
    if (slow) progress = renderer->Progress();
    painter->setRenderHint(QPainter::Antialiasing, true);

    const int vw = viewport.width();
    const int vh = viewport.height();
    // For a viewport of 1000 by 500: thick 10, top 450, left 400, length 200 and radius 3, so the
    // grey fill grows to at most 194 pixels.
    const int thick = std::max(2, int(0.02 * vh));
    const int top = int(0.9 * vh);
    const int left = int(0.4 * vw);
    const int length = int(0.2 * vw);
    const int radius = int(thick * 0.33);
    painter->setPen(QPen(Qt::black));
    painter->setBrush(Qt::black);
    painter->drawRoundedRect(QRect(left, top, length, thick), radius, radius, Qt::AbsoluteSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::gray);
    painter->drawRect(QRect(left + radius, top + radius, int((length - 2 * radius) * progress), thick - 2 * radius));
  }
  if (!slow && progressBarShown) {
    progressBarShown = false;
    barRemoval->Start(kBarRemovalMs);
  }
}

// ---- The two steps -------------------------------------------------------------

void Preview::RunFilterStep1() {
  if (!HasImage()) {
    stepPending = false;
    return;
  }
  if (!setUpDone) {
    // No polling: a hidden window never paints, and the paint that does the
    // set-up posts the step.
    stepPending = true;
    update();
    return;
  }
  stepPending = false;
  try {
    progress = 0.0;
    stepRepaint->Start(kStepRepaintMs);
    renderer->Step1();
  } catch (...) {
    ReportFailure(std::current_exception());
  }
}

void Preview::RunFilterStep2() {
  if (!HasImage()) {
    step2Pending = false;
    return;
  }
  if (!setUpDone) {
    // The full pass follows the quick one, which must run first.
    stepPending = step2Pending = true;
    update();
    return;
  }
  step2Pending = false;
  try {
    // Each tick may repaint the progress bar; allDone and abortRendering stop the timer.
    progressTimer->Start(kProgressIntervalMs);
    renderer->Step2();
  } catch (...) {
    ReportFailure(std::current_exception());
  }
}

void Preview::PostPendingSteps() {
  if (!setUpDone || (!stepPending && !step2Pending)) return;
  const bool full = step2Pending;
  // Cleared before posting, so another paint that comes before the queued call does not post the
  // same steps again.
  stepPending = step2Pending = false;
  // Not inside the paint: the quick step reads the source.
  QMetaObject::invokeMethod(
      this,
      [this, full] {
        // RefreshImageInfo may have undone the set-up by the time this runs; the step functions
        // test for it again and note the request anew.
        RunFilterStep1();
        if (full) RunFilterStep2();
      },
      Qt::QueuedConnection);
}

void Preview::allDone() {
  progress = 1.0;
  progressTimer->Stop();
  // This repaint is for the bar alone; new pixmaps announce themselves by their own signal.
  if (progressBarShown) update();
  emit PreviewProcessingDone();
}

void Preview::updateProgress() {
  // The second test matters once the pass is no longer slow: drawForeground needs one more paint
  // to take the bar away.
  if (renderer->IsSlow() || progressBarShown) update();
}

void Preview::abortRendering() {
  progressTimer->Stop();
  renderer->AbortRendering();
}

void Preview::forwardRerunRequest() { emit forcePipelineRerun(); }

// ---- Failures ------------------------------------------------------------------

// The geometry flag is left alone: a view change not yet painted must still
// reach the renderer's set-up, and it retries the failed preview.
void Preview::Fail(const PreviewErrorException& error) {
  lastRenderFailed = true;
  showError(error);
}

// Rethrows the stored exception to sort it by type. A preview error keeps its own code and text,
// another exception gets its code from PreviewFailureCode, and code 0 is dropped without a box and
// without marking the render failed.
void Preview::ReportFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const PreviewErrorException& error) {
    Fail(error);
  } catch (...) {
    const int code = PreviewFailureCode(std::current_exception());
    if (code != 0) Fail(PreviewErrorException(code));
  }
}

void Preview::showError(PreviewErrorException e) {
  // One box per failure; it opens from the event loop, never inside a paint
  // or a step, and what fails while it is due or open is not shown again.
  if (errorShowing) return;
  errorShowing = true;
  QMetaObject::invokeMethod(
      this,
      [this, e] {
        // Lowers the flag when the box closes or throws, so that a later failure can be shown.
        struct Lower {
          bool& flag;
          ~Lower() { flag = false; }
        } lower{errorShowing};
        reporter.ShowError(e);
      },
      Qt::QueuedConnection);
}

// ---- Other slots ---------------------------------------------------------------

void Preview::GeometryHasChanged() { geometryChanged = true; }

// Needs a repaint but no filter pass, since the original half is fetched from the renderer while
// painting.
void Preview::setSplitMode(SPLITMODE newMode) {
  splitMode = newMode;
  update();
}

void Preview::setShowOriginal(bool Original) {
  showOriginal = Original;
  update();
}

void Preview::setBackgroundColor(QColor color) {
  // An invalid colour, such as a cancelled QColorDialog returns, is neither shown nor stored.
  if (!color.isValid()) return;
  backgroundColor = color;
  QSettings settings;
  // The name has the form #rrggbb, which the constructor can turn back into a QColor; alpha is not
  // kept.
  WriteSetting(settings, SharedSettings::kPreviewBackground, color.name());
  update();
}
