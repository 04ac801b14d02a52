/*
 * Shows a small picture of the whole document with a frame around the part the main preview
 * displays, and turns clicks on it into a new view centre. NewImage reads a reduced copy into
 * source_, which stays unfiltered as the input of later renders, while current_ is what is shown.
 * When the main preview completes with changed parameters, PreviewRenderingDone hands a job to the
 * worker and thumbIsReady makes its output the new current_. RebuildDisplayImage colour-corrects
 * current_ for the screen, and paintEvent draws that result with the frame set by
 * setCurrentRectangle.
 */
#include "ui/preview/thumbnail_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <new>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/settings_keys.h"
#include "ui/preview/display_alpha.h"
#include "ui/preview/nested_host_read.h"
#include "ui/preview/single_thread_thumb_renderer.h"
#include "ui/preview/transparency_brush.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"
#include "ui/services/screen_info.h"

namespace {

using Image8 = Image<unsigned char>;

constexpr int kFrameStyle = QFrame::Box | QFrame::Plain;

void FillGrey(Image8& image) {
  Pixel<unsigned char> grey(image.format);
  grey.SetColor(ThumbnailWidget::kBackgroundGrey);
  // Set separately so the background is opaque in formats with alpha.
  if (image.format.hasAlpha) *grey.Alpha() = 255;
  image.FillRect(grey, image.GetRect());
}

// Formats the display correction cannot hand back as RGB bytes in place.
bool NeedsArgb(const PixelFormat& format) {
  return format.hasAlpha || format.colorModel == kColorModelGray || format.colorModel == kColorModelCMYK ||
         format.totalChannels != 3;
}

// std::clamp without its precondition: an empty clip gives hi.
double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

// The size is fixed at 4:3 by equal minimum and maximum; a width of 201 gives 150.75, rounded to a
// height of 151. No worker exists until NewImage, so the other methods check for a null worker_.
ThumbnailWidget::ThumbnailWidget(IHostAdapter* host, int width)
    : QFrame(nullptr), host_(host), lastParameters_(NewParameterMap()) {
  setFrameStyle(kFrameStyle);
  const QSize size(width, int(width * 0.75 + 0.5));
  setMinimumSize(size);
  setMaximumSize(size);
  pluginStart_ = host_ && host_->GetHostKind() == IHostAdapter::Plugin;
}

// The worker waits for its own run; it goes before the pictures it renders.
ThumbnailWidget::~ThumbnailWidget() { worker_.reset(); }

bool ThumbnailWidget::IsRendering() const { return worker_ && worker_->IsBusy(); }

void ThumbnailWidget::NewImage() {
  // Forgets what was last rendered, so that the next completion is not skipped as unchanged when
  // the new image has the same parameters.
  lastParameters_ = NewParameterMap();
  completionNoted_ = false;
  // The window replaces the image only while the worker is idle; should it
  // not, the old job is cancelled before its worker waits for it.
  if (worker_) worker_->Abort();
  worker_ = std::make_unique<SingleThreadThumbRenderer>(this);
  // Queued, so thumbIsReady runs from the event loop and not inside the worker's emit. A result
  // still waiting from a replaced worker is turned away by the sender check there.
  connect(worker_.get(), &SingleThreadThumbRenderer::finished, this, &ThumbnailWidget::thumbIsReady,
          Qt::QueuedConnection);

  if (!host_ || host_->GetImageCount() == 0 || host_->GetCurrentImageID() == -1) {
    hasImage_ = false;
    update();
    return;
  }
  // Set before the read. If TakeImage throws early, displayImage_ is still null and paintEvent
  // draws nothing.
  hasImage_ = true;
  try {
    TakeImage();
  } catch (const std::bad_alloc&) {
    PromptMessage(QMessageBox::Critical, ProductConstants::ProductName(),
                  tr("The filter ran out of available memory while rendering the preview image."), QMessageBox::Ok,
                  QMessageBox::NoButton, QApplication::focusWidget());
  } catch (...) {
    // Anything else leaves the pictures made so far.
  }
  update();
}

void ThumbnailWidget::TakeImage() {
  // The display image may point into the pictures replaced below.
  displayImage_ = QImage();
  // Safe to clear only after displayImage_ is reset, which may be a view of this memory.
  argb_.clear();

  ratio_ = InterfaceDevicePixelRatio();
  const QRect contents = contentsRect();
  // QRect::right() is left + width - 1, so cw is one less than the width of the contents, and ch
  // likewise for the height.
  const int cw = contents.right() - contents.left();
  const int ch = contents.bottom() - contents.top();
  // Device pixels at the ratio itself: with a whole-number work area a
  // fractional ratio squashed or cropped the picture and put the frame
  // beside it.
  workArea_ = Rect(0, 0, int(std::lround(cw * ratio_)), int(std::lround(ch * ratio_)));
  documentRect_ = host_->GetFilterRect();
  const int dw = documentRect_.Width(), dh = documentRect_.Height();

  const PixelFormat format = host_->GetPixelFormat(nullptr);
  display_ = std::make_shared<Image8>(format, workArea_);
  // displayImage_ was emptied above, so nothing is painted after this return.
  if (host_->GetImageIDs().isEmpty()) return;
  FillGrey(*display_);

  // The read plane starts at the origin whatever the filter rectangle's
  // position, so the picture is the whole document and centres.
  Rect picture(0, 0, std::max(1, dw), std::max(1, dh));
  // Shrinks to fit and never enlarges. For a 4000 x 2000 document, ratio 2, cw 200 and ch 150, the
  // logical size is 2000 x 1000, the factors are 10 and 6.67, and the larger gives 400 x 200
  // device pixels in a 400 x 300 work area. The lower bound of 1 keeps a very thin document from
  // vanishing: 10 rows divided by 50 would cut to 0.
  if (cw > 0 && ch > 0 && (dw / ratio_ > cw || dh / ratio_ > ch)) {
    const double f = std::max((dw / ratio_) / cw, (dh / ratio_) / ch);
    picture = Rect(0, 0, std::max(1, std::min(int(dw / f), workArea_.Width())),
                   std::max(1, std::min(int(dh / f), workArea_.Height())));
  }
  source_ = std::make_shared<Image8>(format, picture);
  // A read that fails writes nothing; the picture then shows the grey.
  FillGrey(*source_);
  host_->ReadPyramidPixels(*source_, Point{picture.Width(), picture.Height()}, true);

  // Taken before the offset below: thumbnailRect_ starts at the origin, as the renderer's plane
  // does, while source_ moves to its centred place. A 400 x 200 picture in a 400 x 300 area moves
  // down by 50.
  thumbnailRect_ = source_->GetRect();
  source_->buffer.rect.Offset(
      Point{(workArea_.Width() - picture.Width()) / 2, (workArea_.Height() - picture.Height()) / 2});
  // Until a render arrives, the unfiltered picture is shown.
  current_ = std::make_shared<Image8>(format, source_->GetRect());
  current_->CopyFrom(*source_);
  RebuildDisplayImage();
}

void ThumbnailWidget::RebuildDisplayImage() {
  if (!source_ || !current_ || !display_) return;
  // Back to logical pixels, the units of the frame and the mouse: edges 0, 50, 400, 250 at ratio 2
  // become 0, 25, 200, 125.
  const Rect box = source_->GetRect().ScaledRounded(1.0 / ratio_);
  thumbnailBox_.setCoords(box.left, box.top, box.right, box.bottom);
  if (pluginStart_) {
    // The plug-in shows the whole picture framed until the preview reports.
    frame_ = QRectF(thumbnailBox_.x(), thumbnailBox_.y(), thumbnailBox_.width(), thumbnailBox_.height());
    pluginStart_ = false;
  }

  // Dropped before the buffers change, because it reads straight from argb_ or display_.
  displayImage_ = QImage();
  // Filled anew each time: the in-place correction has altered the old pixels, and the picture may
  // not cover the whole area. Working on display_ also keeps current_ in the host's own colours
  // for the next rebuild.
  FillGrey(*display_);
  display_->CopyFrom(*current_);
  const int width = display_->Width(), height = display_->Height();
  const QPoint where = mapToGlobal(contentsRect().topLeft());
  if (NeedsArgb(display_->format)) {
    // Zeroed: a correction that writes nothing shows black, not old memory.
    argb_.assign(size_t(width) * size_t(height) * 4u, 0);
    host_->ColorCorrectForDisplay(*display_, Point{where.x(), where.y()}, argb_.data());
    CopyAlphaToArgb(*display_, argb_.data());
    // A view without a copy: argb_ must not be resized or freed while this image is in use.
    displayImage_ = QImage(argb_.data(), width, height, 4 * width, QImage::Format_ARGB32);
  } else {
    argb_.clear();
    host_->ColorCorrectForDisplay(*display_, Point{where.x(), where.y()}, nullptr);
    // Likewise a view, here of display_, which has to outlive it.
    displayImage_ = QImage(display_->buffer.pixels, width, height, display_->buffer.rowBytes, QImage::Format_RGB888);
  }
}

// Builds a separate context with its own input and output images, so the run does not touch
// source_ or current_ while the widget paints.
std::shared_ptr<RenderContext<unsigned char>> ThumbnailWidget::BuildRenderContext() {
  const int w = thumbnailRect_.Width(), h = thumbnailRect_.Height();
  // A picture 400 wide of a document 4000 wide gives s = 0.1 and, below, a scale of 10. The
  // picture is at least 1 pixel wide, so s is not zero when it is inverted.
  const double s = documentRect_.Width() > 0 ? double(w) / documentRect_.Width() : 1.0;
  auto context = std::make_shared<RenderContext<unsigned char>>();
  context->filterRect = host_->GetFilterRect();
  context->maskRect = host_->GetMaskBounds();
  context->imageRect = host_->GetImageBounds();
  context->filterRectCopy = host_->GetFilterRect();
  context->renderRect = Rect(0, 0, w, h);
  context->outputBounds = Rect(0, 0, w, h);
  // The navigator's pixels start at the filter rectangle's corner.
  Rect mask = context->maskRect;
  mask.Offset(Point{-documentRect_.left, -documentRect_.top});
  context->scaledMaskRect = mask.ScaledRounded(s);
  const Rect& at = source_->GetRect();
  context->inputImage = std::make_shared<Image8>(source_->format, at);
  context->inputImage->CopyFrom(*source_);
  // Moved only after the copy, which needs both images at the same place. The input then lines up
  // with renderRect at the origin.
  context->inputImage->buffer.rect.Offset(Point{-at.left, -at.top});
  context->outputImage = std::make_shared<Image8>(source_->format, Rect(0, 0, w, h));
  context->scale = 1.0 / s;
  context->maskFromTransparency = host_->IsMaskFromTransparency();
  context->outputOnNewLayer = false;
  return context;
}

void ThumbnailWidget::PreviewRenderingDone() {
  if (!worker_) return;
  // The worker takes one job at a time. Several completions during a run collapse into this one
  // flag, and thumbIsReady calls back here once with the parameters of that moment.
  if (worker_->IsBusy()) {
    completionNoted_ = true;
    return;
  }
  GeneralFilter* filter = GeneralFilter::Instance();
  if (!filter || !hasImage_ || !source_ || !host_) return;
  const ParameterMap& current = filter->CurrentParameters();
  // A completion without a parameter change would render the same picture again.
  if (ParameterMapsEqual(lastParameters_, current)) return;
  completionNoted_ = false;
  lastParameters_ = current;
  try {
    // No setting name and no preset source: the navigator shows the current parameters, not a
    // preset.
    if (worker_->HandOver(QString(), QVariant(), host_->GetCurrentImageID(), BuildRenderContext(), current,
                          nullptr, host_))
      return;
  } catch (const std::bad_alloc&) {
  }
  // Not started: the next completion tries again.
  lastParameters_ = NewParameterMap();
}

void ThumbnailWidget::IncomingPreviewRendering() {
  if (!worker_) return;
  // The cancelled run reports a result other than kDone, which makes thumbIsReady forget its
  // parameters, so an equal set is rendered again later.
  worker_->Abort();
  // The coming preview's own completion checks the parameters again.
  completionNoted_ = false;
}

void ThumbnailWidget::thumbIsReady(QString, QVariant, int result) {
  if (!worker_ || sender() != worker_.get()) return;
  if (result == KWResult::kDone) {
    const std::shared_ptr<RenderContext<unsigned char>>& context = worker_->Context();
    if (context && context->outputImage && source_) {
      current_ = context->outputImage;
      const Rect& at = source_->GetRect();
      // The output starts at the origin; shifting it to where source_ lies centres it in the work
      // area and keeps the frame's box valid.
      current_->buffer.rect.Offset(Point{at.left - current_->GetRect().left, at.top - current_->GetRect().top});
      try {
        RebuildDisplayImage();
      } catch (const std::bad_alloc&) {
        // Leaves no half-built picture: paintEvent draws nothing until a later rebuild succeeds.
        displayImage_ = QImage();
      }
      update();
    }
  } else {
    // A failed or cancelled job must not stand for these parameters.
    lastParameters_ = NewParameterMap();
  }
  if (completionNoted_) {
    // Cleared before the call, which may set it again.
    completionNoted_ = false;
    PreviewRenderingDone();
  }
}

// Takes the visible part in document units and scales it to the box. With a box 200 wide for a
// document 4000 wide, sx is 0.05, so a footprint at x 1000 and 800 wide starts 50 from the box's
// left edge and is 40 wide. An empty document gives a scale of 0 and thus an empty frame.
void ThumbnailWidget::setCurrentRectangle(QRectF footprint) {
  const QRect& box = thumbnailBox_;
  const QRect contents = contentsRect();
  const double sx = documentRect_.Width() > 0 ? double(box.width()) / documentRect_.Width() : 0.0;
  const double sy = documentRect_.Height() > 0 ? double(box.height()) / documentRect_.Height() : 0.0;
  QRectF frame(footprint.x() * sx + box.left() + contents.left(), footprint.y() * sy + box.top() + contents.top(),
               footprint.width() * sx, footprint.height() * sy);
  // Written as a negated comparison so that NaN also ends as an empty frame.
  if (!(frame.width() > 0) || !(frame.height() > 0)) {
    frame.setWidth(0);
    frame.setHeight(0);
  }
  // Skips the repaint when nothing moved. Against 0, qFuzzyCompare accepts only an exact match,
  // which costs no more than an extra repaint.
  if (qFuzzyCompare(frame.x(), frame_.x()) && qFuzzyCompare(frame.y(), frame_.y()) &&
      qFuzzyCompare(frame.width(), frame_.width()) && qFuzzyCompare(frame.height(), frame_.height()))
    return;
  frame_ = frame;
  CurrentClock().SingleShot(0, this, [this] { update(); });
}

void ThumbnailWidget::paintEvent(QPaintEvent* event) {
  // Painting inside a host read that processes events would start another.
  if (NestedHostRead::Depth() != 0) {
    update();
    return;
  }
  if (!hasImage_ || displayImage_.isNull()) return;
  // Held until the method returns, so a paint that arrives during this one takes the early exit
  // above.
  const NestedHostRead guard;

  const QRect contents = contentsRect();
  const QRectF inner(contents.left() + 1, contents.top() + 1, contents.width() - 2, contents.height() - 2);
  const QRectF picture(contents.left() + 1, contents.top() + 1, displayImage_.width() - 2,
                       displayImage_.height() - 2);
  const QRectF clip = inner.intersected(picture);
  QRectF drawn;
  // Each edge is clamped on its own: a frame that sticks out stops at the clip's border, and one
  // wholly outside shrinks to nothing there.
  drawn.setLeft(Clamp(frame_.left(), clip.left(), clip.right()));
  drawn.setTop(Clamp(frame_.top(), clip.top(), clip.bottom()));
  drawn.setRight(Clamp(frame_.right(), clip.left(), clip.right()));
  drawn.setBottom(Clamp(frame_.bottom(), clip.top(), clip.bottom()));
  const QRect aligned = drawn.toAlignedRect();
  // Leaves before the picture is drawn too, so without a visible frame the navigator stays blank.
  if (aligned.isEmpty() || !contents.contains(aligned)) return;

  QPainter painter(this);
  painter.fillRect(contents, TransparencyBrush());
  // Maps the device pixels of the image onto the logical contents, which keeps the picture sharp
  // on a high-density screen.
  painter.drawImage(QRectF(contents), displayImage_);
  painter.setBrush(Qt::NoBrush);
  // A translucent dark line just inside a white one keeps the frame visible on both light and dark
  // pictures.
  painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
  painter.drawRect(QRectF(drawn.x() + 1, drawn.y() + 1, drawn.width() - 2, drawn.height() - 2));
  painter.setPen(QPen(QColor(255, 255, 255, 255), 1));
  painter.drawRect(drawn);
  // QFrame::paintEvent opens its own painter on this widget, and Qt allows one at a time.
  painter.end();
  QFrame::paintEvent(event);
}

void ThumbnailWidget::mousePressEvent(QMouseEvent* event) { Recenter(event); }

void ThumbnailWidget::mouseMoveEvent(QMouseEvent* event) { Recenter(event); }

void ThumbnailWidget::Recenter(QMouseEvent* event) {
  // Without a picture the box has no width to divide by.
  if (!(event->buttons() & Qt::LeftButton) || !hasImage_ || thumbnailBox_.isEmpty()) {
    // An ignored mouse event passes on to the parent widget.
    event->ignore();
    return;
  }
  event->accept();
  const QRect& box = thumbnailBox_;
  const int px = qRound(event->localPos().x());
  const int py = qRound(event->localPos().y());
  // The distance from the box's middle as a fraction of its size, with 0.5 as the centre. For
  // edges 0 and 200 the width is 201 and the middle 100, so a click at 150 gives about 0.75. Drags
  // beyond the box stop at 0 or 1.
  const double x = Clamp(0.5 + double(px - (box.left() + box.right()) / 2) / box.width(), 0.0, 1.0);
  const double y = Clamp(0.5 + double(py - (box.top() + box.bottom()) / 2) / box.height(), 0.0, 1.0);
  // Repeated events at one spot neither recentre the view nor count as another use.
  if (x != lastX_ || y != lastY_) {
    emit viewRecentered(x, y);
    ++UsageCounters()[QStringLiteral("NavigatorUsed")];
  }
  lastX_ = x;
  lastY_ = y;
}
