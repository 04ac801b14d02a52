#include "ui/controls/roll_up_control.h"
#include "ui/window/effect/daubery_dialog.h"

bool DauberyDialog::maskingTipPending = true;

bool DauberyDialog::CanvasEnabled() { return true; }

void DauberyDialog::ClickedDisableCanvas(int) {}

void DauberyDialog::ClickedDisableCanvasBool(bool) {}

void DauberyDialog::UpdateMaskIndicators(bool) {}

void DauberyDialog::SetActivateLayer(int, QVariant) {}

void DauberyDialog::ActivateLayerTab() {}

void DauberyDialog::RenderWait() { emit rerunFilterComingSoon(); }

void DauberyDialog::LayersVisibilityToggled(bool, KWRollUpControl*) {}

void DauberyDialog::UpdateCanvasControls() {}
