#include "params/ui_language.h"

#include <QLocale>
#include <QStringList>

QString NormalizeLanguageCode(const QString& code) {
  return code.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString UILanguage() {
  const QStringList languages = QLocale::system().uiLanguages();
  if (languages.isEmpty() || languages.first().isEmpty()) return QStringLiteral("en-us");
  return NormalizeLanguageCode(languages.first());
}
