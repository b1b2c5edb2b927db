/*
 * Lets a test run itself again as a child process that ends with SIGKILL at a named fault point,
 * so the parent can check that the database holds all of an operation or none of it. runKillChild
 * passes the connection, the kill point and extra values to the child through QAV_KILL_*
 * environment variables. In the child, armKillPoint reads QAV_KILL_AT and installs killHere as the
 * FaultPoint handler, which counts down matching points. expectAllOrNothing starts one child per
 * entry of killPoints and compares a caller-built state text before and after each run; rowsText
 * builds such a text from a query.
 */
#include "common/KillPoint.h"
#include "data/FaultPoint.h"
#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <cstring>

namespace qav::test {

namespace {
// Countdown of matching fault points; the kill fires when it reaches zero. g_kind stays null until
// armKillPoint runs, so killHere ignores every point before that.
std::atomic<int> g_remaining{0};
const char* g_kind = nullptr;

void killHere(const char* point)
{
    // Only a point whose name equals the armed kind is counted: with "write:3" the third "write"
    // point brings the count to 0 and raises SIGKILL.
    if (g_kind && std::strcmp(point, g_kind) == 0 && --g_remaining == 0)
        std::raise(SIGKILL);
}
} // namespace

bool isKillChild()
{
    return !qEnvironmentVariableIsEmpty("QAV_KILL_CHILD");
}

QString childValue(const char* name)
{
    return qEnvironmentVariable((QByteArray("QAV_KILL_") + name).constData());
}

void armKillPoint()
{
    const QString at = qEnvironmentVariable("QAV_KILL_AT");
    const qsizetype colon = at.indexOf(u':');
    // A text with no colon, such as "none" or an unset variable, returns before any handler is
    // installed, so the operation runs to its end.
    if (colon < 0)
        return;
    // Static so the bytes g_kind points into outlive this call; "commit:1" arms kind "commit" with
    // a count of 1.
    static QByteArray kind;
    kind = at.left(colon).toLatin1();
    g_kind = kind.constData();
    g_remaining = at.mid(colon + 1).toInt();
    FaultPoint::setHandler(killHere);
}

ChildRun runKillChild(const QString& gtestFilter, const ConnectionString& cs, const QString& at,
                      const QMap<QString, QString>& values)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QAV_KILL_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QAV_KILL_CONN"), cs.toString());
    env.insert(QStringLiteral("QAV_KILL_AT"), at);
    // Each named value becomes QAV_KILL_<name>, which childValue reads back in the child.
    for (auto it = values.begin(); it != values.end(); ++it)
        env.insert(QStringLiteral("QAV_KILL_") + it.key(), it.value());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test program, limited by --gtest_filter to the one test.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    ChildRun r;
    // Two-minute limit: a hung child is killed and reported with exit code -1 and killed left
    // false.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.output = QStringLiteral("the child did not finish");
        r.exitCode = -1;
        return r;
    }
    // A SIGKILL shows as CrashExit, which tells a kill apart from a normal end.
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

QStringList killPoints(int writes)
{
    QStringList out;
    // Candidates are 1, 2, half and all of the writes, skipping duplicates and zero: writes=2
    // gives 1, 2, 1, 2, so only write:1 and write:2.
    for (int n : {1, 2, writes / 2, writes})
        if (n >= 1 && !out.contains(QStringLiteral("write:%1").arg(n)))
            out << QStringLiteral("write:%1").arg(n);
    out << QStringLiteral("commit:1") << QStringLiteral("none");
    return out;
}

QString expectAllOrNothing(Database& db, const ConnectionString& cs, const QString& gtestFilter,
                           const QMap<QString, QString>& values, int writes, const std::function<QString()>& state,
                           const std::function<void()>& reset)
{
    const QString before = state();
    QString after;
    for (const QString& at : killPoints(writes)) {
        SCOPED_TRACE(at.toStdString());
        if (reset)
            reset();
        const ChildRun run = runKillChild(gtestFilter, cs, at, values);
        // Every run except "none" must end by the kill.
        EXPECT_EQ(run.killed, at != u"none") << run.output.toStdString();
        const QString now = state();
        if (at == u"none") {
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            EXPECT_NE(now.toStdString(), before.toStdString()) << "the operation changes something";
            // after stays empty when the completing run changed nothing.
            if (now != before)
                after = now;
        } else {
            EXPECT_EQ(now.toStdString(), before.toStdString()) << "a killed operation leaves nothing behind";
        }
        if (db.backend() == Backend::SQLite) {
            EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        }
    }
    return after;
}

QString rowsText(Database& db, const QString& sql, const Params& params)
{
    // Each value goes through toString; a query with no rows gives an empty text.
    auto r = db.query(sql, params);
    QStringList out;
    for (int i = 0; i < r->rowCount(); ++i) {
        QStringList row;
        for (int c = 0; c < r->columnCount(); ++c)
            row << r->value(i, c).toString();
        out << row.join(u'|');
    }
    return out.join(u'\n');
}

} // namespace qav::test
