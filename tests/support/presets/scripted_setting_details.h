// A preset-details dialog that answers from a script and records every run
// with its request and the parameters it was given; it never shows a window.
// A run with no answer left is rejected. Installs itself as the current
// details dialog and restores the previous one when destroyed.
#pragma once

#include <QVector>
#include <deque>

#include "params/parameter_map.h"
#include "presets/store/setting_details_dialog.h"

struct DetailsRun {
  SettingDetailsRequest request;
  ParameterMap parameters;  // as the dialog received them
  bool answered = false;
};

class ScriptedSettingDetails : public ISettingDetailsDialog {
 public:
  ScriptedSettingDetails();
  ~ScriptedSettingDetails() override;
  ScriptedSettingDetails(const ScriptedSettingDetails&) = delete;
  ScriptedSettingDetails& operator=(const ScriptedSettingDetails&) = delete;

  // The next run is accepted with this answer.
  void Accept(const SettingDetailsAnswer& answer) { script_.push_back({true, answer}); }
  // The next run is rejected.
  void Reject() { script_.push_back({false, SettingDetailsAnswer()}); }
  // Shorthands for an accepted run with a new category or an existing one.
  void AcceptNew(const QString& name, const QString& category, const QString& description);
  void AcceptExisting(const QString& name, const QString& category, const QString& description);

  const QVector<DetailsRun>& Runs() const { return runs_; }
  int PendingAnswerCount() const { return int(script_.size()); }

  bool Run(const SettingDetailsRequest& request, ParameterMap& parameters,
           SettingDetailsAnswer* answer) override;

 private:
  struct Step {
    bool accept = false;
    SettingDetailsAnswer answer;
  };
  std::deque<Step> script_;
  QVector<DetailsRun> runs_;
  ISettingDetailsDialog* previous_ = nullptr;
};
