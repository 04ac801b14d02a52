// The scene's geometry and visible state: stacking the categories, the
// picture size from the current image, show modes, the selection border
// and highlighting, and the item kept in place while the pane is resized.
#include <QGraphicsView>
#include <QScrollBar>
#include <algorithm>

#include "app/base/usage_maps.h"
#include "host/host_adapter.h"
#include "ui/presets/browser_thumbnail_source.h"
#include "ui/presets/category_object.h"
#include "ui/presets/setting_thumbnail.h"
#include "ui/presets/settings_graphics_scene.h"
#include "ui/services/clock.h"
#include "ui/services/screen_info.h"

namespace {

// Sets the tick interval only. triggerNewIconSize compares the elapsed time with kDebounceMs in
// settings_graphics_scene.cpp, so a new delay has to be set in both places.
constexpr int kIconSizeDebounceMs = 50;
// Passed to ensureVisible as both margins, in view pixels; the empty rectangle given with it
// stands for the whole item.
constexpr qreal kRevealMargin = 50;

}  // namespace

void SettingsGraphicsScene::LayOutCategories() {
  qreal y = 3;
  qreal widest = 0;
  for (CategoryObject* category : categories) {
    // Shown before its thumbnails are laid out and tested afterwards, so a category hidden by an
    // earlier pass can come back. One that is hidden at the test takes no height: visible heights
    // of 100 and 40 give positions 3 and 103 and a scene height of 143.
    category->show();
    category->grid->show();
    category->grid->LayOutThumbnails();
    if (!category->isVisible()) continue;
    category->setPos(0, y);
    const QRectF bounds = category->boundingRect();
    y += bounds.height();
    widest = std::max(widest, bounds.width());
  }
  // With no visible category the scene rectangle is 1 by 3 instead of having no width.
  if (widest == 0) widest = 1;
  setSceneRect(0, 0, widest, y);
}

void SettingsGraphicsScene::UpdateSelectionBorder() {
  // The minimum cell of 60 by 15 also covers the time when the icon size is still -1.
  const qreal cellWidth = std::max(60.0, iconWidth);
  const qreal cellHeight = std::max(15.0, iconHeight);
  if (!selectionBorder) {
    selectionBorder = new SelectionBorder(QRectF(-5, -5, cellWidth + 10, cellHeight + 10));
    selectionBorder->setBrush(QBrush(Qt::white));
    selectionBorder->setFlag(QGraphicsItem::ItemStacksBehindParent);
    // In the scene from the start, so the scene always owns it; shown only
    // behind a highlighted thumbnail.
    selectionBorder->hide();
    addItem(selectionBorder);
  }
  // The frame shrinks as the scale grows: at scale 2 the margin is 2.5, and an 80 by 60 cell gets
  // a border of 85 by 65.
  const qreal margin = 5 / qreal(thumbnailScale);
  selectionBorder->setRect(-margin, -margin, cellWidth + 2 * margin, cellHeight + 2 * margin);
}

void SettingsGraphicsScene::HighlightSetting(const QString& key) {
  // An unknown key yields a pair of null pointers; then the border is sized but neither moved nor
  // shown, and currentKey stays as it is.
  const auto entry = settingItems.value(key);
  UpdateSelectionBorder();
  if (SettingThumbnail* thumbnail = entry.second) {
    CategoryObject* category = entry.first;
    currentKey = key;
    selectionBorder->setParentItem(thumbnail);
    selectionBorder->show();
    // Read before toggle() changes it. The thumbnail of a collapsed category cannot be scrolled to
    // yet, so revealPending keeps the request for later.
    const bool collapsed = category->isCollapsed();
    if (collapsed)
      revealPending = true;
    else
      thumbnail->ensureVisible(QRectF(), kRevealMargin, kRevealMargin);
    if (collapsed || category->animationDirection == -1) category->toggle();
    if (thumbnail->IsUser()) {
      UsageCounters()[QStringLiteral("UserSettingsTried")] += 1;
      emit userSettingSelected();
    } else {
      UsageCounters()[QStringLiteral("FactorySettingsTried")] += 1;
      emit factorySettingSelected();
    }
  }
  update();
}

void SettingsGraphicsScene::ClearSelection() {
  // A load already posted by PostForwardSelection finds the key empty and does nothing.
  currentKey.clear();
  if (selectionBorder) {
    selectionBorder->hide();
    selectionBorder->setParentItem(nullptr);
  }
}

