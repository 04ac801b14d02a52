// The masking panel (opening it selects the in-preview tool, its tip, its
// mask indicator) and the canvas switch of the effect window.
#include <QSettings>

#include "app/base/usage_maps.h"
#include "params/settings_keys.h"
#include "ui/controls/roll_up_control.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/window/effect/daubery_dialog.h"

// Kept in memory only and shared by all instances, so the tip comes back after a program restart
// but not with a second window.
bool DauberyDialog::maskingTipPending = true;

namespace {

// The path brings its own leading slash, so the stored server is expected to end without one. It
// is read on each call, so a changed setting counts at once.
QString DetailMaskingHelpUrl() {
  return ReadTextSetting(QSettings(), SharedSettings::kHelpServer) +
         QStringLiteral("/docs/daubery4/detail-masking");
}

}  // namespace

// Reads the stored setting on each call and keeps no copy that could go stale.
bool DauberyDialog::CanvasEnabled() {
  return !ReadBoolSetting(QSettings(), SharedSettings::kDisableCanvas);
}

// Opening shows the mask control and selects its tool; closing undoes both. The mask control may
// still be null, but the tool changes regardless.
void DauberyDialog::LayersVisibilityToggled(bool visible, KWRollUpControl*) {
  if (visible) {
    if (maskPaintControl != nullptr) maskPaintControl->ShowInPreview();
    setInPreviewTool();
    if (maskingTipPending) {
      ShowNotifyPanel(kNotifyTip,
                      tr("The masking tool allows you to add or remove detail from a specific "
                         "section of the image. Paint an area with the tool and then adjust the "
                         "level of detail in the Detail Masking panel."),
                      1, DetailMaskingHelpUrl());
      maskingTipPending = false;
    }
    return;
  }
  if (maskPaintControl != nullptr) maskPaintControl->HideInPreview();
  // Only the tool that belongs to the panel goes with it.
  if (toolMode == kInPreviewTool) setHandDrag();
}

// Without masks the empty string clears the tooltip left from before.
void DauberyDialog::UpdateMaskIndicators(bool any_masks) {
  if (maskingRollUp == nullptr) return;
  maskingRollUp->ShowIndicator(any_masks);
  maskingRollUp->SetIndicatorToolTip(
      any_masks ? tr("One or more masks are present. Open the Detail Masking section to view and "
                     "edit them.")
                : QString());
}

// Opens the panel only if the user's setting asks for it and its saved state is closed.
void DauberyDialog::ActivateLayerTab() {
  if (activateLayerTab && maskingRollUp != nullptr && !maskingRollUp->SavedOpenState())
    maskingRollUp->ShowHideChildren();
}

// The member and the stored setting are updated together.
void DauberyDialog::SetActivateLayer(int, QVariant value) {
  activateLayerTab = value.toBool();
  QSettings settings;
  WriteSetting(settings, SharedSettings::kActivateLayerTab, activateLayerTab);
}

void DauberyDialog::RenderWait() { emit rerunFilterComingSoon(); }

// The canvas state is a user setting, not a parameter: no undo step, and
// the setting is not marked modified.
void DauberyDialog::ClickedDisableCanvas(int value) {
  QSettings settings;
  WriteSetting(settings, SharedSettings::kDisableCanvas, value != 0);
  // Must follow the write, because it reads the state back through CanvasEnabled.
  UpdateCanvasControls();
  TriggerRedraw(RedrawContentChanged);
  ++UsageCounters()[QStringLiteral("EnableCanvasToggled")];
}

// The argument means enabled, the opposite of the stored setting: true passes 0, which stores
// false.
void DauberyDialog::ClickedDisableCanvasBool(bool value) { ClickedDisableCanvas(value ? 0 : 1); }

// The null checks allow a call before the pane is built.
void DauberyDialog::UpdateCanvasControls() {
  const bool enabled = CanvasEnabled();
  if (canvasRollUp != nullptr) canvasRollUp->SetTitleGrayed(!enabled);
  if (canvasPresetGroup != nullptr) canvasPresetGroup->setEnabled(enabled);
  for (QWidget* control : canvasControls)
    if (control != nullptr) control->setEnabled(enabled);
}
