// The preset browser's search: the search field's text split into terms,
// and the word-start rule a preset's text must meet for one of them. Plain
// functions over strings, so the scene's filter and the tests share them.
#pragma once

#include <QString>
#include <QStringList>

// The terms of a search text. Outside double quotes a blank or a full stop
// ends a word (so "1.5" is "1" and "5"); each word is trimmed and kept when
// not empty. A closing quote ends a phrase, kept untrimmed when not empty;
// an opening quote does not end the word before it, which runs on into the
// phrase. An unclosed quote still yields its phrase.
QStringList SplitSearchTerms(const QString& text);

// The text a preset is searched in: its category's title, its name and its
// tooltip, blank-separated.
QString PresetSearchText(const QString& category, const QString& name, const QString& tooltip);

// True when term's first occurrence in text, ignoring case, starts the text
// or follows a character that is neither a letter nor a digit. Only the
// first occurrence counts: "il" does not match "Oil" and "oil soil" alike.
// An empty term matches nothing.
bool MatchesSearchTerm(const QString& text, const QString& term);

// True when any of terms matches text.
bool MatchesAnySearchTerm(const QString& text, const QStringList& terms);
