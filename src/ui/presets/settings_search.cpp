/*
 * Cuts a search text into terms in one pass over its characters and tests a preset's text against
 * them, one matching term being enough; nothing is kept between calls.
 */
#include "ui/presets/settings_search.h"

QStringList SplitSearchTerms(const QString& text) {
  QStringList terms;
  QString collected;
  bool quoted = false;
  const auto keepTrimmed = [&terms, &collected]() {
    const QString word = collected.trimmed();
    if (!word.isEmpty()) terms.append(word);
    collected.clear();
  };
  for (const QChar c : text) {
    if (c == QLatin1Char('"')) {
      if (quoted) {
        if (!collected.isEmpty()) terms.append(collected);
        collected.clear();
      }
      quoted = !quoted;
    } else if (quoted) {
      collected.append(c);
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('.')) {
      keepTrimmed();
    } else {
      collected.append(c);
    }
  }
  // Ends the last word, which no separator follows. An unclosed phrase passes here too, so it
  // loses its outer blanks, unlike a closed one.
  keepTrimmed();
  return terms;
}

QString PresetSearchText(const QString& category, const QString& name, const QString& tooltip) {
  return category + QLatin1Char(' ') + name + QLatin1Char(' ') + tooltip;
}

bool MatchesSearchTerm(const QString& text, const QString& term) {
  if (term.isEmpty()) return false;
  const int at = text.indexOf(term, 0, Qt::CaseInsensitive);
  if (at < 0) return false;
  // A match at the very start has no character before it to look at.
  if (at == 0) return true;
  return !text.at(at - 1).isLetterOrNumber();
}

bool MatchesAnySearchTerm(const QString& text, const QStringList& terms) {
  for (const QString& term : terms) {
    if (MatchesSearchTerm(text, term)) return true;
  }
  return false;
}
