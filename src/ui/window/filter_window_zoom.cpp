// The window's side of the preview's zoom and tools: the navigator pane,
// the zoom, tool and split slots, the Before view and the background
// colour.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QSettings>
#include <QToolButton>
#include <cmath>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "params/settings_keys.h"
#include "presets/store/settings_manager.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/batch/zoom_entry_field.h"
#include "ui/controls/roll_up_control.h"
#include "ui/preview/preview_view.h"
#include "ui/preview/split_mode.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/services/screen_info.h"
#include "ui/window/custom_button.h"
#include "ui/window/filter_window.h"
#include "ui/window/preview_area.h"

namespace {

// The zoom menu, in menu order; there is no 1:1 entry, the 1:1 action
// serves. The value goes to the view unchanged.
struct ZoomMenuEntry {
  // The label is the ratio as shown, and the value is its quotient: "1:16" gives 0.0625 and "3:1"
  // gives 3.0.
  const char* label;
  double value;
};
// kFallbackZoomEntry is a position in this table, so an entry added before "1:2" means raising
// that constant too.
constexpr ZoomMenuEntry kZoomMenuEntries[] = {
    {"1:16", 0.0625}, {"1:8", 0.125}, {"1:4", 0.25}, {"1:2", 0.5},   {"2:1", 2.0},
    {"3:1", 3.0},     {"4:1", 4.0},   {"8:1", 8.0},  {"11:1", 11.0}, {"16:1", 16.0},
};
// The menu entry remembered when "zoom_choice" names none: "1:2".
constexpr int kFallbackZoomEntry = 3;
// Used when nothing is stored yet, while kFallbackZoomEntry serves a stored value that matches no
// entry. Both mean 1:2 and should change together.
constexpr double kDefaultZoomChoice = 0.5;
// Zooms that differ by less than this are the same zoom.
constexpr double kSameZoom = 1e-7;

const QString kZoomChoiceKey = QStringLiteral("zoom_choice");

bool SameZoom(double a, double b) { return std::fabs(a - b) < kSameZoom; }

void SetCheckedIfAny(QAbstractButton* button, bool checked) {
  if (button != nullptr) button->setChecked(checked);
}

// Text that is not a number converts to 0, which matches no menu entry, so BuildNavigatorPane then
// falls back to 1:2.
double StoredZoomChoice() {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  return settings.value(kZoomChoiceKey, kDefaultZoomChoice).toDouble();
}

}  // namespace

