/*
 * Builds the path of a preset file from its category, name and folders, and wraps tooltip text.
 * MakePresetFilePath joins the folder path to a file name that has been escaped and then checked.
 * An empty string stands for failure on that path, with the reason in `error` when the caller
 * passes one.
 */
#include "presets/preset_file_name.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

struct Escape {
  const char* text;
  const char* replacement;
};

// Applied one after the other, each left to right.
constexpr Escape kEscapes[] = {
    {"\\", "-1-"}, {":", "-2-"}, {"<", "-3-"},  {">", "-4-"}, {"/", "-5-"},  {"|", "-6-"},
    {"\"", "-7-"}, {"*", "-8-"}, {"?", "-9-"}, {"'", "-10-"}, {"  ", "_"},
};

QString Tr(const char* text) { return QCoreApplication::translate("SettingsManager", text); }

}  // namespace

QString EscapePresetName(const QString& text) {
  QString out;
  out.reserve(text.size());
  static const char kHex[] = "0123456789ABCDEF";
  for (const QChar ch : text) {
    const ushort u = ch.unicode();
    // Control characters become their two hex digits: a line feed, 0x0A, turns into "-x0A-". The
    // values stay below 0x20, so the first digit is 0 or 1.
    if (u < 0x20) {
      out += QLatin1String("-x");
      out += QLatin1Char(kHex[u >> 4]);
      out += QLatin1Char(kHex[u & 0xF]);
      out += QLatin1Char('-');
    } else {
      out += ch;
    }
  }
  // The replacements contain only hyphens, digits and underscores, which no entry matches, so
  // nothing is escaped twice. "a:b" becomes "a-2-b", and three spaces become an underscore and one
  // space.
  for (const Escape& e : kEscapes) out.replace(QLatin1String(e.text), QLatin1String(e.replacement));
  if (out.startsWith(QLatin1Char('.'))) out.replace(0, 1, QStringLiteral("-11-"));
  return out;
}

bool IsUsablePresetFileName(const QString& fileName, QString* error) {
  // An empty message means the name is usable, so success also clears the caller's `error`.
  QString message;
  if (fileName.isEmpty() || fileName == QLatin1String(kPresetFileSuffix) ||
      fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
    message = Tr("A preset needs a name.");
  } else if (fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0))) {
    // The limit is in UTF-8 bytes, not characters: an "é" counts as two.
    message = Tr("The preset name cannot be used as a file name.");
  } else if (fileName.toUtf8().size() > kMaxFileNameBytes) {
    message = Tr("The preset name and category are too long. Please use a shorter name.");
  }
  if (error) *error = message;
  return message.isEmpty();
}

QString MakePresetFileName(const QString& category, const QString& name, QString* error) {
  const QString trimmed = name.trimmed();
  const QString stem = category.isEmpty() ? trimmed : category + QLatin1String("__") + trimmed;
  // Dots must be caught before escaping, which would turn "." into "-11-" and hide it from the
  // later check.
  if (stem.isEmpty() || stem == QLatin1String(".") || stem == QLatin1String("..")) {
    if (error) *error = Tr("A preset needs a name.");
    return QString();
  }
  // The suffix is added before the check so that it counts toward the length limit. Category "Art"
  // and name "Soft: 1" give "Art__Soft-2- 1" plus the suffix.
  const QString fileName = EscapePresetName(stem + QLatin1String(kPresetFileSuffix));
  if (!IsUsablePresetFileName(fileName, error)) return QString();
  return fileName;
}

QString MakePresetFolderPath(const QString& /*category*/, const QString& /*name*/,
                             const QString& baseFolder, const QString& filterFolder,
                             const QString& mediumFolder, bool recentlyUsed) {
  const QString filterPath = baseFolder + QLatin1Char('/') + filterFolder + QLatin1Char('/');
  if (recentlyUsed) return filterPath + QLatin1String("Recently Used/");
  // A medium folder named like the filter folder adds no level: base "/p", filter "F" and medium
  // "F" give "/p/F/", while medium "M" gives "/p/F/M/". Each result ends in a slash, so a file
  // name can follow directly.
  const QString medium = mediumFolder == filterFolder ? QString() : mediumFolder;
  return medium.isEmpty() ? filterPath : filterPath + medium + QLatin1Char('/');
}

QString MakePresetFilePath(const QString& category, const QString& name, const QString& baseFolder,
                           const QString& filterFolder, const QString& mediumFolder,
                           bool recentlyUsed, QString* error) {
  const QString fileName = MakePresetFileName(category, name, error);
  if (fileName.isEmpty()) return QString();
  return MakePresetFolderPath(category, name, baseFolder, filterFolder, mediumFolder, recentlyUsed) +
         fileName;
}

QString WrapToolTipText(const QString& text) {
  constexpr int kLineLength = 40;
  QString source = text;
  // The added space makes the split below end a word at the blank line, so the paragraph after it
  // starts a fresh line count.
  source.replace(QLatin1String("\n\n"), QLatin1String("\n\n "));
  if (source.size() < kLineLength) return source;
  QString out;
  int lineStart = 0;
  for (const QString& word : source.split(QLatin1Char(' '))) {
    out += word;
    if (word.contains(QLatin1Char('\n'))) lineStart = out.size();
    else out += QLatin1Char(' ');
    // The break comes after the word that takes the line past 40, counting its trailing space, so
    // lines can be longer than that and a long word is never cut.
    if (out.size() - lineStart > kLineLength) {
      out += QLatin1Char('\n');
      lineStart = out.size();
    }
  }
  return out;
}
