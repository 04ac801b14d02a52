/*
 * Fills and empties the scene and runs its timers. Three structures have to agree: the sorted
 * category list, settingItems with the category and thumbnail of a key, and orderedKeys, a cache
 * emptied when a setting is added or removed and rebuilt when next read. Scrolling and width
 * changes stamp a clock and start a repeating timer, whose tick asks for pictures once the stamp
 * is old enough. The destructor and RemoveAllSettings share ClearItems, which drops the items
 * together with the pointers to them.
 */
#include "ui/presets/settings_graphics_scene.h"

#include <QGraphicsRectItem>
#include <QMetaObject>
#include <QSettings>
#include <cmath>

#include "app/base/base_graphics_application.h"
#include "app/base/filter_window_interface.h"
#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/settings_keys.h"
#include "ui/presets/browser_thumbnail_source.h"
#include "ui/presets/category_object.h"
#include "ui/presets/setting_thumbnail.h"
#include "ui/services/clock.h"

namespace {

constexpr int kDebounceMs = 50;
constexpr int kSpinnerTickMs = 80;

}  // namespace

SettingsGraphicsScene::SettingsGraphicsScene(BrowserThumbnailSource* source, QObject* parent)
    : QGraphicsScene(parent), thumbnailSource(source ? source : &FactoryThumbnailSource()) {
  columnCount = ReadIntSetting(QSettings(), SharedSettings::kPresetNumberColumns);
  IClock& clock = CurrentClock();
  iconSizeTimer = clock.CreateTimer(this, IClock::Repeat::kRepeating, [this] { triggerNewIconSize(); });
  scrollTimer =
      clock.CreateTimer(this, IClock::Repeat::kRepeating, [this] { triggerRectChangeAction(); });
  spinnerTimer = clock.CreateTimer(this, IClock::Repeat::kRepeating, [this] { animateSpinners(); });
}

SettingsGraphicsScene::~SettingsGraphicsScene() {
  // Items go while this scene is whole: their destructors reach it.
  ClearItems();
  // ClearItems has taken the band out of the scene, so the base class no longer deletes it.
  delete headerHighlight;
}

SettingsGraphicsScene* SettingsGraphicsScene::Of(const QGraphicsItem* item) {
  return item ? qobject_cast<SettingsGraphicsScene*>(item->scene()) : nullptr;
}

IHostAdapter* SettingsGraphicsScene::Host() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? filter->GetHostAdapter() : nullptr;
}

bool SettingsGraphicsScene::AcceptsFileDrops(bool hasUrls) {
  IHostAdapter* host = Host();
  return hasUrls && host && host->GetHostKind() == 1;
}

void SettingsGraphicsScene::DeliverDroppedUrls(const QList<QUrl>& urls) {
  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  if (!application) return;
  // The local shared_ptr keeps the window alive for the length of the call.
  std::shared_ptr<IFilterWindow> window = application->MainWindowShared();
  // By name: the window's library is not linked here.
  if (window) QMetaObject::invokeMethod(window.get(), "urlsDropped", Q_ARG(QList<QUrl>, urls));
}

QGraphicsRectItem* SettingsGraphicsScene::HeaderHighlight() {
  if (!headerHighlight) {
    headerHighlight = new QGraphicsRectItem;
    headerHighlight->setBrush(QBrush(Qt::darkGray));
    headerHighlight->setFlag(QGraphicsItem::ItemStacksBehindParent);
    headerHighlight->hide();
    addItem(headerHighlight);
  }
  return headerHighlight;
}

void SettingsGraphicsScene::ClearItems() {
  // clear() deletes whatever is still in the scene, so the band is detached and taken out first;
  // headerHighlight would dangle otherwise.
  if (headerHighlight) {
    headerHighlight->setParentItem(nullptr);
    headerHighlight->hide();
    if (headerHighlight->scene()) removeItem(headerHighlight);
  }
  clear();
  // From here to scrollAnchor, the members that point at the items just deleted are emptied.
  categories.clear();
  settingItems.clear();
  orderedKeys.clear();
  expandedBeforeSearch.clear();
  autoExpanded.clear();
  selectionBorder = nullptr;
  scrollAnchor = nullptr;
  spinnerCount = 0;
  spinnerTimer->Stop();
}

