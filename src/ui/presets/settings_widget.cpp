/*
 * Builds the preset pane and wires its controls to the scene, which shows, filters and selects
 * presets, and to the store, which saves and deletes them. Clicks and search text go straight to
 * one of the two; the scene's signals come back to check the filter buttons and to show or hide
 * the delete button. Undo steps and resets leave as the pane's own signals. A drag of the grip
 * passes through the event filter and ends in a new preferred width, which the destructor stores
 * before it withdraws the scene and the preset source from the objects that point to them.
 */
#include "ui/presets/settings_widget.h"

#include <QEvent>
#include <QFont>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "params/settings_keys.h"
#include "presets/store/settings_manager.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/presets/line_edit_with_button.h"
#include "ui/presets/resize_handler.h"
#include "ui/presets/settings_category_helper.h"
#include "ui/presets/settings_graphics_scene.h"
#include "ui/preview/catalogue_preset_source.h"
#include "ui/preview/thumbnail_factory.h"
#include "ui/services/clock.h"
#include "ui/services/screen_info.h"
#include "ui/window/filter_window.h"

QPointer<SettingsWidget> settingsWidgetInstance;

namespace {

// Holds the closing brace only; a style sheet built from it must open the rule with "QToolButton{"
// first.
const QString kToolButtonSize =
    QStringLiteral("min-width:25px;max-width:25px;min-height:25px;max-height:25px;}");

void Count(const QString& event) { ++UsageCounters()[event]; }

// Qt draws the Active picture while the pointer is over an auto-raised tool button, a setting the
// constructor gives all five of the pane's tool buttons.
QIcon NormalActiveIcon(const QString& normal, const QString& active) {
  QIcon icon;
  icon.addFile(normal, QSize(), QIcon::Normal, QIcon::Off);
  icon.addFile(active, QSize(), QIcon::Active, QIcon::Off);
  return icon;
}

QToolButton* TitleButton(QWidget* parent, const QString& name, const QString& tooltip,
                         const QString& styleSheet) {
  auto* button = new QToolButton(parent);
  button->setIcon(NormalActiveIcon(QStringLiteral(":/icons/%1_normal").arg(name),
                                   QStringLiteral(":/icons/%1_active").arg(name)));
  button->setToolTip(tooltip);
  button->setStyleSheet(styleSheet);
  return button;
}

// The widest the window lets the pane become; none without a filter window.
bool MaxPaneWidth(int* maximum) {
  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  // The cast gives null for a missing main window as well as for one of another type; *maximum is
  // then left as it was.
  auto* window = application ? dynamic_cast<FilterWindow*>(application->MainWindow()) : nullptr;
  if (!window) return false;
  *maximum = window->MaxSettingsPaneWidth();
  return true;
}

}  // namespace

