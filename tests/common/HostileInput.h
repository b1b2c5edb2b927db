#pragma once
// Hostile input: the SQL-injection and path-traversal lists of Debian's wfuzz package
// (installed by scripts/setup) fed through every text a user can type that reaches the
// database. A new search box joins with one call of forEachHostileText.
#include <QString>
#include <QStringList>
#include <functional>

namespace qav {
class Database;
}

namespace qav::test {

// Every line of the lists, as it stands (blanks kept), without duplicates.
QStringList hostileTexts();
// Calls `use` with each text (a failure names the text).
void forEachHostileText(const std::function<void(const QString&)>& use);
// A search box under hostile input. `store` keeps each text in a row the box searches
// (called once per text, before any search); then each text is typed into the box and
// `found` returns the texts of the rows the search shows. The row holding the typed text
// is always among them, and the searches change nothing in the database. A new search box
// joins with one call.
void expectSearchFindsEachText(Database& db, const std::function<void(const QString&)>& store,
                               const std::function<QStringList(const QString& typed)>& found);
// Every row of every table of the schema as text: equal before and after means no row
// was added, removed or changed.
QString databaseImage(Database& db);

} // namespace qav::test
