// The filter grid's in-memory filter over 200,000 rows: ordinary patterns and ones that
// make a backtracking LIKE matcher take seconds per row. Goal: under 0.2 s each.
// Usage: bench_filter [rows]
#include "data/Database.h"
#include "data/Dataset.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace qav;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The row count comes from the first argument and defaults to 200 000. atoi gives 0 for text
    // that is not a number.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    // The scratch SQLite file lives in a temporary directory, which is removed when dir goes out
    // of scope at the end of main.
    auto db = Database::open(ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=") + dir.filePath(QStringLiteral("f.db"))));
    db->execScript(QStringLiteral("CREATE TABLE t (id integer primary key, pavadinimas text, miestas text)"));
    // Names of 100 characters, nearly all 'a': the worst text for "*a*a*…*b".
    db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<:rows) "
                            "INSERT INTO t (id, pavadinimas, miestas) SELECT i, "
                            "CASE WHEN i % 1000 = 0 THEN 'UAB Jonas ir Ko ' || i ELSE substr(printf('%0100d', 0), 1, 0) || "
                            "replace(printf('%.100c', 'x'), 'x', 'a') END, "
                            "CASE i % 3 WHEN 0 THEN 'Vilnius' WHEN 1 THEN 'Kaunas' ELSE 'Šiauliai' END FROM n"),
             {{QStringLiteral("rows"), rows}});
    // The dataset is opened once. Each filter below then works over the rows already in memory,
    // with no new SQL.
    Dataset ds(db.get(), QStringLiteral("t"));
    ds.setSql(QStringLiteral("SELECT id, pavadinimas, miestas FROM t ORDER BY id"));
    ds.open();
    std::printf("%d rows\n", ds.recordCount());

    // The first three patterns are ordinary ones. The last three put many wildcards before a final
    // letter that the all-'a' names do not contain, which is the case the header describes as
    // taking seconds per row in a backtracking matcher.
    const char* const filters[] = {
        "pavadinimas LIKE '*jon*'",
        "miestas LIKE '*šiau*'",
        "miestas = 'Kaunas'",
        "pavadinimas LIKE '*a*a*a*a*a*b'",
        "pavadinimas LIKE '*a*a*a*a*a*a*a*a*a*a*a*a*b'",
        "pavadinimas LIKE '%a_a%a_a%a_a%a_a%c'",
    };
    bool allFast = true;
    for (const char* f : filters) {
        QElapsedTimer t;
        t.start();
        // The timed span covers setting the filter, switching it on, and the recordCount that
        // reports the matches.
        ds.setFilter(QString::fromUtf8(f));
        ds.setFiltered(true);
        const int found = ds.recordCount();
        const double s = double(t.nsecsElapsed()) / 1e9;
        // Filtering is switched off after the clock stops, so the next pattern starts from the
        // whole set and its time does not include this reset.
        ds.setFiltered(false);
        // Any filter that takes 0.2 s or more turns the exit code into 1.
        allFast = allFast && s < 0.2;
        std::printf("%-50s %7d rows  %.3f s%s\n", f, found, s, s < 0.2 ? "" : "  (over 0.2 s)");
    }
    return allFast ? 0 : 1;
}
