// The window's actions and keyboard shortcuts, and the toolbar under the
// preview: in-preview tool, split box, Before, upload and help.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "params/settings_keys.h"
#include "share/flickr_endpoints.h"
#include "ui/window/custom_button.h"
#include "ui/window/filter_window.h"

namespace {

// Normal and Active pictures, state Off; a third file, when given, is the
// checked (Normal, On) picture.
QIcon ToolIcon(const QString& normal, const QString& active, const QString& checked = QString()) {
  // Without a third file a checked button has no On picture of its own, and QIcon falls back to
  // the Off ones.
  QIcon icon;
  icon.addFile(normal, QSize(), QIcon::Normal, QIcon::Off);
  icon.addFile(active, QSize(), QIcon::Active, QIcon::Off);
  if (!checked.isEmpty()) icon.addFile(checked, QSize(), QIcon::Normal, QIcon::On);
  return icon;
}

// The texts come through tr, so a translation may name the keys in the form the platform shows to
// its users.
QKeySequence NativeKeys(const QString& text) { return QKeySequence(text, QKeySequence::NativeText); }

}  // namespace

// The position in this list is the split mode's number: the combo box adds its items in this
// order, and HandleSplitModeChange turns the chosen index straight into a mode. Index 2, for
// example, is the original on the left. Reordering the paths without the modes would show the
// wrong picture for a split. The list is built on the first call and lives until the program ends,
// so the reference stays valid.
const QStringList& SplitModeIconPaths() {
  // By split mode: none, original on top, on the left, at the bottom, on the
  // right. A = the original, named first where it comes first.
  static const QStringList paths = {
      QStringLiteral(":/icons/split_none_24_normal.png"),
      QStringLiteral(":/icons/split_horizontal_AB_24_normal.png"),
      QStringLiteral(":/icons/split_vertical_AB_24_normal.png"),
      QStringLiteral(":/icons/split_horizontal_BA_24_normal.png"),
      QStringLiteral(":/icons/split_vertical_BA_24_normal.png"),
  };
  return paths;
}

