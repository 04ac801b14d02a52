/*
 * Keeps one process-wide pointer to the runner in use and falls back to a built-in one that calls
 * QDialog::exec while that pointer is null.
 */
#include "ui/window/modal_dialog_runner.h"

#include <QDialog>

namespace {

class ExecRunner : public IModalDialogRunner {
 public:
  int Run(QDialog& dialog) override { return dialog.exec(); }
};

// Answers a reference, so the setter assigns through it.
IModalDialogRunner*& InstalledRunner() {
  static IModalDialogRunner* runner = nullptr;
  return runner;
}

}  // namespace

IModalDialogRunner& CurrentModalDialogRunner() {
  static ExecRunner execRunner;
  IModalDialogRunner* runner = InstalledRunner();
  return runner ? *runner : execRunner;
}

IModalDialogRunner* SetCurrentModalDialogRunner(IModalDialogRunner* runner) {
  IModalDialogRunner* previous = InstalledRunner();
  InstalledRunner() = runner;
  return previous;
}