SettingsWidget::SettingsWidget(FilterWindow* parent) : QWidget(parent) {
  InitArtworkResources();
  settingsWidgetInstance = this;
  QSettings settings;
  const QVector<ScreenDescription> screens = CurrentScreenInfo().Screens();
  const int screenWidth = screens.isEmpty() ? 0 : screens.first().geometry.width();
  // A quarter of the first screen's width: 1920 gives 480, and no screen at all gives 0.
  preferredHeight = int(screenWidth * 0.25);
  preferredWidth = ReadIntSetting(settings, SharedSettings::kSettingsWidgetWidth);
  // A stored width of 40 becomes 100, so the size hint starts no lower than the minimum width set
  // next.
  if (preferredWidth <= kMinimumWidth) preferredWidth = kMinimumWidth;
  setMinimumWidth(kMinimumWidth);
  setObjectName(QStringLiteral("SettingsWidget"));

  // The scene reads its column count from the settings itself.
  scene = new SettingsGraphicsScene();
  connect(scene, &SettingsGraphicsScene::AddUndoStep, this, &SettingsWidget::forwardUndoStep);

  view = new QGraphicsView(this);
  // The view does not take ownership of its scene, and this one was made without a parent, so the
  // destructor has to delete it.
  view->setScene(scene);
  view->setStyleSheet(QStringLiteral("QGraphicsView{background-color:#292929; }"));
  // The scene is laid out to the view's width less the scroll bar's: a
  // frame would hide the grids' right edges under the scroll bar.
  view->setFrameShape(QFrame::NoFrame);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  allButton = new QPushButton(tr("All"), this);
  favoritesButton = new QPushButton(tr("Favorites"), this);
  userButton = new QPushButton(tr("User"), this);
  recentButton = new QPushButton(tr("Recent"), this);
  connect(allButton, &QPushButton::clicked, scene, &SettingsGraphicsScene::showAll);
  connect(favoritesButton, &QPushButton::clicked, scene, &SettingsGraphicsScene::showFavorite);
  connect(userButton, &QPushButton::clicked, scene, &SettingsGraphicsScene::showUser);
  connect(recentButton, &QPushButton::clicked, scene, &SettingsGraphicsScene::showRecent);
  setStyleSheet(QStringLiteral("QPushButton:checked{background-color: #999999;color:black}"));
  // The scene's show-mode slots end by naming the mode the buttons show.
  connect(scene, &SettingsGraphicsScene::showModeApplied, this, [] {
    if (settingsWidgetInstance) settingsWidgetInstance->CheckShowModeButton();
  });

  searchField = new LineEditWithButton(this);

  deleteButton = TitleButton(this, QStringLiteral("minus"), tr("Delete the selected preset"),
                             QStringLiteral("QToolButton{\t") + kToolButtonSize);
  connect(scene, &SettingsGraphicsScene::userSettingSelected, this,
          &SettingsWidget::enableDeleteButton);
  connect(scene, &SettingsGraphicsScene::factorySettingSelected, this,
          &SettingsWidget::disableDeleteButton);
  SettingsManager* store = &SettingsManager::Instance();
  connect(deleteButton, &QToolButton::clicked, store, &SettingsManager::deleteSelectedSetting);
  newPresetButton = TitleButton(this, QStringLiteral("plus"), tr("Create a new preset"),
                                QStringLiteral("QToolButton{") + kToolButtonSize);
  // SaveCurrent is overloaded: this picks the form without arguments, and the checked flag that
  // clicked carries is dropped.
  connect(newPresetButton, &QToolButton::clicked, store,
          QOverload<>::of(&SettingsManager::SaveCurrent));
  resetButton = TitleButton(this, QStringLiteral("filterreset"),
                            tr("Reset controls to their default values"),
                            QStringLiteral("QToolButton{") + kToolButtonSize);
  connect(resetButton, &QToolButton::clicked, this, &SettingsWidget::onHomePressed);
  connect(scene, &SettingsGraphicsScene::pressHome, this, &SettingsWidget::onHomePressed);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout();
  column->setSpacing(6);
  outer->addLayout(column);
  for (QPushButton* button : {allButton, favoritesButton, userButton, recentButton})
    button->setCheckable(true);

  auto* title = new QLabel(tr("Presets"), this);
  QFont titleFont = title->font();
  titleFont.setPointSizeF(12.75);
  title->setFont(titleFont);
  // A font size from a style sheet wins over setFont(), so the sheet repeats the size taken from
  // the font, as font-size:12.75pt.
  title->setStyleSheet(QStringLiteral("%1 { font-size:%2pt; %3}")
                           .arg(QStringLiteral("*"))
                           .arg(titleFont.pointSizeF(), 0, 'g')
                           .arg(QString()));

  column->addSpacing(5);
  titleRow = new QHBoxLayout();
  titleRow->setSpacing(0);
  titleRow->addWidget(title);
  titleRow->addStretch(15);
  // Item 2 of the row, after the title and the stretch. disableDeleteButton() and
  // enableDeleteButton() put their spacer at that number and look for it there, so an item added
  // further left means changing both.
  titleRow->addWidget(deleteButton);
  titleRow->addWidget(newPresetButton);
  titleRow->addStretch(1);
  titleRow->addWidget(resetButton);
  column->addLayout(titleRow);
  column->addSpacing(5);

  auto* filterRow1 = new QHBoxLayout();
  filterRow1->setSpacing(6);
  // The stretches 1, 4, 4, 1 aim at four tenths of the width for each button; the second row
  // repeats them so that the four buttons line up in two columns.
  filterRow1->addStretch(1);
  filterRow1->addWidget(allButton, 4);
  filterRow1->addWidget(favoritesButton, 4);
  filterRow1->addStretch(1);
  column->addLayout(filterRow1);
  auto* filterRow2 = new QHBoxLayout();
  filterRow2->setSpacing(6);
  filterRow2->addStretch(1);
  filterRow2->addWidget(userButton, 4);
  filterRow2->addWidget(recentButton, 4);
  filterRow2->addStretch(1);
  column->addLayout(filterRow2);

  auto* searchRow = new QHBoxLayout();
  searchRow->addSpacing(5);
  searchRow->addWidget(searchField);
  collapseAllButton = new QToolButton(this);
  columnsButton = new QToolButton(this);
  searchRow->addWidget(collapseAllButton);
  searchRow->addWidget(columnsButton);
  column->addLayout(searchRow);
  column->addWidget(view);

  // SLOT() turns the signature into text: after a change to the slot's name this still compiles,
  // and the mismatch shows only at run time.
  categoryHelper = new SettingsCategoryHelper(this, scene, SLOT(categoryHelperUpdated(QVariant)));
  categoryHelper->hide();

  allButton->setToolTip(tr("Show all presets, including user presets"));
  favoritesButton->setToolTip(tr("Show presets that have been marked as favorites"));
  userButton->setToolTip(tr("Show user presets"));
  recentButton->setToolTip(tr("Show recently used presets"));

  collapseAllButton->setIcon(NormalActiveIcon(QStringLiteral(":/icons/collapse-all-normal"),
                                              QStringLiteral(":/icons/collapse-all-active")));
  collapseAllButton->setToolTip(tr("Collapse all preset categories"));
  connect(collapseAllButton, &QToolButton::clicked, scene,
          &SettingsGraphicsScene::collapseAll);
  // The scene does the collapsing; this second slot only counts the click.
  connect(collapseAllButton, &QToolButton::clicked, this, &SettingsWidget::collapseAll);

  // Twice: the button gets its icon and tooltip and the stored count stays,
  // except that anything but 2 or 3 becomes 2; neither toggle is the user's.
  toggleNumberOfColumns();
  toggleNumberOfColumns();
  UsageCounters().remove(QStringLiteral("ToggleNumberColumns"));
  connect(columnsButton, &QToolButton::clicked, this, &SettingsWidget::toggleNumberOfColumns);

  CurrentClock().SingleShot(100, this, [this] { recalculateLayout(); });
  view->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  resizeHandle = new ResizeHandler(this);
  resizeHandle->setCursor(Qt::SizeHorCursor);
  // The grip's mouse events now pass through eventFilter() before the grip itself sees them; the
  // whole drag is handled there.
  resizeHandle->installEventFilter(this);
  outer->addWidget(resizeHandle);
  resizeHandle->setMinimumWidth(7);

  for (QToolButton* button :
       {resetButton, deleteButton, newPresetButton, collapseAllButton, columnsButton})
    button->setAutoRaise(true);

  // The source holds a reference to the store, and the factory receives a bare pointer to the
  // source. The source must therefore stay alive until the destructor has withdrawn that pointer.
  presetSource = std::make_unique<CataloguePresetSource>(*store);
  ThumbnailFactory::Instance().SetPresetSource(presetSource.get());
  // Paired with SceneDestroyed() in the destructor.
  store->SetScene(scene);

  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, scene,
          &SettingsGraphicsScene::viewScrolled);
  connect(searchField, &QLineEdit::textChanged, scene,
          &SettingsGraphicsScene::filterTextChanged);
}

