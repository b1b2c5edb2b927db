// The orders list's search as its window runs it (the filter, PaieskaTB with its
// calculated columns, the first order's details) over qav_datagen's data: the median of
// several runs for each search of a table.
// Usage: bench_orders_search [--runs N] <sqlite file | connection text>
#include "data/CurrentUser.h"
#include "data/UnattendedDialogs.h"
#include "data/TDM.h"
#include "orders/OrdersList.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace qav;

namespace {

// Describes one timed search: its label, the access level the current user gets while it runs, and
// the criteria the list gets.
struct Case {
    const char* name;
    int level;
    OrderListCriteria criteria;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    QString target;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // "--runs N" may appear anywhere and is clamped to at least 1. Every other argument
        // becomes the target, and the last one wins.
        if (args[i] == u"--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            target = args[i];
    }
    if (target.isEmpty()) {
        std::fprintf(stderr, "usage: bench_orders_search [--runs N] <sqlite file | connection text>\n");
        return 2;
    }
    const ConnectionString cs = target.contains(u'=') ? ConnectionString::parse(target)
                                                      : ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=") + target);
    // The OrdersList works through the data module's connection and the unattended dialogs, the
    // same way its window would.
    TDM dm;
    dm.setDatabase(Database::open(cs));
    UnattendedDialogs dialogs(false, true);
    OrdersList list(dm, dialogs);

    // The dates are taken relative to the newest order, so the month, quarter and year cases land
    // on existing data whatever span qav_datagen filled. year is the year before the newest
    // order's year.
    const QDate last = dm.db().scalar(QStringLiteral("select max(data) from uzsakymas")).toDateTime().date();
    const int year = last.year() - 1;
    // partnerId 50 is the first intermediary client that qav_datagen creates (every 50th client),
    // and its partner orders use multiples of 50.
    const std::vector<Case> cases = {
        {"one month", 3, {.interval = true, .from = QDate(year, 3, 1), .to = QDate(year, 3, 31)}},
        {"one client, all years", 3, {.clientId = 17}},
        {"free text: an order number", 3, {.freeText = QStringLiteral("12345")}},
        {"free text: a remark word", 3, {.freeText = QStringLiteral("skubus")}},
        {"employee + only debts + a year", 3,
         {.responsibleId = 7, .interval = true, .from = QDate(year, 1, 1), .to = QDate(year, 12, 31), .onlyDebts = true}},
        {"level-0 user, a year", 0, {.interval = true, .from = QDate(year, 1, 1), .to = QDate(year, 12, 31)}},
        {"partner + a quarter", 3, {.partnerId = 50, .interval = true, .from = QDate(year, 4, 1), .to = QDate(year, 6, 30)}},
        {"only deleted", 3, {.onlyDeleted = true}},
        {"a year", 3, {.interval = true, .from = QDate(year, 1, 1), .to = QDate(year, 12, 31)}},
        {"whole list", 3, {}},
    };
    // CPU time beside the wall clock: on a busy machine the wall clock mostly measures the others
    std::printf("%-34s %8s %10s %10s\n", "search", "rows", "median ms", "cpu ms");
    for (const Case& c : cases) {
        // The user id and access level are written before every case, so the level-0 case's
        // setting does not carry into the cases after it.
        CurrentUser().userId = 5;
        CurrentUser().accessLevel = c.level;
        list.criteria = c.criteria;
        std::vector<double> ms, cpu;
        int rows = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            // std::clock measures this process's processor time, while QElapsedTimer measures wall
            // time. Both cover the same search and its recordCount.
            const std::clock_t c0 = std::clock();
            t.start();
            list.search();
            rows = list.orders().recordCount();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            cpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        // Rows come from the last run. The wall and CPU lists are sorted separately, so the two
        // medians can come from different runs.
        std::printf("%-34s %8d %10.1f %10.1f\n", c.name, rows, ms[ms.size() / 2], cpu[cpu.size() / 2]);
    }
    return 0;
}
