// Which preset is selected and which are shown: selecting and loading one
// turn later, the arrow keys and the next and previous commands, deleting
// from the context menu, the show modes and the search.
#include <QKeyEvent>

#include "presets/store/settings_manager.h"
#include "ui/presets/category_object.h"
#include "ui/presets/setting_thumbnail.h"
#include "ui/presets/settings_graphics_scene.h"
#include "ui/presets/settings_search.h"
#include "ui/services/clock.h"

namespace {

// The visible key after a vertical move from column, by the rules of the
// Down and Up keys; empty for none. step is +1 (down) or -1 (up).
QString VerticalChoice(const SettingsGraphicsScene& scene, const QStringList& keys, int start,
                       int step, int column, const CategoryObject* currentCategory) {
  // The first visible key in the wanted column wins. In the current category other columns are
  // passed over; in another category chosen follows along until its last key. Going down in column
  // 2 into a category with just two visible thumbnails, in columns 0 and 1, returns the one in
  // column 1.
  QString chosen;
  for (int i = start; i >= 0 && i < keys.size(); i += step) {
    const auto entry = scene.settingItems.value(keys[i]);
    // This test also proves both pointers of the entry non-null, which the next lines rely on.
    if (!scene.IsKeyVisible(keys[i])) continue;
    if (entry.second->data(SettingRole::kccl).toInt() == column) return keys[i];
    if (entry.first == currentCategory) continue;
    chosen = keys[i];
    const int next = i + step;
    if (next < 0 || next >= keys.size() || scene.settingItems.value(keys[next]).first != entry.first)
      return chosen;
  }
  return chosen;
}

}  // namespace

bool SettingsGraphicsScene::IsKeyVisible(const QString& key) const {
  const auto entry = settingItems.value(key);
  return entry.first && entry.second && entry.first->isVisible() &&
         entry.second->isVisibleTo(entry.first);
}

void SettingsGraphicsScene::PressSelect(const SettingThumbnail* thumbnail) {
  SelectSetting(thumbnail->Key());
}

void SettingsGraphicsScene::SelectSetting(const QString& key) {
  // Selecting the current preset again does not reload it.
  if (key == currentKey) return;
  currentKey = key;
  HighlightSetting(key);
  PostForwardSelection();
  // A plain selection forgets the remembered column; MoveVertically sets it again afterwards when
  // it has to last.
  navigationColumn = -1;
}

void SettingsGraphicsScene::PostForwardSelection() {
  if (forwardPending) return;
  forwardPending = true;
  CurrentClock().SingleShot(0, this, [this] { forwardSelection(); });
}

void SettingsGraphicsScene::forwardSelection() {
  // Cleared before the load, so that a selection made while loading can post a new call.
  forwardPending = false;
  // The key current now: several selections in one turn load once.
  if (currentKey.isEmpty()) return;
  SettingsManager::Instance().LoadSetting(currentKey, false);
  emit AddUndoStep();
}

void SettingsGraphicsScene::SelectNextSetting() {
  const QStringList keys = OrderedSettingKeys();
  // With no current key indexOf gives -1 and the search starts at 0. With A, B and C visible and C
  // current, start is 3, the first loop finds nothing and the second wraps to A.
  const int start = keys.indexOf(currentKey) + 1;
  QString chosen;
  for (int i = start; i < keys.size() && chosen.isEmpty(); ++i)
    if (IsKeyVisible(keys[i])) chosen = keys[i];
  for (int i = 0; i < keys.size() && chosen.isEmpty(); ++i)
    if (IsKeyVisible(keys[i])) chosen = keys[i];
  if (!chosen.isEmpty()) {
    SelectSetting(chosen);
    return;
  }
  // Nothing is visible in this mode: the scene returns to showing all presets and selects none.
  emit pressHome();
  showMode = kShowAll;
  update();
  UpdateVisibleSettings(true);
  emit showModeApplied(showMode);
}

void SettingsGraphicsScene::SelectPreviousSetting() {
  const QStringList keys = OrderedSettingKeys();
  const int index = keys.indexOf(currentKey);
  // Without a current key the search starts at the last one. From index 0 start is -1, so the
  // first loop is skipped and the second wraps to the end.
  const int start = index < 0 ? keys.size() - 1 : index - 1;
  QString chosen;
  for (int i = start; i >= 0 && chosen.isEmpty(); --i)
    if (IsKeyVisible(keys[i])) chosen = keys[i];
  for (int i = keys.size() - 1; i >= 0 && chosen.isEmpty(); --i)
    if (IsKeyVisible(keys[i])) chosen = keys[i];
  if (!chosen.isEmpty()) SelectSetting(chosen);
}