SettingsWidget::~SettingsWidget() {
  QSettings settings;
  // The constructor reads this value back as the preferred width of the next browser.
  WriteSetting(settings, SharedSettings::kSettingsWidgetWidth, width());
  // The view lets go first, then the store; only then is the scene gone.
  view->setScene(nullptr);
  SettingsManager::Instance().SceneDestroyed(scene);
  // Deleting the scene also cuts its connections with the buttons, the search field and the scroll
  // bar, which live on until the QWidget base class destroys them.
  delete scene;
  scene = nullptr;
  // A browser made later has put in its own source; a factory already
  // destroyed is not made again.
  ThumbnailFactory* factory = ThumbnailFactory::Existing();
  // The pointer still names this browser here, as a QPointer is cleared only by the base class
  // destructors; it is null when a later browser took it over and has gone. presetSource is
  // destroyed after this body ends, so the factory has to drop it now.
  if (factory && (settingsWidgetInstance.isNull() || settingsWidgetInstance == this))
    factory->SetPresetSource(nullptr);
}

// The width follows the grip: a drag changes preferredWidth and then asks for a new layout.
QSize SettingsWidget::sizeHint() const { return QSize(preferredWidth, preferredHeight); }

void SettingsWidget::SelectSettingByName(const QString& category, const QString& name,
                                         bool isUser) {
  const QString key = SettingsManager::Instance().FindSetting(category, name, isUser);
  // A preset the store does not find clears the selection, so the highlight does not stay on an
  // earlier one.
  if (key.isEmpty()) {
    ClearSelection();
    return;
  }
  scene->HighlightSetting(key);
}

