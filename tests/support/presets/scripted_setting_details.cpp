/*
 * Plays the details dialog from a queue: the Accept and Reject calls fill it, and each Run logs
 * its request and takes one step from the front. The destructor puts back the dialog that was
 * current at construction, so nested instances must end in reverse order.
 */
#include "presets/scripted_setting_details.h"

ScriptedSettingDetails::ScriptedSettingDetails()
    : previous_(SetCurrentSettingDetailsDialog(this)) {}

ScriptedSettingDetails::~ScriptedSettingDetails() { SetCurrentSettingDetailsDialog(previous_); }

void ScriptedSettingDetails::AcceptNew(const QString& name, const QString& category,
                                       const QString& description) {
  SettingDetailsAnswer answer;
  answer.choice = SettingDetailsAnswer::Category::kNew;
  answer.newCategory = category;
  answer.name = name;
  answer.description = description;
  Accept(answer);
}

void ScriptedSettingDetails::AcceptExisting(const QString& name, const QString& category,
                                            const QString& description) {
  SettingDetailsAnswer answer;
  answer.choice = SettingDetailsAnswer::Category::kExisting;
  answer.existingCategory = category;
  answer.name = name;
  answer.description = description;
  Accept(answer);
}

bool ScriptedSettingDetails::Run(const SettingDetailsRequest& request, ParameterMap& parameters,
                                 SettingDetailsAnswer* answer) {
  // Answered is settled before the step is popped and means that a step was scripted, even a
  // rejecting one; a run on an empty queue is logged with false.
  DetailsRun run{request, parameters, !script_.empty()};
  runs_.append(run);
  if (script_.empty()) return false;
  const Step step = script_.front();
  script_.pop_front();
  if (step.accept && answer) *answer = step.answer;
  return step.accept;
}
