// PresetRef: which preset a parameter group (mask effect, pen, colours,
// tone, canvas, vignette, lighting) shows, as the value of its preset
// parameter: "Factory: ", "User: ", "Custom_Factory: " or "Custom: "
// followed by the preset's name in file-name form.
//
// The display name and category are caches of the preset file's header,
// filled on demand; a missing, unreadable or foreign file shows the
// translated "Custom". The group is the name of the group's preset folder
// and comes from the box that holds the reference, never from the text.
#pragma once

#include <atomic>
#include <cstdint>

#include <QString>

// The factory (false) or user (true) data folder that group folders lie in,
// installed with the filter object (IGeneralFilter::GetDataFolder and
// GetUserDataFolder). Unset, or an empty answer, means no preset file.
using PresetFolderLookup = QString (*)(bool userFolder);
extern std::atomic<PresetFolderLookup> PresetRefFolderFunction;

class PresetRef {
 public:
  enum Kind : int32_t { kFactory = 0, kUser = 1, kChangedFactory = 2, kCustom = 3 };

  int32_t kind = kCustom;
  int32_t priorKind = kCustom;  // before it last became custom
  QString displayName;          // empty: not resolved yet
  QString category;             // empty: not resolved yet
  QString priorDisplayName;
  QString fileName = QStringLiteral("Custom");  // EscapePresetName of the name
  QString group;

  // Custom, without a preset.
  PresetRef() = default;
  PresetRef(int kind, const QString& group, const QString& name);

  QString ToText() const;
  // Parses a text form and resolves it; the prior state stays.
  void FromText(const QString& group, const QString& text);

  // The preset file; empty for a kind outside 0..3 or without data folder.
  QString FilePath() const;
  void ResolveDisplayName(const QString& group, int kind, const QString& fileName);
  // Resolve first when the field is empty; Category also renews displayName.
  QString DisplayName();
  QString Category();
  // Not an unchanged, readable preset.
  bool IsCustom();
  // Becoming custom remembers the state before, once.
  void Set(int kind, const QString& displayName, const QString& category, const QString& name);

  // The translated "Custom" every comparison uses.
  static QString CustomText();
};
