#include "ui/controls/roll_up_control.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/window/effect/daubery_dialog.h"

void DauberyDialog::BuildControls() { controlsBuilt = true; }

void DauberyDialog::BuildColorPanels(KWRollUpControl*) {}

void DauberyDialog::ConnectPresetGroup(PresetGroupbox*) {}

ParameterControl* DauberyDialog::AddPresetGroupControl(ParameterControl* control,
                                                       PresetGroupbox*, bool, bool, bool) {
  return control;
}
