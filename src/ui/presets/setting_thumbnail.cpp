/*
 * Draws one preset as a picture cell with caption, star and spinner, and turns presses, menu
 * choices and drops on them into calls on the scene or the settings store. RequestThumbnail
 * compares the picture held with the size needed and shows what the source hands back meanwhile;
 * the answer comes through ReceiveThumbnail or ThumbnailFailed, which both take the spinner away.
 * The preset's key and flags sit in the item's data, where the star, the menu and the hover
 * handlers read them. Sizes depend on the scene's icon size, the item's scale and the device pixel
 * ratio together.
 */
#include "ui/presets/setting_thumbnail.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>
#include <algorithm>

#include "host/host_adapter.h"
#include "presets/store/settings_manager.h"
#include "ui/presets/browser_thumbnail_source.h"
#include "ui/presets/category_object.h"
#include "ui/presets/settings_graphics_scene.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"
#include "ui/services/screen_info.h"

namespace {

QString Translate(const char* text) { return QCoreApplication::translate("SettingThumbnail", text); }

// Names and descriptions come from preset files: markup in them shows as
// typed, never as rich text.
QString PlainToolTip(const QString& text) {
  // Qt tooltips detect rich text by themselves, so text without markup can go in unchanged.
  if (!Qt::mightBeRichText(text)) return text;
  // Escaping comes before the line breaks are put in, or the added br tags would be escaped too. A
  // name such as "<b>Warm</b>" then shows with its tags, and pre-wrap keeps runs of spaces.
  return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>")
      .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

QPixmap StarPixmap(bool favorite, bool hover) {
  if (favorite)
    return QPixmap(hover ? QStringLiteral(":/icons/favorite-hover") : QStringLiteral(":/icons/favorite"));
  return QPixmap(hover ? QStringLiteral(":/icons/notfavorite-hover")
                       : QStringLiteral(":/icons/notfavorite"));
}

}  // namespace

// ---- MyPixmapItem ------------------------------------------------------

QRectF MyPixmapItem::boundingRect() const { return QRectF(0, 0, cellWidth, cellHeight); }

QPainterPath MyPixmapItem::shape() const {
  QPainterPath path;
  path.addRect(boundingRect());
  return path;
}

// Converts device pixels back to item units with the scale the picture was made for, not the
// current one. A picture 300 pixels wide at ratio 2 and scale 1.5 is drawn 300 / 2 / 1.5 = 100
// units wide. After a change of scale the old picture is therefore stretched along with the item
// until the next SetPicture.
void MyPixmapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QPixmap& picture = pixmap();
  const double ratio = InterfaceDevicePixelRatio();
  const double width = picture.width() / ratio / scaleAtUpdate;
  const double height = picture.height() / ratio / scaleAtUpdate;
  const QRectF target((cellWidth - width) / 2, (cellHeight - height) / 2, width, height);
  painter->drawPixmap(target, picture, QRectF(picture.rect()));
  // The frame follows the picture, not the cell, so the margin of a larger cell stays outside it.
  painter->drawLine(target.topLeft(), target.topRight());
  painter->drawLine(target.topRight(), target.bottomRight());
  painter->drawLine(target.bottomRight(), target.bottomLeft());
  painter->drawLine(target.bottomLeft(), target.topLeft());
}

// ---- SettingThumbnail --------------------------------------------------

SettingThumbnail::SettingThumbnail(ThumbGrid* grid) : MyPixmapItem(grid) {
  setAcceptHoverEvents(true);
  setAcceptDrops(true);
  setFlag(QGraphicsItem::ItemIsFocusable);
}

SettingThumbnail::~SettingThumbnail() = default;

// The cast relies on the constructor's parent: a thumbnail must not be moved under an item of
// another type.
ThumbGrid* SettingThumbnail::Grid() const { return static_cast<ThumbGrid*>(parentItem()); }

// A role that was never set reads as an empty key or as false.
QString SettingThumbnail::Key() const { return data(SettingRole::seID).toString(); }
bool SettingThumbnail::IsFavorite() const { return data(SettingRole::favs).toBool(); }
bool SettingThumbnail::IsUser() const { return data(SettingRole::SEus).toBool(); }
bool SettingThumbnail::IsRecent() const { return data(SettingRole::recs).toBool(); }

bool SettingThumbnail::Collapsed() const {
  // An exact comparison: a grid at a scale near the collapsed one does not count as collapsed.
  return Grid() && double(Grid()->scale()) == double(collapsedGridScale);
}

