// The batch strip's items, framed icons, current row, selection, navigation
// and scroll model. Thumbnail rendering and pointer handling are in the
// _thumbs and _pointer files.
#include "ui/batch/multiple_thumbnails_widget.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "ui/batch/strip_icon.h"
#include "ui/batch/strip_navigation.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"

namespace {

// Null while there is no filter instance, so callers must check before asking for the host kind.
IHostAdapter* ProcessHost() {
  GeneralFilter* general = GeneralFilter::Instance();
  return general ? general->GetHostAdapter() : nullptr;
}

int RoundedExtent(double extent) { return int(std::floor(extent + 0.5)); }

}  // namespace

// ---- Plain rules ----

int NextStripRow(int current, int count, bool wrapAround) {
  // With 5 rows, row 4 leads to 0 when wrapping and stays 4 otherwise; no current row (-1) leads
  // to 0 both ways.
  if (count <= 0) return current;
  return wrapAround ? (current + 1) % count : std::min(current + 1, count - 1);
}

int PreviousStripRow(int current, int count, bool wrapAround) {
  if (count <= 0) return current;
  // With 5 rows, row 0 leads to 4 when wrapping and stays 0 otherwise. No current row (-1) leads
  // to the last row when wrapping, else to the first.
  return wrapAround ? (current > 0 ? current : count) - 1 : std::max(current - 1, 0);
}

int DistanceFromStripEnds(int first, int last, int extent) {
  // The smaller gap to either end, negative once the item sticks out: 10 to 109 in an extent of
  // 200 gives min(10, 90) = 10, while 110 to 209 gives -10.
  return std::min(first, (extent - 1) - last);
}

// Except for the alpha-first case, the result only wraps the image's pixels, so the image must
// outlive it. A null result stands for an empty image, missing pixels, pixels spaced wider than
// their channels, or a channel layout without a matching QImage format.
QImage ImageBytesAsQImage(const Image<unsigned char>& image) {
  const Rect& rect = image.GetRect();
  const PixelFormat& format = image.format;
  const KWImageBuffer& buffer = image.buffer;
  if (rect.IsEmpty() || !buffer.pixels || image.pixelStride != format.totalChannels) return QImage();
  const int width = rect.Width();
  const int height = rect.Height();
  const uchar* bits = buffer.ByteAddress(rect.left, rect.top);

  if (format.totalChannels == 1) return QImage(bits, width, height, buffer.rowBytes, QImage::Format_Grayscale8);
  if (format.colorChannels != 3) return QImage();
  if (!format.hasAlpha) return QImage(bits, width, height, buffer.rowBytes, QImage::Format_RGB888);

  const QImage::Format withAlpha =
      format.straightAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGBA8888_Premultiplied;
  if (format.alphaLast) return QImage(bits, width, height, buffer.rowBytes, withAlpha);

  // Alpha first (the window's placeholder): moved behind the colour.
  QImage reordered(width, height, withAlpha);
  // Thrown rather than returned as null, because MakeThumbnailIcon takes a null picture for an
  // unsupported layout and would then show no message.
  if (reordered.isNull()) throw std::bad_alloc();
  for (int y = 0; y < height; ++y) {
    // Source rows are rowBytes apart, which may include padding, and the offset is computed in
    // ptrdiff_t so that a large image does not overflow int.
    const uchar* from = bits + ptrdiff_t(y) * buffer.rowBytes;
    uchar* to = reordered.scanLine(y);
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
      // The bytes 255, 10, 20, 30 become 10, 20, 30, 255.
      to[0] = from[1];
      to[1] = from[2];
      to[2] = from[3];
      to[3] = from[0];
    }
  }
  return reordered;
}

