// How a colour swatch asks the user for a colour: through a runner, so the
// swatch can be tested without a modal dialog. The production runner shows
// the program's colour dialog modally. GUI thread.
#pragma once

#include "color/kw_color.h"

class QWidget;

class IColorDialogRunner {
 public:
  virtual ~IColorDialogRunner() = default;

  // Asks for a colour starting from initial, with parent as the dialog's
  // parent. Answers the chosen colour, which may be CMYK, or initial itself
  // when the user cancelled; cancelled, when not null, tells which.
  virtual KWColor Run(const KWColor& initial, QWidget* parent, bool* cancelled) = 0;
};

// The process-wide runner: the colour dialog unless a test installed another.
IColorDialogRunner& CurrentColorDialogRunner();
// Installs runner (not owned); null returns to the colour dialog. Answers
// the one installed before (null for the production one).
IColorDialogRunner* SetCurrentColorDialogRunner(IColorDialogRunner* runner);
