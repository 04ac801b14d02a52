/*
 * Writes nothing when the sandbox is invalid, and otherwise syncs so the value is stored at once.
 */
#include "services/canvas_off_sandbox.h"

#include <QSettings>

#include "params/settings_keys.h"

CanvasOffSandbox::CanvasOffSandbox() {
  if (!IsValid()) return;
  QSettings settings;
  WriteSetting(settings, SharedSettings::kDisableCanvas, true);
  settings.sync();
}
