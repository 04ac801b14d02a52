// A prompt service that answers from a script and records every call with
// all its fields; it never shows a window or enters a modal loop.
// Message boxes and choosers have a queue of answers each, taken in order.
// A call with no answer left returns QMessageBox::NoButton, no paths or the
// reject-role button (as if the box were closed) and is recorded as
// unanswered.
//
// Installs itself as the current prompt service and restores the previous
// one when destroyed.
#pragma once

#include <QMessageBox>
#include <QStringList>
#include <QVector>
#include <deque>

#include "ui/services/prompt_service.h"

struct PromptRecord {
  enum class Kind { kMessage, kFiles, kChoice, kMenu };
  Kind kind = Kind::kMessage;
  MessageRequest message;  // for kMessage
  FileRequest files;       // for kFiles
  ChoiceRequest choice;    // for kChoice
  MenuRequest menu;        // for kMenu
  int choiceIndex = -1;    // also the chosen menu entry
  bool answered = false;
  QMessageBox::StandardButton button = QMessageBox::NoButton;
  QStringList paths;
};

class ScriptedPrompts : public IPromptService {
 public:
  ScriptedPrompts();
  ~ScriptedPrompts() override;
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

  void AnswerMessage(QMessageBox::StandardButton button) { buttons_.push_back(button); }
  // For any chooser; one path for a single file or a folder, none to cancel.
  void AnswerFiles(const QStringList& paths) { paths_.push_back(paths); }
  // The index of the button clicked in a box of own buttons.
  void AnswerChoice(int index) { choices_.push_back(index); }
  // The entry chosen from a pop-up menu, by its text; "" closes it.
  void AnswerMenu(const QString& entry) { menuEntries_.push_back(entry); }

  const QVector<PromptRecord>& Calls() const { return calls_; }
  int UnansweredCount() const;
  // Answers the script holds that no call has taken.
  int PendingAnswerCount() const {
    return int(buttons_.size() + paths_.size() + choices_.size() + menuEntries_.size());
  }

  QMessageBox::StandardButton ShowMessage(const MessageRequest& request) override;
  QStringList ChooseFiles(const FileRequest& request) override;
  // Unanswered, as a closed box: the reject-role button, or -1.
  int ShowChoice(const ChoiceRequest& request) override;
  // Unanswered, as a menu closed without a choice: -1.
  int ShowMenu(const MenuRequest& request) override;

 private:
  std::deque<QMessageBox::StandardButton> buttons_;
  std::deque<QStringList> paths_;
  std::deque<int> choices_;
  std::deque<QString> menuEntries_;
  QVector<PromptRecord> calls_;
  IPromptService* previous_ = nullptr;
};
