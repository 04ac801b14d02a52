// A settings sandbox with the canvas texture switched off, for tests that
// compare painted pixels: the paper's relief would cover what they measure.
#pragma once

#include "services/settings_sandbox.h"

class CanvasOffSandbox : public SettingsSandbox {
 public:
  // "Disable Canvas" is stored true when the sandbox is valid.
  CanvasOffSandbox();
};
