// What the stand-alone host tells the user: load failures and the list of
// failed images at the end of a batch. The core links no widgets, so the
// program installs a Widgets notifier at start-up (ui/notify/); without one,
// each message goes to stderr as a line and nothing blocks.
#pragma once

#include <QString>

class UserNotifier {
 public:
  virtual ~UserNotifier() = default;
  // A warning with one OK button; title and text are shown as plain text.
  virtual void Warn(const QString& title, const QString& text) = 0;
  // The error lines of a finished batch, shown as plain text; returns when
  // the user closed them.
  virtual void ShowErrorList(const QString& text) = 0;
};

// The installed notifier, or the stderr one.
UserNotifier& Notifier();
// Installs a notifier (not owned); nullptr restores the stderr one.
void SetNotifier(UserNotifier* notifier);
