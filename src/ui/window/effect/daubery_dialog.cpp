#include "ui/window/effect/daubery_dialog.h"

#include "ui/controls/list_box_control.h"

DauberyDialog::DauberyDialog(QWidget* parent) : FilterWindow(parent) {
  quickPassDelay = 10;
  fullPassDelay = 300;
}

DauberyDialog::~DauberyDialog() = default;

bool DauberyDialog::DefersInitialTool() { return true; }

void DauberyDialog::ConnectPresetSignals() {}

QString DauberyDialog::InPreviewToolTip() { return QString(); }

void DauberyDialog::SetControlsValue(int key, QVariant value) {
  FilterWindow::SetControlsValue(key, value);
}

int DauberyDialog::RightPaneWidth() { return FilterWindow::RightPaneWidth(); }

int DauberyDialog::PaneWidthForDpi(qreal) { return 290; }

bool DauberyDialog::ShowsUploadButton() { return false; }

bool DauberyDialog::ShowsInPreviewButton() { return false; }

ListBoxControl* DauberyDialog::BuildArtisticStyleCombo() { return nullptr; }

void DauberyDialog::UserFolderPathChanged() { FilterWindow::UserFolderPathChanged(); }

void DauberyDialog::ManageinPreviewControlVisibility() {
  FilterWindow::ManageinPreviewControlVisibility();
}

void DauberyDialog::LoadNeutralSettings() { FilterWindow::LoadNeutralSettings(); }

void DauberyDialog::SwitchMedium(int) {}

void DauberyDialog::UpdateBackgroundDisclosureStates(bool) {}

void DauberyDialog::OnModeChanged(int, QVariant) {}
