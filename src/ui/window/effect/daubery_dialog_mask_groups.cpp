#include "ui/presets/preset_groupbox.h"
#include "ui/window/effect/daubery_dialog.h"

PresetGroupbox* DauberyDialog::BuildMaskEffectGroup(int) { return nullptr; }

ParameterControl* DauberyDialog::AddMaskEffectControl(ParameterControl* control,
                                                      PresetGroupbox*, bool) {
  return control;
}
