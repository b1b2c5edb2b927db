// Operations that write several rows, each run in a child process killed with SIGKILL
// part way (after some rows are written, or just before the commit): the database then
// holds all of the operation or none of it.
#include "OrderFixture.h"
#include "common/KillPoint.h"
#include "orders/DetailDates.h"
#include "orders/OrderSteps.h"
#include "orders/PaymentPlan.h"

using namespace qav;
using namespace qav::test;

namespace {

TEST(OrderKillChild, Run)
{
    if (!isKillChild())
        GTEST_SKIP() << "runs only as a child of the kill tests";
    TDM dm;
    dm.setDatabase(Database::open(ConnectionString::parse(childValue("CONN"))));
    ScriptedDialogs dialogs;
    CurrentUser() = CurrentUserInfo{};
    CurrentUser().userId = childValue("USER").toInt();
    CurrentUser().accessLevel = 2;
    CurrentUser().invoiceSeries = QStringLiteral("AG");
    OrderRules rules(dm, dialogs);
    rules.attach();
    dm.InfoTB.open();
    rules.OpenOrder(childValue("ORDER").toLongLong());
    const QString op = childValue("OP");
    armKillPoint();
    if (op == u"rebuild") {
        dialogs.answerConfirm(true);
        PaymentPlan(rules).CalcImokosClick();
    } else if (op == u"paid") {
        rules.state.invoiceAllPayments = true;
        PaymentPlan(rules).markPaid();
    } else if (op == u"method") {
        PaymentPlan(rules).setMethodOnAll(3);
    } else if (op == u"dates") {
        dialogs.answerConfirm(true);
        QList<QDate> days;
        for (int i = 0; i < 12; ++i)
            days << QDate(2025, 2, 3).addDays(i * 7);
        ASSERT_TRUE(DetailDates(rules).fixDates(days));
    }
    EXPECT_EQ(dialogs.pendingAnswers(), 0u);
}

class KillInTheMiddleDb : public orderfx::OrderFixture {
protected:
    // Runs `op` in a child killed at each point; `state` describes what the database
    // holds of the operation and must equal `before` or `after`.
    void everyPointAllOrNothing(const QString& op, qint64 o, int writes, const std::function<QString()>& state,
                                const std::function<void()>& reset)
    {
        const QString before = state();
        QString after;
        for (const QString& at : killPoints(writes)) {
            SCOPED_TRACE(at.toStdString());
            reset();
            const ChildRun run = runKillChild(QStringLiteral("OrderKillChild.Run"), m_scratch->connection(), at,
                                              {{"OP", op}, {"ORDER", QString::number(o)}, {"USER", QString::number(userId)}});
            EXPECT_EQ(run.killed, at != u"none") << run.output.toStdString();
            const QString now = state();
            if (at == u"none") {
                EXPECT_NE(now, before) << "the operation changes something";
                after = now;
            } else {
                EXPECT_EQ(now, before) << "a killed operation leaves nothing behind";
            }
            if (db().backend() == Backend::SQLite) {
                EXPECT_EQ(scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
            }
        }
        EXPECT_FALSE(after.isEmpty());
    }
    QString rows(const QString& sql, const Params& p = {})
    {
        auto r = db().query(sql, p);
        QStringList out;
        for (int i = 0; i < r->rowCount(); ++i) {
            QStringList row;
            for (int c = 0; c < r->columnCount(); ++c)
                row << r->value(i, c).toString();
            out << row.join(u'|');
        }
        return out.join(u'\n');
    }
};

TEST_F(KillInTheMiddleDb, PaymentPlanRebuild)
{
    const qint64 o = order(90);
    const qint64 d = detail(o, "A");
    for (int m = 1; m <= 3; ++m)
        date(d, QDate(2025, m, 5), 30);
    insert("imokos", {{"uid", o}, {"suma", 90}, {"saskaita", "77"}});
    const QString old = rows("select suma, saskaita from imokos where uid=:o order by id", {{"o", o}});
    everyPointAllOrNothing(
        QStringLiteral("rebuild"), o, 4,
        [&] { return rows("select data, suma, saskaita from imokos where uid=:o order by data", {{"o", o}}); },
        [&] {
            if (rows("select suma, saskaita from imokos where uid=:o order by id", {{"o", o}}) != old) {
                db().exec("delete from imokos where uid=:o", {{"o", o}});
                insert("imokos", {{"uid", o}, {"suma", 90}, {"saskaita", "77"}});
            }
        });
}

TEST_F(KillInTheMiddleDb, PaidMarksEveryPaymentAndTheOrderTogether)
{
    const qint64 o = order(90, 0, 90);
    for (int m = 1; m <= 3; ++m)
        insert("imokos", {{"uid", o}, {"data", QDateTime(QDate(2025, m, 5), QTime(0, 0))}, {"suma", 30}, {"suman", 0},
                          {"sumoketa", 0}, {"sumoketa_suma", 0}, {"mok_budas", 1}});
    auto state = [&] {
        return rows("select sumoketa, sumoketa_suma from imokos where uid=:o order by data", {{"o", o}}) + u'\n'
            + rows("select Sumoketa from uzsakymas where id=:o", {{"o", o}});
    };
    everyPointAllOrNothing(QStringLiteral("paid"), o, 3, state, [&] {
        db().exec("update imokos set sumoketa=0, sumoketa_suma=0, sumok_data=NULL where uid=:o", {{"o", o}});
        db().exec("update uzsakymas set Sumoketa=0 where id=:o", {{"o", o}});
    });
}

TEST_F(KillInTheMiddleDb, PaymentMethodOnEveryPayment)
{
    const qint64 o = order(90);
    for (int m = 1; m <= 4; ++m)
        insert("imokos", {{"uid", o}, {"data", QDateTime(QDate(2025, m, 5), QTime(0, 0))}, {"suma", 30}, {"mok_budas", 1}});
    everyPointAllOrNothing(
        QStringLiteral("method"), o, 4, [&] { return rows("select mok_budas from imokos where uid=:o order by data", {{"o", o}}); },
        [&] { db().exec("update imokos set mok_budas=1 where uid=:o", {{"o", o}}); });
}

TEST_F(KillInTheMiddleDb, FixingADetailsDates)
{
    const qint64 o = order();
    const qint64 d = detail(o, "A");
    for (int i = 0; i < 5; ++i)
        date(d, QDate(2025, 1, 6).addDays(i), 10);
    db().exec("update udetale set parodymu_sk=5 where id=:d", {{"d", d}});
    auto state = [&] {
        return rows("select data from udatos where did=:d order by data", {{"d", d}}) + u'\n'
            + rows("select parodymu_sk from udetale where id=:d", {{"d", d}});
    };
    const QString original = state();
    everyPointAllOrNothing(QStringLiteral("dates"), o, 13, state, [&] {
        if (state() == original)
            return;
        db().exec("delete from udatos where did=:d", {{"d", d}});
        for (int i = 0; i < 5; ++i)
            date(d, QDate(2025, 1, 6).addDays(i), 10);
        db().exec("update udetale set parodymu_sk=5 where id=:d", {{"d", d}});
    });
}

} // namespace

namespace {

// Formalising takes the order number inside the save: a save refused (a locked order
// below level 3) gives the number back instead of burning it.
TEST_F(KillInTheMiddleDb, RefusedSaveDuringFormalisingBurnsNoOrderNumber)
{
    db().exec("update db_info set uzsak_nr=41");
    const qint64 o = order(100, 0, 100);
    db().exec("update uzsakymas set numeris=null, locked=1 where id=:id", {{"id", o}});
    rules->OpenOrder(o);
    rules->state.quickFormalise = true;
    rules->state.cashOnly = false;
    OrderSteps(*rules).formalise();
    EXPECT_TRUE(dialogs.texts(Dialogs::Kind::Warning).contains(OrderRules::kLockedMessage)) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(scalar("select uzsak_nr from db_info").toInt(), 41) << "the number was given back";
    EXPECT_TRUE(scalar("select numeris from uzsakymas where id=:id", {{"id", o}}).isNull());

    // unlocked, the same order gets that very number
    db().exec("update uzsakymas set locked=0 where id=:id", {{"id", o}});
    db().exec("update db_info set uzsak_num_tipas=1");
    dm->InfoTB.refresh();
    rules->OpenOrder(o);
    rules->state.quickFormalise = true;
    rules->state.cashOnly = false;
    dialogs.clear();
    OrderSteps(*rules).formalise();
    EXPECT_EQ(scalar("select numeris from uzsakymas where id=:id", {{"id", o}}).toString(), QStringLiteral("41"));
    EXPECT_EQ(scalar("select uzsak_nr from db_info").toInt(), 42);
}

} // namespace