// Builds the navigator with its zoom buttons, menu and entry field in the title row. It must come
// after CreateActions, or the Fit and 1:1 buttons stay without an action, and after the preview
// view is made, or steps and box zooms made in the view never reach ZoomStepped.
KWRollUpControl* FilterWindow::BuildNavigatorPane() {
  InitArtworkResources();
  if (previewView != nullptr) {
    connect(previewView, &PreviewView::StepZoom, this, &FilterWindow::ZoomStepped);
    connect(previewView, &PreviewView::BoxZoom, this, &FilterWindow::ZoomStepped);
  }

  GeneralFilter* filter = GeneralFilter::Instance();
  navigator =
      new ThumbnailWidget(filter ? filter->GetHostAdapter() : nullptr, RightPaneInnerWidth());
  navigator->setObjectName(QStringLiteral("Thumbnail"));
  navigator->setToolTip(
      tr("Movable box shows how much of your image is visible in the preview window"));

  auto* pane = new KWRollUpControl(tr("Navigator"), QStringLiteral("Navigator"), 17, true, nullptr,
                                   true, true, QStringLiteral("RollUpFrameStyleDarker"));
  // The cast drops the fraction: a pane width of 200 with a spacing of 6 gives 204.5, so 204.
  pane->setMinimumWidth(static_cast<int>(RightPaneWidth() + 0.75 * PaneSpacing()));
  navigatorPane = pane;

  const int w = AverageCharWidth();
  // A button with a default action takes its text and check mark from that action and triggers it
  // on a click, so the slots change the actions and the buttons follow.
  auto addZoomButton = [&](QAction* action, int width) {
    auto* button = new QToolButton;
    if (action != nullptr) button->setDefaultAction(action);
    button->setObjectName(QStringLiteral("NavigatorZoomButton"));
    pane->AddTitleWidget(button);
    button->setFixedWidth(width);
    return button;
  };
  // Marks Fit as the starting state; setChecked does not send triggered, so nothing is zoomed by
  // this.
  if (fitAction != nullptr) fitAction->setChecked(true);
  fitButton = addZoomButton(fitAction, 6 * w);
  oneToOneButton = addZoomButton(oneToOneAction, 6 * w);

  const double zoomChoice = StoredZoomChoice();
  zoomMenu = new QMenu(tr("Zoom"), this);
  // One connection serves all the entries, because the menu reports whichever of its actions was
  // chosen. The overload must be named, since newZoomChosen also exists with an int.
  connect(zoomMenu, &QMenu::triggered, this, qOverload<QAction*>(&FilterWindow::newZoomChosen));
  QAction* remembered = nullptr;
  for (const ZoomMenuEntry& entry : kZoomMenuEntries) {
    auto* action = new QAction(QString::fromLatin1(entry.label), this);
    action->setData(entry.value);
    action->setCheckable(true);
    zoomMenu->addAction(action);
    // In the exclusive group, choosing an entry takes the check mark off Fit and 1:1.
    if (zoomActionGroup != nullptr) zoomActionGroup->addAction(action);
    if (SameZoom(entry.value, zoomChoice)) remembered = action;
  }
  if (remembered == nullptr) remembered = zoomMenu->actions().at(kFallbackZoomEntry);

  // A separate action that copies the remembered entry, so the button shows the last ratio chosen
  // and applies it again on a click. It is not in the menu, so the menu's signal does not cover it
  // and it needs its own connection.
  auto* menuButtonAction = new QAction(remembered->text(), this);
  menuButtonAction->setData(remembered->data());
  if (zoomActionGroup != nullptr) zoomActionGroup->addAction(menuButtonAction);
  menuButtonAction->setCheckable(true);
  connect(menuButtonAction, &QAction::triggered, this, &FilterWindow::ZoomMenuButtonClicked);
  zoomButton = addZoomButton(menuButtonAction, 6 * w + 3);

  auto* dropdown = new QToolButton;
  // The button does not take the menu over; the window stays its owner.
  dropdown->setMenu(zoomMenu);
  dropdown->setPopupMode(QToolButton::InstantPopup);
  dropdown->setObjectName(QStringLiteral("NavigatorZoomDropdown"));
  QIcon arrow;
  arrow.addFile(QStringLiteral(":/icons/navigator_zoom_menu_normal.png"), QSize(), QIcon::Normal,
                QIcon::Off);
  arrow.addFile(QStringLiteral(":/icons/navigator_zoom_menu_hover.png"), QSize(), QIcon::Active,
                QIcon::Off);
  dropdown->setIcon(arrow);
  dropdown->setToolTip(tr("Choose a zoom"));
  pane->AddTitleWidget(dropdown);
  dropdown->setFixedWidth(9);

  // The zoom as typed: the view takes it as it takes a menu zoom.
  zoomEntry = new ZoomEntryField;
  zoomEntry->setToolTip(tr("Type a zoom as a percentage or a ratio"));
  zoomEntry->setFixedWidth(7 * w);
  // A typed zoom goes to the view first and then through ZoomStepped, which corrects the check
  // marks. It is not written to the settings, so the remembered menu choice survives it.
  connect(zoomEntry, &ZoomEntryField::zoomEntered, this, [this](double zoom) {
    if (previewArea != nullptr) previewArea->SetZoomLevel(zoom);
    ZoomStepped(zoom);
  });
  // The view zoomed before the field existed.
  if (previewArea != nullptr && previewArea->SceneZoom() > 0.0)
    newZoomValueSetInScene(previewArea->SceneZoom());
  pane->AddTitleWidget(zoomEntry);

  navigator->setContentsMargins(0, 0, 0, 0);
  pane->AddCenteredWidget(navigator);
  return pane;
}

