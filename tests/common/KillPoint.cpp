#include "common/KillPoint.h"
#include "data/FaultPoint.h"
#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <csignal>
#include <cstring>

namespace qav::test {

namespace {
std::atomic<int> g_remaining{0};
const char* g_kind = nullptr;

void killHere(const char* point)
{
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
    if (colon < 0)
        return;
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
    for (auto it = values.begin(); it != values.end(); ++it)
        env.insert(QStringLiteral("QAV_KILL_") + it.key(), it.value());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    ChildRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.output = QStringLiteral("the child did not finish");
        r.exitCode = -1;
        return r;
    }
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

QStringList killPoints(int writes)
{
    QStringList out;
    for (int n : {1, 2, writes / 2, writes})
        if (n >= 1 && !out.contains(QStringLiteral("write:%1").arg(n)))
            out << QStringLiteral("write:%1").arg(n);
    out << QStringLiteral("commit:1") << QStringLiteral("none");
    return out;
}

} // namespace qav::test
