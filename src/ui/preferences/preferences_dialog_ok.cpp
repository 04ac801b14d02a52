// OK and the actions that do not wait for it: the notification reset, the
// user-folder buttons, the help page and the import.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QUrl>

#include "app/base/base_graphics_application.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "reports/analytics.h"
#include "ui/controls/color_control.h"
#include "ui/controls/slider_edit_box.h"
#include "ui/preferences/preferences_dialog.h"
#include "ui/preferences/preset_import_window.h"
#include "ui/preferences/user_folder.h"
#include "ui/services/prompt_service.h"
#include "ui/services/url_opener.h"

namespace {

namespace S = SharedSettings;

constexpr const SharedSetting* kResetNotifications[] = {
    &S::kNotificationCritical, &S::kNotificationWarning, &S::kNotificationTip,
    &S::kNotificationUpdate};

}  // namespace

QString PreferencesDialog::GetUserFolder() { return ::UserFolder(); }

// The folder move comes before anything is stored because it alone can call the whole action off:
// at kCancelled nothing has been written and the dialog stays open. kNotMoved still stores the
// other settings, but the field first goes back to the stored folder, which is then what gets
// written below.
void PreferencesDialog::OnOk() {
  const QString stored = GetUserFolder();
  const UserFolderMove move = MoveUserFolder(stored, userFolderField_->text());
  if (move == UserFolderMove::kCancelled) return;
  if (move == UserFolderMove::kNotMoved) userFolderField_->setText(stored);

  gridSizeBox_->CommitText();
  StoreSettings();

  {
    // The new folder has to be in the settings before RegisterDataSearchPaths() and the signal
    // below, since whatever they set off may ask for the user folder again.
    QSettings settings;
    WriteSetting(settings, S::kUserFolder, userFolderField_->text());
  }
  // kMoved covers both "Copy" and "No Copy"; in either case the stored folder is now a different
  // one.
  if (move == UserFolderMove::kMoved) {
    // Readers of "UserData:" must see the new folder before the reload.
    RegisterDataSearchPaths();
    emit UserFolderPathChanged();
  }
  accept();
}

void PreferencesDialog::StoreSettings() {
  QSettings settings;
  WriteSetting(settings, S::kFavorSpeedFactor, speedSlider_->value());
  // Written even when the JPEG row is not laid out; the slider then still holds the value read at
  // the start, so the setting keeps it.
  WriteSetting(settings, S::kJpegCompressionLevel, jpegSlider_->value());
  WriteSetting(settings, S::kAllowNetworkConnection, networkBox_->isChecked());
  WriteSetting(settings, S::kUseProgressivePreview, progressiveBox_->isChecked());
  WriteSetting(settings, S::kCustomMatteColor, customMatte_->Color().ToText());
  WriteSetting(settings, S::kPreviewCheckerboardColor1, color1_->Color().ToText());
  WriteSetting(settings, S::kPreviewCheckerboardColor2, color2_->Color().ToText());
  // The position in the box is what is stored, so reordering the entries of styleBox_ would change
  // the meaning of settings already saved.
  WriteSetting(settings, S::kPreviewMatte, styleBox_->currentIndex());
  WriteSetting(settings, S::kPreviewCheckerboardSize, gridSizeBox_->IntValue());
  WriteSetting(settings, S::kOutputOnNewLayer, outputNewLayerBox_->isChecked() ? 1 : 0);

  // An unanswered consent stays unanswered unless the box was ticked.
  const bool participate = participationBox_->isChecked();
  // With no stored answer and the box unticked the key stays absent, and
  // RequestAnalyticsPermission() takes an absent key as the sign to ask. A stored answer is
  // overwritten by either state of the box.
  if (ContainsSetting(settings, S::kAnalyticsEnabled) || participate) {
    WriteSetting(settings, S::kAnalyticsEnabled, participate);
    if (!participate) StopUsageReports();
  }
  WriteSetting(settings, S::kTooltipsEnabled, hoverHelpBox_->isChecked());
  WriteSetting(settings, S::kUnsavedWarningEnabled, unsavedWarningBox_->isChecked());
  // The hook's keys land inside this group, so an override that opens groups of its own must close
  // them again before it returns.
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  WriteAdditionalSettings(settings);
  settings.endGroup();
}

void PreferencesDialog::ReadWarnings() {
  const QSettings settings;
  bool anyDismissed = false;
  // A stored true means that kind of notification was dismissed; one such key is enough to enable
  // the button.
  for (const SharedSetting* key : kResetNotifications)
    anyDismissed = ReadBoolSetting(settings, *key) || anyDismissed;
  resetNotificationsButton_->setEnabled(anyDismissed);
  notificationLabel_->setText(anyDismissed ? tr("Reset dismissal of all notifications.")
                                           : tr("All notifications are currently set to show."));
}

void PreferencesDialog::ResetWarnings() {
  {
    QSettings settings;
    for (const SharedSetting* key : kResetNotifications) WriteSetting(settings, *key, false);
  }
  // Reading the keys back updates the button and label from what is stored: with all four false
  // the button disables itself.
  ReadWarnings();
}

void PreferencesDialog::OnLearnMore() {
  const QString address =
      tr("%1/docs/ChangeUserFolder").arg(ReadTextSetting(QSettings(), S::kHelpServer));
  const QUrl url(address, QUrl::TolerantMode);
  // Only web pages: the server is a setting anyone can edit.
  const bool web = url.isValid() && (url.scheme() == QLatin1String("https") ||
                                     url.scheme() == QLatin1String("http"));
  // A rejected address never reaches OpenUrl(); it ends in the same message as a page that failed
  // to open.
  if (!web || !OpenUrl(url))
    PromptPlainMessage(QMessageBox::Warning, ProductConstants::ProductName(),
                       tr("Unable to open '%1'.").arg(address), QMessageBox::Ok,
                       QMessageBox::NoButton, this);
}

// Only the field changes here; the move and the storing wait for OnOk().
void PreferencesDialog::OnResetUserFolder() { userFolderField_->setText(UserAppDataFolder()); }

void PreferencesDialog::OnChangeUserFolder() {
  const QString chosen =
      PromptFolder(this, tr("Browse For User Folder"), userFolderField_->text());
  if (chosen.isEmpty()) return;
  // The cut runs on the chooser's path as returned, and the separators are converted afterwards,
  // so the field shows the platform's own spelling.
  userFolderField_->setText(
      QDir::toNativeSeparators(CutAtMakerComponent(chosen, ProductConstants::CompanyName())));
}

void PreferencesDialog::doUpdate() {
  if (RunPresetImport(this)) emit newUserSettingsAdded();
}

void PreferencesDialog::StopUsageReports() { Analytics::Instance().StopReporting(); }