void SettingsGraphicsScene::RevealCurrentSetting() {
  if (currentKey.isEmpty()) return;
  const auto entry = settingItems.value(currentKey);
  SettingThumbnail* thumbnail = entry.second;
  if (!thumbnail || !MatchesShowMode(thumbnail)) return;
  CategoryObject* category = entry.first;
  // Direction -1 is a category on its way to collapsing, which toggle() turns round.
  if (category->isCollapsed() || category->animationDirection == -1) category->toggle();
  // Tested after the toggle, which may itself start an animation. While a visible category is
  // moving, the positions below it are not final, so scrolling is put off.
  if (IsAnyCategoryAnimating())
    revealPending = true;
  else
    thumbnail->ensureVisible(QRectF(), kRevealMargin, kRevealMargin);
}

bool SettingsGraphicsScene::IsAnyCategoryAnimating() const {
  return std::any_of(categories.begin(), categories.end(), [](const CategoryObject* category) {
    return category->isVisible() && category->animationDirection != 0;
  });
}

bool SettingsGraphicsScene::MatchesShowMode(const SettingThumbnail* thumbnail) const {
  switch (showMode) {
    case kShowMedium:
      // A thumbnail without this data reads as 0, which is also mediumFilter's initial value.
      return thumbnail->data(SettingRole::FiMO).toInt() == mediumFilter;
    case kShowFavorites:
      return thumbnail->IsFavorite();
    case kShowUser:
      // A user preset that is also recent appears under kShowRecent and not here.
      return thumbnail->IsUser() && !thumbnail->IsRecent();
    case kShowRecent:
      return thumbnail->IsRecent();
    default:
      return true;
  }
}

// The show mode decides first, then the search narrows the result, then the layout follows from
// what is left visible.
void SettingsGraphicsScene::UpdateVisibleSettings(bool reveal) {
  for (const auto& entry : settingItems)
    if (entry.second) entry.second->setVisible(MatchesShowMode(entry.second));
  // Does not recurse: filterTextChanged calls back here only when the search text is empty.
  if (!searchText.isEmpty()) filterTextChanged(searchText);
  LayOutCategories();
  if (showMode == kShowFavorites || showMode == kShowUser || showMode == kShowRecent) {
    for (CategoryObject* category : categories) {
      if (category->isVisible() && category->isCollapsed()) {
        // Remembers just the categories opened here, so that leaving these modes closes them again
        // and leaves alone those the user had open.
        autoExpanded << category;
        category->toggle();
      }
    }
  } else {
    for (CategoryObject* category : autoExpanded) {
      if (category->isCollapsed()) continue;
      category->toggle();
      // A category that was already collapsing is sent back to expanding by the first toggle; the
      // second one makes it collapse after all.
      if (category->animationDirection == 1) category->toggle();
    }
    autoExpanded.clear();
  }
  RequestVisibleThumbnails();
  setFocusItem(nullptr, Qt::OtherFocusReason);
  if (reveal) RevealCurrentSetting();
}

void SettingsGraphicsScene::RefreshAllThumbnails() {
  // Without an image the picture counts as a 500 by 500 square, which gives 80 by 80 at scale 1.
  double w = 500;
  double h = 500;
  IHostAdapter* host = Host();
  if (host && host->GetCurrentImageID() != -1) {
    const Rect filterRect = host->GetFilterRect();
    // An empty rectangle counts as no image: its ratio would be infinite.
    if (!filterRect.IsEmpty()) {
      w = filterRect.right - filterRect.left;
      h = filterRect.bottom - filterRect.top;
    }
  }
  const double scale = thumbnailScale;
  double pictureWidth;
  double pictureHeight;
  // Narrow images are fitted by height, others by width. At scale 1, 400 by 1000 has the ratio 0.4
  // and becomes 24 by 60, while 1000 by 500 becomes 80 by 40.
  if (w / h < 0.5) {
    pictureHeight = 60 * scale;
    pictureWidth = w * 60 * scale / h;
  } else {
    pictureWidth = 80 * scale;
    pictureHeight = h * 80 * scale / w;
  }
  // Stored without the scale: at scale 2 a square picture is 160 wide, but iconWidth is still 80.
  iconWidth = pictureWidth / scale;
  iconHeight = pictureHeight / scale;
  if (selectionBorder) {
    selectionBorder->setParentItem(nullptr);
    removeItem(selectionBorder);
    delete selectionBorder;
    selectionBorder = nullptr;
  }
  // Device pixels, as the thumbnails ask for them.
  const QSize logical(std::max(1, qRound(pictureWidth)), std::max(1, qRound(pictureHeight)));
  thumbnailSource->SetThumbnailSize(DevicePixelSize(logical, InterfaceDevicePixelRatio()));
  for (CategoryObject* category : categories) category->grid->ShowPlaceholders();
  LayOutCategories();
  RequestVisibleThumbnails();
  // Makes a new border in place of the one deleted above, so the pointer is valid below. If
  // currentKey has no thumbnail, the border stays hidden and without a parent.
  UpdateSelectionBorder();
  if (!currentKey.isEmpty()) {
    SettingThumbnail* thumbnail = settingItems.value(currentKey).second;
    selectionBorder->setParentItem(thumbnail);
    selectionBorder->setVisible(thumbnail != nullptr);
  }
}

