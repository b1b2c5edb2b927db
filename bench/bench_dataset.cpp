// Opens uzsakymai_view whole through our Dataset and through the bare driver API
// (sqlite3 / libpq), each in a fresh process, and compares time and memory.
// Usage: bench_dataset <sqlite file | connection text> [runs]
//        bench_dataset --one dataset|raw <target>    (one measured run; used internally)
#include "data/Database.h"
#include "data/Dataset.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace qav;

namespace {

// The one statement both modes run, so the bare-driver figures and the Dataset figures cover the
// same rows and columns.
const char* kSql = "select * from uzsakymai_view";

// Text with an '=' is taken as a full connection text; anything else is taken as a SQLite file
// path, so "orders.db" becomes "Driver=SQLite;Database=orders.db".
ConnectionString parseTarget(const QString& target)
{
    return target.contains(u'=') ? ConnectionString::parse(target)
                                 : ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=") + target);
}

// Reads this process's peak resident set size (VmHWM) in kB from Linux /proc, or -1 when the file
// cannot be read or has no such line. Each measured run is its own process, so the peak belongs to
// that run alone.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line reads like "VmHWM:   123456 kB". Dropping the 6-character label, trimming, and taking
    // the first space-separated field gives 123456.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Reads the current resident set size (VmRSS) in kB, parsed the same way as peakKb. runOne reads
// it before the work so that the start-up footprint can be subtracted.
long currentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Reads every row and every value through the bare API. Returns the raw data size:
// the bytes of every text value plus 8 for every non-null number.
long long rawSqlite(const QString& file, long long& rows)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, kSql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(h));
        std::exit(1);
    }
    long long bytes = 0;
    rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            // Each value is fetched even though it is thrown away. This makes the driver convert
            // every value, so the raw time includes per-value work that a Dataset also has to do.
            case SQLITE_INTEGER: bytes += 8; (void)sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: bytes += 8; (void)sqlite3_column_double(st, c); break;
            case SQLITE_TEXT: (void)sqlite3_column_text(st, c); bytes += sqlite3_column_bytes(st, c); break;
            case SQLITE_BLOB: (void)sqlite3_column_blob(st, c); bytes += sqlite3_column_bytes(st, c); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return bytes;
}

// Does the same as rawSqlite, but through libpq. PQexec holds the whole result in client memory
// before the loop starts, so the transfer is inside the timed span. The connection text carries
// only server, port, database and user.
long long rawPg(const ConnectionString& cs, long long& rows)
{
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(cs.server).arg(cs.port).arg(cs.database, cs.user).toUtf8();
    PGconn* c = PQconnectdb(conninfo.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "%s\n", PQerrorMessage(c));
        std::exit(1);
    }
    PGresult* r = PQexec(c, kSql);
    long long bytes = 0;
    rows = PQntuples(r);
    const int n = PQnfields(r);
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < n; ++k)
            if (!PQgetisnull(r, i, k)) {
                const Oid t = PQftype(r, k);
                // Non-null values whose column type OID is in this list count as a fixed 8 bytes,
                // like SQLite numbers. Every other non-null value counts its text length from
                // PQgetlength.
                const bool number = t == 20 || t == 21 || t == 23 || t == 700 || t == 701 || t == 1700 || t == 1114 || t == 1082;
                bytes += number ? 8 : PQgetlength(r, i, k);
                (void)PQgetvalue(r, i, k);
            }
    PQclear(r);
    PQfinish(c);
    return bytes;
}

// Does one measured run in this process and prints "ms rows bytes growthKb" on one line for main
// to parse. The growth figure is VmHWM after the work minus VmRSS before it.
int runOne(const QString& mode, const QString& target)
{
    const ConnectionString cs = parseTarget(target);
    long long rows = 0, bytes = 0;
    const long before = currentKb();
    QElapsedTimer t;
    if (mode == u"raw") {
        t.start();
        // In raw mode the timer starts before the connection is opened, so connecting is part of
        // the raw time.
        bytes = cs.backend == Backend::SQLite ? rawSqlite(cs.database, rows) : rawPg(cs, rows);
    } else {
        // In Dataset mode the database is opened and the Dataset is built before t.start(), so
        // only ds.open() is timed.
        auto db = Database::open(cs);
        Dataset ds(db.get(), QStringLiteral("PaieskaTB"));
        ds.setSql(QString::fromLatin1(kSql));
        t.start();
        ds.open();
        rows = ds.recordCount();
        // memoryBytes is the Dataset's own count of what it holds. main sets it against the raw
        // byte sum.
        bytes = (long long)ds.memoryBytes();
    }
    const long long ms = t.elapsed();
    std::printf("%lld %lld %lld %ld\n", ms, rows, bytes, peakKb() - before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // main launches itself with "--one mode target" for each measured run. This is checked before
    // the usage test, so such a child never prints the summary.
    if (args.size() >= 4 && args[1] == u"--one")
        return runOne(args[2], args[3]);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_dataset <sqlite file | connection text> [runs]\n");
        return 2;
    }
    const QString target = args[1];
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    struct Result {
        std::vector<long long> ms;
        long long rows = 0, bytes = 0;
        long peak = 0;
    } res[2];
    const char* modes[2] = {"raw", "dataset"};
    // The two modes alternate in each round, raw first. Each run is a fresh child process of this
    // same executable, so one run's memory and in-process state never reach the next.
    for (int i = 0; i < runs; ++i)
        for (int m = 0; m < 2; ++m) {
            QProcess p;
            p.start(app.applicationFilePath(), {QStringLiteral("--one"), QString::fromLatin1(modes[m]), target});
            p.waitForFinished(-1);
            const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
            // A nonzero exit or fewer than four output fields stops the whole benchmark and prints
            // the child's stderr.
            if (p.exitCode() != 0 || f.size() < 4) {
                std::fprintf(stderr, "%s run failed: %s\n", modes[m], p.readAllStandardError().constData());
                return 1;
            }
            res[m].ms.push_back(f[0].toLongLong());
            // Rows and bytes are overwritten on each run, since the query is the same. The peak
            // keeps the largest growth seen over all runs.
            res[m].rows = f[1].toLongLong();
            res[m].bytes = f[2].toLongLong();
            res[m].peak = std::max(res[m].peak, f[3].toLong());
        }
    // The vector is taken by value, so sorting leaves res untouched. With 5 runs v[2] is the true
    // median; with an even count it is the upper of the two middle values.
    auto median = [](std::vector<long long> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const long long rawMs = median(res[0].ms), dsMs = median(res[1].ms);
    std::printf("uzsakymai_view: %lld rows, median of %d runs\n", res[1].rows, runs);
    std::printf("  bare driver: %6lld ms, raw data %8.1f MB, peak RSS growth %8.1f MB\n", rawMs, res[0].bytes / 1048576.0, res[0].peak / 1024.0);
    std::printf("  Dataset:     %6lld ms, in memory %7.1f MB, peak RSS growth %8.1f MB\n", dsMs, res[1].bytes / 1048576.0, res[1].peak / 1024.0);
    // std::max(1, …) keeps both ratios finite when the raw time or the raw byte count is 0. For
    // example, 300 ms against 200 ms prints 1.50.
    std::printf("  time ratio %.2f (goal <= 1.5), memory / raw data %.2f (goal <= 2.0)\n", double(dsMs) / std::max(1LL, rawMs),
                double(res[1].bytes) / std::max(1LL, res[0].bytes));
    return 0;
}