void SettingsWidget::ClearSelection() {
  scene->ClearSelection();
  // With nothing selected there is nothing to delete, so the button goes as well.
  if (settingsWidgetInstance) settingsWidgetInstance->disableDeleteButton();
}

void SettingsWidget::RefreshThumbnails() { scene->RefreshAllThumbnails(); }

void SettingsWidget::SelectNextSetting() { scene->SelectNextSetting(); }

void SettingsWidget::SelectPreviousSetting() { scene->SelectPreviousSetting(); }

void SettingsWidget::ShowAllSettings() {
  // The mode is set here without the scene's showAll slot, so the thumbnails and the filter
  // buttons are brought up to date by hand below.
  scene->showMode = 0;
  scene->update();
  scene->UpdateVisibleSettings(true);
  if (settingsWidgetInstance) settingsWidgetInstance->CheckShowModeButton();
}

// The window calls it after loading the neutral preset, which is then
// revealed too.
void SettingsWidget::UpdateVisibleSettings() { scene->UpdateVisibleSettings(true); }

void SettingsWidget::CheckShowModeButton() {
  // A click on a checkable button flips its check by itself, so a second click on All would leave
  // it unchecked. Clearing all four and then checking one makes the scene's showMode decide alone.
  for (QPushButton* button : {allButton, favoritesButton, userButton, recentButton})
    button->setChecked(false);
  // Mode 1 has no button: like any number not listed, it leaves all four unchecked.
  switch (scene->showMode) {
    case 0: allButton->setChecked(true); break;
    case 2: favoritesButton->setChecked(true); break;
    case 3: userButton->setChecked(true); break;
    case 4: recentButton->setChecked(true); break;
    default: break;
  }
}

void SettingsWidget::recalculateLayout() { scene->LayOutCategories(); }

void SettingsWidget::forwardUndoStep() { emit AddUndoStep(); }

// Reached from the reset button and from the scene's pressHome. Nothing is loaded here; that is up
// to whoever receives the signal.
void SettingsWidget::onHomePressed() { emit LoadNeutralSetting(); }

void SettingsWidget::collapseAll() { Count(QStringLiteral("CollapseAll")); }

void SettingsWidget::toggleNumberOfColumns() {
  // Counts every call, the constructor's two included, which is why the constructor removes the
  // entry afterwards.
  Count(QStringLiteral("ToggleNumberColumns"));
  // 3 becomes 2 and everything else becomes 3, so a stored 5 turns into 3 and, on the next call,
  // into 2.
  scene->columnCount = scene->columnCount == 3 ? 2 : 3;
  QSettings settings;
  WriteSetting(settings, SharedSettings::kPresetNumberColumns, scene->columnCount);
  // The new layout comes first, since the steps after it concern the thumbnails in their new
  // places.
  scene->LayOutCategories();
  scene->RequestVisibleThumbnails();
  scene->UpdateSelectionBorder();
  scene->RevealCurrentSetting();
  scene->update();
  // The button offers the other choice.
  const bool two = scene->columnCount == 2;
  const QString other = two ? QStringLiteral("three_columns") : QStringLiteral("two_columns");
  columnsButton->setIcon(NormalActiveIcon(QStringLiteral(":/icons/%1_normal").arg(other),
                                          QStringLiteral(":/icons/%1_active").arg(other)));
  columnsButton->setToolTip(two ? tr("Show thumbnails in three columns")
                                : tr("Show thumbnails in two columns"));
}