// RequestThumbnail and ReceiveThumbnail test for exactly this size, so a change in rounding must
// be made here for both. Scene units are rounded first and device pixels then truncated: an icon
// 101 wide at scale 1 and ratio 1.25 gives 126.25, hence 126. Without a scene the result is 1 x 1.
QSize SettingThumbnail::NeededPixelSize() const {
  const SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this);
  const double s = scale();
  const double ratio = InterfaceDevicePixelRatio();
  // Never below one pixel, also for a negative icon size or scale.
  const int width = std::max(1, owner ? qRound(owner->iconWidth * s) : 1);
  const int height = std::max(1, owner ? qRound(owner->iconHeight * s) : 1);
  return QSize(std::max(1, int(width * ratio)), std::max(1, int(height * ratio)));
}

void SettingThumbnail::SetPicture(const QPixmap& picture) {
  const SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this);
  // Must come before the cell changes, since boundingRect is computed from it and the scene
  // indexes items by their bounds.
  prepareGeometryChange();
  setPixmap(picture);
  const double ratio = InterfaceDevicePixelRatio();
  const double s = scale();
  pictureWidth = picture.width() / ratio / s;
  pictureHeight = picture.height() / ratio / s;
  // The cell has a minimum of 60 x 15, which is also its size without a scene. An icon 40 wide
  // gets a cell of 60, and paint leaves (60 - 40) / 2 = 10 units on each side of its picture.
  cellWidth = std::max(60.0, owner ? owner->iconWidth : -1.0);
  cellHeight = std::max(15.0, owner ? owner->iconHeight : -1.0);
  scaleAtUpdate = s;
}

void SettingThumbnail::RequestThumbnail() {
  if (!isVisible()) return;
  SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this);
  if (!owner) return;
  const QSize needed = NeededPixelSize();
  // The right size alone is not enough: needsRender marks a picture, such as the placeholder, that
  // has to be replaced even if its size fits.
  if (pixmap().size() == needed && !needsRender) return;
  const QPixmap meanwhile = owner->ThumbnailSource().RequestThumbnail(this, Key(), needed);
  IHostAdapter* host = SettingsGraphicsScene::Host();
  // Repeated requests share one spinner, so SpinnerCreated is reported once for it. The spinner is
  // a child item and is deleted with the thumbnail.
  if (!spinnerItem && host && host->GetCurrentImageID() != -1) {
    spinnerItem = new QGraphicsPixmapItem(QPixmap(QStringLiteral(":/icons/spinning.png")), this);
    spinnerItem->setPos(0, 0);
    // Scaled about its centre: a square of 40 at half size covers 10 to 30 in both directions. As
    // it ignores transformations, zooming the grid does not change its size on screen.
    spinnerItem->setTransformOriginPoint(kSpinnerSize / 2.0, kSpinnerSize / 2.0);
    spinnerItem->setScale(0.5);
    spinnerItem->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    if (Grid()->scale() < 0.1) spinnerItem->hide();
    owner->SpinnerCreated();
  }
  SetPicture(meanwhile);
}

void SettingThumbnail::ReceiveThumbnail(QPixmap picture) {
  // The needed size may have changed while the picture was being made. A picture that no longer
  // fits leaves needsRender and the old picture as they were, so a later request can ask again;
  // the spinner goes either way.
  if (picture.size() == NeededPixelSize()) {
    SetPicture(picture);
    needsRender = false;
  }
  RemoveSpinner();
}

void SettingThumbnail::ThumbnailFailed() {
  if (SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this)) {
    SetPicture(owner->ThumbnailSource().PlaceholderPixmap());
    // Asking again at once would fail again; a refresh sets it anew.
    needsRender = false;
  }
  RemoveSpinner();
}

void SettingThumbnail::RemoveSpinner() {
  // Returning early keeps SpinnerDeleted to one call per spinner, however often this runs.
  if (!spinnerItem) return;
  delete spinnerItem;
  spinnerItem = nullptr;
  if (SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this)) owner->SpinnerDeleted();
}

void SettingThumbnail::ShowPlaceholder() {
  SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this);
  if (!owner) return;
  SetPicture(owner->ThumbnailSource().PlaceholderPixmap());
  if (nameItem) nameItem->setPos(0, std::max(15.0, owner->iconHeight));
  // Set after the placeholder is in, so that the next RequestThumbnail goes past its size check.
  needsRender = true;
  RemoveSpinner();
}