void SettingsGraphicsScene::MoveVertically(int step) {
  const QStringList keys = OrderedSettingKeys();
  const auto current = settingItems.value(currentKey);
  int column = navigationColumn;
  // -1 means that no vertical run is under way, so the column comes from the current thumbnail, or
  // is 0 without one.
  if (column == -1) {
    column = current.second ? current.second->data(SettingRole::kccl).toInt() : 0;
    navigationColumn = column;
  }
  const int index = keys.indexOf(currentKey);
  const int start = index < 0 ? (step > 0 ? 0 : keys.size() - 1) : index + step;
  QString chosen = VerticalChoice(*this, keys, start, step, column, current.first);
  if (chosen.isEmpty())
    chosen = VerticalChoice(*this, keys, step > 0 ? 0 : keys.size() - 1, step, column, current.first);
  if (chosen.isEmpty()) return;
  SelectSetting(chosen);
  // SelectSetting has just reset the column. If the move from column 2 had to land in column 1,
  // the 2 is put back, so the next Down or Up aims for column 2 again.
  if (settingItems.value(chosen).second->data(SettingRole::kccl).toInt() != column)
    navigationColumn = column;
}

void SettingsGraphicsScene::SelectSettingDown() { MoveVertically(+1); }

void SettingsGraphicsScene::SelectSettingUp() { MoveVertically(-1); }

// The base handler is not called, so the scene passes no key presses on to a focused item; keys
// not handled here are ignored and can travel on to the view's parents.
void SettingsGraphicsScene::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Up:
      event->accept();
      // Holding a key moves once.
      if (event->isAutoRepeat()) return;
      if (event->key() == Qt::Key_Right) SelectNextSetting();
      if (event->key() == Qt::Key_Left) SelectPreviousSetting();
      if (event->key() == Qt::Key_Down) SelectSettingDown();
      if (event->key() == Qt::Key_Up) SelectSettingUp();
      return;
    case Qt::Key_Save:
      event->accept();
      SettingsManager::Instance().SaveCurrent(false);
      return;
    default:
      event->ignore();
  }
}

void SettingsGraphicsScene::deleteSettingNow() {
  const QString key = pendingDeleteKey;
  // Emptied before the deletion, so a second call has no key left to delete.
  pendingDeleteKey.clear();
  if (key.isEmpty()) return;
  SettingsManager::Instance().DeleteSetting(key, false, true);
}

void SettingsGraphicsScene::SetShowMode(int mode) {
  showMode = mode;
  update();
  UpdateVisibleSettings(true);
  // Emitted last, when the thumbnails already match the mode, and also when the mode is the same
  // as before.
  emit showModeApplied(showMode);
}

void SettingsGraphicsScene::showAll() { SetShowMode(kShowAll); }

void SettingsGraphicsScene::categoryHelperUpdated(QVariant medium) {
  // Has to be set first, because SetShowMode filters by it at once.
  mediumFilter = medium.toInt();
  SetShowMode(kShowMedium);
}

void SettingsGraphicsScene::showFavorite() { SetShowMode(kShowFavorites); }

void SettingsGraphicsScene::showUser() { SetShowMode(kShowUser); }

void SettingsGraphicsScene::showRecent() { SetShowMode(kShowRecent); }

void SettingsGraphicsScene::filterTextChanged(const QString& text) {
  update();
  searchText = text.trimmed();
  if (searchText.isEmpty()) {
    // searchText is already empty here, so UpdateVisibleSettings does not call back into this
    // method.
    UpdateVisibleSettings(false);
    const QMap<CategoryObject*, bool> before = expandedBeforeSearch;
    expandedBeforeSearch.clear();
    for (auto it = before.begin(); it != before.end(); ++it) {
      // Each category returns to the state it had before the search began.
      if (it.value())
        it.key()->expand();
      else
        it.key()->contract();
    }
    return;
  }
  const QStringList terms = SplitSearchTerms(searchText);
  if (terms.isEmpty()) return;
  // Taken at the first search text only. Later changes to the text find the map filled and so do
  // not record the categories that the search itself has expanded.
  if (expandedBeforeSearch.isEmpty())
    for (CategoryObject* category : categories) expandedBeforeSearch.insert(category, !category->isCollapsed());
  for (const auto& entry : settingItems) {
    SettingThumbnail* thumbnail = entry.second;
    // Thumbnails outside the show mode are left as they are, so a match in the text cannot bring
    // them back.
    if (!thumbnail || !MatchesShowMode(thumbnail)) continue;
    const QString searched = PresetSearchText(entry.first->title, thumbnail->name, thumbnail->tooltip);
    // Set both ways, so a thumbnail hidden by the previous text reappears when it matches the new
    // one.
    thumbnail->setVisible(MatchesAnySearchTerm(searched, terms));
  }
  LayOutCategories();
  // Follows the layout, which settles which categories are visible.
  for (CategoryObject* category : categories)
    if (category->isVisible()) category->expand();
  RequestVisibleThumbnails();
}