void SettingsWidget::disableDeleteButton() {
  // isVisibleTo() is true for a button that nobody has hidden even while the window is not yet
  // shown, when isVisible() would be false. A button already hidden returns here, so repeated
  // calls insert no second spacer.
  if (!deleteButton->isVisibleTo(this)) return;
  deleteButton->hide();
  // Holds the button's place so the buttons after it stay put.
  titleRow->insertSpacing(2, deleteButton->width());
}

void SettingsWidget::enableDeleteButton() {
  // A button that is not hidden has no spacer standing in for it, so there is nothing to undo.
  if (!deleteButton->isHidden()) return;
  QLayoutItem* item = titleRow->itemAt(2);
  // The test keeps a real widget's item from being removed should no spacer stand at this place.
  // removeItem() only takes the item out of the row; deleting it is left to the caller.
  if (item && item->spacerItem()) {
    titleRow->removeItem(item);
    delete item;
  }
  deleteButton->show();
}

void SettingsWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The scroll bar's width is taken off whether or not the bar is showing, so the thumbnails keep
  // their places when it appears: a view 420 wide with a bar of 17 gives 403.
  scene->SetViewWidth(view->width() - view->verticalScrollBar()->width());
}

bool SettingsWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != resizeHandle) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The attribute doubles as the drag's flag: set by the press, tested by each move and
      // cleared by the release.
      resizeHandle->setAttribute(Qt::WA_MouseTracking, true);
      // Global coordinates, because the grip moves along with the pane's edge and an x relative to
      // the grip would shift during the drag.
      dragStartX = mouse->globalX();
      dragStartWidth = width();
      // The scene gets the press point in the view's coordinates as its scroll anchor; the release
      // clears it.
      scene->SetScrollAnchor(view->mapFromGlobal(mouse->globalPos()));
      break;
    }
    case QEvent::MouseMove: {
      if (!resizeHandle->testAttribute(Qt::WA_MouseTracking)) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Measured from the press and not from the last move, so limits met on the way leave no
      // offset. A press at x 500 on a pane 420 wide and a move to 450 give 370, raised to 400;
      // back at 500 it is 420 again.
      int w = std::max(kNarrowestDragWidth, dragStartWidth + (mouse->globalX() - dragStartX));
      bool goAhead = false;
      if (w >= width()) {
        int maximum = 0;
        // Widening needs the window's limit: without a filter window the pane stays as it is. With
        // a maximum of 600, a wish for 700 becomes 600, and with a maximum of 80 it becomes 100.
        // The result can be below the present width, hence the test for a difference only.
        if (MaxPaneWidth(&maximum)) {
          // A small window gives a maximum below the browser's own minimum.
          w = std::max(kMinimumWidth, std::min(w, maximum));
          goAhead = w != width();
        }
      } else {
        // Narrowing goes on only while the pane is wider than its contents' minimum.
        goAhead = width() > layout()->minimumSize().width();
      }
      if (goAhead && w != width()) {
        // Under a PaneAutoHide parent the geometry is not touched from here; the new width is
        // offered through sizeHint() alone.
        if (!qobject_cast<PaneAutoHide*>(parentWidget()))
          setGeometry(geometry().left(), geometry().top(), w, geometry().height());
        // sizeHint() returns this width, and updateGeometry() makes a parent's layout ask for it
        // again. Without the pair, the next layout pass would work from the old width.
        preferredWidth = w;
        updateGeometry();
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      resizeHandle->setAttribute(Qt::WA_MouseTracking, false);
      scene->scrollAnchor = nullptr;
      break;
    default:
      break;
  }
  // The grip's events are watched, not consumed, so the grip still handles them itself.
  return false;
}

void SettingsWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the area to be redrawn is filled; the child widgets paint on top of it.
  painter.fillRect(event->rect(), QColor(25, 25, 25));
}

namespace {

// The window becomes the browser's Qt parent and thereby deletes it with its other children.
IPresetBrowser* MakeSettingsWidget(FilterWindow* window) { return new SettingsWidget(window); }

}  // namespace

// Hands over the function only; no browser is made here.
void InstallSettingsWidget() { SetPresetBrowserFactory(&MakeSettingsWidget); }
