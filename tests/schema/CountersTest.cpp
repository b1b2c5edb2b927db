// The shared counters: null handling, and several processes drawing numbers at once.
#include "Rows.h"
#include "common/TestDb.h"
#include "data/Counters.h"
#include "data/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <map>
#include <numeric>

using namespace qav;
using namespace qav::test;

namespace {

class CountersDb : public DbTest {};

// Environment variable names that hand the child process its connection string, skelbikai row id,
// takes per counter and start-signal file path.
const char* const kChildConnection = "QAV_COUNTER_CHILD";
const char* const kChildMedia = "QAV_COUNTER_MEDIA";
const char* const kChildTakes = "QAV_COUNTER_TAKES";
const char* const kChildGo = "QAV_COUNTER_GO";

// A NULL result becomes -1 so it cannot be mistaken for any counter value.
qint64 scalarInt(Database& db, const QString& sql, const Params& p = {})
{
    const QVariant v = db.scalar(sql, p);
    return v.isNull() ? -1 : v.toLongLong();
}

} // namespace

TEST_F(CountersDb, NumbersStartAtOneAndNullCountsAsOne)
{
    Database& d = db();
    // a new database starts both settings counters at 1
    EXPECT_EQ(takeInvoiceNumber(d), 1);
    EXPECT_EQ(takeOrderNumber(d), 1);
    EXPECT_EQ(takeInvoiceNumber(d), 2);

    // With both counters NULL, the next take returns 1 and leaves 2 stored, as the selects below
    // check.
    d.exec(QStringLiteral("UPDATE db_info SET sask_nr = NULL, uzsak_nr = NULL"));
    EXPECT_EQ(takeInvoiceNumber(d), 1);
    EXPECT_EQ(takeOrderNumber(d), 1);
    EXPECT_EQ(scalarInt(d, QStringLiteral("SELECT sask_nr FROM db_info")), 2);
    EXPECT_EQ(scalarInt(d, QStringLiteral("SELECT uzsak_nr FROM db_info")), 2);

    const qint64 fresh = insertRow(d, QStringLiteral("skelbikai"), {{QStringLiteral("pavadinimas"), QStringLiteral("Be numerio")}});
    const qint64 used = insertRow(d, QStringLiteral("skelbikai"), {{QStringLiteral("numeris"), 41}});
    // A row with no numeris starts at 1, and a row holding 41 hands out 41 and stores 42, so each
    // take returns the stored value and advances it.
    EXPECT_EQ(takeMediaOrderNumber(d, fresh), 1);
    EXPECT_EQ(takeMediaOrderNumber(d, fresh), 2);
    EXPECT_EQ(takeMediaOrderNumber(d, used), 41);
    EXPECT_EQ(scalarInt(d, QStringLiteral("SELECT numeris FROM skelbikai WHERE id = :id"), {{QStringLiteral("id"), used}}), 42);
    EXPECT_EQ(scalarInt(d, QStringLiteral("SELECT numeris FROM skelbikai WHERE id = :id"), {{QStringLiteral("id"), fresh}}), 3);

    // Both an unknown skelbikai id and an empty db_info make the take throw rather than produce a
    // number.
    EXPECT_THROW(takeMediaOrderNumber(d, used + 1000), DbError);
    d.exec(QStringLiteral("DELETE FROM db_info"));
    EXPECT_THROW(takeInvoiceNumber(d), DbError);
}

