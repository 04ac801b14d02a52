// The preset-details dialog's two file questions, which the store asks on
// its own as well: the widget-free half of EditSettingsDlg, which the dialog
// inherits. Both go through the prompt service, titled with the product
// name. GUI thread.
#pragma once

#include <QString>

class QWidget;

class EditSettingsDlgBase {
 public:
  // True when nothing exists at path, or the user lets it be replaced.
  static bool ConfirmOverwrite(QWidget* parent, const QString& path, const QString& name);
  // True when nothing exists at path or it was removed (a link itself, never
  // its target); otherwise shows why not and answers false.
  static bool RemoveFile(QWidget* parent, const QString& path);
};
