/*
 * Stands in for the current prompts and answers from queues filled beforehand, one queue for each
 * kind of prompt. A call takes the front entry of its queue, or a fallback when that is empty, and
 * is recorded with the answer it got. Calls that found no entry stay marked as unanswered, so a
 * test can detect a prompt it did not expect.
 */
#include "services/scripted_prompts.h"

#include <algorithm>

ScriptedPrompts::ScriptedPrompts() : previous_(SetCurrentPrompts(this)) {}

ScriptedPrompts::~ScriptedPrompts() { SetCurrentPrompts(previous_); }

int ScriptedPrompts::UnansweredCount() const {
  return int(std::count_if(calls_.begin(), calls_.end(),
                           [](const PromptRecord& call) { return !call.answered; }));
}

QMessageBox::StandardButton ScriptedPrompts::ShowMessage(const MessageRequest& request) {
  PromptRecord call;
  call.kind = PromptRecord::Kind::kMessage;
  call.message = request;
  // With no button queued, the record's initial button is returned.
  if (!buttons_.empty()) {
    call.answered = true;
    call.button = buttons_.front();
    buttons_.pop_front();
  }
  calls_.push_back(call);
  return call.button;
}

QStringList ScriptedPrompts::ChooseFiles(const FileRequest& request) {
  PromptRecord call;
  call.kind = PromptRecord::Kind::kFiles;
  call.files = request;
  if (!paths_.empty()) {
    call.answered = true;
    call.paths = paths_.front();
    paths_.pop_front();
  }
  calls_.push_back(call);
  return call.paths;
}

int ScriptedPrompts::ShowChoice(const ChoiceRequest& request) {
  PromptRecord call;
  call.kind = PromptRecord::Kind::kChoice;
  call.choice = request;
  if (!choices_.empty()) {
    call.answered = true;
    call.choiceIndex = choices_.front();
    choices_.pop_front();
  } else {
    // Unscripted, the first button with the reject role is chosen, as if the user had backed out;
    // without one the record's initial index stands.
    for (int i = 0; i < request.buttons.size(); ++i)
      if (request.buttons[i].role == QMessageBox::RejectRole) {
        call.choiceIndex = i;
        break;
      }
  }
  calls_.push_back(call);
  return call.choiceIndex;
}

int ScriptedPrompts::ShowMenu(const MenuRequest& request) {
  PromptRecord call;
  call.kind = PromptRecord::Kind::kMenu;
  call.menu = request;
  if (!menuEntries_.empty()) {
    call.answered = true;
    const QString entry = menuEntries_.front();
    menuEntries_.pop_front();
    // An empty entry means the menu was dismissed and gives -1. A text that is not in the menu
    // also gives -1, yet the call counts as answered.
    call.choiceIndex = entry.isEmpty() ? -1 : int(request.entries.indexOf(entry));
  }
  calls_.push_back(call);
  return call.choiceIndex;
}
