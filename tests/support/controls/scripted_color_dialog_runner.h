// A colour-dialog runner answering from a script instead of a dialog: each
// request takes the next scripted answer, or cancels when none is left.
// Installs itself as the current runner and restores the previous one when
// destroyed; records what each request was given.
#pragma once

#include <QQueue>
#include <QVector>
#include <QWidget>
#include <optional>

#include "color/kw_color.h"
#include "ui/controls/color_dialog_runner.h"

class ScriptedColorDialogRunner : public IColorDialogRunner {
 public:
  struct Request {
    KWColor initial;
    QWidget* parent = nullptr;
  };

  ScriptedColorDialogRunner() : previous_(SetCurrentColorDialogRunner(this)) {}
  ~ScriptedColorDialogRunner() override { SetCurrentColorDialogRunner(previous_); }
  ScriptedColorDialogRunner(const ScriptedColorDialogRunner&) = delete;
  ScriptedColorDialogRunner& operator=(const ScriptedColorDialogRunner&) = delete;

  // The user picks color and confirms.
  void Accept(const KWColor& color) { answers_.enqueue(color); }
  // The user cancels.
  void Cancel() { answers_.enqueue(std::nullopt); }

  const QVector<Request>& Requests() const { return requests_; }

  KWColor Run(const KWColor& initial, QWidget* parent, bool* cancelled) override {
    requests_.append({initial, parent});
    const std::optional<KWColor> answer = answers_.isEmpty() ? std::nullopt : answers_.dequeue();
    if (cancelled != nullptr) *cancelled = !answer;
    return answer ? *answer : initial;
  }

 private:
  QQueue<std::optional<KWColor>> answers_;
  QVector<Request> requests_;
  IColorDialogRunner* previous_ = nullptr;
};
