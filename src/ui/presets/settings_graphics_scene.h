// SettingsGraphicsScene: the preset browser's scene. One CategoryObject per
// preset category, each with a ThumbGrid of SettingThumbnail items, kept
// sorted by lower-cased title and name. The preset store fills and edits it
// through its SettingsScene interface; the browser widget owns it and shows
// it in its view.
//
// Layout, selection, show modes and picture requests work on the members
// below; items reach their scene through Of(). Pictures come through a
// BrowserThumbnailSource, time and timers through the clock service. Width
// and scroll changes are debounced by 50 ms before pictures are asked for.
// GUI thread only.
#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <cstdint>
#include <memory>

#include "presets/store/settings_scene.h"

class BrowserThumbnailSource;
class CategoryObject;
class ClockTimer;
class IHostAdapter;
class QGraphicsItem;
class QGraphicsRectItem;
class SelectionBorder;
class SettingThumbnail;

namespace SettingRole {
constexpr int kccl = FourCC("kccl");  // int: column in the grid row; -1 while hidden
}  // namespace SettingRole

// Show modes (SettingsGraphicsScene::showMode).
enum BrowserShowMode : int {
  kShowAll = 0,
  kShowMedium = 1,
  kShowFavorites = 2,
  kShowUser = 3,
  kShowRecent = 4,
};

class SettingsGraphicsScene : public QGraphicsScene, public SettingsScene {
  Q_OBJECT

 public:
  // columnCount from "PresetNumberColumns"; pictures from source (not owned;
  // null: the process-wide thumbnail factory).
  explicit SettingsGraphicsScene(BrowserThumbnailSource* source = nullptr,
                                 QObject* parent = nullptr);
  ~SettingsGraphicsScene() override;

  // The browser scene an item lives in; null for none.
  static SettingsGraphicsScene* Of(const QGraphicsItem* item);

  // SettingsScene
  void AddSetting(const QString& key, const QString& category, const QString& name,
                  const QString& tooltip) override;
  void SetSettingData(const QString& key, int role, const QVariant& value) override;
  void RemoveSetting(const QString& key, bool selectNext) override;
  void RemoveAllSettings() override;
  QStringList OrderedSettingKeys() const override;
  void RefreshThumbnail(const QString& key) override;
  QString SelectedSettingKey() const override { return currentKey; }

  // Layout (sizes in scene units).
  // Stacks the visible categories from y = 3 and sets the scene rectangle.
  void LayOutCategories();
  // Creates the hidden border when missing and sizes it to a 5-unit frame.
  void UpdateSelectionBorder();
  // Shows the selection on key's thumbnail (expanding its category)
  // without loading the preset.
  void HighlightSetting(const QString& key);
  // Expands currentKey's category and scrolls its thumbnail into view.
  void RevealCurrentSetting();
  bool IsAnyCategoryAnimating() const;
  bool MatchesShowMode(const SettingThumbnail* thumbnail) const;
  // Shows and hides every thumbnail by the show mode (and the search).
  void UpdateVisibleSettings(bool reveal);
  // A new picture size from the current image; every thumbnail back to the
  // placeholder, the visible ones asked for again.
  void RefreshAllThumbnails();
  void SetViewWidth(int width);
  // Picks the item under position (view coordinates) to keep in place
  // while the pane is resized.
  void SetScrollAnchor(const QPoint& position);
  // Asks for the pictures of the thumbnails in the first view that belong
  // to expanded, idle categories.
  void RequestVisibleThumbnails();
  // Empties currentKey and hides the border (the widget's ClearSelection).
  void ClearSelection();

