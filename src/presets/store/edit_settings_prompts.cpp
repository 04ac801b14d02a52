#include "presets/store/edit_settings_prompts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "params/settings_keys.h"
#include "ui/services/prompt_service.h"

namespace {

// A dangling link is there too: it is what would be replaced or removed.
bool SomethingAt(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, QWidget* parent) {
  // The name and the path come from files.
  return PromptPlainMessage(icon, ProductConstants::ProductName(), text, buttons, defaultButton,
                            parent);
}

}  // namespace

bool EditSettingsDlgBase::ConfirmOverwrite(QWidget* parent, const QString& path,
                                           const QString& name) {
  if (!SomethingAt(path)) return true;
  const QString text =
      QCoreApplication::translate("EditSettingsDlg",
                                  " '%1' already exists. Would you like to replace it? This "
                                  "operation cannot be undone")
          .arg(name);
  return Ask(QMessageBox::NoIcon, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
             parent) != QMessageBox::No;
}

bool EditSettingsDlgBase::RemoveFile(QWidget* parent, const QString& path) {
  if (!SomethingAt(path)) return true;
  // QFile unlinks the name it is given, so a link goes and its target stays.
  if (QFile::remove(path)) return true;
  const QString text =
      QCoreApplication::translate("EditSettingsDlg",
                                  "The file '%1' could not be deleted.\n Please make sure it is "
                                  "writable and that is not opened by another process.")
          .arg(path);
  Ask(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::NoButton, parent);
  return false;
}
