/*
 * Counts the words and characters of a text. TrimControls strips spaces and control characters
 * from both ends, and is applied to the text, to each word and to each excluded word before they
 * are compared. CountWords splits only at spaces, and CountCharacters counts any line break as
 * two.
 */
#include "orders/WordCount.h"

namespace qav {

namespace {
bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

bool isExcluded(const QString& word, const QStringList& excluded)
{
    const QString w = TrimControls(word);
    for (const QString& x : excluded)
        if (TrimControls(x) == w)
            return true;
    return false;
}
} // namespace

QString TrimControls(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && isTrimmed(s.at(from)))
        ++from;
    while (to > from && isTrimmed(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

int CountWords(const QString& text, const QStringList& excluded)
{
    QString t = TrimControls(text);
    qsizetype left = t.size();
    int n = 0;
    // Each pass counts the word before the first space and trims the rest, so runs of spaces
    // collapse: "a  b" yields "a", then "b" with no space, and the count ends at 2.
    while (left > 0) {
        const qsizetype space = t.indexOf(u' ');
        if (space < 0)
            break;
        ++n;
        if (isExcluded(t.left(space), excluded))
            --n;
        t = TrimControls(t.mid(space + 1));
        left -= space + 1;
    }
    ++n; // the last word
    if (!text.isEmpty() && isExcluded(t, excluded))
        --n;
    return n;
}

int CountCharacters(const QString& text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            n += 2;
            ++i;
        } else if (c == u'\n' || c == u'\r') {
            n += 2; // a line break is stored as CR LF
        } else if (!c.isLowSurrogate()) {
            ++n; // a character outside the basic plane is one character
        }
    }
    return n;
}

} // namespace qav