void SettingsGraphicsScene::SetViewWidth(int width) {
  width = std::max(0, width);
  // Has to be compared before viewWidth is overwritten.
  viewWidthChanged = width != viewWidth;
  viewWidth = width;
  for (CategoryObject* category : categories) category->SetWidth(width);
  LayOutCategories();
  iconSizeClock = CurrentClock().ElapsedMs();
  if (!iconSizeTimer->IsActive()) iconSizeTimer->Start(kIconSizeDebounceMs);
  UpdateSelectionBorder();
  // Scrolls the anchor back to its former distance from the top of the view: now at y 900 with an
  // offset of 120, it sets the bar to 780.
  if (scrollAnchor && !views().isEmpty())
    views().first()->verticalScrollBar()->setValue(
        int(scrollAnchor->scenePos().y() - scrollAnchorOffset));
}

void SettingsGraphicsScene::SetScrollAnchor(const QPoint& position) {
  scrollAnchor = nullptr;
  scrollAnchorOffset = 0;
  if (views().isEmpty()) return;
  QGraphicsView* view = views().first();
  const QPointF point = view->mapToScene(QPoint(position.x(), std::max(0, position.y())));
  // The strip spans the whole scene width, so a point in the gap between two columns still finds
  // the thumbnails of that row.
  const QList<QGraphicsItem*> hits =
      items(QRectF(0, point.y(), sceneRect().width(), 3), Qt::IntersectsItemBoundingRect,
            Qt::DescendingOrder);
  if (hits.isEmpty()) return;
  QGraphicsItem* anchor = nullptr;
  // In order of preference the anchor is a thumbnail, the parent of a name, or a category.
  for (QGraphicsItem* item : hits)
    if (dynamic_cast<SettingThumbnail*>(item)) {
      anchor = item;
      break;
    }
  if (!anchor)
    for (QGraphicsItem* item : hits)
      if (dynamic_cast<SettingName*>(item)) {
        anchor = item->parentItem();
        break;
      }
  if (!anchor)
    for (QGraphicsItem* item : hits)
      if (dynamic_cast<CategoryObject*>(item)) {
        anchor = item;
        break;
      }
  if (!anchor) {
    // For any other item the offset stays 0, so a resize puts it at the top edge.
    scrollAnchor = hits.first();
    return;
  }
  scrollAnchor = anchor;
  scrollAnchorOffset = view->mapFromScene(anchor->scenePos()).y();
}

void SettingsGraphicsScene::RequestVisibleThumbnails() {
  if (views().isEmpty()) return;
  QGraphicsView* view = views().first();
  const QRectF inView =
      view->mapToScene(QRect(0, 0, view->width(), view->height())).boundingRect();
  QList<SettingThumbnail*> wanted;
  // items() leaves out hidden items, so thumbnails filtered out by mode or search cause no
  // request.
  for (QGraphicsItem* item : items(inView, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
    auto* thumbnail = dynamic_cast<SettingThumbnail*>(item);
    if (!thumbnail || !thumbnail->Grid()) continue;
    const CategoryObject* category = thumbnail->Grid()->Category();
    if (!category || category->animationDirection != 0 || category->isCollapsed()) continue;
    wanted << thumbnail;
  }
  for (SettingThumbnail* thumbnail : wanted) thumbnail->RequestThumbnail();
}
