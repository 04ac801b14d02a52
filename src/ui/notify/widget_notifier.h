// The notifier of the windowed program: modal Widgets dialogs. Every text is
// shown as plain text, since file names from outside may look like markup.
#pragma once

#include "host/standalone/notifier.h"

class WidgetNotifier final : public UserNotifier {
 public:
  // A warning box without parent, with one OK button.
  void Warn(const QString& title, const QString& text) override;
  // The end-of-batch dialog: an OK button above a read-only list of the
  // error lines; returns when the dialog is closed.
  void ShowErrorList(const QString& text) override;
};
