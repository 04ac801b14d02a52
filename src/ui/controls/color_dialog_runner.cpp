/*
 * Chooses which runner answers a request for a colour: the installed one, or a single production
 * object built on first use. Getter and setter share the plain installedRunner pointer, so whoever
 * installs a runner must keep it alive until it is replaced.
 */
#include "ui/controls/color_dialog_runner.h"

#include "ui/controls/color_dialog.h"

namespace {

// A local colour dialog, run modally and destroyed with its children.
class ColorDialogProductionRunner : public IColorDialogRunner {
 public:
  KWColor Run(const KWColor& initial, QWidget* parent, bool* cancelled) override {
    KWColorDialog dialog(initial, parent);
    const KWColor chosen = dialog.ExecAndGetColor();
    // The flag describes how the dialog was closed, so it is read only after ExecAndGetColor has
    // returned.
    if (cancelled != nullptr) *cancelled = dialog.WasCancelled();
    return chosen;
  }
};

IColorDialogRunner* installedRunner = nullptr;

}  // namespace

IColorDialogRunner& CurrentColorDialogRunner() {
  static ColorDialogProductionRunner production;
  return installedRunner != nullptr ? *installedRunner : production;
}

IColorDialogRunner* SetCurrentColorDialogRunner(IColorDialogRunner* runner) {
  IColorDialogRunner* previous = installedRunner;
  installedRunner = runner;
  return previous;
}
