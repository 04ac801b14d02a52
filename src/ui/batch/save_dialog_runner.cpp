/*
 * Runs the save dialog modally and copies its choices out only on acceptance, unless another
 * runner has been installed.
 */
#include "ui/batch/save_dialog_runner.h"

namespace {

class ModalSaveDialogRunner : public ISaveDialogRunner {
 public:
  bool Run(QWidget* parent, const QList<int>& selectedIds, SaveDialogOptions& options) override {
    SaveDialog dialog(parent, selectedIds);
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.options;
    return true;
  }
};

ISaveDialogRunner* installedRunner = nullptr;

}  // namespace

ISaveDialogRunner& CurrentSaveDialogRunner() {
  // Built on first use and kept, so the returned reference stays valid; an installed runner must
  // outlive its use.
  static ModalSaveDialogRunner modal;
  return installedRunner ? *installedRunner : modal;
}

ISaveDialogRunner* SetCurrentSaveDialogRunner(ISaveDialogRunner* runner) {
  ISaveDialogRunner* previous = installedRunner;
  installedRunner = runner;
  return previous;
}
