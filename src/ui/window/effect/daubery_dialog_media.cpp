#include "ui/controls/roll_up_control.h"
#include "ui/window/effect/daubery_dialog.h"

void DauberyDialog::BuildBackgroundControls(int, KWRollUpControl*) {}
