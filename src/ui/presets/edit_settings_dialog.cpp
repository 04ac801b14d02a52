#include "ui/presets/edit_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/base_graphics_application.h"
#include "params/four_char_code.h"
#include "presets/store/setting_details_dialog.h"
#include "ui/services/prompt_service.h"

namespace {

constexpr int kAutoRotateCode = FourCC("SSa8");

// The dialog's refusals; names come from files, so never rich text.
void ShowRefusal(QWidget* parent, const QString& text) {
  PromptPlainMessage(QMessageBox::Critical, BaseGraphicsApplication::ProductName(), text,
                     QMessageBox::Ok, QMessageBox::NoButton, parent);
}

}  // namespace

EditSettingsDlg::EditSettingsDlg(QWidget* parent, const QString& name, const QString& category,
                                 const QStringList& categories, const QString& description,
                                 bool showCategory, bool showAutoRotate)
    : QDialog(parent) {
  setWindowFlags(((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog) &
                 ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowContextHelpButtonHint));
  protectedCategory = tr("Recently Used");

  auto* nameLabel = new QLabel(tr("Preset Name:    "), this);
  nameEdit = new QLineEdit(name, this);
  nameEdit->setObjectName(QStringLiteral("nameEdit"));
  nameEdit->setToolTip(tr("You can edit the preset name here."));

  auto* descriptionLabel = new QLabel(tr("Description:     "), this);
  descriptionEdit = new QTextEdit(this);
  descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
  descriptionEdit->setPlainText(description);
  descriptionEdit->setMaximumHeight(70);
  descriptionEdit->setToolTip(
      tr("Enter the description of your preset here. It will be displayed as a tooltip\nwhen "
         "you hover your mouse over the preset."));

  auto* categoryBox = new QGroupBox(tr("Category"), this);
  categoryBox->setObjectName(QStringLiteral("categoryBox"));
  categoryBox->setToolTip(
      tr("You can change the category using these controls. You can use one of the existing "
         "categories or create a new one."));
  existingButton = new QRadioButton(tr("Existing"), categoryBox);
  existingButton->setObjectName(QStringLiteral("existingButton"));
  newButton = new QRadioButton(tr("New"), categoryBox);
  newButton->setObjectName(QStringLiteral("newButton"));
  categoryCombo = new QComboBox(categoryBox);
  categoryCombo->setObjectName(QStringLiteral("categoryCombo"));
  newCategoryEdit = new QLineEdit(categoryBox);
  newCategoryEdit->setObjectName(QStringLiteral("newCategoryEdit"));

  auto* buttonBox = new QDialogButtonBox(this);
  QPushButton* okButton = buttonBox->addButton(QDialogButtonBox::Ok);
  okButton->setObjectName(QStringLiteral("OKButton"));
  okButton->setToolTip(tr("Close the dialog and apply changes"));
  QPushButton* cancelButton = buttonBox->addButton(QDialogButtonBox::Cancel);
  cancelButton->setToolTip(tr("Close the dialog and discard changes"));
  // The buttons' own clicks only: the box's accepted signal would check twice.
  connect(okButton, &QPushButton::clicked, this, &EditSettingsDlg::accept);
  connect(cancelButton, &QPushButton::clicked, this, &EditSettingsDlg::reject);

  connect(existingButton, &QRadioButton::toggled, categoryCombo, &QWidget::setEnabled);
  connect(existingButton, &QRadioButton::toggled, newCategoryEdit, &QWidget::setDisabled);
  connect(newButton, &QRadioButton::toggled, categoryCombo, &QWidget::setDisabled);
  connect(newButton, &QRadioButton::toggled, newCategoryEdit, &QWidget::setEnabled);
  connect(newButton, &QRadioButton::toggled, this, &EditSettingsDlg::newCategoryToggled);

  for (const QString& entry : categories) {
    if (entry != protectedCategory) categoryCombo->addItem(entry);
  }

  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(nameEdit, 0, 2, 1, 3);
  grid->addWidget(categoryBox, 1, 0, 1, 5);
  grid->addWidget(descriptionLabel, 5, 0);
  grid->addWidget(descriptionEdit, 5, 2, 1, 3);
  auto* categoryGrid = new QGridLayout(categoryBox);
  categoryGrid->addWidget(existingButton, 1, 0);
  categoryGrid->addWidget(categoryCombo, 1, 1, 1, 3);
  categoryGrid->addWidget(newButton, 2, 0);
  categoryGrid->addWidget(newCategoryEdit, 2, 1, 1, 3);
  if (showAutoRotate) {
    const QString tip = tr(
        "Automatically rotate the paper size so that it best matches the orientation of the "
        "original document");
    auto* autoRotateLabel = new QLabel(tr("Auto-rotate size"), this);
    autoRotateLabel->setToolTip(tip);
    autoRotateCheck = new QCheckBox(this);
    autoRotateCheck->setObjectName(QStringLiteral("autoRotateCheck"));
    autoRotateCheck->setChecked(true);
    autoRotateCheck->setToolTip(tip);
    grid->addWidget(autoRotateLabel, 7, 0);
    grid->addWidget(autoRotateCheck, 7, 2);
  }
  grid->setSizeConstraint(QLayout::SetFixedSize);
  outer->addLayout(grid);
  auto* buttonRow = new QVBoxLayout;
  buttonRow->addWidget(buttonBox);
  outer->addLayout(buttonRow);

  if (categories.isEmpty()) {
    categoryCombo->setEnabled(false);
    existingButton->setEnabled(false);
  }

  if (category.isEmpty() || category == protectedCategory) {
    categoryCombo->setCurrentIndex(0);
    newButton->setChecked(true);
    newCategoryEdit->setText(tr("My Presets"));
  } else {
    const int found = categoryCombo->findData(category, Qt::DisplayRole, Qt::MatchCaseSensitive);
    if (found >= 0) {
      existingButton->setChecked(true);
      categoryCombo->setCurrentIndex(found);
    } else {
      newButton->setChecked(true);
      newCategoryEdit->setText(category);
    }
  }
  if (!showCategory) categoryBox->hide();

  setWindowTitle(tr("Preset Properties"));
  nameEdit->setFocus(Qt::TabFocusReason);
  nameEdit->selectAll();
  QTimer::singleShot(10, this, &EditSettingsDlg::grabFocus);
}

