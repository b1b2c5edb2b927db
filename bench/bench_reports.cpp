// Times the turnover reports (by orders and by fact) and the execution list on a
// database filled by qav_datagen. Year 0: the reports take the whole history (no period).
// Usage: bench_reports <sqlite file | connection text> [year] [runs]
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/UnattendedDialogs.h"
#include "data/Dataset.h"
#include "reports/ExecutionList.h"
#include "reports/TurnoverReport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qav;

namespace {

// Runs f runs times and prints the row count of the last run, plus the median and best times in
// whole milliseconds. With an even run count the median is the upper middle value.
template <typename F>
void measure(const char* what, int runs, F&& f)
{
    std::vector<qint64> ms;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        rows = f();
        ms.push_back(t.elapsed());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s rows %7d  median %5lld ms  best %5lld ms\n", what, rows, ms[ms.size() / 2], ms.front());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_reports <sqlite file | connection text> [year] [runs]\n");
        return 2;
    }
    const QString target = args[1];
    // year 0 (the default) means no period; runs defaults to 3.
    const int year = args.size() > 2 ? args[2].toInt() : 0;
    const int runs = args.size() > 3 ? args[3].toInt() : 3;
    const ConnectionString cs = target.contains(u'=') ? ConnectionString::parse(target)
                                                      : ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=") + target);
    auto db = Database::open(cs);
    // The reports are given CurrentUser(), so it is set to user 1 at level 3 before any of them
    // runs.
    CurrentUser().userId = 1;
    CurrentUser().accessLevel = 3;

    ReportInput in;
    // The period is switched on only for a positive year. With year 0 the from and to dates are
    // still set, but interval stays false.
    in.list.interval = year > 0;
    in.list.from = QDate(year, 1, 1);
    in.list.to = QDate(year, 12, 31);
    in.netOfAgency = true;
    measure("turnover by orders", runs, [&] {
        // Each run builds a fresh Dataset, so no run reuses rows from an earlier one.
        Dataset ds;
        TurnoverReport::open(ds, *db, TurnoverReport::Kind::ByOrders, in, CurrentUser());
        return ds.recordCount();
    });
    measure("turnover by fact", runs, [&] {
        Dataset ds;
        TurnoverReport::open(ds, *db, TurnoverReport::Kind::ByFact, in, CurrentUser());
        return ds.recordCount();
    });
    // Builds the ByFact statement and runs it directly through the database. Comparing this with
    // the case above separates the query time from the Dataset's own work.
    measure("  its statement alone", runs, [&] {
        const auto q = TurnoverReport::build(TurnoverReport::Kind::ByFact, in, CurrentUser(), db->dialect());
        return db->query(q.sql, q.params)->rowCount();
    });
    UnattendedDialogs dialogs(false, true);
    measure("execution list, a month", runs, [&] {
        Execution::List list(*db, dialogs);
        Execution::SearchInput s;
        // The execution list always searches one March. With year 0 it falls back to March 2015,
        // the first year qav_datagen fills.
        const int y = year > 0 ? year : 2015;
        s.from = QDate(y, 3, 1);
        s.to = QDate(y, 3, 31);
        s.kind = Execution::Kind::Ads;
        list.search(s, Execution::Options{});
        return list.rows().recordCount();
    });
    return 0;
}
