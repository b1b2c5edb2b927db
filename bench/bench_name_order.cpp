// Sorts 200 000 clients' names in Lithuanian alphabetical order and byte-wise, and
// reports both times: what the Lithuanian collation costs a name list.
// Usage: bench_name_order [connection text] [rows] [runs]
//        (no connection text: a scratch SQLite file; a PostgreSQL database gets a
//        temporary table of its own)
#include "data/Database.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qav;

namespace {

// Deterministic names with every Lithuanian letter: "UAB „Šilėnų Ąžuolas 123“", "Žemaitė Ūla 45".
QString nameOf(int i)
{
    // There are 20 first words and 12 second words. Using i%20 and (i/20)%12, the word pair
    // repeats every 240 names, and the trailing number i/240 tells the repeats apart. For example,
    // i=245 gives first[5], second[0] and the number 1.
    static const char* const first[] = {"Ąžuolas", "Žemaitė", "Šarūnas", "Čiurlionis", "Ėglė",  "Įlanka", "Ūla",
                                        "Ųdra",    "Ęsė",     "Yla",     "Azuolas",    "Zuikis", "Sala",   "Tauras",
                                        "Gėlė",    "Gintaras", "Vilius", "Bitė",       "Jonas",  "Cukrus"};
    static const char* const second[] = {"Šilėnų", "Vilniaus", "Žalgirio", "Ąžuolyno", "Kauno", "Čekiškės",
                                         "Ūkio",   "Eglės",    "Įvairių",  "Yčių",     "Gėlių", "Pušų"};
    const QString a = QString::fromUtf8(first[i % 20]);
    const QString b = QString::fromUtf8(second[(i / 20) % 12]);
    // i%3 picks one of three shapes: a quoted company name with the second word first, a plain
    // name, and a name whose first word is lower-cased. So the sort also meets lower-case
    // initials.
    switch (i % 3) {
    case 0: return QStringLiteral("UAB „%1 %2 %3“").arg(b, a).arg(i / 240);
    case 1: return QStringLiteral("%1 %2 %3").arg(a, b).arg(i / 240);
    default: return QStringLiteral("%1 %2 %3").arg(a.toLower(), b).arg(i / 240);
    }
}

// Returns the median wall time of runs executions of sql. Each run includes fetching the whole
// result, and rowsOut holds the row count of the last run.
double secondsOf(Database& db, const QString& sql, int runs, int& rowsOut)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        rowsOut = db.query(sql)->rowCount();
        t.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(t.begin(), t.end());
    // With an odd number of runs this is the true median; with an even number it is the upper of
    // the two middle values.
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Argument 1 is the connection text (missing or empty means the scratch SQLite file), argument
    // 2 is the name count and argument 3 is the run count.
    const int rows = args.size() > 2 ? args[2].toInt() : 200000;
    const int runs = args.size() > 3 ? args[3].toInt() : 5;
    QTemporaryDir dir;
    const ConnectionString cs =
        args.size() > 1 && !args[1].isEmpty()
            ? ConnectionString::parse(args[1])
            : ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=") + dir.filePath(QStringLiteral("names.db")));
    auto db = Database::open(cs);
    // The table is TEMPORARY, so in an existing PostgreSQL database it belongs to this connection
    // only and goes away with it.
    db->execScript(QStringLiteral("CREATE TEMPORARY TABLE bench_names (id integer PRIMARY KEY, pavadinimas varchar(200))"));
    {
        // All the row-by-row inserts go into one transaction, so each insert does not commit on
        // its own.
        Transaction tx(*db);
        for (int i = 0; i < rows; ++i)
            db->exec(QStringLiteral("INSERT INTO bench_names (id, pavadinimas) VALUES (:i, :p)"),
                     {{QStringLiteral("i"), i + 1}, {QStringLiteral("p"), nameOf(i * 7919 % rows)}});
        tx.commit();
    }
    // The dialect supplies the ORDER BY expression that sorts the column in Lithuanian order. The
    // expression is printed beside its time.
    const QString lithuanian = db->dialect().orderText(QStringLiteral("pavadinimas"));
    int n1 = 0, n2 = 0, n3 = 0;
    const double plain = secondsOf(*db, QStringLiteral("SELECT id, pavadinimas FROM bench_names"), runs, n1);
    // id breaks ties in both sorted queries, so equal names come out in the same order each run.
    const double bytes = secondsOf(*db, QStringLiteral("SELECT id, pavadinimas FROM bench_names ORDER BY pavadinimas, id"), runs, n2);
    const double lt = secondsOf(*db, QStringLiteral("SELECT id, pavadinimas FROM bench_names ORDER BY ") + lithuanian
                                         + QStringLiteral(", id"), runs, n3);
    std::printf("%s, %d names, median of %d runs\n", qPrintable(cs.describe()), n3, runs);
    std::printf("  read unsorted:                %8.3f s\n", plain);
    std::printf("  sorted byte-wise:             %8.3f s\n", bytes);
    std::printf("  sorted Lithuanian:            %8.3f s  (%s)\n", lt, qPrintable(lithuanian));
    // The exit code is 1 when the three queries returned different row counts.
    return n1 == n2 && n2 == n3 ? 0 : 1;
}
