// Undo and redo: one list of complete parameter maps per window, applied
// back through the filter's ordinary setting-loading road so that the
// controls, the preview and the batch selection follow.
#include <QApplication>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "ui/window/filter_window.h"
#include "ui/window/preset_browser.h"

void FilterWindow::AddStepToUndoStack() {
  // Applying a step or filling the controls makes the controls report
  // again; those are not edits.
  if (undoRedoInProgress || loadingControls) return;
  const ParameterMap& parameters = GeneralFilter::Instance()->CurrentParameters();
  const int size = undoSteps.size();
  if (undoPosition >= 0 && size - undoPosition > 0) {
    const ParameterMap& current = undoSteps[size - 1 - undoPosition];
    if (current.isSharedWith(parameters) || ParameterMapsEqual(current, parameters)) return;
  }
  // A new edit after undos drops the steps undone.
  while (undoPosition > 0 && undoSteps.size() > 1) {
    undoSteps.removeLast();
    --undoPosition;
  }
  undoPosition = 0;
  undoSteps.append(parameters);
  countNextParameterChange = true;
}

void FilterWindow::Undo() {
  if (undoPosition + 1 >= undoSteps.size()) {
    Beep();
    return;
  }
  ++UsageCounters()["UnDo"];
  ++undoPosition;
  ApplyUndoStep();
  undoRedoInProgress = false;
  SelectStepInBrowser();
  emit UndoOccured();
}

void FilterWindow::Redo() {
  if (undoPosition < 1) {
    Beep();
    return;
  }
  ++UsageCounters()["ReDo"];
  --undoPosition;
  ApplyUndoStep();
  SelectStepInBrowser();
  emit RedoOccured();
  undoRedoInProgress = false;
}

void FilterWindow::ApplyUndoStep() {
  undoRedoInProgress = true;
  // A copy: loading the step must not reach into the list.
  const ParameterMap step = undoSteps[undoSteps.size() - 1 - undoPosition];
  const bool modified = GetBoolParameter(step, Code::SEmo);
  GeneralFilter* generalFilter = GeneralFilter::Instance();
  // Runs OnNewSettingLoaded inside, which marks the setting unmodified.
  generalFilter->LoadSetting(step);
  ParameterMap& parameters = generalFilter->CurrentParameters();
  parameters[Code::SEmo] = modified;
  generalFilter->GetFilter()->OnSettingModifiedChanged(modified,
                                                       GetIntParameter(parameters, Code::FiMO));
  UpdateWindowTitle();
}

void FilterWindow::SelectStepInBrowser() {
  const ParameterMap& parameters = GeneralFilter::Instance()->CurrentParameters();
  PresetBrowser().SelectSettingByName(GetStringParameter(parameters, Code::SEca),
                                      GetStringParameter(parameters, Code::SEna),
                                      GetBoolParameter(parameters, Code::SEus));
  if (GetBoolParameter(parameters, Code::SEmo)) PresetBrowser().ClearSelection();
}

void FilterWindow::Beep() { QApplication::beep(); }
