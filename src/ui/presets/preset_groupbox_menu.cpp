// The preset menu and the manage menu of a preset box.
#include "ui/presets/preset_groupbox.h"

void PresetGroupbox::RebuildPresetMenu() {}