void SettingThumbnail::PlaceOverlays() {
  const SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this);
  if (!owner) return;
  if (Grid() && Grid()->scale() != 0) {
    if (starItem) {
      // The star ignores transformations, so its width is subtracted in scene units and the result
      // mapped back to the item. With the cell's right edge at scene x 300 and a star 20 wide, its
      // left edge lands at 280. A grid scale of 0 is excluded above because that mapping could not
      // be inverted.
      QPointF corner = mapToScene(boundingRect().topRight());
      corner.rx() -= starItem->boundingRect().width() * starItem->scale();
      starItem->setPos(mapFromScene(corner));
    }
    if (nameItem) {
      // The caption ignores transformations too, so its width is multiplied by the scale by hand:
      // 100 units at scale 1.5 make 150. Its position is still in thumbnail units, where the gap
      // of 3 / 1.5 = 2 is scaled back up to 3.
      nameItem->SetRect(
          QRectF(0, 0, std::max(60.0, owner->iconWidth) * scale(), ScaleForScreenDpi(20)));
      nameItem->setPos(0, 3 / scale() + std::max(15.0, owner->iconHeight));
    }
  }
  // Last, so that a recent preset shows no star even if it is a favorite.
  if (IsRecent() && starItem) starItem->hide();
}

void SettingThumbnail::SetFavorite(bool favorite) {
  setData(SettingRole::favs, favorite);
  // One star for the thumbnail's life, its picture and tooltip swapped: the
  // store's call comes from inside the star's own focus event.
  if (!starItem) {
    starItem = new QGraphicsPixmapItem(this);
    // The whole square: the outline star's hollow middle must not fall
    // through to the thumbnail and select it instead.
    starItem->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    starItem->setAcceptHoverEvents(true);
    // A scene event filter needs both items in one scene. The thumbnail must therefore be in its
    // scene when the star is first made, as later calls do not install the filter.
    if (scene()) starItem->installSceneEventFilter(this);
    starItem->setScale(1);
    starItem->setFlag(QGraphicsItem::ItemIsFocusable);
    starItem->setFlag(QGraphicsItem::ItemIgnoresTransformations);
  }
  starItem->setPixmap(StarPixmap(favorite, false));
  starItem->setToolTip(favorite ? Translate("Remove this preset from favorites")
                                : Translate("Add this preset to favorites"));
  // Visibility is set before PlaceOverlays, which hides the star of a recent preset again; the
  // other order would bring it back.
  starItem->setVisible(favorite);
  PlaceOverlays();
  if (Collapsed()) starItem->hide();
}

void SettingThumbnail::SetTooltipText(const QString& text) {
  tooltip = text;
  setToolTip(PlainToolTip(text));
  // The caption lies below the cell, outside the thumbnail's shape, so it needs the tooltip
  // itself. It has to exist before this call to get one.
  if (nameItem) nameItem->setToolTip(PlainToolTip(text));
}

// Recent is tested first, so a preset that is both recent and a user's own gets the shorter menu.
QStringList SettingThumbnail::MenuEntries(bool isUser, bool isRecent) {
  if (isRecent) return {Translate("Export")};
  if (isUser)
    return {Translate("Delete"), QString(), Translate("Edit Name, Category, or Comment"),
            Translate("Export")};
  return {Translate("Save to Users Preset")};
}

// Entries are recognised by their translated text, so the wording here must match MenuEntries
// letter for letter; an entry that matches nothing does nothing.
void SettingThumbnail::RunMenuEntry(SettingsGraphicsScene* owner, const QString& key,
                                    const QString& entry) {
  if (entry == Translate("Delete")) {
    if (!owner) return;
    owner->pendingDeleteKey = key;
    // After the menu's event is done.
    CurrentClock().SingleShot(0, owner, [owner] { owner->deleteSettingNow(); });
  } else if (entry == Translate("Save to Users Preset")) {
    SettingsManager::Instance().SaveSettingAs(key);
  } else if (entry == Translate("Edit Name, Category, or Comment")) {
    SettingsManager::Instance().EditSetting(key);
  } else if (entry == Translate("Export")) {
    SettingsManager::Instance().ExportSetting(key);
  }
}

bool SettingThumbnail::sceneEventFilter(QGraphicsItem* watched, QEvent* event) {
  if (watched != starItem) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      // A press on the star gives it focus, and that focus is what toggles the favorite. The press
      // itself then passes from the star to the thumbnail, whose mousePressEvent drops the focus
      // again.
      SettingsManager::Instance().ToggleFavorite(Key());
      return true;
    case QEvent::GraphicsSceneHoverEnter:
      starItem->setPixmap(StarPixmap(IsFavorite(), true));
      return false;
    case QEvent::GraphicsSceneHoverLeave:
      starItem->setPixmap(StarPixmap(IsFavorite(), false));
      return false;
    default:
      return false;
  }
}

