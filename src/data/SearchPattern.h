#pragma once
#include <QString>

namespace qav {

// A search box's typed text as the bound pattern of "<column> <like> :p ESCAPE '\'"
// (see likeEscape()): the text anywhere in the column, its '%' and '_' still wildcards
// as users type them, and a backslash only itself on both backends (PostgreSQL's LIKE
// would otherwise read it as an escape, and a name holding one could not be found).
QString likeContains(const QString& typed);
// The clause that goes after the placeholder: " ESCAPE '\'".
QString likeEscape();

} // namespace qav
