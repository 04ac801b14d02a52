// Language codes as presets and help pages compare them: lower case, "-"
// between language and country ("en-us", "de-de").
#pragma once

#include <QString>

QString NormalizeLanguageCode(const QString& code);
// The system's first user-interface language; "en-us" when it names none.
// An override, when set, is answered instead.
QString UILanguage();
// Forces the language UILanguage reports (normalised); empty returns to the
// system's. For tests.
void SetUILanguageOverride(const QString& code);
QString UILanguageOverride();
