/*
 * Routes each request to the installed dialog, or to a static one that rejects, so callers get a
 * reference and need no null test.
 */
#include "presets/store/setting_details_dialog.h"

namespace {

class RejectingDetailsDialog : public ISettingDetailsDialog {
 public:
  bool Run(const SettingDetailsRequest&, ParameterMap&, SettingDetailsAnswer*) override {
    return false;
  }
};

RejectingDetailsDialog& TheRejectingDialog() {
  static RejectingDetailsDialog dialog;
  return dialog;
}

// Whoever installs a dialog must keep it alive until it is replaced or null is installed.
ISettingDetailsDialog* installedDialog = nullptr;

}  // namespace

ISettingDetailsDialog& CurrentSettingDetailsDialog() {
  return installedDialog ? *installedDialog : TheRejectingDialog();
}

ISettingDetailsDialog* SetCurrentSettingDetailsDialog(ISettingDetailsDialog* dialog) {
  ISettingDetailsDialog* previous = installedDialog;
  installedDialog = dialog;
  return previous;
}