void SettingsGraphicsScene::RemoveAllSettings() {
  ClearItems();
  // Back in the scene the band is hidden and has no parent until a category takes it.
  if (headerHighlight) addItem(headerHighlight);
}

CategoryObject* SettingsGraphicsScene::FindCategory(const QString& title) const {
  for (CategoryObject* category : categories)
    if (category->title == title) return category;
  return nullptr;
}

// Passes the titles that are not greater, so a title equal but for case goes after the existing
// one: with "Comics" and "Oil Paint" in the list, "oil paint" lands at index 2. FindCategory
// compares case, so both can exist.
void SettingsGraphicsScene::InsertCategory(CategoryObject* category) {
  const QString lower = category->title.toLower();
  int index = 0;
  while (index < categories.size() && !(categories[index]->title.toLower() > lower)) ++index;
  categories.insert(index, category);
}

void SettingsGraphicsScene::AddSetting(const QString& key, const QString& categoryTitle,
                                       const QString& name, const QString& tooltip) {
  // A key added twice is replaced, not doubled. If the old thumbnail carried the selection border,
  // currentKey is emptied too.
  if (settingItems.contains(key)) RemoveSetting(key, false);
  CategoryObject* category = FindCategory(categoryTitle);
  if (!category) {
    category = new CategoryObject(categoryTitle, this);
    InsertCategory(category);
    category->SetWidth(viewWidth);
  }
  SettingThumbnail* thumbnail = category->grid->AddThumbnail(name, tooltip);
  settingItems.insert(key, qMakePair(category, thumbnail));
  // Has to follow the insert above: SetSettingData looks the key up and ignores one it does not
  // find.
  SetSettingData(key, SettingRole::seID, key);
  LayOutCategories();
  // Both sizes are -1 until RefreshAllThumbnails has worked them out; that call also asks for the
  // visible pictures, so nothing is requested before it.
  if (iconWidth >= 0 && iconHeight >= 0) {
    thumbnail->ShowPlaceholder();
    thumbnail->RequestThumbnail();
  }
  orderedKeys.clear();
}

void SettingsGraphicsScene::SetSettingData(const QString& key, int role, const QVariant& value) {
  const auto entry = settingItems.constFind(key);
  if (entry == settingItems.constEnd() || !entry->second) return;
  SettingThumbnail* thumbnail = entry->second;
  if (role == SettingRole::favs) {
    thumbnail->SetFavorite(value.toBool());
    // A preset that loses its favorite mark while the favorites are shown disappears at once.
    // Other roles are stored without testing the show mode again.
    if (showMode == kShowFavorites && !value.toBool()) {
      thumbnail->hide();
      entry->first->grid->LayOutThumbnails();
      LayOutCategories();
    }
    return;
  }
  thumbnail->setData(role, value);
}

// Everything that refers to the thumbnail is released before the delete: the border, the scroll
// anchor, the spinner count and the grid's lists. The map entry goes last, as the iterator is used
// until then.
void SettingsGraphicsScene::RemoveSetting(const QString& key, bool selectNext) {
  const auto entry = settingItems.find(key);
  if (entry == settingItems.end() || !entry->second) return;
  CategoryObject* category = entry->first;
  SettingThumbnail* thumbnail = entry->second;
  // The border is a child of the thumbnail and would be deleted with it; unparented, it stays in
  // the scene for the next selection.
  if (selectionBorder && selectionBorder->parentItem() == thumbnail) {
    selectionBorder->setParentItem(nullptr);
    selectionBorder->hide();
    currentKey.clear();
  }
  if (scrollAnchor && (scrollAnchor == thumbnail || thumbnail->isAncestorOf(scrollAnchor)))
    scrollAnchor = nullptr;
  if (thumbnail->spinnerItem) SpinnerDeleted();
  ThumbGrid* grid = category->grid;
  // The key's own thumbnail goes, never another of the same name, which
  // the name index may hold instead and which then keeps its place there.
  grid->thumbnails.removeOne(thumbnail);
  if (grid->thumbnailsByName.value(thumbnail->name) == thumbnail) {
    grid->thumbnailsByName.remove(thumbnail->name);
    for (SettingThumbnail* other : grid->thumbnails)
      if (other->name == thumbnail->name) grid->thumbnailsByName.insert(other->name, other);
  }
  removeItem(thumbnail);
  delete thumbnail;
  grid->LayOutThumbnails();
  settingItems.erase(entry);
  orderedKeys.clear();
  LayOutCategories();
  // If the removed preset carried the border, currentKey is empty by now, so the search starts at
  // the first key; otherwise it goes on from the current one.
  if (selectNext) SelectNextSetting();
}