// Must run before BuildToolbar, which uses helpAction and preferencesAction without a null check,
// and before BuildNavigatorPane, which puts the zoom actions on its buttons and adds its menu
// entries to zoomActionGroup.
void FilterWindow::CreateActions() {
  zoomActionGroup = new QActionGroup(this);
  // Checking one action of the group unchecks the others, so at most one zoom is marked at a time.
  zoomActionGroup->setExclusive(true);

  oneToOneAction = new QAction(tr("1:1"), this);
  oneToOneAction->setToolTip(tr("Zoom to the actual pixels"));
  oneToOneAction->setCheckable(true);
  fitAction = new QAction(tr("Fit"), this);
  fitAction->setToolTip(tr("Shrink the image to fit in the preview window"));
  fitAction->setCheckable(true);
  zoomActionGroup->addAction(fitAction);
  zoomActionGroup->addAction(oneToOneAction);

  zoomInAction = new QAction(tr("Zoom In"), this);
  zoomInAction->setIcon(ToolIcon(QStringLiteral(":/icons/magnifying_glass_zoom_in_24_normal.png"),
                                 QStringLiteral(":/icons/magnifying_glass_zoom_in_24_active.png")));
  zoomInAction->setToolTip(tr("Zoom into the image by one zoom step"));
  zoomOutAction = new QAction(tr("Zoom Out"), this);
  zoomOutAction->setIcon(ToolIcon(QStringLiteral(":/icons/magnifying_glass_zoom_out_24_normal.png"),
                                  QStringLiteral(":/icons/magnifying_glass_zoom_out_24_active.png")));
  zoomOutAction->setToolTip(tr("Zoom out by one zoom step"));

  // Both are the window's own too, so their keys work while the help menu
  // is closed.
  helpAction = new QAction(tr("Online Help..."), this);
  helpAction->setShortcut(QKeySequence::HelpContents);
  connect(helpAction, &QAction::triggered, this, &FilterWindow::Help);
  addAction(helpAction);
  preferencesAction = new QAction(tr("Preferences..."), this);
  preferencesAction->setShortcut(NativeKeys(tr("Ctrl+K")));
  connect(preferencesAction, &QAction::triggered, this, &FilterWindow::ShowPreferences);
  addAction(preferencesAction);

  // One keyboard shortcut: the field that receives it, its keys, the second argument for tr, where
  // it is active, and the slot it calls. The disambiguation only tells translators which use of
  // the keys is meant. The slot type takes no arguments, which is what picks LoadLastSettings()
  // over the overload that takes a name.
  struct ShortcutRow {
    QShortcut** member;
    const char* keys;
    const char* disambiguation;
    Qt::ShortcutContext context;
    void (FilterWindow::*slot)();
  };
  // Undo and redo need the keyboard focus in this widget or one of its children; the other three
  // work whenever the window is the active one.
  const ShortcutRow rows[] = {
      {&undoShortcut, "Ctrl+Z", "Undo",
       Qt::WidgetWithChildrenShortcut, &FilterWindow::Undo},
      {&redoShortcut, "Ctrl+Y", "Redo",
       Qt::WidgetWithChildrenShortcut, &FilterWindow::Redo},
      {&neutralShortcut, "F5",
       "Load Neutral Settings", Qt::WindowShortcut, &FilterWindow::LoadNeutralSettings},
      {&lastSettingsShortcut, "Ctrl+L",
       "Load Last Settings", Qt::WindowShortcut, &FilterWindow::LoadLastSettings},
      {&saveShortcut, "Ctrl+S",
       "Save Current Setting", Qt::WindowShortcut, &FilterWindow::Save},
  };
  for (const ShortcutRow& row : rows) {
    // The window is the parent and so deletes the shortcut; the field filled below is only a way
    // to reach it.
    auto* shortcut = new QShortcut(NativeKeys(tr(row.keys, row.disambiguation)), this);
    shortcut->setContext(row.context);
    connect(shortcut, &QShortcut::activated, this, row.slot);
    *row.member = shortcut;
  }

  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  // Read once, for the label of the scale action; without an application object the label is
  // "@1X".
  const bool highDpi = application && application->IsHighDpiEnabled();
  reloadStyleAction = new QAction(QStringLiteral("R"), this);
  connect(reloadStyleAction, &QAction::triggered, this, &FilterWindow::onReloadStyle);
  clearStyleAction = new QAction(QStringLiteral("C"), this);
  connect(clearStyleAction, &QAction::triggered, this, &FilterWindow::onClearStyle);
  scaleToggleAction = new QAction(highDpi ? QStringLiteral("@2X") : QStringLiteral("@1X"), this);
  connect(scaleToggleAction, &QAction::triggered, this, &FilterWindow::onToggleHiDPI);
}

