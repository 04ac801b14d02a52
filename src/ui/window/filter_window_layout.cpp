// The window's widget tree, built once before the window is first shown,
// and the pane widths every panel of the right pane sizes itself by.
//
//   main grid (central widget)
//     (0, 0, 1, 1) "leftPane"            the preset browser
//     (0, 1, 1, 2) "centralPanelWidget"  preview column | "rightPane"
//     (1, 0, 1, 2) "mainToolBar"         stretch, toolbar, stretch
//     (1, 2, 1, 1) "bottomRightWidget"   OK, [add], [previous], [all], [next], Cancel
//     (2, 0, 1, 3) "bottomPane"          the batch strip
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/base_graphics_application.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "presets/store/settings_manager.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/notification_panel.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/preview/preview_scene.h"
#include "ui/preview/preview_view.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/services/clock.h"
#include "ui/window/custom_button.h"
#include "ui/window/filter_window.h"
#include "ui/window/preset_browser.h"

namespace {

// Zero or less means no override, and AverageCharWidth then measures the application font. The
// value is shared by the whole process, so a test that sets it has to set it back to 0, or later
// windows keep the forced width.
int charWidthForTesting = 0;

constexpr int kFirstImportDelayMs = 200;
constexpr int kStripItemSize = 75;
constexpr int kStripMinimumHeight = 100;
constexpr int kNotificationMaximumWidth = 800;

// Null comes back both when there is no filter instance and when the filter has no host, so a
// caller needs one test for the two cases.
IHostAdapter* CurrentHost() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? filter->GetHostAdapter() : nullptr;
}

int HostKind() {
  IHostAdapter* host = CurrentHost();
  return host ? host->GetHostKind() : 0;
}

