// The help button's commands (about, online help, preferences), the
// first-start import, the transparency-background choice and the
// developer actions that reload, clear or rescale the style.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <memory>

#include "app/about_box.h"
#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "params/settings_keys.h"
#include "presets/store/settings_manager.h"
#include "ui/preview/background_style_box.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/preview/transparency_brush.h"
#include "ui/services/prompt_service.h"
#include "ui/services/url_opener.h"
#include "ui/window/filter_window.h"
#include "ui/window/modal_dialog_runner.h"
#include "ui/window/preview_area.h"

void FilterWindow::OnHelpMenuAbout() {
  ++UsageCounters()[QStringLiteral("AboutBoxShown")];
  AboutBox box(this);
  CurrentModalDialogRunner().Run(box);
}

void FilterWindow::Help() {
  ++UsageCounters()[QStringLiteral("HelpInvoked")];
  const QString url = ProductConstants::HelpUrl();

  // The buttons come back as they were: OK may be off for want of images.
  const bool okWasEnabled = okButton && okButton->isEnabled();
  const bool cancelWasEnabled = cancelButton && cancelButton->isEnabled();
  const bool wasBusy = modalBusy;
  modalBusy = true;
  if (okButton) okButton->setEnabled(false);
  if (cancelButton) cancelButton->setEnabled(false);

  if (!OpenUrl(QUrl(url, QUrl::TolerantMode)))
    PromptMessage(QMessageBox::Warning, ProductConstants::ProductName(),
                  tr("Unable to open '%1'.").arg(url), QMessageBox::Ok, QMessageBox::NoButton,
                  this);

  if (okButton) okButton->setEnabled(okWasEnabled);
  if (cancelButton) cancelButton->setEnabled(cancelWasEnabled);
  modalBusy = wasBusy;
}

namespace {

// Connects signal of dialog when the dialog has it: the preferences dialog
// comes from a later part, reached only as a QDialog.
void ConnectIfPresent(QDialog* dialog, const char* signature, const char* signal,
                      const QObject* receiver, const char* method) {
  if (dialog->metaObject()->indexOfSignal(signature) >= 0)
    QObject::connect(dialog, signal, receiver, method);
}

void ConnectImportSignals(QDialog* dialog, FilterWindow* window) {
  ConnectIfPresent(dialog, "newUserSettingsAdded()", SIGNAL(newUserSettingsAdded()),
                   &SettingsManager::Instance(), SLOT(scanForImportedSettings()));
  ConnectIfPresent(dialog, "newUserSettingsAdded()", SIGNAL(newUserSettingsAdded()), window,
                   SLOT(scanForImportedPartialPresets()));
}

}  // namespace

void FilterWindow::ShowPreferences() {
  // Null until the preferences dialog exists; its entry is disabled then.
  std::unique_ptr<QDialog> dialog(CreatePreferencesDialog());
  if (!dialog) return;
  ++UsageCounters()[QStringLiteral("PreferencesInvoked")];
  ConnectImportSignals(dialog.get(), this);
  ConnectIfPresent(dialog.get(), "UserFolderPathChanged()", SIGNAL(UserFolderPathChanged()), this,
                   SLOT(UserFolderPathChanged()));
  // Whatever the user pressed, the window reads the settings again.
  CurrentModalDialogRunner().Run(*dialog);

  tooltipsEnabled = ReadBoolSetting(QSettings(), SharedSettings::kTooltipsEnabled);
  if (previewArea) previewArea->RefreshImageInfo();
  if (backgroundStyleBox) {
    FillBackgroundStyleImages(backgroundStyleBox);
    // A changed index runs BackgroundStyleUpdated first.
    backgroundStyleBox->setCurrentIndex(StoredPreviewMatte());
  }
  TriggerRedraw(RedrawContentChanged);
}

void FilterWindow::runUserSettingsImport() {
  std::unique_ptr<QDialog> dialog(CreatePreferencesDialog());
  if (!dialog) return;
  // Never shown: it only imports and shows its own report.
  ConnectImportSignals(dialog.get(), this);
  QMetaObject::invokeMethod(dialog.get(), "doUpdate");
}

void FilterWindow::BackgroundStyleUpdated() {
  if (!backgroundStyleBox) return;
  QSettings settings;
  WriteSetting(settings, SharedSettings::kPreviewMatte, backgroundStyleBox->currentIndex());
  if (navigator) navigator->update();
  TriggerRedraw(RedrawContentChanged);
}

void FilterWindow::onReloadStyle() {
  if (BaseGraphicsApplication* application = BaseGraphicsApplication::Instance())
    application->initApplicationStyle();
}

void FilterWindow::onClearStyle() { qApp->setStyleSheet(QString()); }

void FilterWindow::onToggleHiDPI() {
  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  if (!application) return;
  application->SetHighDpiEnabled(!application->IsHighDpiEnabled());
  if (scaleToggleAction)
    scaleToggleAction->setText(application->IsHighDpiEnabled() ? QStringLiteral("@2X")
                                                               : QStringLiteral("@1X"));
}

QBrush FilterWindow::GetBackgroundBrush(int matte) {
  return TransparencyBrushOfStyle(QSettings(), matte);
}

void FilterWindow::FillBackgroundStyleImages(QComboBox* box) { ::FillBackgroundStyleImages(box); }
