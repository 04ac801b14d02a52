// How OK asks for the save choices: through a runner, so the window can be
// tested without a modal dialog. The production runner shows SaveDialog
// modally with the window as parent. GUI thread.
#pragma once

#include <QList>

#include "ui/batch/save_dialog.h"

class QWidget;

class ISaveDialogRunner {
 public:
  virtual ~ISaveDialogRunner() = default;
  // True, with the choices in options, when the user accepted; false and
  // options untouched when cancelled.
  virtual bool Run(QWidget* parent, const QList<int>& selectedIds, SaveDialogOptions& options) = 0;
};

// The process-wide runner: the save dialog unless a test installed another.
ISaveDialogRunner& CurrentSaveDialogRunner();
// Installs runner (not owned); null returns to the save dialog. Answers the
// one installed before (null for the production one).
ISaveDialogRunner* SetCurrentSaveDialogRunner(ISaveDialogRunner* runner);
