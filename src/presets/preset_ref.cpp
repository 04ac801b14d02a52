/*
 * Turns a preset reference into its parameter text and back, and finds the preset file behind it.
 * FromText splits the text into a kind and a file name, and ResolveDisplayName then reads the
 * file's header to fill displayName and category. The data folder comes from one process-wide
 * function pointer, loaded afresh for each path; while it is unset, paths are empty and names
 * resolve to the translated Custom text.
 */
#include "presets/preset_ref.h"

#include <QCoreApplication>

#include "presets/preset_file.h"
#include "presets/preset_file_name.h"

std::atomic<PresetFolderLookup> PresetRefFolderFunction{nullptr};

namespace {

struct KindPrefix {
  int32_t kind;
  const char* word;  // without the blank that follows it in the text
};

// Compared in this order when reading.
constexpr KindPrefix kPrefixes[] = {
    {PresetRef::kFactory, "Factory:"},
    {PresetRef::kUser, "User:"},
    {PresetRef::kCustom, "Custom:"},
    {PresetRef::kChangedFactory, "Custom_Factory:"},
};

// A changed factory preset still names its factory file; only kUser and kCustom look in the user
// folder. With data folder D, group Pen and file name Soft the result is D/Pen/Soft.f1s.
QString PathFor(int kind, const QString& group, const QString& fileName) {
  bool user = false;
  if (kind == PresetRef::kUser || kind == PresetRef::kCustom) user = true;
  else if (kind != PresetRef::kFactory && kind != PresetRef::kChangedFactory) return QString();
  const PresetFolderLookup lookup = PresetRefFolderFunction.load(std::memory_order_acquire);
  const QString folder = lookup ? lookup(user) : QString();
  // Without a data folder there is nothing to name, not a path from the root.
  if (folder.isEmpty()) return QString();
  return folder + QLatin1Char('/') + group + QLatin1Char('/') + fileName + QLatin1String(kPresetFileSuffix);
}

}  // namespace

// Leaves displayName and category empty, so no file is read until one of them is asked for.
PresetRef::PresetRef(int k, const QString& g, const QString& name)
    : kind(k), priorKind(k), fileName(EscapePresetName(name)), group(g) {}

QString PresetRef::CustomText() { return QCoreApplication::translate("PresetRef", "Custom"); }

QString PresetRef::ToText() const {
  for (const KindPrefix& p : kPrefixes) {
    if (p.kind == kind) return QLatin1String(p.word) + QLatin1Char(' ') + fileName;
  }
  return fileName;
}

void PresetRef::FromText(const QString& g, const QString& text) {
  kind = kFactory;
  displayName.clear();
  fileName.clear();
  category.clear();
  group = g;
  if (text.isEmpty()) return;

  int pos = 0;
  auto skipSpace = [&] { while (pos < text.size() && text[pos].isSpace()) ++pos; };
  auto word = [&] {
    const int start = pos;
    while (pos < text.size() && !text[pos].isSpace()) ++pos;
    return text.mid(start, pos - start);
  };
  skipSpace();
  const QString prefix = word();
  int newKind = -1;
  for (const KindPrefix& p : kPrefixes) {
    // The whole word must match, case and colon included, so Custom: cannot be taken for the start
    // of Custom_Factory: whatever the table's order.
    if (prefix == QLatin1String(p.word)) {
      newKind = p.kind;
      break;
    }
  }
  if (newKind < 0) {
    priorKind = kind;
    priorDisplayName = displayName;
    kind = kCustom;
    displayName = CustomText();
    fileName = EscapePresetName(QStringLiteral("Custom"));
    return;
  }
  kind = newKind;
  // Words joined by one blank; white space at the very end leaves one.
  QString name;
  skipSpace();
  if (pos < text.size()) {
    name = word();
    while (pos < text.size()) {
      skipSpace();
      name += QLatin1Char(' ') + word();
    }
  }
  // A hand-written name may hold what file names cannot; escaping keeps
  // the path inside the group folder and leaves proper names unchanged.
  fileName = EscapePresetName(name);
  ResolveDisplayName(group, kind, fileName);
}

QString PresetRef::FilePath() const { return PathFor(kind, group, fileName); }

void PresetRef::ResolveDisplayName(const QString& g, int k, const QString& file) {
  // The fallback goes in first, so each failing step can just return. After a failure displayName
  // is no longer empty and DisplayName does not try again, while the empty category makes Category
  // read the file on its next call.
  displayName = CustomText();
  category.clear();
  const QString path = PathFor(k, g, file);
  if (path.isEmpty()) return;
  ParameterMap preset;
  if (!ReadPresetFile(path, preset)) return;
  QString name, headerCategory, description;
  if (ReadPresetInfo(path, g, name, headerCategory, description, nullptr)) {
    displayName = name;
    category = headerCategory;
  }
}

QString PresetRef::DisplayName() {
  if (displayName.isEmpty()) ResolveDisplayName(group, kind, fileName);
  return displayName;
}

QString PresetRef::Category() {
  if (category.isEmpty()) ResolveDisplayName(group, kind, fileName);
  return category;
}

bool PresetRef::IsCustom() {
  if (kind == kCustom || kind == kChangedFactory) return true;
  return DisplayName() == CustomText();
}

void PresetRef::Set(int k, const QString& name, const QString& cat, const QString& presetName) {
  // Must run before the fields below are overwritten. From kind 0, Set(kCustom) stores priorKind
  // 0; a second Set(kCustom) skips this block, so the 0 survives.
  if (k == kCustom && kind != kCustom) {
    priorKind = kind;
    priorDisplayName = displayName;
  }
  kind = k;
  displayName = name;
  category = cat;
  fileName = EscapePresetName(presetName);
}
