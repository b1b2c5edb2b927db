#pragma once
#include <QString>
#include <QStringList>

namespace qav {

// Removes leading and trailing spaces and control characters (line breaks, tabs).
QString TrimControls(const QString& s);

// Words of an advertisement: only the space separates words (a line break or a tab
// does not); a word equal, both trimmed and case-sensitively, to an excluded word is
// not counted. An empty text counts 1.
int CountWords(const QString& text, const QStringList& excluded);

// Characters of an advertisement, nothing trimmed; a line break counts as its two
// characters, carriage return and line feed.
int CountCharacters(const QString& text);

} // namespace qav
