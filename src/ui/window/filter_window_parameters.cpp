// The road of one parameter change (control -> filter -> image -> other
// controls -> redraw clock), the way back when a setting is loaded, the
// redraw clock itself and the registration of controls with the window.
#include <QBoxLayout>
#include <QBrush>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPalette>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "ui/controls/parameter_control.h"
#include "ui/controls/roll_up_control.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/window/control_layout_widget.h"
#include "ui/window/filter_window.h"
#include "ui/window/preset_browser.h"
#include "ui/window/preview_area.h"

namespace {

// The period of the redraw timer. Passes are only started on a tick, so one can begin up to about
// this much later than its own delay.
constexpr int kRedrawTickMs = 10;
// A geometry change this soon after the last restart has nothing running
// worth aborting yet.
constexpr int kAbortAfterMs = 10;

// The signature has to be written as Qt normalizes it, "ValueChanged(int,QVariant)" without a
// space, or it is not found. The SIGNAL and SLOT texts below may contain spaces because connect
// normalizes them itself.
bool HasSignal(const QObject* object, const char* signature) {
  return object->metaObject()->indexOfSignal(signature) >= 0;
}

bool HasSlot(const QObject* object, const char* signature) {
  return object->metaObject()->indexOfSlot(signature) >= 0;
}

void TellControl(QObject* control, int key, const QVariant& value) {
  if (auto* parameterControl = qobject_cast<ParameterControl*>(control)) {
    parameterControl->SetValueWithKey(key, value);
  } else if (HasSlot(control, "SetValueWithKey(int,QVariant)")) {
    // The direct call returns only after the control has taken the value, so loadingControls is
    // still set while a control answers during a load. A control with neither the type nor the
    // slot is passed over silently.
    QMetaObject::invokeMethod(control, "SetValueWithKey", Qt::DirectConnection, Q_ARG(int, key),
                              Q_ARG(QVariant, value));
  }
}

// The inner column AddControlPanel made: the first item of the page's
// content layout.
QLayout* PanelColumn(QWidget* area) {
  auto* scrollArea = qobject_cast<QScrollArea*>(area);
  // For a scroll page this goes from the scroll area to its inner widget, then to the outer row
  // and its first item, the column. If the first item is no layout, the content's own layout is
  // used; without any layout the result is null and PlaceInPanel adds nothing.
  QWidget* content = scrollArea != nullptr ? scrollArea->widget() : area;
  if (content == nullptr || content->layout() == nullptr) return nullptr;
  QLayoutItem* first = content->layout()->itemAt(0);
  return first != nullptr && first->layout() != nullptr ? first->layout() : content->layout();
}

}  // namespace

// A change is counted under its parameter's name only while this is true, and counting clears it.
// As a static member it is shared by all windows.
bool FilterWindow::countNextParameterChange = true;

// Wires a control both ways: loaded values reach it through CurrentParametersChanged, and its own
// changes come back through OnUIParameterChanged. Register a control once only: a second call
// doubles the connections, and each change would then be handled twice.
void FilterWindow::RegisterControl(QObject* control, bool onlyControlOfKey) {
  // Controls other than ParameterControl (the mask painter) only share the
  // signatures, so the connections go by name.
  if (HasSlot(control, "SetValueWithKey(int,QVariant)")) {
    connect(this, SIGNAL(CurrentParametersChanged(int, QVariant)), control,
            SLOT(SetValueWithKey(int, QVariant)));
  }
  if (HasSignal(control, "ValueChanged(int,QVariant)")) {
    connect(control, SIGNAL(ValueChanged(int, QVariant)), this,
            SLOT(OnUIParameterChanged(int, QVariant)));
  }
  if (HasSignal(control, "AddUndoStep()")) {
    connect(control, SIGNAL(AddUndoStep()), this, SLOT(AddStepToUndoStack()));
  }
  auto* parameterControl = qobject_cast<ParameterControl*>(control);
  // Other objects stay out of the key map, so they get values when a setting is loaded but are not
  // told about single changes made in another control.
  if (parameterControl == nullptr) return;
  for (int key : parameterControl->Keys()) {
    auto stored = parameterControls.find(key);
    if (onlyControlOfKey && stored != parameterControls.end()) {
      // Only the newest entry of the key is replaced. With A and then B stored, registering C this
      // way leaves C and A. The replaced control keeps its connections and still receives loaded
      // values.
      stored.value() = control;
    } else {
      // Qt's multi-map puts the newest entry of a key first.
      parameterControls.insert(key, control);
    }
  }
}