void SettingThumbnail::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  event->accept();
  // Scene, key and entries are taken before the menu opens, because its event loop can delete this
  // item. The QPointer turns null if the scene goes too.
  const QPointer<SettingsGraphicsScene> owner = SettingsGraphicsScene::Of(this);
  const QString key = Key();
  const QStringList entries = MenuEntries(IsUser(), IsRecent());
  MenuRequest request;
  request.entries = entries;
  request.screenPos = event->screenPos();
  if (owner && !owner->views().isEmpty()) request.parent = owner->views().first();
  const int chosen = PromptMenu(request);
  // This item may be gone now: only the scene and the key are used below.
  if (chosen >= 0 && chosen < entries.size()) RunMenuEntry(owner.data(), key, entries[chosen]);
}

void SettingThumbnail::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
  if (SettingsGraphicsScene::AcceptsFileDrops(event->mimeData()->hasUrls()))
    event->accept();
  else
    event->ignore();
}

void SettingThumbnail::dropEvent(QGraphicsSceneDragDropEvent* event) {
  if (!SettingsGraphicsScene::AcceptsFileDrops(event->mimeData()->hasUrls())) return;
  MyPixmapItem::dropEvent(event);
  SettingsGraphicsScene::DeliverDroppedUrls(event->mimeData()->urls());
}

void SettingThumbnail::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
  if (!IsFavorite() && starItem) starItem->show();
}

void SettingThumbnail::hoverMoveEvent(QGraphicsSceneHoverEvent*) {
  if (!starItem) return;
  // Also brings back a star that SetFavorite hid when the favorite was removed with the mouse
  // still over the thumbnail.
  starItem->show();
  if (IsRecent()) starItem->hide();
}

void SettingThumbnail::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
  if (!starItem) return;
  if (!IsFavorite()) starItem->hide();
  if (IsRecent()) starItem->hide();
}

void SettingThumbnail::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // A press on the star gave it focus; it lets go so the next press toggles again.
  if (starItem && starItem->hasFocus()) starItem->clearFocus();
  // Accepted for every button, so the press does not reach the grid below, while selection follows
  // the left button alone.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  if (SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this)) owner->PressSelect(this);
}

// Having accepted the press, the thumbnail grabs the mouse and gets the moves that follow;
// dragging does nothing.
void SettingThumbnail::mouseMoveEvent(QGraphicsSceneMouseEvent*) {}

// ---- SettingName -------------------------------------------------------

SettingName::SettingName(SettingThumbnail* thumbnail) : QGraphicsItem(thumbnail) {
  setAcceptDrops(true);
  setFlag(QGraphicsItem::ItemIsFocusable);
  setFlag(QGraphicsItem::ItemIgnoresTransformations);
}

void SettingName::SetRect(const QRectF& newRect) {
  // boundingRect returns rect itself, so the scene must be told before it changes.
  prepareGeometryChange();
  rect = newRect;
}

QString SettingName::ShownText(const QFontMetrics& metrics) const {
  // The inset must stay the same as in paint: a rectangle 150 wide leaves 144 for the text.
  return metrics.elidedText(text, Qt::ElideMiddle, int(rect.adjusted(3, 3, -3, -3).width()));
}

void SettingName::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setPen(Qt::white);
  painter->drawText(rect.adjusted(3, 3, -3, -3), Qt::AlignCenter, ShownText(painter->fontMetrics()));
}

void SettingName::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
  if (SettingsGraphicsScene::AcceptsFileDrops(event->mimeData()->hasUrls()))
    event->accept();
  else
    event->ignore();
}

void SettingName::dropEvent(QGraphicsSceneDragDropEvent* event) {
  if (!SettingsGraphicsScene::AcceptsFileDrops(event->mimeData()->hasUrls())) return;
  QGraphicsItem::dropEvent(event);
  SettingsGraphicsScene::DeliverDroppedUrls(event->mimeData()->urls());
}

void SettingName::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Taken with every button: the grid below would select with any.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // The constructor takes nothing but a SettingThumbnail as parent, which the cast relies on.
  // Pressing the caption selects the preset just as pressing its picture does.
  auto* thumbnail = static_cast<SettingThumbnail*>(parentItem());
  if (SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this)) owner->PressSelect(thumbnail);
}
