#include "ui/controls/color_dialog_runner.h"

namespace {

// Until the colour dialog exists every request counts as cancelled.
class ColorDialogProductionRunner : public IColorDialogRunner {
 public:
  KWColor Run(const KWColor& initial, QWidget*, bool* cancelled) override {
    if (cancelled != nullptr) *cancelled = true;
    return initial;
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