  // Items' helpers.
  void InsertCategory(CategoryObject* category);
  CategoryObject* FindCategory(const QString& title) const;
  // The one band behind the hovered category header, made on first use and
  // owned by this scene; categories only parent and unparent it.
  QGraphicsRectItem* HeaderHighlight();
  QGraphicsRectItem* ExistingHeaderHighlight() const { return headerHighlight; }
  // The press-to-select rule: a new key becomes current, is highlighted and
  // is loaded one event-loop turn later.
  void PressSelect(const SettingThumbnail* thumbnail);
  // Both the key's category and its thumbnail are shown (a collapsed
  // category counts as shown).
  bool IsKeyVisible(const QString& key) const;
  // Spinners call these so the spinner timer runs exactly while one exists.
  void SpinnerCreated();
  void SpinnerDeleted();
  // The file-drop rule: files are taken only in stand-alone use (host kind 1).
  static bool AcceptsFileDrops(bool hasUrls);
  // Hands dropped files to the main window's urlsDropped.
  static void DeliverDroppedUrls(const QList<QUrl>& urls);
  // The host adapter of the process-wide filter; null without one.
  static IHostAdapter* Host();
  BrowserThumbnailSource& ThumbnailSource() const { return *thumbnailSource; }

  // The scene's state, read by the items and the browser widget.
  QList<CategoryObject*> categories;  // display order
  int showMode = kShowAll;
  int mediumFilter = 0;
  QString currentKey;
  SelectionBorder* selectionBorder = nullptr;
  QString pendingDeleteKey;
  int navigationColumn = -1;
  int64_t iconSizeClock = -1;  // clock-service ms of the last width change
  int64_t scrollClock = -1;    // clock-service ms of the last scroll
  float thumbnailScale = 1.0f;
  double iconWidth = -1;
  double iconHeight = -1;
  QMap<QString, QPair<CategoryObject*, SettingThumbnail*>> settingItems;
  QMap<CategoryObject*, bool> expandedBeforeSearch;
  QString searchText;
  int viewWidth = -1;
  bool revealPending = false;
  int columnCount = 2;
  QList<CategoryObject*> autoExpanded;
  QGraphicsItem* scrollAnchor = nullptr;
  int scrollAnchorOffset = 0;
  bool viewWidthChanged = false;

  // Timers, public for the tests that drive them.
  ClockTimer& IconSizeTimer() const { return *iconSizeTimer; }
  ClockTimer& ScrollTimer() const { return *scrollTimer; }
  ClockTimer& SpinnerTimer() const { return *spinnerTimer; }
  int SpinnerCount() const { return spinnerCount; }

 signals:
  void AddUndoStep();
  void userSettingSelected();
  void factorySettingSelected();
  void pressHome();
  // After a show-mode change: the browser checks the filter button of the
  // mode (none for one medium).
  void showModeApplied(int showMode);

 public slots:
  void showAll() override;
  void categoryHelperUpdated(QVariant medium);
  void showFavorite();
  void showUser() override;
  void showRecent();
  void forwardSelection();
  void SelectSetting(const QString& key) override;
  void SelectNextSetting();
  void SelectPreviousSetting();
  void SelectSettingUp();
  void SelectSettingDown();
  void deleteSettingNow();
  void viewScrolled();
  void triggerNewIconSize();
  void triggerRectChangeAction();
  void filterTextChanged(const QString& text);
  void collapseAll();
  void toggleNumberOfColumns();

 private slots:
  void animateSpinners();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetShowMode(int mode);
  // Down (+1) or Up (-1), keeping the column across rows.
  void MoveVertically(int step);
  // Posts one forwardSelection; later selections in the same turn join it.
  void PostForwardSelection();
  // Deletes every item, keeping the header band, the selection key, the
  // show mode, the search text, the columns and the icon size.
  void ClearItems();

  BrowserThumbnailSource* thumbnailSource = nullptr;
  mutable QStringList orderedKeys;  // empty: rebuilt on the next request
  std::unique_ptr<ClockTimer> iconSizeTimer;
  std::unique_ptr<ClockTimer> scrollTimer;
  std::unique_ptr<ClockTimer> spinnerTimer;
  int spinnerCount = 0;
  bool forwardPending = false;
  QGraphicsRectItem* headerHighlight = nullptr;
};