// The pieces lie wholly outside the picture's rectangle: corners at their own size, edges
// stretched along its sides. Where the picture reaches the border of the pixmap, the shadow there
// is clipped away.
void DrawShadowFrame(QPainter& painter, const ShadowPieces& pieces, const QRect& picture) {
  const int x = picture.x();
  const int y = picture.y();
  const int w = picture.width();
  const int h = picture.height();
  painter.drawImage(x - pieces.topLeft.width(), y - pieces.topLeft.height(), pieces.topLeft);
  painter.drawImage(x + w, y - pieces.topRight.height(), pieces.topRight);
  painter.drawImage(x - pieces.bottomLeft.width(), y + h, pieces.bottomLeft);
  painter.drawImage(x + w, y + h, pieces.bottomRight);
  // The one-pixel slices stretched without smoothing are the slice repeated.
  painter.drawImage(QRect(x - pieces.left.width(), y, pieces.left.width(), h), pieces.left);
  painter.drawImage(QRect(x + w, y, pieces.right.width(), h), pieces.right);
  painter.drawImage(QRect(x, y - pieces.top.height(), w, pieces.top.height()), pieces.top);
  painter.drawImage(QRect(x, y + h, w, pieces.bottom.height()), pieces.bottom);
}

// ---- Construction ----

MultipleThumbnailsWidget::MultipleThumbnailsWidget(QWidget* parent, int itemSize, float spacingFactor,
                                                   int orientation, bool showNames, int option,
                                                   bool wrapAround)
    : QListWidget(parent),
      maximumItemSize_(itemSize),
      spacingFactor_(spacingFactor),
      orientation_(orientation),
      showNames_(showNames),
      wrapAround_(wrapAround) {
  Q_UNUSED(option);
  setFrameShape(QFrame::NoFrame);
  setObjectName(QStringLiteral("MultiThumbWidget"));

  // Icon mode turns wrapping on, so the orientation's wrapping comes after it.
  setViewMode(QListView::IconMode);
  // Orientation 1 is a single row that scrolls sideways; the others wrap into rows and scroll
  // vertically. scrollBar_ is chosen here once, and the scroll model below works on that bar
  // alone.
  if (orientation_ == 1) {
    maximumItemSize_ = height();
    setWrapping(false);
    scrollBar_ = horizontalScrollBar();
  } else {
    maximumItemSize_ = width();
    setWrapping(true);
    scrollBar_ = verticalScrollBar();
  }
  // The widget has not been laid out yet, so its width or height may be small; with an itemSize of
  // 100 the icons still get at least 200 pixels.
  maximumItemSize_ = std::max(maximumItemSize_, 2 * itemSize);

  connect(scrollBar_, &QScrollBar::rangeChanged, this, &MultipleThumbnailsWidget::OnRangeChanged);
  // The bar already has a range that no signal will announce, so it is taken over by hand. The
  // animation does not exist yet, which OnRangeChanged allows for.
  OnRangeChanged(scrollBar_->minimum(), scrollBar_->maximum());

  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The bars stay hidden but still hold the scroll position. OnRangeChanged widens the range to
  // nearly all of int, so a visible handle would say nothing about the position.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  setResizeMode(QListView::Adjust);
  setSpacing(0);
  setWordWrap(false);
  setTextElideMode(Qt::ElideMiddle);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Items stay where they are: the strip neither moves them nor takes drops.
  setMovement(QListView::Static);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setMouseTracking(true);
  RestartPressClock();

  // The animation drives the bar's value property directly and has no QObject parent; the shared
  // pointer owns it.
  scrollAnimation_ = std::make_shared<QPropertyAnimation>(scrollBar_, QByteArrayLiteral("value"));
  connect(scrollAnimation_.get(), &QPropertyAnimation::finished, this,
          &MultipleThumbnailsWidget::OnScrollAnimationFinished);

  IHostAdapter* host = ProcessHost();
  // The context menu is offered only when the host is the standalone program; without a host the
  // policy stays at its default.
  if (host && host->GetHostKind() == IHostAdapter::Standalone) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &MultipleThumbnailsWidget::ShowContextMenu);
  }

  ReadPreferredHeight();
  sizeHintWidth_ = 200;

  shadowSprite_ = BlurredShadowSprite();
  shadowPieces_ = CutShadowPieces(shadowSprite_);

  SetUpThumbnailRendering();
}

MultipleThumbnailsWidget::~MultipleThumbnailsWidget() {
  WritePreferredHeight();
  ShutDownThumbnailRendering();
  // Stopped here while the scroll bar it drives still exists; the bar goes later, with the
  // QListWidget base.
  scrollAnimation_->stop();
}

// ---- Items ----

int MultipleThumbnailsWidget::ImageIDOf(const QListWidgetItem* item) {
  // The image ID lives in the item's UserRole. A null item gives -1, which callers can pass on
  // without a check of their own.
  return item ? item->data(Qt::UserRole).toInt() : -1;
}

