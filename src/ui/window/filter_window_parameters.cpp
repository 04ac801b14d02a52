// The road of one parameter change and the redraw clock.
#include <QGroupBox>

#include "ui/controls/parameter_control.h"
#include "ui/window/filter_window.h"

bool FilterWindow::countNextParameterChange = true;

bool FilterWindow::ParameterTriggersRedraw(int) { return true; }

void FilterWindow::SetControlsValue(int, QVariant) {}

void FilterWindow::RegisterControl(QObject*, bool) {}

ParameterControl* FilterWindow::AddControlToPanel(ParameterControl* control, QWidget*, bool) {
  return control;
}

ParameterControl* FilterWindow::AddInPreviewControl(ParameterControl* control, QWidget*) {
  return control;
}

QGroupBox* FilterWindow::AddGroupBox(QString, QWidget*) { return nullptr; }

QObject* FilterWindow::AddControlToWidget(QObject* control, QWidget*, bool) { return control; }

QWidget* FilterWindow::AddControlPanel(QString, QString, bool, QWidget*) { return nullptr; }

void FilterWindow::OnNewSettingLoaded() {}

void FilterWindow::onSaveCurrentSettings() {}

void FilterWindow::UpdatePreview() {}

void FilterWindow::TriggerRedraw(RedrawReason) {}

void FilterWindow::OnUIParameterChanged(int, QVariant) {}

void FilterWindow::UpdateView() {}

void FilterWindow::PreviewProcessingDone() {}

void FilterWindow::ForceReloadOfImages() {}

void FilterWindow::RedrawTimerTimeout() {}

void FilterWindow::CopyCurrentParametersToControls() {}
