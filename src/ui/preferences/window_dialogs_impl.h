// The window's dialogs as the program makes them: the preferences dialog,
// the one-time consent question to usage reports and, for a consenting
// user, the machine report. The program installs one instance on every
// effect window it makes. GUI thread.
#pragma once

#include <QStringList>

#include "ui/preferences/machine_report.h"
#include "ui/window/window_dialogs.h"

class ProgramWindowDialogs : public IWindowDialogs {
 public:
  ProgramWindowDialogs();

  QDialog* CreatePreferencesDialog(QWidget* parent) override;
  // Asks once, while "AnalyticsEnabled" is absent, through the modal
  // dialog runner: Accept stores true (reports follow from the next
  // start); anything else stops reporting, deletes the pending reports and
  // stores false. A user who agreed earlier gets the machine report
  // considered 300 ms later, on the clock service.
  void RequestAnalyticsPermission(QWidget* parent) override;
  // Records the machine report when it is due (six months, report version).
  void SendMachineSpecs() override;

  // Tests look at a machine of their own and choose the page's languages.
  void SetMachineProbes(const MachineProbes& probes) { probes_ = probes; }
  // Empty: the system's interface languages.
  void SetConsentLanguages(const QStringList& languages) { languages_ = languages; }

 private:
  MachineProbes probes_;
  QStringList languages_;
};

// The program's instance, alive for the whole process.
ProgramWindowDialogs& ProgramDialogs();
