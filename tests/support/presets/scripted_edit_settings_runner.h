// A "Preset Properties" runner that plays the user on the real dialog from a
// script instead of entering exec(): each run records what the dialog
// proposed, then takes the next step, which may fill the fields and press OK
// (the dialog's own checks still decide) or cancel. A run with no step left
// cancels. Installs itself and restores the previous runner when destroyed.
#pragma once

#include <QDialog>
#include <QString>
#include <QVector>
#include <deque>
#include <functional>

#include "ui/presets/edit_settings_dialog.h"

class ScriptedEditSettingsRunner : public IEditSettingsDialogRunner {
 public:
  struct Proposal {
    QString title;
    QString name;
    QString category;
    QString description;
    bool newSelected = false;
    QWidget* parent = nullptr;
  };
  using Step = std::function<int(EditSettingsDlg&)>;

  ScriptedEditSettingsRunner() : previous_(SetCurrentEditSettingsDialogRunner(this)) {}
  ~ScriptedEditSettingsRunner() override { SetCurrentEditSettingsDialogRunner(previous_); }
  ScriptedEditSettingsRunner(const ScriptedEditSettingsRunner&) = delete;
  ScriptedEditSettingsRunner& operator=(const ScriptedEditSettingsRunner&) = delete;

  void Then(Step step) { steps_.push_back(std::move(step)); }
  // The user presses OK on what the dialog proposes.
  void AcceptAsProposed() { Then(PressOk); }
  void Cancel() { Then([](EditSettingsDlg&) { return int(QDialog::Rejected); }); }

  // Presses OK the way the button does; Accepted only when the checks pass.
  static int PressOk(EditSettingsDlg& dialog) {
    dialog.setResult(QDialog::Rejected);
    dialog.accept();
    return dialog.result();
  }

  const QVector<Proposal>& Proposals() const { return proposals_; }
  int PendingStepCount() const { return int(steps_.size()); }

  int Run(EditSettingsDlg& dialog) override {
    proposals_.append({dialog.windowTitle(), dialog.Name(), dialog.Category(),
                       dialog.Description(), dialog.NewSelected(), dialog.parentWidget()});
    if (steps_.empty()) return QDialog::Rejected;
    const Step step = steps_.front();
    steps_.pop_front();
    return step(dialog);
  }

 private:
  std::deque<Step> steps_;
  QVector<Proposal> proposals_;
  IEditSettingsDialogRunner* previous_ = nullptr;
};
