// Several workstations at once: each is this test program started again as a child
// process with QAV_ORDERS_CHILD set, running OrderCountersChild.Run on the same database.
#include "OrderFixture.h"
#include "orders/OrderSteps.h"
#include <QCoreApplication>
#include <QProcess>
#include <numeric>

using namespace qav;
using namespace qav::test;

namespace {

// Each of kProcesses children does kEach operations, so together they must advance a counter by
// exactly kProcesses * kEach = 100.
constexpr int kProcesses = 4;
constexpr int kEach = 25;

// Skipped in a normal run because QAV_ORDERS_CHILD is unset. In a child, it opens the database
// named by QAV_ORDERS_CONN and does QAV_ORDERS_COUNT operations: the role "orders" creates orders,
// and any other role numbers media details.
TEST(OrderCountersChild, Run)
{
    const QString role = qEnvironmentVariable("QAV_ORDERS_CHILD");
    if (role.isEmpty())
        GTEST_SKIP() << "runs only as a child process of the counter tests";
    const int n = qEnvironmentVariableIntValue("QAV_ORDERS_COUNT");
    TDM dm;
    dm.setDatabase(Database::open(ConnectionString::parse(qEnvironmentVariable("QAV_ORDERS_CONN"))));
    ScriptedDialogs dialogs;
    // Resets the current user to defaults, then gives every child the same user id 1 and access
    // level 2.
    CurrentUser() = CurrentUserInfo{};
    CurrentUser().userId = 1;
    CurrentUser().accessLevel = 2;
    OrderRules rules(dm, dialogs);
    rules.attach();
    // Each post of an empty new row must draw its own order number while the other children draw
    // from the same counter.
    if (role == "orders") {
        dm.UzsakymasTB.open();
        for (int i = 0; i < n; ++i) {
            dm.UzsakymasTB.insert();
            dm.UzsakymasTB.post();
        }
    } else {
        const qint64 media = qEnvironmentVariableIntValue("QAV_ORDERS_MEDIA");
        // Each child makes its own order and n details on the outlet QAV_ORDERS_MEDIA. Places are
        // zero-padded, as D000, D001 and so on, so that sorting by vieta follows insertion order.
        const qint64 o = dm.db().insertReturningId("insert into uzsakymas (numeris, klientasid, busena) values ('W', 1, 0)");
        for (int i = 0; i < n; ++i)
            dm.db().exec("insert into udetale (uid, skelbikasid, vieta, detales_tipas) values (:o, :m, :v, 0)",
                         {{"o", o}, {"m", media}, {"v", QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0'))}});
        rules.OpenOrder(o);
        // Numbers this order's details from the outlet's counter while the other children number
        // theirs from the same row.
        OrderSteps(rules).giveMediaOrderNumbers();
        // one workstation's details are numbered in their order
        auto r = dm.db().query("select uzs_nr from udetale where uid=:o order by vieta", {{"o", o}});
        // Checks only that numbers rise within one child. Numbers from different children may
        // interleave; the parent's range check covers repeats and gaps across children.
        for (int i = 1; i < r->rowCount(); ++i)
            EXPECT_GT(r->value(i, 0).toInt(), r->value(i - 1, 0).toInt());
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

class CounterConcurrencyDb : public orderfx::OrderFixture {
protected:
    // Starts every child before waiting on any, so they run at once against the scratch database.
    // Each child reruns this executable filtered to OrderCountersChild.Run.
    void runWorkstations(const QString& role)
    {
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < kProcesses; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QAV_ORDERS_CHILD", role);
            env.insert("QAV_ORDERS_CONN", m_scratch->connection().toString());
            env.insert("QAV_ORDERS_COUNT", QString::number(kEach));
            env.insert("QAV_ORDERS_MEDIA", QString::number(mediaId));
            p->setProcessEnvironment(env);
            // Merged channels let a failing child's stdout and stderr both come back through
            // readAll for the message below.
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OrderCountersChild.Run"});
            children.push_back(std::move(p));
        }
        for (auto& p : children) {
            // Waits up to three minutes per child. On a timeout, ASSERT returns from
            // runWorkstations, so the later children are not checked.
            ASSERT_TRUE(p->waitForFinished(180000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        }
    }
    // Reads column 0 as text, then as an int, and sorts the values so they can be compared with a
    // range whichever child got which number.
    std::vector<int> numbers(const QString& sql)
    {
        std::vector<int> out;
        auto r = db().query(sql);
        for (int i = 0; i < r->rowCount(); ++i)
            out.push_back(r->value(i, 0).toString().toInt());
        std::sort(out.begin(), out.end());
        return out;
    }
    // For example, range(7, 3) gives {7, 8, 9}.
    static std::vector<int> range(int from, int n)
    {
        std::vector<int> v(static_cast<size_t>(n));
        std::iota(v.begin(), v.end(), from);
        return v;
    }
};

TEST_F(CounterConcurrencyDb, OrderNumbersNeitherRepeatNorSkip)
{
    // Mode 1 numbers orders from db_info's counter, starting here at 1.
    db().exec("update db_info set uzsak_num_tipas=1, uzsak_nr=1");
    runWorkstations("orders");
    // 100 orders must carry exactly 1..100: any repeat or gap breaks the equality. The counter
    // then holds 101, the next free number.
    EXPECT_EQ(numbers("select numeris from uzsakymas"), range(1, kProcesses * kEach));
    EXPECT_EQ(scalar("select uzsak_nr from db_info").toInt(), kProcesses * kEach + 1);
}

TEST_F(CounterConcurrencyDb, MediaOrderNumbersNeitherRepeatNorSkip)
{
    runWorkstations("media");
    // The details must take 7..106, one each with no repeat. The outlet's numeris then stands at
    // 107.
    EXPECT_EQ(numbers("select uzs_nr from udetale"), range(7, kProcesses * kEach));
    EXPECT_EQ(scalar("select numeris from skelbikai where id=:id", {{"id", mediaId}}).toInt(), 7 + kProcesses * kEach);
}

} // namespace