ParameterControl* FilterWindow::AddControlToPanel(ParameterControl* control, QWidget* area,
                                                  bool onlyControlOfKey) {
  RegisterControl(control, onlyControlOfKey);
  // Equal minimum and maximum fix the width, so the controls of a panel line up whatever their own
  // size hints say.
  control->setMinimumWidth(RightPaneInnerWidth());
  control->setMaximumWidth(RightPaneInnerWidth());
  PlaceInPanel(control, area);
  return control;
}

ParameterControl* FilterWindow::AddInPreviewControl(ParameterControl* control, QWidget* area) {
  // The control's part inside the preview joins the scene with the preview
  // area; until then it lives in its panel only.
  return AddControlToPanel(control, area, true);
}

QGroupBox* FilterWindow::AddGroupBox(QString title, QWidget* area) {
  auto* group = new QGroupBox(title);
  group->setMinimumWidth(RightPaneInnerWidth());
  group->setMaximumWidth(RightPaneInnerWidth());
  PlaceInPanel(group, area);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(3);
  return group;
}

QObject* FilterWindow::AddControlToWidget(QObject* control, QWidget* container,
                                          bool onlyControlOfKey) {
  RegisterControl(control, onlyControlOfKey);
  auto* widget = qobject_cast<QWidget*>(control);
  // An object that is no widget, or a container without a layout, is wired but not placed. A box
  // from AddGroupBox has its layout already and can serve as the container.
  if (widget != nullptr && container != nullptr && container->layout() != nullptr) {
    container->layout()->addWidget(widget);
  }
  return control;
}

void FilterWindow::PlaceInPanel(QWidget* widget, QWidget* area) {
  if (area == nullptr) return;
  if (LayoutStyle() == 2) {
    // In style 2 the area has to be a roll-up, as AddControlPanel returns it; a widget meant for
    // any other area is not placed.
    if (auto* rollUp = qobject_cast<KWRollUpControl*>(area)) rollUp->AddWidget(widget);
    return;
  }
  if (QLayout* column = PanelColumn(area)) column->addWidget(widget);
}

