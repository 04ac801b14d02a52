// The "Preset Properties" dialog: a preset's name, category and description,
// asked whenever a preset is saved, renamed or exported, and optionally its
// "Auto-rotate size" option. It only collects and checks the answers; the
// callers do the file work with ConfirmOverwrite and RemoveFile, inherited
// from the widget-free half the preset catalogue uses. Every run goes
// through the runner below, so tests answer without a modal loop. GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "params/parameter_map.h"
#include "presets/store/edit_settings_prompts.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QShowEvent;
class QTextEdit;

class EditSettingsDlg : public QDialog, public EditSettingsDlgBase {
  Q_OBJECT

 public:
  EditSettingsDlg(QWidget* parent, const QString& name, const QString& category,
                  const QStringList& categories, const QString& description, bool showCategory,
                  bool showAutoRotate);

  // As typed, not trimmed.
  QString Name() const;
  // The combo's text under "Existing", the typed one under "New", else empty.
  QString Category() const;
  // Trimmed at both ends.
  QString Description() const;
  bool ExistingSelected() const;
  bool NewSelected() const;

  // Ticks the option from the map's value (force: always); nothing without it.
  void LoadOptions(const ParameterMap& parameters, bool force);
  // Writes the option into the map; nothing without it.
  void StoreOptions(ParameterMap& parameters) const;

 public slots:
  void accept() override;
  void grabFocus();
  void newCategoryToggled(bool toggled);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QRadioButton* existingButton = nullptr;
  QRadioButton* newButton = nullptr;
  QComboBox* categoryCombo = nullptr;
  QLineEdit* newCategoryEdit = nullptr;
  QLineEdit* nameEdit = nullptr;
  QTextEdit* descriptionEdit = nullptr;
  QCheckBox* autoRotateCheck = nullptr;
  bool shownOnce = false;
  QString protectedCategory;
};

// How an EditSettingsDlg is run: exec() unless a test installed another.
class IEditSettingsDialogRunner {
 public:
  virtual ~IEditSettingsDialogRunner() = default;
  // QDialog::Accepted only when the dialog's own checks let it close.
  virtual int Run(EditSettingsDlg& dialog) = 0;
};

IEditSettingsDialogRunner& CurrentEditSettingsDialogRunner();
// Installs runner (not owned); null returns to exec(). Answers the one
// installed before (null for exec()).
IEditSettingsDialogRunner* SetCurrentEditSettingsDialogRunner(IEditSettingsDialogRunner* runner);
// Shorthand: runs dialog through the current runner.
int RunEditSettingsDialog(EditSettingsDlg& dialog);

// Puts the dialog behind the preset catalogue's details question (category
// shown, no option row); Uninstall returns the catalogue to its default.
void InstallEditSettingsForPresetStore();
void UninstallEditSettingsForPresetStore();
