// Language codes as presets and help pages compare them: lower case, "-"
// between language and country ("en-us", "de-de").
#pragma once

#include <QString>

QString NormalizeLanguageCode(const QString& code);
// The system's first user-interface language; "en-us" when it names none.
QString UILanguage();
