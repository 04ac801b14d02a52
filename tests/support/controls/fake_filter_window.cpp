/*
 * Wires parameter controls to a bare window in both directions: CurrentParametersChanged reaches
 * each added control, while the controls' value changes and undo steps are recorded in order of
 * arrival for Log() to print.
 */
#include "controls/fake_filter_window.h"

#include <QVBoxLayout>

#include "ui/controls/parameter_control.h"

FakeFilterWindow::FakeFilterWindow(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {}

void FakeFilterWindow::AddControl(ParameterControl* control) {
  layout_->addWidget(control);
  connect(this, &FakeFilterWindow::CurrentParametersChanged, control,
          &ParameterControl::SetValueWithKey);
  connect(control, &ParameterControl::ValueChanged, this, &FakeFilterWindow::OnUIParameterChanged);
  // Each control declares its own AddUndoStep, so the connection goes by name.
  connect(control, SIGNAL(AddUndoStep()), this, SLOT(AddStepToUndoStack()));
  // A control with several keys is entered under each of them.
  for (int key : control->Keys()) controls_.insert(key, control);
}

QStringList FakeFilterWindow::Log() const {
  QStringList lines;
  for (const Event& event : events_) {
    // Key 3 changed to 5 reads "value 3 5"; an undo step carries no key or value.
    lines << (event.kind == Event::kUndoStep
                  ? QStringLiteral("undo")
                  : QStringLiteral("value %1 %2").arg(event.key).arg(event.value.toString()));
  }
  return lines;
}

void FakeFilterWindow::OnUIParameterChanged(int key, QVariant value) {
  events_.push_back({Event::kValueChanged, key, value});
}

void FakeFilterWindow::AddStepToUndoStack() { events_.push_back({Event::kUndoStep, 0, QVariant()}); }