QListWidgetItem* MultipleThumbnailsWidget::ItemOfImage(int imageID) const {
  for (int row = 0; row < count(); ++row) {
    if (ImageIDOf(item(row)) == imageID) return item(row);
  }
  return nullptr;
}

// Adds the item at the end with a first icon made from the given image, then queues it for
// thumbnail rendering. An image that yields no icon still gets its item, only without a
// decoration.
void MultipleThumbnailsWidget::AddImage(int imageID, const Image<unsigned char>& image,
                                        const QString& fileName, const QString& toolTip) {
  auto* added = new QListWidgetItem;
  const QIcon icon = MakeThumbnailIcon(image, maximumItemSize_, maximumItemSize_);
  if (!icon.isNull()) added->setData(Qt::DecorationRole, icon);
  added->setData(Qt::ToolTipRole, toolTip.isEmpty() ? fileName : toolTip);
  if (showNames_) added->setData(Qt::DisplayRole, fileName);
  added->setData(Qt::UserRole, imageID);
  insertItem(count(), added);
  // The list owns the item; the queue holds a bare pointer, so whoever deletes an item must take
  // it out of the queue too, as filesRemoved does.
  thumbnailQueue_.append(added);
  ScheduleNextPass();
}

void MultipleThumbnailsWidget::SetListStyleSheet(const QString& styleSheet) { Q_UNUSED(styleSheet); }

// ---- Framed icons ----

QIcon MultipleThumbnailsWidget::MakeThumbnailIcon(const Image<unsigned char>& image, int width, int height) {
  // Nothing here scales the picture: its rectangle is checked against the icon's area first, and
  // one that fails the check gets a null icon.
  if (!image.GetRect().IsInside(Rect(0, 0, width, height))) return QIcon();
  try {
    const QImage picture = ImageBytesAsQImage(image);
    // An empty image also converts to a null picture but goes on, to become a fully transparent
    // icon; only a null picture from a non-empty image is turned away.
    if (picture.isNull() && !image.GetRect().IsEmpty()) return QIcon();
    QIcon icon;
    icon.addPixmap(FramedPixmap(picture, width, height), QIcon::Normal, QIcon::Off);
    // Without a pixmap for the selected state, Qt would derive one with the style's highlight
    // tint; this one looks the same as the normal state.
    icon.addPixmap(FramedPixmap(picture, width, height), QIcon::Selected, QIcon::Off);
    return icon;
  } catch (const std::bad_alloc&) {
    // Both the conversion and the framed pixmaps throw bad_alloc when an allocation fails, so the
    // user is told here and the item goes without an icon.
    PromptMessage(QMessageBox::Critical, BaseGraphicsApplication::ProductName(),
                  tr("The filter ran out of available memory while rendering the preview image."),
                  QMessageBox::Ok, QMessageBox::NoButton, QApplication::focusWidget());
    return QIcon();
  }
}

QPixmap MultipleThumbnailsWidget::FramedPixmap(const QImage& picture, int width, int height) const {
  QPixmap pixmap(width, height);
  if (pixmap.isNull()) throw std::bad_alloc();
  pixmap.fill(Qt::transparent);
  if (picture.height() > 0) {
    // A 150 by 100 picture in a 200 pixel square lands at (25, 50). An odd remainder puts the
    // extra pixel on the right or at the bottom.
    const int x = (width - picture.width()) / 2;
    const int y = (height - picture.height()) / 2;
    QPainter painter(&pixmap);
    DrawShadowFrame(painter, shadowPieces_, QRect(x, y, picture.width(), picture.height()));
    painter.drawImage(x, y, picture);
  }
  return pixmap;
}

// ---- Item sizes ----