// Makes one titled panel and returns its page, which is what AddControlToPanel and AddGroupBox
// expect as their area. Without a parent the panel goes into the settings pane.
QWidget* FilterWindow::AddControlPanel(QString title, QString name, bool initiallyOpen,
                                       QWidget* parent) {
  QWidget* pane = parent != nullptr ? parent : parameterPane;
  auto* paneBox = pane != nullptr ? qobject_cast<QBoxLayout*>(pane->layout()) : nullptr;
  // The settings pane's own layout holds the widgets above its panels.
  if (auto* container = qobject_cast<ControlLayoutWidget*>(pane)) {
    if (container->PanelLayout() != nullptr) paneBox = container->PanelLayout();
  }
  // The pane is built in the window's layout style; a bare container
  // (before the pane widget exists) is taken to be built in it too.
  const int paneStyle = LayoutStyle();
  QWidget* page = nullptr;
  if (paneStyle == 2) {
    auto* rollUp = new KWRollUpControl(title, name, 17, true, pane, true, initiallyOpen);
    if (paneBox != nullptr) paneBox->addWidget(rollUp, 0, Qt::AlignRight);
    page = rollUp;
  } else {
    auto* scrollArea = new QScrollArea(pane);
    auto* inner = new QWidget;
    inner->setObjectName("TabInner");
    auto* outer = new QHBoxLayout(inner);
    outer->setContentsMargins(4, 4, 4, 4);
    // The inner widget keeps the size its layout asks for, so it grows as controls are added
    // later. The scroll area does not resize it by itself.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    outer->addLayout(column);
    outer->addSpacing(10);
    scrollArea->setWidget(inner);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = scrollArea->viewport()->palette();
    // A palette holds a separate brush for each group, so all three are cleared; otherwise the
    // background would come back when the window loses focus or is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setBrush(group, QPalette::Window, QBrush(Qt::NoBrush));
    }
    scrollArea->viewport()->setPalette(palette);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setObjectName("rightScrollWidget");
    auto* tabs = qobject_cast<QTabWidget*>(pane);
    if (tabs == nullptr && pane != nullptr) {
      tabs = pane->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
    if (paneStyle == 0 && tabs != nullptr) {
      tabs->addTab(scrollArea, title);
    } else if (paneBox != nullptr) {
      paneBox->addWidget(scrollArea, 0);
    }
    page = scrollArea;
  }
  if (LayoutStyle() == 2) {
    // Slightly wider than the controls inside: with a character width of 7 this is 427 + 0.75 * 14
    // = 437.5, cut to 437, against 413 for a control.
    page->setMinimumWidth(int(RightPaneWidth() + 0.75 * PaneSpacing()));
    if (auto* rollUp = qobject_cast<KWRollUpControl*>(page)) {
      connect(rollUp, &KWRollUpControl::VisibilityToggled, this, &FilterWindow::RollUpToggled);
    }
  }
  return page;
}

// Stores a control's new value in the filter's live parameters, passes the map to the host, then
// updates the key's other controls, asks for a redraw and copies the settings to the selection.
// While a setting loads, the value is not stored and the setting is not marked as modified, but
// the later steps still run.
void FilterWindow::OnUIParameterChanged(int key, QVariant value) {
  GeneralFilter* generalFilter = GeneralFilter::Instance();
  ParameterMap& parameters = generalFilter->CurrentParameters();
  if (!GetBoolParameter(parameters, Code::SEmo)) {
    if (!loadingControls) {
      // The first change after a load makes the setting "modified".
      ++UsageCounters()["ParamModified"];
      // Set before the calls that follow, so a change reported from inside them finds the setting
      // already modified and skips this block.
      parameters[Code::SEmo] = true;
      generalFilter->GetFilter()->OnSettingModifiedChanged(
          true, GetIntParameter(parameters, Code::FiMO));
      PresetBrowser().ClearSelection();
    }
    UpdateWindowTitle();
  }
  if (!loadingControls) {
    if (countNextParameterChange) {
      ++UsageCounters()[QString("ParamModified:%1")
                            .arg(FilterParameterTable::Instance().ParameterName(key), 0, ' ')];
      countNextParameterChange = false;
    }
    parameters[key] = value;
    if (IHostAdapter* host = generalFilter->GetHostAdapter()) {
      host->SetImageParameters(host->GetCurrentImageID(), parameters);
    }
  }
  SetControlsValue(key, value);
  if (ParameterTriggersRedraw(key)) TriggerRedraw(RedrawContentChanged);
  CopySettingsToSelection(parameters);
}

void FilterWindow::SetControlsValue(int key, QVariant value) {
  // A key with one control already shows the value it reported.
  const QList<QObject*> controls = parameterControls.values(key);
  // During a load the single control has been reached by CurrentParametersChanged already. With
  // two or more, all in the list are told, the one that reported the change included.
  if (controls.size() < 2) return;
  for (QObject* control : controls) TellControl(control, key, value);
}

