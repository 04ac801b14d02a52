/*
 * Builds the report text, finds the client id and the reports folder, and stores each report under
 * a number not yet in use. SessionReportJson makes the JSON, EncodeSessionReport turns it into
 * base64 and WriteNewReportFile puts it on disk. Entry values went through JsonString when they
 * were added, while keys are quoted only as the text is put together. Failures come back as a null
 * id, an empty string or false.
 */
#include "reports/report_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "params/data_folders.h"
#include "params/settings_keys.h"

namespace {

// A UUID's text is 38 characters at most; anything much longer is not one.
constexpr qint64 kClientIdFileLimit = 256;

void AppendEscaped(QString& out, const QString& text) {
  static const char kHex[] = "0123456789abcdef";
  for (const QChar c : text) {
    const ushort u = c.unicode();
    switch (u) {
      case '"': out += QLatin1String("\\\""); break;
      case '\\': out += QLatin1String("\\\\"); break;
      case '\b': out += QLatin1String("\\b"); break;
      case '\f': out += QLatin1String("\\f"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      default:
        if (u < 0x20) {
          out += QLatin1String("\\u00");
          out += QLatin1Char(kHex[u >> 4]);
          out += QLatin1Char(kHex[u & 0xf]);
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

QString JsonString(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('"');
  AppendEscaped(out, text);
  out += QLatin1Char('"');
  return out;
}

QString SessionReportJson(const QUuid& client, const QDateTime& start, const QString& product,
                          const QString& version, const AnalyticsEntries& entries) {
  QString json;
  json += QLatin1String("{\"Session\":{\"client\":");
  json += JsonString(ClientIdText(client));
  json += QLatin1String(",\"timestamp\":");
  json += JsonString(QString::number(start.toMSecsSinceEpoch()));
  json += QLatin1String(",\"product\":");
  json += JsonString(product);
  json += QLatin1String(",\"version\":");
  json += JsonString(version);
  json += QLatin1String(",\"entries\":{");
  for (auto kind = entries.cbegin(); kind != entries.cend(); ++kind) {
    if (kind != entries.cbegin()) json += QLatin1Char(',');
    json += JsonString(kind.key());
    json += QLatin1String(":{");
    const QMap<QString, QStringList>& fields = kind.value();
    for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
      if (field != fields.cbegin()) json += QLatin1Char(',');
      json += JsonString(field.key());
      json += QLatin1String(":[");
      // The values already carry their quotes and escapes, so they are only joined; passing them
      // through JsonString would escape them twice.
      json += field.value().join(QLatin1Char(','));
      json += QLatin1Char(']');
    }
    json += QLatin1Char('}');
  }
  json += QLatin1String("}}}");
  return json;
}

QByteArray EncodeSessionReport(const QString& json) { return json.toUtf8().toBase64(); }

QString ReportProductVersion() {
#ifdef DAUBERY_PRODUCT_VERSION
  const QString version = QStringLiteral(DAUBERY_PRODUCT_VERSION);
#else
  const QString version;
#endif
  return version.isEmpty() ? QStringLiteral("?.?.?") : version;
}

QString ClientIdFilePath() {
  // Only an installed layout has the maker's folder above the data; the
  // build tree's data folder does not, and so has no client id.
  const QString factory = QDir::cleanPath(FactoryDataFolder());
  // The last folder is swapped for the maker's: with P as the product folder, /x/P is cut to /x
  // and the maker's folder is looked for there. cleanPath has removed any trailing slash, which
  // would defeat endsWith.
  const QString product = QLatin1Char('/') + ProductFolderName();
  if (factory.isEmpty() || !factory.endsWith(product)) return QString();
  return factory.left(factory.size() - product.size()) + QLatin1Char('/') +
         ProductConstants::CompanyName() + QStringLiteral("/EntityResolver.guid");
}

QUuid ReadClientId(const QString& path) {
  if (path.isEmpty()) return QUuid();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QUuid();
  // One byte past the limit is asked for, so that a file of exactly 256 bytes can be told from a
  // longer one, which is refused.
  const QByteArray text = file.read(kClientIdFileLimit + 1);
  if (text.size() > kClientIdFileLimit) return QUuid();
  return QUuid(QString::fromUtf8(text).trimmed());
}

QString ClientIdText(const QUuid& id) {
  return id.toString(QUuid::WithoutBraces).toLower();
}

QString ReportsFolderPath() {
  const QString base = UserAppDataFolder();
  if (base.isEmpty()) return QString();
  return QDir::cleanPath(QDir::fromNativeSeparators(base) + QLatin1Char('/') +
                         ProductFolderName() + QStringLiteral("/reports"));
}

bool MakeReportsFolder(const QString& folder) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
  return QFileInfo(folder).isDir();
}

int CountPendingReports(const QString& folder) {
  if (folder.isEmpty()) return 0;
  return QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden).size();
}

int ReportNameGenerator::Next() {
  // The classic linear congruence whose high bits give 15-bit numbers.
  state_ = state_ * 214013u + 2531011u;
  // The unsigned state wraps at 32 bits. From state 0 the new state is 2531011, and shifting it
  // right by 16 gives 38 as the first number.
  return int((state_ >> 16) & 0x7fffu);
}

QString WriteNewReportFile(const QString& folder, ReportNameGenerator& names,
                           const QByteArray& bytes) {
  if (folder.isEmpty()) return QString();
  // A draw that hits a taken name uses up a turn, so a crowded folder ends in an empty path
  // instead of an endless search.
  for (int draw = 0; draw < ReportNameGenerator::kNameCount; ++draw) {
    const QString path = folder + QLatin1Char('/') + QString::number(names.Next()) +
                         QStringLiteral(".txt");
    if (QFileInfo::exists(path)) continue;
    QFile file(path);
    // NewOnly: a name another process took meanwhile is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      // The name appeared between the test and the open, so another is drawn. Any other failure,
      // such as a missing folder, would repeat with the next name and ends the search.
      if (QFileInfo::exists(path)) continue;
      return QString();
    }
    // Set while the file is still empty, so the report is not written under wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    file.close();
    return path;
  }
  return QString();
}