void MultipleThumbnailsWidget::SetItemSizes(int width, int height) {
  // Derives icon and grid size from the strip's extent. For orientation 1, height 102 and a
  // spacing factor of 0.25, d is 100, the icon 100 by 100 and the grid 125 by 100. With names and
  // a font height of 15, t is 30, the icon 70 by 100 and the grid 88 by 100, as 87.5 rounds up.
  if (width <= 0 || height <= 0) return;
  const double grow = 1.0 + double(spacingFactor_);
  const int d = orientation_ == 1 ? height - 2 : width;
  QSize icon(d, d);
  QSize grid(RoundedExtent(d * grow), d);
  if (showNames_ && (orientation_ == 1 || orientation_ == 2)) {
    int t = 25;
    // Room for two lines in the first item's font, or in the application's default font when the
    // item sets none; an empty strip uses the fixed 25.
    if (count() > 0) {
      const QVariant role = item(0)->data(Qt::FontRole);
      const QFont font = role.canConvert<QFont>() ? role.value<QFont>() : QFont();
      t = 2 * QFontMetrics(font).height();
    }
    if (orientation_ == 1) {
      icon = QSize(d - t, d);
      grid = QSize(RoundedExtent((d - t) * grow), d);
    } else {
      icon = QSize(d, d + t);
      grid = QSize(RoundedExtent((d + t) * grow), d + t);
    }
  }
  setIconSize(icon);
  setGridSize(grid);
}

// ---- Current row and selection ----

