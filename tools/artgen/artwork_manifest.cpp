/*
 * Parses the list of pictures line by line, stopping at the first line that breaks a rule, and
 * derives the file name of a picture's 2x version. Only the text is checked here, not whether an
 * SVG exists.
 */
#include "artwork_manifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace artgen {

bool ReadArtworkManifest(const QString& file, QVector<ArtworkEntry>* entries, QString* error) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
    *error = QStringLiteral("cannot read %1").arg(file);
    return false;
  }
  // No leading zeros, so "16x16" passes while "0x16" and "016x16" fail.
  static const QRegularExpression kSize(QStringLiteral("^([1-9][0-9]*)x([1-9][0-9]*)$"));
  QSet<QString> seen;
  // On failure the entries accepted before the bad line stay in the list, so use it only after a
  // true result.
  entries->clear();
  QTextStream stream(&in);
  // Skipped lines are counted too, so the number in a message matches the one in an editor.
  for (int number = 1; !stream.atEnd(); ++number) {
    const QString line = stream.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
    // The third field is read only when there are exactly three; otherwise the empty match makes
    // the line fail below.
    const QRegularExpressionMatch size = fields.size() == 3 ? kSize.match(fields[2]) : QRegularExpressionMatch();
    const QString where = QStringLiteral("%1:%2: ").arg(file).arg(number);
    // A name without any dot has no extension for Qt to put "@2x" before.
    const bool pictureName = fields.size() == 3 && (fields[0].endsWith(QLatin1String(".png")) ||
                                                    !fields[0].contains(QLatin1Char('.')));
    if (!size.hasMatch() || !pictureName || !fields[1].endsWith(QLatin1String(".svg"))) {
      *error = where + QStringLiteral("expected '<name>[.png] <name>.svg <width>x<height>'");
      return false;
    }
    // Two dots in a row are refused anywhere, even in "a..png".
    if (fields[0].startsWith(QLatin1Char('/')) || fields[0].contains(QLatin1String(".."))) {
      *error = where + QStringLiteral("the resource path must stay inside the resources");
      return false;
    }
    if (seen.contains(fields[0])) {
      *error = where + QStringLiteral("%1 is listed twice").arg(fields[0]);
      return false;
    }
    seen.insert(fields[0]);
    entries->append({fields[0], fields[1], QSize(size.captured(1).toInt(), size.captured(2).toInt())});
  }
  return true;
}

QString HighDpiResourcePath(const QString& resourcePath) {
  // Qt looks before the path's last dot, or at the end when there is none.
  QString path = resourcePath;
  // The manifest's rules keep this dot out of folder names: an accepted path ends in ".png" or has
  // no dot at all. For "icons/app_16.png" it is at 12, right after "app_16".
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  return path.insert(dot < 0 ? path.size() : dot, QLatin1String("@2x"));
}

}  // namespace artgen
