/*
 * Accepts a path only when each test of its form passes; the disk is not consulted.
 */
#include "presets/preset_relative_path.h"

#include <QStringList>

#include "presets/preset_file_name.h"

bool IsValidPresetRelativePath(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return false;
  if (path.contains(QChar(0))) return false;
  if (!path.endsWith(QLatin1String(kPresetFileSuffix), Qt::CaseInsensitive)) return false;
  // "/a//b.f1s" splits into "a", "" and "b.f1s" and is refused.
  const QStringList parts = path.mid(1).split(QLatin1Char('/'));
  for (const QString& part : parts) {
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
  }
  return true;
}