// Builds the bar without a parent, so the caller must place it in something that owns it. Widgets
// created without a parent pass to the bar in addWidget, and the order of those calls is the order
// on screen: in-preview tool, split box, Before, upload, help.
QToolBar* FilterWindow::BuildToolbar() {
  auto* bar = new QToolBar(tr("ToolBar"));
  bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  // The hand and zoom buttons never show; the tool slots keep them in step.
  // The window owns them, for no layout does.
  const bool inPreview = ShowsInPreviewButton();
  handButton = new CustomButton(this);
  handButton->setObjectName(QStringLiteral("LeftTabTool"));
  handButton->setIcon(ToolIcon(QStringLiteral(":/icons/hand_24_normal.png"),
                               QStringLiteral(":/icons/hand_24_active.png"),
                               QStringLiteral(":/icons/hand_24_activated.png")));
  handButton->setToolTip(
      tr("Switches to the Hand tool; moves the image within the preview window."));
  handButton->setCheckable(true);
  handButton->setChecked(true);
  // No focus on a click, so the keyboard stays with the control the user was working in. The other
  // buttons and the split box that set this do it for the same effect.
  handButton->setFocusPolicy(Qt::NoFocus);
  handButton->hide();
  // In Qt setChecked does not send clicked, so the tool slots can set the check marks of all three
  // buttons without calling one another.
  connect(handButton, &CustomButton::clicked, this, &FilterWindow::setHandDrag);

  zoomToolButton = new CustomButton(this);
  // The name follows the place in the row: the in-preview button takes the right end when there is
  // one, which leaves the middle to this button.
  zoomToolButton->setObjectName(inPreview ? QStringLiteral("MiddleTabTool")
                                          : QStringLiteral("RightTabTool"));
  zoomToolButton->setIcon(ToolIcon(QStringLiteral(":/icons/magnifying_glass_24_normal.png"),
                                   QStringLiteral(":/icons/magnifying_glass_24_active.png"),
                                   QStringLiteral(":/icons/magnifying_glass_24_activated.png")));
  zoomToolButton->setToolTip(
      tr("Switches to the Zoom tool; zooms in or out of the preview window."));
  zoomToolButton->setCheckable(true);
  zoomToolButton->setFocusPolicy(Qt::NoFocus);
  zoomToolButton->hide();
  connect(zoomToolButton, &CustomButton::clicked, this, &FilterWindow::setZoomTool);

  // When the filter does not want this tool, no button is made here, and the slots that touch
  // inPreviewButton test it for null.
  if (inPreview) {
    inPreviewButton = new CustomButton();
    inPreviewButton->setObjectName(QStringLiteral("RightTabTool"));
    inPreviewButton->setIcon(ToolIcon(QStringLiteral(":/icons/inpreview_24_normal.png"),
                                      QStringLiteral(":/icons/inpreview_24_active.png"),
                                      QStringLiteral(":/icons/inpreview_24_activated.png")));
    inPreviewButton->setCheckable(true);
    inPreviewButton->setChecked(false);
    inPreviewButton->setToolTip(InPreviewToolTip());
    inPreviewButton->setFocusPolicy(Qt::NoFocus);
    connect(inPreviewButton, &CustomButton::clicked, this, &FilterWindow::setInPreviewTool);
    bar->addWidget(inPreviewButton);
  }

  splitModeBox = new QComboBox();
  // Filled before the signal is connected: adding the first item moves the index from -1 to 0,
  // which would otherwise run HandleSplitModeChange while the window is still being built. The
  // items carry a picture and no text.
  for (const QString& path : SplitModeIconPaths()) splitModeBox->addItem(QIcon(path), QString());
  splitModeBox->setIconSize(QSize(24, 24));
  connect(splitModeBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &FilterWindow::HandleSplitModeChange);
  splitModeBox->setFocusPolicy(Qt::NoFocus);
  splitModeBox->setToolTip(tr("Selects split mode for the preview"));
  bar->addWidget(splitModeBox);

  auto* spacer = new QWidget();
  spacer->setObjectName(QStringLiteral("toolbarSpacer"));
  spacer->setMinimumWidth(2);
  bar->addWidget(spacer);
  auto* original = new QToolButton(this);
  original->setText(tr("Before"));
  original->setToolTip(tr("Press to show original image"));
  original->setObjectName(QStringLiteral("OriginalButton"));
  // Two signals instead of a click, so the original shows just as long as the button is held down.
  connect(original, &QToolButton::pressed, this, &FilterWindow::originalPressed);
  connect(original, &QToolButton::released, this, &FilterWindow::originalReleased);
  showOriginalButton = original;
  bar->addWidget(original);
  bar->addSeparator();

  // Follows "Preview Matte" and is on no toolbar: the window owns it.
  backgroundStyleBox = new QComboBox(this);
  backgroundStyleBox->hide();
  // The order is the stored number: 0 is Grid, 1 Black, 2 Gray, 3 White. As with the split box,
  // the items go in before the connection.
  backgroundStyleBox->addItems({tr("Grid"), tr("Black"), tr("Gray"), tr("White")});
  connect(backgroundStyleBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &FilterWindow::BackgroundStyleUpdated);
  backgroundStyleBox->setToolTip(
      tr("Changes the way the background is drawn on images with transparency"));
  const int matte = StoredPreviewMatte();
  // A stored value outside 0 to 3 is ignored and leaves Grid, where QComboBox itself would drop
  // the selection. The signal is connected by now, so a stored 2 selects Gray and runs
  // BackgroundStyleUpdated, while a stored 0 changes nothing and runs no slot.
  if (matte >= 0 && matte < backgroundStyleBox->count()) backgroundStyleBox->setCurrentIndex(matte);
  FillBackgroundStyleImages(backgroundStyleBox);
  // Without a preferences dialog its entry and Ctrl+K stay disabled.
  std::unique_ptr<QDialog> preferences(CreatePreferencesDialog());
  // Menu entry and key are the same QAction, so this one call turns both off.
  preferencesAction->setEnabled(preferences != nullptr);
  preferences.reset();

  if (ShowsUploadButton()) {
    auto* upload = new QToolButton();
    QIcon uploadIcon = ToolIcon(QStringLiteral(":/icons/flickr_24_inactive.png"),
                                QStringLiteral(":/icons/flickr_24_active.png"));
    // The button can be disabled, so it gets a picture for that state; otherwise Qt would derive a
    // greyed one from the normal picture.
    uploadIcon.addFile(QStringLiteral(":/icons/upload_24_disabled.png"), QSize(), QIcon::Disabled,
                       QIcon::Off);
    upload->setIcon(uploadIcon);
    connect(upload, &QToolButton::clicked, this, &FilterWindow::OnToFlickrClicked);
    // Without the service's key, secret and address nothing may be sent.
    const bool sharing = SharingConfigured();
    // Qt shows tooltips on disabled widgets too, so the user can read why the button does not
    // respond.
    upload->setToolTip(sharing ? tr("Upload the image to Flickr with the current setting applied")
                               : tr("Photo sharing is not set up in this installation."));
    upload->setEnabled(sharing);
    uploadButton = upload;
    bar->addWidget(upload);
  }

  helpButton = new QToolButton();
  helpButton->setFocusPolicy(Qt::NoFocus);
  helpButton->setObjectName(QStringLiteral("toolbarHelpButton"));
  // A click opens the menu at once; the button has no action of its own.
  helpButton->setPopupMode(QToolButton::InstantPopup);
  helpButton->setIcon(ToolIcon(QStringLiteral(":/icons/help_24_normal.png"),
                               QStringLiteral(":/icons/help_24_active.png")));
  helpButton->setToolTip(tr("Configuration and help options"));
  helpButton->setIconSize(QSize(24, 24));
  // The button does not own its menu; the menu's parent does.
  helpMenu = new QMenu(tr("Help"), helpButton);
  // Adding an action does not hand it over: these two still belong to the window, while the About
  // action made below belongs to the menu.
  helpMenu->addAction(helpAction);
  helpMenu->addSeparator();
  helpMenu->addAction(preferencesAction);
  QAction* about = helpMenu->addAction(tr("About %1...").arg(BaseGraphicsApplication::ProductName()));
  connect(about, &QAction::triggered, this, &FilterWindow::OnHelpMenuAbout);
  helpButton->setMenu(helpMenu);
  // The selector names this one button, so the padding does not reach its child menu.
  helpButton->setStyleSheet(QStringLiteral(
      "QToolButton#toolbarHelpButton {padding-left:9px;padding-right:9px;padding-top:3px;"
      "padding-bottom:3px;}"));
  bar->addWidget(helpButton);

  // Called last, so whatever it adds stands after the help button.
  AddToolbarItems(bar);
  return bar;
}

// Returns the number as stored, without a range check; BuildToolbar makes that check before using
// it as an index.
int FilterWindow::StoredPreviewMatte() {
  return ReadIntSetting(QSettings(), SharedSettings::kPreviewMatte);
}

void FilterWindow::AddToolbarItems(QToolBar*) {}

bool FilterWindow::ShowsUploadButton() { return true; }

// Answers false until a filter is loaded. BuildToolbar asks once, so the filter must be in place
// before the toolbar is built.
bool FilterWindow::ShowsInPreviewButton() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter && filter->GetFilter() && filter->GetFilter()->PrefersInPreviewTool();
}