void FilterWindow::newZoomChosen(int) {}

// Applies the zoom held in the action's data, copies the choice to the zoom button and stores it
// for the next run. The action may be the button's own, when ZoomMenuButtonClicked passes it in;
// the copying then changes nothing.
void FilterWindow::newZoomChosen(QAction* action_chosen) {
  if (action_chosen == nullptr) return;
  const double zoom = action_chosen->data().toDouble();
  if (previewArea != nullptr) {
    ++UsageCounters()[QStringLiteral("ZoomLevelChanged")];
    previewArea->SetZoomLevel(zoom);
    if (zoomButton != nullptr && zoomButton->defaultAction() != nullptr) {
      QAction* buttonAction = zoomButton->defaultAction();
      buttonAction->setText(action_chosen->text());
      buttonAction->setData(action_chosen->data());
      // The button's action and the menu entries share the exclusive group, so the mark moves from
      // the entry just chosen to the button.
      buttonAction->setChecked(true);
    }
    QSettings settings;
    settings.beginGroup(SettingsKeys::kFilterDialogGroup);
    // Group and key must match those in StoredZoomChoice, or the choice would not be found on the
    // next run.
    settings.setValue(kZoomChoiceKey, action_chosen->data().toDouble());
  }
  zoomMode = 1;
}

// The checked state is ignored, so a click applies the ratio again even when the button is already
// marked, for instance after panning.
void FilterWindow::ZoomMenuButtonClicked(bool) {
  if (zoomButton != nullptr && zoomButton->defaultAction() != nullptr)
    newZoomChosen(zoomButton->defaultAction());
}

void FilterWindow::newZoomValueSetInScene(double zoom) {
  // The scene reports its own zoom; the field shows the device zoom the
  // user types.
  if (zoomEntry != nullptr) zoomEntry->ShowZoom(zoom * InterfaceDevicePixelRatio());
}

// Only records the mode and moves the check mark. Since setChecked does not send triggered, this
// cannot start another zoom.
void FilterWindow::ZoomOneToOneInView() {
  zoomMode = 0;
  if (oneToOneAction != nullptr) oneToOneAction->setChecked(true);
}

// The zoom value is not needed, for Fit is marked whatever factor it led to.
void FilterWindow::ZoomFitInView(double) {
  if (fitAction != nullptr) fitAction->setChecked(true);
}

void FilterWindow::ZoomStepped(double new_zoom) {
  // A step lands anywhere: only a zoom action of that value stays checked.
  if (fitAction != nullptr) fitAction->setChecked(false);
  if (oneToOneAction != nullptr) oneToOneAction->setChecked(false);
  if (zoomButton == nullptr || zoomButton->defaultAction() == nullptr) return;
  QAction* buttonAction = zoomButton->defaultAction();
  buttonAction->setChecked(false);
  // Tested first, since the menu has no 1:1 entry and the button therefore never stands for that
  // zoom.
  if (SameZoom(new_zoom, 1.0)) {
    if (oneToOneAction != nullptr) oneToOneAction->setChecked(true);
  } else if (SameZoom(buttonAction->data().toDouble(), new_zoom)) {
    buttonAction->setChecked(true);
  }
}

// The view switches first; the visibility of the in-preview controls is then set again from the
// current tool. originalReleased does the same on the way back.
void FilterWindow::originalPressed() {
  if (previewArea != nullptr) {
    previewArea->SetShowOriginal(true);
    ++UsageCounters()[QStringLiteral("OriginalPressed")];
  }
  ManageinPreviewControlVisibility();
}

void FilterWindow::originalReleased() {
  if (previewArea != nullptr) previewArea->SetShowOriginal(false);
  ManageinPreviewControlVisibility();
}

