/*
 * Judges a relative preset path by its text alone; the disk is not consulted and links are not
 * resolved.
 */
#include "presets/store/setting_path.h"

#include <QStringList>

bool IsSafeSettingPath(const QString& relativePath) {
  if (!relativePath.startsWith(QLatin1Char('/'))) return false;
  if (relativePath.contains(QChar(0))) return false;
  if (!relativePath.endsWith(QLatin1String(".f1s"), Qt::CaseInsensitive)) return false;
  // The leading slash is cut first, or every path would start with an empty component. "/a//b.f1s"
  // splits into "a", "" and "b.f1s" and is refused at the second.
  const QStringList components = relativePath.mid(1).split(QLatin1Char('/'));
  for (const QString& component : components)
    if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
      return false;
  return true;
}
