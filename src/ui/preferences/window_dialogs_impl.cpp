/*
 * Makes the preferences dialog and settles the consent to usage reports. The stored answer steers
 * RequestAnalyticsPermission(): a stored no ends it, a stored yes schedules SendMachineSpecs(),
 * and no answer brings up the question, whose result is stored at once. SendMachineSpecs() itself
 * records nothing unless a report is due.
 */
#include "ui/preferences/window_dialogs_impl.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

#include "params/settings_keys.h"
#include "reports/analytics.h"
#include "ui/preferences/consent_dialog.h"
#include "ui/preferences/preferences_dialog.h"
#include "ui/services/clock.h"
#include "ui/window/modal_dialog_runner.h"

namespace {

// After the window's own 200 ms: the machine report comes 500 ms after it.
constexpr int kMachineSpecsDelayMs = 300;

}  // namespace

ProgramWindowDialogs::ProgramWindowDialogs() : probes_(MachineProbes::System()) {}

QDialog* ProgramWindowDialogs::CreatePreferencesDialog(QWidget* parent) {
  return new PreferencesDialog(parent);
}

void ProgramWindowDialogs::RequestAnalyticsPermission(QWidget* parent) {
  QSettings settings;
  if (ContainsSetting(settings, SharedSettings::kAnalyticsEnabled)) {
    if (!ReadBoolSetting(settings, SharedSettings::kAnalyticsEnabled)) return;
    Analytics::Instance();
    // The delayed call is tied to the parent window or, without one, to the application object;
    // with neither it is not scheduled.
    QObject* context = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    if (context) CurrentClock().SingleShot(kMachineSpecsDelayMs, context, [this] { SendMachineSpecs(); });
    return;
  }

  // On the heap: a window destroyed while the question is open takes its
  // children with it.
  QPointer<ConsentDialog> dialog =
      new ConsentDialog(parent, languages_.isEmpty() ? ConsentDialog::DefaultLanguages() : languages_);
  const bool accepted = CurrentModalDialogRunner().Run(*dialog) == QDialog::Accepted;
  // If the parent already destroyed the dialog, the QPointer is null and this does nothing. The
  // result was taken before, so the dialog is not needed any more.
  delete dialog.data();
  if (!accepted) Analytics::Instance().StopReporting();
  // A refusal is stored as well, which is what keeps the question from coming up again.
  WriteSetting(settings, SharedSettings::kAnalyticsEnabled, accepted);
}

void ProgramWindowDialogs::SendMachineSpecs() {
  QSettings settings;
  const QDateTime now = CurrentClock().LocalDateTime();
  if (!ShouldRecordMachineSpecs(settings, now)) return;
  RecordMachineSpecs(Analytics::Instance(), settings, now, probes_);
}

ProgramWindowDialogs& ProgramDialogs() {
  static ProgramWindowDialogs dialogs;
  return dialogs;
}