QStringList SettingsGraphicsScene::OrderedSettingKeys() const {
  if (orderedKeys.isEmpty())
    for (const CategoryObject* category : categories) orderedKeys << category->grid->SettingKeys();
  return orderedKeys;
}

void SettingsGraphicsScene::RefreshThumbnail(const QString& key) {
  const auto entry = settingItems.constFind(key);
  if (entry != settingItems.constEnd() && entry->second) entry->second->RequestThumbnail();
}

void SettingsGraphicsScene::toggleNumberOfColumns() {
  // A stored value other than 3 becomes 3, so the setting ends up as 2 or 3.
  columnCount = columnCount == 3 ? 2 : 3;
  QSettings settings;
  WriteSetting(settings, SharedSettings::kPresetNumberColumns, columnCount);
  // The new layout comes first, because picture requests and scrolling go by the thumbnails'
  // positions.
  LayOutCategories();
  RequestVisibleThumbnails();
  UpdateSelectionBorder();
  RevealCurrentSetting();
  update();
}

void SettingsGraphicsScene::collapseAll() {
  for (CategoryObject* category : categories) category->contract();
}

void SettingsGraphicsScene::viewScrolled() {
  // Each scroll renews the stamp, but a running timer is not restarted. With scrolls at 0 and 40
  // ms, the tick at 50 ms finds 10 ms and waits; the one at 100 ms finds 60 ms and acts.
  scrollClock = CurrentClock().ElapsedMs();
  if (!scrollTimer->IsActive()) scrollTimer->Start(kDebounceMs);
}

void SettingsGraphicsScene::triggerNewIconSize() {
  if (CurrentClock().ElapsedMs() - iconSizeClock < kDebounceMs) return;
  iconSizeTimer->Stop();
  // viewWidthChanged describes the latest SetViewWidth call alone, so a resize that ends with a
  // repeated width is not counted.
  if (viewWidthChanged) UsageCounters()[QStringLiteral("VisualBrowser-NewSize")] += 1;
  viewWidthChanged = false;
  RequestVisibleThumbnails();
}

void SettingsGraphicsScene::triggerRectChangeAction() {
  if (CurrentClock().ElapsedMs() - scrollClock < kDebounceMs) return;
  scrollTimer->Stop();
  RequestVisibleThumbnails();
}

void SettingsGraphicsScene::SpinnerCreated() {
  ++spinnerCount;
  if (!spinnerTimer->IsActive()) spinnerTimer->Start(kSpinnerTickMs);
}

void SettingsGraphicsScene::SpinnerDeleted() {
  // Stopping at zero matters: a negative count would miss the test below and leave the timer
  // running. RemoveSetting calls this for a thumbnail that still has a spinner.
  if (spinnerCount > 0) --spinnerCount;
  if (spinnerCount == 0) spinnerTimer->Stop();
}

void SettingsGraphicsScene::animateSpinners() {
  for (const auto& entry : settingItems) {
    QGraphicsPixmapItem* spinner = entry.second ? entry.second->spinnerItem : nullptr;
    // 30 degrees per 80 ms tick makes one turn in 12 ticks, or 960 ms. fmod takes 330 + 30 back to
    // 0, so the angle does not grow.
    if (spinner) spinner->setRotation(std::fmod(spinner->rotation() + 30.0, 360.0));
  }
}