void FilterWindow::CopyCurrentParametersToControls() {
  // While this is set, OnUIParameterChanged treats the controls' answers as echoes: they neither
  // overwrite parameters nor count as user changes.
  loadingControls = true;
  // A copy: the controls may answer with changes while they are told.
  const ParameterMap parameters = GeneralFilter::Instance()->CurrentParameters();
  for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
    emit CurrentParametersChanged(it.key(), it.value());
    SetControlsValue(it.key(), it.value());
  }
  loadingControls = false;
}

void FilterWindow::OnNewSettingLoaded() {
  CopyCurrentParametersToControls();
  TriggerRedraw(RedrawContentChanged);
  GeneralFilter* generalFilter = GeneralFilter::Instance();
  ParameterMap& parameters = generalFilter->CurrentParameters();
  // Cleared after the controls are filled and before the title and the selection are updated, so
  // both of those see an unmodified setting. The next change by the user then marks it as modified
  // again.
  parameters[Code::SEmo] = false;
  generalFilter->GetFilter()->OnSettingModifiedChanged(false,
                                                       GetIntParameter(parameters, Code::FiMO));
  UpdateWindowTitle();
  CopySettingsToSelection(parameters);
}

void FilterWindow::onSaveCurrentSettings() {
  // The slot connected in BuildUI runs within this emit, so the save has been carried out before
  // the title is refreshed.
  emit SaveCurrentSettings();
  UpdateWindowTitle();
}

void FilterWindow::UpdatePreview() {
  if (previewArea != nullptr) previewArea->Repaint();
}

void FilterWindow::TriggerRedraw(RedrawReason reason) {
  switch (reason) {
    case RedrawTimerTick: {
      const int64_t age = redrawClock.ElapsedMs();
      if (!quickPassEmitted && age >= quickPassDelay) {
        // The flag is set before the signal goes out. If a slot asks for another redraw, that
        // request clears the flag and stays in force; setting it afterwards would lose the
        // request. A late tick that finds both delays passed emits both steps, the quick one
        // first.
        quickPassEmitted = true;
        emit FilterStep1();
      }
      if (!fullPassEmitted && age >= fullPassDelay) {
        fullPassEmitted = true;
        emit FilterStep2();
      }
      break;
    }
    case RedrawGeometryChanged:
      // Each geometry change restarts the clock, so a burst gives one warning: of changes at 0, 5
      // and 10 ms after a long pause, only the first finds the clock old enough. The restart also
      // puts off both passes until the changes stop.
      if (redrawClock.ElapsedMs() > kAbortAfterMs) emit rerunFilterComingSoon();
      quickPassEmitted = false;
      fullPassEmitted = false;
      SetPreviewDone(false);
      redrawClock.Start();
      break;
    case RedrawContentChanged:
      quickPassEmitted = false;
      fullPassEmitted = false;
      SetPreviewDone(false);
      // A running timer is left alone, because starting it again would postpone the tick, and
      // changes arriving faster than the period could hold it back. The clock is not restarted
      // here, so passes whose delays have already gone by are due at the next tick.
      if (!redrawTimer->isActive()) redrawTimer->start(kRedrawTickMs);
      break;
  }
}

void FilterWindow::UpdateView() { TriggerRedraw(RedrawContentChanged); }

void FilterWindow::PreviewProcessingDone() { SetPreviewDone(true); }

void FilterWindow::ForceReloadOfImages() {
  // Comes first, so the warning to a running filter goes out before the preview and the navigator
  // switch to the new image.
  TriggerRedraw(RedrawGeometryChanged);
  if (previewArea != nullptr) previewArea->ResetToImage();
  if (navigator != nullptr) navigator->NewImage();
  PresetBrowser().RefreshThumbnails();
}

void FilterWindow::RedrawTimerTimeout() { TriggerRedraw(RedrawTimerTick); }

// The answer is the same for each key, so every change that reaches OnUIParameterChanged requests
// a redraw, including those reported while a setting loads.
bool FilterWindow::ParameterTriggersRedraw(int key) {
  (void)key;
  return true;
}