void MultipleThumbnailsWidget::SetCurrentImageRow(int row, QItemSelectionModel::SelectionFlags flags,
                                                  bool emitSignal, bool animate, bool force) {
  // Makes row current, brings it into view and slides there from the old position. A row past the
  // end does nothing, so an empty strip returns here. With force, the change is carried out and
  // signalled even if row is already current.
  if (row >= count()) return;
  // Taken before setCurrentRow, which can scroll the view by itself; the animation must start from
  // what the user last saw.
  const int rememberedValue = ScrollValue();
  if (row != currentRow() || force) {
    const int oldRow = currentRow();
    setCurrentRow(row, flags);
    QListWidgetItem* oldItem = oldRow >= 0 && oldRow < count() ? item(oldRow) : nullptr;
    // The signal needs an item on both sides, so going from no current row to a first one is not
    // announced.
    if (emitSignal && oldItem && currentItem())
      emit CurrentItemChangedSignal(ImageIDOf(oldItem), ImageIDOf(currentItem()));
  }

  if (QListWidgetItem* current = currentItem()) {
    const QRect rect = visualItemRect(current);
    const int distance = orientation_ == 1
                             ? DistanceFromStripEnds(rect.left(), rect.right(), viewport()->width())
                             : DistanceFromStripEnds(rect.top(), rect.bottom(), viewport()->height());
    // An item close to an end or partly outside is centred, which brings its neighbours into view;
    // NoUpdate suppresses the centring and only makes the item visible.
    const bool centre = distance <= kStripCentreDistance && flags != QItemSelectionModel::NoUpdate;
    scrollToItem(current, centre ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
  }

  // The bar itself accepts nearly any value, so centring an item near an end can overshoot: with a
  // soft range of 0 to 500, -80 becomes 0.
  const int value = ClampedIntoSoftRange(ScrollValue());
  if (isVisible() && animate && value != rememberedValue) {
    // The bar already stands at the target; starting the animation puts it back to the remembered
    // value and slides from there.
    RunScrollAnimation(rememberedValue, value, animationDurationMs_, QEasingCurve::OutCubic);
  } else {
    SetScrollValue(value);
  }
}

void MultipleThumbnailsWidget::SelectAll(bool select) {
  if (select) {
    selectAll();
  } else {
    clearSelection();
  }
  // Emitted on top of the list's own signal, so listeners also hear of a call that changed nothing
  // and may run twice for one that did.
  emit itemSelectionChanged();
}

// Listeners are told of the empty selection first and then of the single item, so they must cope
// with the state in between. Without a current item the selection stays empty.
void MultipleThumbnailsWidget::SelectCurrentOnly() {
  clearSelection();
  emit itemSelectionChanged();
  if (QListWidgetItem* current = currentItem()) {
    current->setSelected(true);
    emit itemSelectionChanged();
  }
}

// Walks the rows, so the IDs come in strip order whatever order the items were selected in.
QList<int> MultipleThumbnailsWidget::SelectedImageIDs() const {
  QList<int> ids;
  for (int row = 0; row < count(); ++row) {
    if (item(row)->isSelected()) ids.append(ImageIDOf(item(row)));
  }
  return ids;
}

void MultipleThumbnailsWidget::GotoNextImage() {
  if (count() == 0) return;
  const int row = NextStripRow(currentRow(), count(), wrapAround_);
  // At the last row without wrapping the rule returns the same row, so nothing scrolls and no
  // signal goes out.
  if (row != currentRow()) SetCurrentImageRow(row, QItemSelectionModel::ClearAndSelect, true, true, false);
}

void MultipleThumbnailsWidget::GotoPreviousImage() {
  if (count() == 0) return;
  const int row = PreviousStripRow(currentRow(), count(), wrapAround_);
  if (row != currentRow()) SetCurrentImageRow(row, QItemSelectionModel::ClearAndSelect, true, true, false);
}

// Removes the items of the given images and then selects the row before the first removed one:
// taking out rows 3 and 5 leads to row 2. The row index does not advance after a removal, because
// the next item has moved into its place.
void MultipleThumbnailsWidget::filesRemoved(QList<int> imageIDs) {
  int firstRemovedRow = -1;
  for (int row = 0; row < count();) {
    QListWidgetItem* candidate = item(row);
    if (!imageIDs.contains(ImageIDOf(candidate))) {
      ++row;
      continue;
    }
    if (firstRemovedRow < 0) firstRemovedRow = row;
    takeItem(row);
    // takeItem hands ownership to this method; the queue must drop its pointer before the delete,
    // or it would be left dangling.
    thumbnailQueue_.removeAll(candidate);
    delete candidate;
  }
  // Forced, because taking out the current item may already have made this row current, and the
  // view and listeners still have to follow.
  SetCurrentImageRow(firstRemovedRow < 0 ? 0 : std::max(0, firstRemovedRow - 1),
                     QItemSelectionModel::ClearAndSelect, true, true, true);
  // With no rows left the call above returned at once, so the empty strip is announced here.
  if (count() == 0) emit CurrentItemChangedSignal(0, 0);
}

// ---- Scroll model ----

int MultipleThumbnailsWidget::ScrollValue() const { return scrollBar_->value(); }

void MultipleThumbnailsWidget::SetScrollValue(int value) { scrollBar_->setValue(value); }

int MultipleThumbnailsWidget::ClampedIntoSoftRange(int value) const {
  return std::max(softScrollMinimum_, std::min(value, softScrollMaximum_));
}

// Stopping first lets a new slide replace one still under way instead of changing its end points
// while it runs.
void MultipleThumbnailsWidget::RunScrollAnimation(int from, int to, int durationMs, QEasingCurve::Type easing) {
  scrollAnimation_->stop();
  scrollAnimation_->setStartValue(from);
  scrollAnimation_->setEndValue(to);
  scrollAnimation_->setDuration(durationMs);
  scrollAnimation_->setEasingCurve(easing);
  scrollAnimation_->start();
}

// The view sets the bar's range whenever its layout changes. That range is kept as the soft
// limits, and the bar is widened so that scrolling may pass them for a while; ClampedIntoSoftRange
// brings a value back.
void MultipleThumbnailsWidget::OnRangeChanged(int minRange, int maxRange) {
  // The widening below comes back through rangeChanged.
  if (minRange == INT_MIN) return;
  // A running slide jumps to its target, which is then clamped into the new limits.
  if (scrollAnimation_ && scrollAnimation_->state() == QAbstractAnimation::Running) {
    scrollAnimation_->stop();
    SetScrollValue(scrollAnimation_->endValue().toInt());
  }
  softScrollMinimum_ = minRange;
  softScrollMaximum_ = maxRange;
  scrollBar_->setRange(INT_MIN, INT_MAX);
  // When the contents shrink from a maximum of 500 to 300, a position of 450 moves to 300.
  SetScrollValue(ClampedIntoSoftRange(ScrollValue()));
}

void MultipleThumbnailsWidget::OnScrollAnimationFinished() {}

// ---- Press clock ----

int MultipleThumbnailsWidget::PressClockMs() const {
  // Milliseconds since the last RestartPressClock; the constructor makes the first such call, so
  // the start is set from the beginning.
  return int(CurrentClock().ElapsedMs() - pressClockStartMs_);
}

void MultipleThumbnailsWidget::RestartPressClock() { pressClockStartMs_ = CurrentClock().ElapsedMs(); }
