// SettingsWidget: the preset browser, the filter window's left pane. Every
// preset of the effect as a thumbnail of the current image in collapsible
// categories (the scene), under a title row ("Presets", delete, new preset,
// reset), the All/Favorites/User/Recent filter buttons and a row with the
// search field, collapse-all and the two/three-column toggle; a grip at the
// right edge widens or narrows the pane.
//
// The browser owns its scene: the destructor writes the pane's width, tells
// the preset store to forget the scene and deletes it, so no window leaves
// a scene of pictures behind and the store never reaches a dead one.
// settingsWidgetInstance points at the browser made last while it lives.
//
// The window reaches it through IPresetBrowser (ui/window/preset_browser.h);
// the program installs the factory that makes it (InstallSettingsWidget).
// GUI thread only.
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "ui/window/preset_browser.h"

class FilterWindow;
class LineEditWithButton;
class QGraphicsView;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class ResizeHandler;
class CataloguePresetSource;
class SettingsCategoryHelper;
class SettingsGraphicsScene;
class SettingsGraphicsScene;

class SettingsWidget : public QWidget, public IPresetBrowser {
  Q_OBJECT

 public:
  explicit SettingsWidget(FilterWindow* parent);
  ~SettingsWidget() override;
  SettingsWidget(const SettingsWidget&) = delete;
  SettingsWidget& operator=(const SettingsWidget&) = delete;

  // The window's entry points.
  void SelectSettingByName(const QString& category, const QString& name, bool isUser) override;
  void ClearSelection() override;
  void RefreshThumbnails() override;
  void SelectNextSetting() override;
  void SelectPreviousSetting() override;
  void ShowAllSettings() override;
  void UpdateVisibleSettings() override;
  QWidget* Widget() const override { return const_cast<SettingsWidget*>(this); }

  QSize sizeHint() const override;

  // The parts, for the window and the tests.
  SettingsGraphicsScene* Scene() const { return scene; }
  QGraphicsView* View() const { return view; }
  LineEditWithButton* SearchField() const { return searchField; }
  ResizeHandler* Grip() const { return resizeHandle; }
  QPushButton* AllButton() const { return allButton; }
  QPushButton* FavoritesButton() const { return favoritesButton; }
  QPushButton* UserButton() const { return userButton; }
  QPushButton* RecentButton() const { return recentButton; }
  QToolButton* ColumnsButton() const { return columnsButton; }
  QToolButton* DeleteButton() const { return deleteButton; }
  QToolButton* NewPresetButton() const { return newPresetButton; }
  QToolButton* ResetButton() const { return resetButton; }
  QToolButton* CollapseAllButton() const { return collapseAllButton; }
  QHBoxLayout* TitleRow() const { return titleRow; }
  SettingsCategoryHelper* CategoryHelper() const { return categoryHelper; }
  int PreferredWidth() const { return preferredWidth; }

  // The narrowest the browser gets, by the grip or a stored width.
  static constexpr int kMinimumWidth = 100;
  // A drag never narrows the pane below this.
  static constexpr int kNarrowestDragWidth = 400;

 signals:
  void AddUndoStep();
  void LoadNeutralSetting();

 public slots:
  void recalculateLayout();
  void forwardUndoStep();
  void disableDeleteButton();
  void enableDeleteButton();
  void onHomePressed();
  void toggleNumberOfColumns();

 protected slots:
  void collapseAll();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Unchecks the four filter buttons and checks the show mode's.
  void CheckShowModeButton();

  ResizeHandler* resizeHandle = nullptr;
  int preferredWidth = -1;
  int preferredHeight = -1;
  QGraphicsView* view = nullptr;
  QPushButton* allButton = nullptr;
  QPushButton* favoritesButton = nullptr;
  QPushButton* userButton = nullptr;
  QPushButton* recentButton = nullptr;
  QToolButton* columnsButton = nullptr;
  QToolButton* deleteButton = nullptr;
  QHBoxLayout* titleRow = nullptr;
  LineEditWithButton* searchField = nullptr;

  // Owned by Qt parenthood; kept for the tests and the wiring.
  QToolButton* newPresetButton = nullptr;
  QToolButton* resetButton = nullptr;
  QToolButton* collapseAllButton = nullptr;
  SettingsCategoryHelper* categoryHelper = nullptr;

  // Owned: deleted by the destructor after the store has let go of it.
  SettingsGraphicsScene* scene = nullptr;
  // Where the thumbnail factory finds the presets' files while the browser
  // lives: the store's catalogue.
  std::unique_ptr<CataloguePresetSource> presetSource;

  // The grip's drag: the pointer's x and the browser's width at the press.
  int dragStartX = 0;
  int dragStartWidth = 0;
};

// The browser made last, while it lives; null otherwise.
extern QPointer<SettingsWidget> settingsWidgetInstance;

// The window's factory for its browser (preset_browser.h); the program
// installs it so the window library never links this one.
void InstallSettingsWidget();