QString EditSettingsDlg::Name() const { return nameEdit->text(); }

QString EditSettingsDlg::Category() const {
  if (existingButton->isChecked()) return categoryCombo->currentText();
  if (newButton->isChecked()) return newCategoryEdit->text();
  return QString();
}

QString EditSettingsDlg::Description() const {
  return descriptionEdit->toPlainText().trimmed();
}

bool EditSettingsDlg::ExistingSelected() const { return existingButton->isChecked(); }

bool EditSettingsDlg::NewSelected() const { return newButton->isChecked(); }

void EditSettingsDlg::LoadOptions(const ParameterMap& parameters, bool force) {
  if (autoRotateCheck == nullptr) return;
  autoRotateCheck->setChecked(force || parameters.value(kAutoRotateCode).toBool());
}

void EditSettingsDlg::StoreOptions(ParameterMap& parameters) const {
  if (autoRotateCheck == nullptr) return;
  parameters.insert(kAutoRotateCode, QVariant(autoRotateCheck->isChecked()));
}

void EditSettingsDlg::accept() {
  if (nameEdit->text().isEmpty()) {
    ShowRefusal(this, tr("The Name cannot be empty"));
    return;
  }
  if (newButton->isChecked() && newCategoryEdit->text().isEmpty()) {
    ShowRefusal(this, tr("The Category name cannot be empty"));
    return;
  }
  // The field counts even under "Existing", where it is disabled but kept.
  if (newCategoryEdit->text().compare(protectedCategory, Qt::CaseInsensitive) == 0) {
    ShowRefusal(this, QLatin1Char('"') + protectedCategory + QLatin1String("\" ") +
                          tr("is a protected category and cannot be used."));
    return;
  }
  QDialog::accept();
}

void EditSettingsDlg::grabFocus() {
  QApplication::setActiveWindow(this);
  nameEdit->setFocus(Qt::MouseFocusReason);
}

void EditSettingsDlg::newCategoryToggled(bool toggled) {
  if (toggled) newCategoryEdit->setFocus(Qt::OtherFocusReason);
}

void EditSettingsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shownOnce) return;
  if (QWidget* active = QApplication::activeWindow()) {
    const QRect frame = active->geometry();
    move((frame.left() + frame.right()) / 2 - width() / 2, frame.top() + height());
  }
  if (event->spontaneous()) {
    QApplication::setActiveWindow(this);
    nameEdit->setFocus(Qt::MouseFocusReason);
  }
  shownOnce = true;
}

namespace {

class ExecRunner : public IEditSettingsDialogRunner {
 public:
  int Run(EditSettingsDlg& dialog) override { return dialog.exec(); }
};

IEditSettingsDialogRunner* installedRunner = nullptr;

// The catalogue's details question answered by the real dialog.
class StoreDetailsDialog : public ISettingDetailsDialog {
 public:
  bool Run(const SettingDetailsRequest& request, ParameterMap& parameters,
           SettingDetailsAnswer* answer) override {
    EditSettingsDlg dialog(request.parent, request.name, request.category, request.categories,
                           request.description, true, false);
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
    dialog.LoadOptions(parameters, request.force);
    if (RunEditSettingsDialog(dialog) != QDialog::Accepted) return false;
    SettingDetailsAnswer result;
    if (dialog.ExistingSelected()) {
      result.choice = SettingDetailsAnswer::Category::kExisting;
      result.existingCategory = dialog.Category();
    } else if (dialog.NewSelected()) {
      result.choice = SettingDetailsAnswer::Category::kNew;
      result.newCategory = dialog.Category();
    }
    result.name = dialog.Name();
    result.description = dialog.Description();
    dialog.StoreOptions(parameters);
    if (answer != nullptr) *answer = result;
    return true;
  }
};

StoreDetailsDialog& TheStoreDetailsDialog() {
  static StoreDetailsDialog dialog;
  return dialog;
}

}  // namespace

IEditSettingsDialogRunner& CurrentEditSettingsDialogRunner() {
  static ExecRunner execRunner;
  return installedRunner != nullptr ? *installedRunner : execRunner;
}

IEditSettingsDialogRunner* SetCurrentEditSettingsDialogRunner(IEditSettingsDialogRunner* runner) {
  IEditSettingsDialogRunner* previous = installedRunner;
  installedRunner = runner;
  return previous;
}

int RunEditSettingsDialog(EditSettingsDlg& dialog) {
  return CurrentEditSettingsDialogRunner().Run(dialog);
}

void InstallEditSettingsForPresetStore() { SetCurrentSettingDetailsDialog(&TheStoreDetailsDialog()); }

void UninstallEditSettingsForPresetStore() {
  if (&CurrentSettingDetailsDialog() == &TheStoreDetailsDialog())
    SetCurrentSettingDetailsDialog(nullptr);
}