void FilterWindow::changePreviewBackgroundColorFromAction(QAction* color_action) {
  if (color_action == nullptr) return;
  const QVariant data = color_action->data();
  // Just a colour given as text is taken, so data holding a QColor is ignored as well. A text such
  // as "#808080" passes, while one that QColor cannot read is dropped below.
  if (data.type() != QVariant::String) return;
  const QColor color(data.toString());
  if (color.isValid()) changePreviewBackgroundColor(color);
}

void FilterWindow::changePreviewBackgroundColor(QColor color) {
  if (previewArea != nullptr) previewArea->SetBackgroundColor(color);
}

// Sets all three check marks itself, as do the two slots below, because the buttons are not tied
// together in an exclusive group. toolMode must change before ManageinPreviewControlVisibility,
// which reads it to decide what shows.
void FilterWindow::setHandDrag() {
  SetCheckedIfAny(zoomToolButton, false);
  SetCheckedIfAny(inPreviewButton, false);
  SetCheckedIfAny(handButton, true);
  toolMode = kHandTool;
  ManageinPreviewControlVisibility();
  if (previewArea != nullptr) {
    // The cursor of the previous tool is cleared before the new tool takes over, not after, so
    // that a cursor set by the new tool is not lost.
    previewArea->UnsetViewportCursor();
    previewArea->UseHandDrag();
  }
  ++UsageCounters()[QStringLiteral("HandDragSet")];
}

void FilterWindow::setZoomTool() {
  SetCheckedIfAny(zoomToolButton, true);
  SetCheckedIfAny(inPreviewButton, false);
  SetCheckedIfAny(handButton, false);
  toolMode = kZoomTool;
  ManageinPreviewControlVisibility();
  if (previewArea != nullptr) {
    previewArea->UnsetViewportCursor();
    previewArea->UseZoomTool();
  }
  ++UsageCounters()[QStringLiteral("ZoomToolSet")];
}

void FilterWindow::setInPreviewTool() {
  SetCheckedIfAny(zoomToolButton, false);
  if (inPreviewButton != nullptr && inPreviewButton->isEnabled()) inPreviewButton->setChecked(true);
  SetCheckedIfAny(handButton, false);
  // The tool switches even without a usable button: the layout and the
  // effect window choose it themselves.
  toolMode = kInPreviewTool;
  ManageinPreviewControlVisibility();
  if (previewArea != nullptr) {
    previewArea->UnsetViewportCursor();
    previewArea->UseInPreviewTool();
  }
  // Sent last, so listeners find toolMode and the preview already switched.
  emit InPreviewToolSelected();
  ++UsageCounters()[QStringLiteral("InPreviewModeSet")];
}

// Affects the button alone: if the in-preview tool is in use when the button is disabled, it stays
// in use.
void FilterWindow::setInPreviewEnabled(bool enabled) {
  if (inPreviewButton != nullptr) inPreviewButton->setEnabled(enabled);
}

// Reads the index from the box, not from the signal, and uses -1 when there is no box.
void FilterWindow::HandleSplitModeChange() {
  const int index = splitModeBox != nullptr ? splitModeBox->currentIndex() : -1;
  const SPLITMODE mode = SplitModeFromInt(index);
  if (previewArea != nullptr) previewArea->SetSplitMode(mode);
  // Counted just when the index was itself a valid mode; if SplitModeFromInt had to give another
  // value, as it must for -1 to become a real mode, the use is not counted.
  if (mode == index) ++UsageCounters()[QStringLiteral("SplitMode-") + SplitModeName(mode)];
  TriggerRedraw(RedrawContentChanged);
}

void FilterWindow::UserFolderPathChanged() { SettingsManager::Instance().ReloadUserSettings(); }

void FilterWindow::ManageinPreviewControlVisibility() {
  // Depends on toolMode alone, so any code that changes the tool has to call this afterwards.
  if (previewArea != nullptr) previewArea->SetInPreviewControlsVisible(toolMode == kInPreviewTool);
}
