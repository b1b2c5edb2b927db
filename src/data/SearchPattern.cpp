/*
 * Wraps typed text in % for a contains-match, doubling each backslash so the ESCAPE clause keeps
 * it literal.
 */
#include "data/SearchPattern.h"

namespace qav {

QString likeContains(const QString& typed)
{
    QString t = typed;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

QString likeEscape()
{
    return QStringLiteral(" ESCAPE '\\'");
}

} // namespace qav
