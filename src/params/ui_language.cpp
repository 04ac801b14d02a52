#include "params/ui_language.h"

#include <QLocale>
#include <QMutex>
#include <QStringList>

namespace {

QMutex& OverrideMutex() {
  static QMutex mutex;
  return mutex;
}

QString& LanguageOverride() {
  static QString code;
  return code;
}

}  // namespace

QString NormalizeLanguageCode(const QString& code) {
  return code.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString UILanguage() {
  const QString forced = UILanguageOverride();
  if (!forced.isEmpty()) return forced;
  const QStringList languages = QLocale::system().uiLanguages();
  if (languages.isEmpty() || languages.first().isEmpty()) return QStringLiteral("en-us");
  return NormalizeLanguageCode(languages.first());
}

void SetUILanguageOverride(const QString& code) {
  QMutexLocker lock(&OverrideMutex());
  LanguageOverride() = NormalizeLanguageCode(code);
}

QString UILanguageOverride() {
  QMutexLocker lock(&OverrideMutex());
  return LanguageOverride();
}