// A batch button: the pictures for rest, hover and (where given) disabled.
QToolButton* MakeBatchButton(const QString& normal, const QString& active, const QString& disabled,
                             const QString& toolTip) {
  QIcon icon;
  icon.addFile(normal, QSize(), QIcon::Normal, QIcon::Off);
  icon.addFile(active, QSize(), QIcon::Active, QIcon::Off);
  // A button without a disabled picture still looks disabled when it is: QIcon then derives a
  // greyed picture from the normal one.
  if (!disabled.isEmpty()) icon.addFile(disabled, QSize(), QIcon::Disabled, QIcon::Off);
  // The button starts without a parent. It gets its owner when BuildBottomRightRow adds it to the
  // row, so a button that is made but not added would belong to nobody.
  auto* button = new QToolButton();
  button->setIcon(icon);
  button->setToolTip(toolTip);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setIconSize(QSize(18, 18));
  // Auto-raise is also what makes the hover picture appear: Qt's common style picks the Active
  // picture only for an auto-raise button under the mouse.
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// External counts as stand-alone here, while BuildUI compares with Standalone alone. An External
// host therefore gets the "Exit" text and the batch arrows, but neither the add button nor the
// menu bar.
bool IsStandaloneHost(IHostAdapter* host) {
  if (!host) return false;
  const int kind = host->GetHostKind();
  return kind == IHostAdapter::Standalone || kind == IHostAdapter::External;
}

// The pane widths are multiples of this number plus a constant, so they grow with the default
// font. It is measured anew on each call, and a font change between two calls gives different
// widths.
int AverageCharWidth() {
  if (charWidthForTesting > 0) return charWidthForTesting;
  return QFontMetrics(QFont()).averageCharWidth();
}

void SetAverageCharWidthForTesting(int width) { charWidthForTesting = width; }

// Style 2 makes AddControlPanel build roll-up panels instead of scroll areas, lets PlaceInPanel
// accept only roll-ups, and selects the factor 0.7 in RightPaneMinimumWidth.
int FilterWindow::LayoutStyle() { return 2; }

// The order matters. The parts are first made without a place, BuildPanes then puts them into the
// grid and installs it as the central widget, and only after that can the code at the end reach
// the grid again. Moving BuildPanes before BuildBatchStrip would wrap a strip that does not exist
// yet.
void FilterWindow::BuildUI() {
  CreateActions();
  toolbar = BuildToolbar();
  BuildPreviewArea();

  centralPanel = new QWidget();
  centralPanel->setObjectName(QStringLiteral("centralPanelWidget"));
  auto* centralLayout = new QHBoxLayout(centralPanel);
  centralLayout->setContentsMargins(1, 0, 1, 1);
  centralLayout->setSpacing(0);

  notificationsHolder = new QWidget();
  notificationsHolder->setObjectName(QStringLiteral("notificationsWidget"));
  notificationsHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* notificationsLayout = new QGridLayout(notificationsHolder);
  notificationPanel = new NotificationPanel(notificationsHolder);
  notificationsLayout->addWidget(notificationPanel, 0, 0);
  notificationPanel->setMaximumWidth(kNotificationMaximumWidth);

  // Without the user folder the window still works, only without the
  // user's presets: say so and go on.
  QString userFolder;
  // The filter's own folder wins. An empty answer, or no filter at all, falls back to the
  // product's folder below UserFolder(). The notification panel has to exist before this point
  // because a failure is shown in it at once.
  if (GeneralFilter* filter = GeneralFilter::Instance()) userFolder = filter->GetUserDataFolder();
  if (userFolder.isEmpty()) userFolder = UserFolder() + QLatin1Char('/') + ProductFolderName();
  if (!BaseGraphicsApplication::MakePath(userFolder)) {
    notificationPanel->SetNotification(
        kNotifyCritical,
        tr("Unable to access user folder '%1'. No user content will be loaded. Check that the user "
           "folder can be accessed and restart the program.")
            .arg(userFolder),
        false, QString());
    notificationPanel->ShowNotification();
  }

  auto* previewColumn = new QVBoxLayout();
  // The preview column has stretch 1 and BuildPanes later appends the right pane with stretch 0,
  // so spare width goes to the preview. Inside the column the view has the stretch and the
  // notification above it takes only the height it needs.
  centralLayout->addLayout(previewColumn, 1);
  previewColumn->addWidget(notificationsHolder, 0);
  notificationPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (previewView) previewColumn->addWidget(previewView, 1);

  // The toolbar row under the preview, named for the style sheet.
  toolbarRow = new QWidget();
  toolbarRow->setObjectName(QStringLiteral("mainToolBar"));
  toolbarRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* toolbarRowLayout = new QHBoxLayout(toolbarRow);
  // The equal stretches on both sides keep the toolbar centred, whatever the width of the row.
  toolbarRowLayout->addStretch();
  if (toolbar) toolbarRowLayout->addWidget(toolbar);
  toolbarRowLayout->addStretch();

  auto* rightInnerLayout = new QVBoxLayout();
  rightInnerLayout->setSpacing(0);
  rightPaneWidget = new QWidget(this);
  rightPaneWidget->setObjectName(QStringLiteral("rightPaneWidget"));
  auto* rightLayout = new QVBoxLayout(rightPaneWidget);
  rightLayout->setSpacing(0);
  rightLayout->setContentsMargins(1, 0, 0, 0);
  rightPaneWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  rightLayout->addLayout(rightInnerLayout);

  // The import needs the preferences dialog; without one it waits for a
  // later start, and "User Settings Imported" stays false.
  const bool imported = ReadBoolSetting(QSettings(), SharedSettings::kUserSettingsImported);
  // The conditions are tested now, while the window is being built; the import itself runs later
  // from the clock, after BuildUI has had the chance to finish.
  if (!imported && preferencesAction && preferencesAction->isEnabled())
    CurrentClock().SingleShot(kFirstImportDelayMs, this, [this] { runUserSettingsImport(); });

  // The store is made on the first save, not while the window builds.
  connect(this, &FilterWindow::SaveCurrentSettings, this,
          [] { SettingsManager::Instance().SaveCurrent(); });

  BuildSettingsPane();
  PlaceNavigatorPane();
  BuildControls();

  if (previewScene && navigator)
    connect(previewScene, &Preview::PreviewProcessingDone, navigator,
            &ThumbnailWidget::PreviewRenderingDone);
  if (parameterPane) rightInnerLayout->addWidget(parameterPane);

  BuildBottomRightRow();
  BuildBatchStrip();
  BuildPanes();
  ConnectViewParts();
  // A window that defers the choice skips it here. Otherwise it comes after ConnectViewParts, so
  // the signals between scene, navigator and view are already connected when the tool is set.
  if (!DefersInitialTool()) ChooseInitialTool();

  // The cast is unchecked and relies on BuildPanes having installed a QGridLayout as the central
  // widget's layout. Another layout type there would need a change here as well.
  auto* grid = static_cast<QGridLayout*>(centralWidget()->layout());
  grid->addWidget(bottomRightWidget, 1, 2);
  grid->setColumnStretch(0, 0);
  // Column 1 and row 0 take the spare room. Column 2 keeps the minimum width of the OK and Cancel
  // row, and the batch strip's row 2 stays at Qt's default stretch of 0.
  grid->setColumnStretch(1, 10);
  grid->setColumnStretch(2, 0);
  grid->setRowStretch(0, 10);
  grid->setRowStretch(1, 0);

  const int kind = HostKind();
  if (kind == IHostAdapter::Standalone) MakeFileShortcuts(Qt::WidgetWithChildrenShortcut);
  menuBar()->setVisible(kind == IHostAdapter::Standalone);
}

// Buttons are created first and laid out at the end, because the order on screen differs from the
// order of creation. The batch buttons are optional, so the layout step tests each pointer and a
// plugin host ends up with OK and Cancel alone.
void FilterWindow::BuildBottomRightRow() {
  bottomRightWidget = new QWidget();
  bottomRightWidget->setObjectName(QStringLiteral("bottomRightWidget"));
  // The same width the right pane is sized by, so the buttons line up under that pane.
  bottomRightWidget->setMinimumWidth(RightPaneWidth());
  auto* row = new QHBoxLayout(bottomRightWidget);

  const QString buttonStyle = FontSizeStyleSheet(QStringLiteral("QPushButton"), 14, QString());
  okButton = new QPushButton(tr("OK"));
  okButton->setObjectName(QStringLiteral("mainOKButton"));
  okButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  okButton->setStyleSheet(buttonStyle);
  connect(okButton, &QPushButton::clicked, this, &FilterWindow::OnOk);

  IHostAdapter* host = CurrentHost();
  const bool standalone = IsStandaloneHost(host);
  cancelButton = new QPushButton(standalone ? tr("Exit") : tr("Cancel"));
  cancelButton->setObjectName(QStringLiteral("mainCancelButton"));
  connect(cancelButton, &QPushButton::clicked, this, &FilterWindow::OnCancel);
  cancelButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  cancelButton->setStyleSheet(buttonStyle);
  row->addWidget(okButton);

  // IsStandaloneHost is true only for a host that is not null, which is why host is used below
  // without another test.
  if (standalone) {
    QToolButton* next = MakeBatchButton(
        QStringLiteral(":icons/RightArrow_Normal"), QStringLiteral(":icons/RightArrow_Hover"),
        QStringLiteral(":icons/RightArrow_Disabled"), tr("Move to the next image in the batch"));
    connect(next, &QToolButton::clicked, this, &FilterWindow::MoveNext);
    QToolButton* previous = MakeBatchButton(
        QStringLiteral(":icons/LeftArrow_Normal"), QStringLiteral(":icons/LeftArrow_Hover"),
        QStringLiteral(":icons/LeftArrow_Disabled"), tr("Move to the previous image in the batch"));
    connect(previous, &QToolButton::clicked, this, &FilterWindow::MovePrevious);
    QToolButton* all = MakeBatchButton(
        QStringLiteral(":icons/SelectAllNone_Normal"), QStringLiteral(":icons/SelectAllNone_Hover"),
        QString(), tr("Select or deselect all images in the batch"));
    connect(all, &QToolButton::clicked, this, &FilterWindow::SelectAllNone);
    nextButton = next;
    previousButton = previous;
    selectAllButton = all;
    // Only the stand-alone program adds files; another kind would leave the
    // button without a place and without an owner.
    if (host->GetHostKind() == IHostAdapter::Standalone) {
      QToolButton* add =
          MakeBatchButton(QStringLiteral(":/icons/plus_normal"), QStringLiteral(":/icons/plus_active"),
                          QString(), tr("Add new image(s) to batch"));
      connect(add, &QToolButton::clicked, this, &FilterWindow::showFileOpen);
      addButton = add;
    }
  }

  okButton->setDefault(true);
  UpdateOkCancelButtons();

  if (addButton) row->addWidget(addButton);
  if (previousButton) row->addWidget(previousButton);
  if (selectAllButton) row->addWidget(selectAllButton);
  if (nextButton) row->addWidget(nextButton);
  row->addWidget(cancelButton);
}

// Has to run before BuildPanes, which wraps the strip in its auto-hiding pane and sets its minimum
// height. The maximum follows the window's height in resizeEvent.
void FilterWindow::BuildBatchStrip() {
  batchStrip = new MultipleThumbnailsWidget(this, kStripItemSize, 0.0f, 1, false, 0, false);
  batchStrip->setToolTip(
      tr("Select the photo to process. Use the %1 and Shift keys to select multiple photos.")
          .arg(tr("Ctrl")));
  connect(batchStrip, &MultipleThumbnailsWidget::CurrentItemChangedSignal, this,
          &FilterWindow::UpdateForNewImageSelected);
  connect(batchStrip, &MultipleThumbnailsWidget::MaximumItemSizeChanged, this,
          &FilterWindow::MaximumItemSizeChanged);
  connect(batchStrip, &MultipleThumbnailsWidget::removeSelected, this,
          &FilterWindow::removeSelected);
  connect(batchStrip, &MultipleThumbnailsWidget::droppedData, this, &FilterWindow::urlsDropped);
  // BuildBottomRightRow made the same call before the strip was assigned; this one runs with the
  // strip in place.
  UpdateOkCancelButtons();
}

void FilterWindow::BuildPanes() {
  auto* grid = new QGridLayout();
  grid->setSpacing(0);
  grid->setContentsMargins(0, 0, 0, 0);

  // The program's browser comes from the factory it installed; a test's
  // fake browser stays. A window without either keeps the pane empty.
  QWidget* browserWidget = presetBrowser->Widget();
  // Three conditions guard the factory: the current browser has no widget, it is still the
  // window's own placeholder, and no browser was made before. If the factory's browser has no
  // widget either, the block below still supplies an empty pane.
  if (!browserWidget && presetBrowser == noBrowser_.get() && !madeBrowser_) {
    if (PresetBrowserFactory factory = InstalledPresetBrowserFactory()) {
      if (IPresetBrowser* made = factory(this)) {
        browserWidget = made->Widget();
        madeBrowser_ = browserWidget;
        SetPresetBrowser(made);
      }
    }
  }
  if (!browserWidget) {
    browserWidget = new QWidget(this);
    browserWidget->setObjectName(QStringLiteral("presetBrowserPane"));
    // The browser's own width, so the pane keeps the browser's place.
    browserWidget->setMinimumWidth(LeftPaneWidth());
  }
  presetBrowserWidget = browserWidget;
  // The browser asks for an undo step and the neutral setting by signals of
  // these names; a pane without them has nothing to connect.
  const QMetaObject* browserMeta = browserWidget->metaObject();
  // The browser is known here only as a QWidget, so its signals are looked up by text. The
  // signature must be in Qt's normalized form, without spaces, or the index is -1 and the
  // connection is skipped.
  if (browserMeta->indexOfSignal("AddUndoStep()") >= 0)
    connect(browserWidget, SIGNAL(AddUndoStep()), this, SLOT(AddStepToUndoStack()));
  if (browserMeta->indexOfSignal("LoadNeutralSetting()") >= 0)
    connect(browserWidget, SIGNAL(LoadNeutralSetting()), this, SLOT(LoadNeutralSettings()));
  ConnectPresetSignals();

  leftPane = new PaneAutoHide(this, PaneAutoHide::kLeft, browserWidget, QStringLiteral("leftPane"));
  grid->addWidget(leftPane, 0, 0, 1, 1);
  grid->addWidget(centralPanel, 0, 1, 1, 2);

  rightPane =
      new PaneAutoHide(this, PaneAutoHide::kRight, rightPaneWidget, QStringLiteral("rightPane"));
  // The right pane goes into the central panel's row, not into the grid, so it sits beside the
  // preview and shares grid row 0 with it.
  centralPanel->layout()->addWidget(rightPane);

  grid->addWidget(toolbarRow, 1, 0, 1, 2);

  auto* central = new QWidget();
  // setLayout makes central the parent of the widgets already in the grid. Widgets added
  // afterwards, such as the batch pane and the OK row, are given that parent as they are added.
  central->setLayout(grid);
  setCentralWidget(central);

  batchPane = new PaneAutoHide(this, PaneAutoHide::kBottom, batchStrip, QStringLiteral("bottomPane"));
  grid->addWidget(batchPane, 2, 0, 1, 3);
  batchStrip->setMinimumHeight(kStripMinimumHeight);
  batchPane->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
  IHostAdapter* host = CurrentHost();
  // The strip is of use only with a choice of images: a stand-alone host with one image hides it,
  // with two it stays. A plugin host hides it whatever the count.
  if (!host || host->GetHostKind() == IHostAdapter::Plugin || host->GetImageCount() < 2)
    batchPane->hide();
}

// Links the view parts both ways: the scene reports its visible rectangle to the navigator, and
// the navigator asks the view to recenter. Each link tests both of its ends, so a window built
// without one part loses only the links of that part.
void FilterWindow::ConnectViewParts() {
  if (previewScene && navigator) {
    connect(previewScene, &Preview::CurrentRectangleChanged, navigator,
            &ThumbnailWidget::setCurrentRectangle);
  }
  if (previewScene)
    connect(previewScene, &Preview::CurrentZoomChanged, this, &FilterWindow::newZoomValueSetInScene);
  if (navigator && previewView)
    connect(navigator, &ThumbnailWidget::viewRecentered, previewView, &PreviewView::recenterView);
  if (zoomToolButton && previewView)
    connect(zoomToolButton, &CustomButton::doubleClicked, previewView, &PreviewView::ZoomOneToOne);
}

// The hand is the fallback when there is no filter, no preference or no in-preview button. If the
// filter prefers the in-preview tool but its button is disabled, neither call is made and the tool
// stays as it was.
void FilterWindow::ChooseInitialTool() {
  GeneralFilter* general = GeneralFilter::Instance();
  std::shared_ptr<Filter> filter = general ? general->GetFilter() : nullptr;
  if (filter && filter->PrefersInPreviewTool() && inPreviewButton) {
    if (inPreviewButton->isEnabled()) setInPreviewTool();
  } else {
    setHandDrag();
  }
}

// With an average character width of 7 the left pane is 7 * 15 + 200 = 305 wide, the spacing 14,
// the right pane 7 * 21 + 280 = 427 and its inner width 427 - 14 = 413.
int FilterWindow::LeftPaneWidth() { return AverageCharWidth() * 15 + 200; }
int FilterWindow::PaneSpacing() { return AverageCharWidth() * 2; }
int FilterWindow::RightPaneWidth() { return AverageCharWidth() * 21 + 280; }
int FilterWindow::RightPaneMinimumWidth() {
  // The cast cuts the fraction off: 427 * 0.7 = 298.9 gives 298.
  return static_cast<int>(RightPaneWidth() * (LayoutStyle() == 2 ? 0.7 : 0.8));
}
int FilterWindow::RightPaneInnerWidth() { return RightPaneWidth() - PaneSpacing(); }
