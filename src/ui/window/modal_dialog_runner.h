// How the window runs a dialog of its own modally: through a runner, so a
// widget test fills in and closes the real dialog without a modal loop. The
// production runner calls QDialog::exec. GUI thread.
#pragma once

class QDialog;

class IModalDialogRunner {
 public:
  virtual ~IModalDialogRunner() = default;

  // The dialog's result: QDialog::Accepted or QDialog::Rejected.
  virtual int Run(QDialog& dialog) = 0;
};

// The process-wide runner: QDialog::exec unless a test installed another.
IModalDialogRunner& CurrentModalDialogRunner();
// Installs runner (not owned); null returns to QDialog::exec. Answers the one
// installed before (null for the production one).
IModalDialogRunner* SetCurrentModalDialogRunner(IModalDialogRunner* runner);
