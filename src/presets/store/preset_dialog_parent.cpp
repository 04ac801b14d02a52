/*
 * Keeps one process-wide callback in a function-local static and calls it afresh for each request,
 * so the answer follows whichever window exists at that moment.
 */
#include "presets/store/preset_dialog_parent.h"

#include <utility>

namespace {

PresetDialogParentSource& InstalledSource() {
  static PresetDialogParentSource source;
  return source;
}

}  // namespace

QWidget* PresetDialogParent() {
  const PresetDialogParentSource& source = InstalledSource();
  return source ? source() : nullptr;
}

void SetPresetDialogParentSource(PresetDialogParentSource source) {
  InstalledSource() = std::move(source);
}
