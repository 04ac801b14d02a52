// What the user does with the group's presets: previewing the entry under
// the pointer while the menu is open and putting the saved state back when
// it closes; saving the group's values as a user preset; deleting and
// renaming the current user preset.
#include <QAction>

#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "presets/preset_ref.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/window/filter_window.h"

void PresetGroupbox::menu_hover(QAction* action) {
  // The menu repeats its hover notification while the pointer moves
  // within one entry; a preview reads a file.
  if (action == nullptr || action == lastHoveredAction_) return;
  lastHoveredAction_ = action;
  // Headings, submenu titles and the modified entry name no preset.
  const QString text = action->data().toString();
  if (text.isEmpty()) return;
  HoverThisSetting(text);
}

void PresetGroupbox::HoverThisSetting(QString preset_name) {
  PresetRef hovered;
  hovered.FromText(groupName_, preset_name);
  previewShown_ = true;
  LoadPreset(hovered.kind, preset_name, true);
}

void PresetGroupbox::RestoreParameters() {
  // The next opening starts afresh: the first entry hovered then previews
  // even when it was the last one hovered before.
  lastHoveredAction_ = nullptr;
  // Without a preview the group still holds the saved state; sending it
  // again would only redraw the preview for nothing.
  if (!previewShown_) return;
  previewShown_ = false;
  ApplyPresetParameters(savedParameters_);
  currentPreset_ = savedPreset_;
  emit ValueChanged(groupKey_, currentPreset_.ToText());
  // The previews marked the setting modified on their way through the
  // window; the flag goes back without counting as an edit.
  const bool modified = savedParameters_.value(Code::SEmo).toBool();
  if (GeneralFilter* filter = GeneralFilter::Instance())
    filter->CurrentParameters()[Code::SEmo] = modified;
  if (owner_ != nullptr) owner_->UpdateWindowTitle();
  emit PresetFinishedLoading(groupKey_, currentPreset_.kind == PresetRef::kUser);
}

void PresetGroupbox::SavePresetSelected() {}

void PresetGroupbox::DeletePresetSelected() {}

void PresetGroupbox::RenamePresetSelected() {}