// Run as a child process by the test below: takes numbers and prints them.
TEST(CounterChildProcess, TakeNumbers)
{
    const QByteArray conn = qgetenv(kChildConnection);
    // Without the variable the test was run directly, not by the parent, so it does nothing.
    if (conn.isEmpty())
        GTEST_SKIP() << "runs only as a child of CountersDb.ProcessesTakingNumbersAtOnceGetNoDuplicateAndNoGap";
    auto db = Database::open(ConnectionString::parse(QString::fromUtf8(conn)));
    const qint64 media = qgetenv(kChildMedia).toLongLong();
    const int takes = qgetenv(kChildTakes).toInt();
    // wait until every child is running, so that they really compete
    const QString go = QString::fromLocal8Bit(qgetenv(kChildGo));
    // Polls every 10 ms for up to 6000 tries, about 60 seconds, then starts anyway.
    for (int i = 0; i < 6000 && !QFile::exists(go); ++i)
        QThread::msleep(10);
    QTextStream out(stdout);
    // Each round prints one line per counter, a kind letter and a number, in the form the parent
    // parses.
    for (int i = 0; i < takes; ++i) {
        out << "I " << takeInvoiceNumber(*db) << '\n';
        out << "O " << takeOrderNumber(*db) << '\n';
        out << "M " << takeMediaOrderNumber(*db, media) << '\n';
    }
    out.flush();
}

TEST_F(CountersDb, ProcessesTakingNumbersAtOnceGetNoDuplicateAndNoGap)
{
    constexpr int kProcesses = 8;
    constexpr int kTakes = 500;
    // The media row starts at 1 so all three counters should hand out 1 to 4000 across 8 processes
    // of 500 takes.
    const qint64 media = insertRow(db(), QStringLiteral("skelbikai"), {{QStringLiteral("numeris"), 1}});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString go = dir.filePath(QStringLiteral("go"));

    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildConnection), m_scratch->connection().toString());
        env.insert(QLatin1String(kChildMedia), QString::number(media));
        env.insert(QLatin1String(kChildTakes), QString::number(kTakes));
        env.insert(QLatin1String(kChildGo), go);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        // Each child reruns this test binary limited to the child test.
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CounterChildProcess.TakeNumbers")});
        ASSERT_TRUE(p->waitForStarted()) << qPrintable(p->errorString());
        children.push_back(std::move(p));
    }
    {
        // Creating the file after all children have started releases them together.
        QFile f(go);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    std::map<char, std::vector<int>> taken;
    for (auto& p : children) {
        ASSERT_TRUE(p->waitForFinished(300000)) << "child did not finish";
        const QByteArray err = p->readAllStandardError();
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit) << err.constData();
        // The streamed message runs only on failure, so on success the output is still unread for
        // the loop below.
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().constData() << err.constData();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            // Other lines of gtest output are ignored.
            if (line.size() > 2 && (line[0] == 'I' || line[0] == 'O' || line[0] == 'M') && line[1] == ' ')
                taken[line[0]].push_back(line.mid(2).toInt());
        }
    }

    std::vector<int> expected(kProcesses * kTakes);
    std::iota(expected.begin(), expected.end(), 1);
    for (char kind : {'I', 'O', 'M'}) {
        SCOPED_TRACE(kind);
        std::vector<int>& got = taken[kind];
        std::sort(got.begin(), got.end());
        std::vector<int> twice, missing;
        // After sorting, a repeated number shows up as equal neighbours.
        for (size_t i = 1; i < got.size(); ++i)
            if (got[i] == got[i - 1])
                twice.push_back(got[i]);
        // Both ranges are sorted, as set_difference requires; expected is ascending from iota.
        std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
        // The message, and so front(), is evaluated only when the check fails, which is when the
        // vector is non-empty.
        EXPECT_TRUE(twice.empty()) << twice.size() << " numbers drawn twice, first " << twice.front();
        EXPECT_TRUE(missing.empty()) << missing.size() << " numbers skipped, first " << missing.front();
        // This also catches numbers outside 1 to 4000, which neither list above would report.
        EXPECT_EQ(got, expected); // every number once, none skipped
    }
    // The stored counters must have moved exactly to 4001.
    EXPECT_EQ(takeInvoiceNumber(db()), kProcesses * kTakes + 1);
    EXPECT_EQ(takeOrderNumber(db()), kProcesses * kTakes + 1);
    EXPECT_EQ(takeMediaOrderNumber(db(), media), kProcesses * kTakes + 1);
}
