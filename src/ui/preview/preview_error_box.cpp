/*
 * Builds the callback that shows a preview error; the focus widget is looked up at each call, not
 * when built.
 */
#include "ui/preview/preview_error_box.h"

#include <QApplication>

#include "params/settings_keys.h"
#include "ui/services/prompt_service.h"

PreviewErrorReporter::ShowBox PreviewErrorBox() {
  return [](const QString& message) {
    PromptMessage(QMessageBox::Critical, ProductConstants::ProductName(), message, QMessageBox::Ok,
                  QMessageBox::NoButton, QApplication::focusWidget());
  };
}
