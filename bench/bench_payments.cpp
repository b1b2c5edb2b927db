// Times the payments window's summaries and search on a database made by qav_datagen.
// Usage: bench_payments [--runs N] [--year Y] [--from Y0 --to Y1] <sqlite file | connection text>
// Prints the median of N runs (default 5) of: turnover, client debts and partner debts for
// one year and for the whole span, and the payments search (every invoice kind) for one year.
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/UnattendedDialogs.h"
#include "payments/PaymentSearch.h"
#include "payments/PaymentSummaries.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qav;

namespace {

// Takes a copy so it can sort it. An empty list gives 0, and an even count gives the upper of the
// two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The one-year cases default to 2020, and the whole-span cases run from 1 January 2015 to 31
    // December 2029.
    int runs = 5, year = 2020, y0 = 2015, y1 = 2029;
    QString target;
    const QStringList args = app.arguments();
    // Each flag consumes the argument after it. A flag given as the last argument has no value, so
    // it falls through to the else branch and becomes the target.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == u"--year" && i + 1 < args.size())
            year = args[++i].toInt();
        else if (args[i] == u"--from" && i + 1 < args.size())
            y0 = args[++i].toInt();
        else if (args[i] == u"--to" && i + 1 < args.size())
            y1 = args[++i].toInt();
        else
            target = args[i];
    }
    if (target.isEmpty()) {
        std::fprintf(stderr, "usage: bench_payments [--runs N] [--year Y] [--from Y0 --to Y1] <sqlite file | connection text>\n");
        return 2;
    }
    const ConnectionString cs = target.contains(u'=') ? ConnectionString::parse(target)
                                                      : ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=") + target);
    auto db = Database::open(cs);
    // The six summary cases share one PaymentSummaries. Each search refills its own result set
    // (turnover, clientDebts or partnerDebts), and the case returns that set's row count.
    PaymentSummaries s(*db);
    UnattendedDialogs dialogs(false, true);
    // a to b is one calendar year; all0 to all1 runs from 1 January of y0 to 31 December of y1.
    const QDate a(year, 1, 1), b(year, 12, 31), all0(y0, 1, 1), all1(y1, 12, 31);

    struct Case {
        const char* name;
        std::function<int()> run;
    };
    // The payment list is prepared once, before any timing, so the runs measure only the search.
    Dataset list(db.get());
    PreparePaymentList(list);
    const std::vector<Case> cases = {
        {"turnover, one year", [&] { s.searchTurnover({a, b, 0, 0, {}, false}); return s.turnover.recordCount(); }},
        {"turnover, all years", [&] { s.searchTurnover({all0, all1, 0, 0, {}, false}); return s.turnover.recordCount(); }},
        {"client debts, one year", [&] { s.searchClientDebts({a, b, 0, false, false}); return s.clientDebts.recordCount(); }},
        {"client debts, all years", [&] { s.searchClientDebts({all0, all1, 0, false, false}); return s.clientDebts.recordCount(); }},
        {"partner debts, one year", [&] { s.searchPartnerDebts({a, b, 0, false}); return s.partnerDebts.recordCount(); }},
        {"partner debts, all years", [&] { s.searchPartnerDebts({all0, all1, 0, false}); return s.partnerDebts.recordCount(); }},
        {"payments search, one year",
         [&] {
             PaymentSearchCriteria c;
             c.from = a;
             c.to = b;
             c.invoiceKind = PaymentInvoiceKind::Any;
             // The statement is rebuilt from the criteria and the database's LIKE form on every
             // run, so building it is part of the measured time.
             RunPaymentSearch(list, BuildPaymentSearch(c, db->like()), dialogs);
             // A -1 in the rows column means the list did not open.
             return list.isOpen() ? list.recordCount() : -1;
         }},
    };
    std::printf("%-28s %8s %10s\n", "", "rows", "median ms");
    for (const Case& c : cases) {
        std::vector<double> times;
        int rows = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            // Only the case call is timed, taken in nanoseconds and shown in milliseconds with one
            // decimal.
            rows = c.run();
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("%-28s %8d %10.1f\n", c.name, rows, median(times));
    }
    return 0;
}
