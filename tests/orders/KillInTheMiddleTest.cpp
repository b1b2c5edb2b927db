// Operations that write several rows, each run in a child process killed with SIGKILL
// part way (after some rows are written, or just before the commit): the database then
// holds all of the operation or none of it.
#include "OrderFixture.h"
#include "common/KillPoint.h"
#include "data/Error.h"
#include "invoices/TestTriggers.h"
#include "orders/DetailDates.h"
#include "orders/OrderSteps.h"
#include "orders/PaymentPlan.h"

using namespace qav;
using namespace qav::test;

namespace {

// Skipped unless started by the kill tests. In a child, it opens CONN, logs in as USER with
// invoice series AG, opens ORDER and runs OP once armKillPoint has armed the kill.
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
        // Rebuilding asks one confirmation. It is answered Yes here, and pendingAnswers at the end
        // checks that it was asked.
        dialogs.answerConfirm(true);
        PaymentPlan(rules).CalcImokosClick();
    } else if (op == u"paid") {
        rules.state.invoiceAllPayments = true;
        PaymentPlan(rules).markPaid();
    } else if (op == u"method") {
        PaymentPlan(rules).setMethodOnAll(3);
    } else if (op == u"dates") {
        dialogs.answerConfirm(true);
        // Twelve weekly dates from 2025-02-03 replace the five old ones. These writes give the
        // parent its 13 kill points.
        QList<QDate> days;
        for (int i = 0; i < 12; ++i)
            days << QDate(2025, 2, 3).addDays(i * 7);
        ASSERT_TRUE(DetailDates(rules).fixDates(days));
    } else if (op == u"create") {
        // Posting an empty new order must finish in Browse state.
        Dataset& u = dm.UzsakymasTB;
        u.open();
        u.insert();
        u.post();
        EXPECT_EQ(u.state(), Dataset::State::Browse);
    }
    EXPECT_EQ(dialogs.pendingAnswers(), 0u);
}

class KillInTheMiddleDb : public orderfx::OrderFixture {
protected:
    // Runs `op` on order `o` in a child killed at each point (see expectAllOrNothing);
    // returns the state the completed operation leaves.
    QString everyPointAllOrNothing(const QString& op, qint64 o, int writes, const std::function<QString()>& state,
                                   const std::function<void()>& reset = {})
    {
        // writes is the number of kill points tried. state renders every row the operation
        // touches. reset, where given, puts back the starting rows after a run that changed them.
        const QString after = expectAllOrNothing(db(), m_scratch->connection(), QStringLiteral("OrderKillChild.Run"),
                                                 {{"OP", op}, {"ORDER", QString::number(o)}, {"USER", QString::number(userId)}},
                                                 writes, state, reset);
        // An empty text would mean no state was captured from the completed run.
        EXPECT_FALSE(after.isEmpty());
        return after;
    }
    // Columns are joined by '|' and rows by '\n', as the expected text in CreatingAnOrder...
    // shows.
    QString rows(const QString& sql, const Params& p = {}) { return rowsText(db(), sql, p); }
};

TEST_F(KillInTheMiddleDb, PaymentPlanRebuild)
{
    const qint64 o = order(90);
    // Three dates of 30 on a 90 order, plus one old payment of 90 on invoice "77". A rebuild
    // replaces that payment.
    const qint64 d = detail(o, "A");
    for (int m = 1; m <= 3; ++m)
        date(d, QDate(2025, m, 5), 30);
    insert("imokos", {{"uid", o}, {"suma", 90}, {"saskaita", "77"}});
    const QString old = rows("select suma, saskaita from imokos where uid=:o order by id", {{"o", o}});
    everyPointAllOrNothing(
        QStringLiteral("rebuild"), o, 4,
        [&] { return rows("select data, suma, saskaita from imokos where uid=:o order by data", {{"o", o}}); },
        [&] {
            // Restores the single old payment only when the rows differ, so a child killed before
            // its first write needs no reset.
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
    // Payments and the order's Sumoketa are rendered together, so marking some payments without
    // the order matches neither the before state nor the after state.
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
    // Four payments with method 1. setMethodOnAll(3) must change all four or none.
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
    // Five dates and parodymu_sk 5 start consistent. state covers both, so dates saved without the
    // count, or the count without the dates, are caught.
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

// Numbering mode 1: the new order, the counter and the order's number are saved together.
TEST_F(KillInTheMiddleDb, CreatingAnOrderSavesItWithItsNumberAndTheCounter)
{
    // Mode 1 with the counter at 500. The fixture order created next already exists before the
    // child runs.
    db().exec("update db_info set uzsak_num_tipas=1, uzsak_nr=500");
    order();
    auto state = [&] {
        return rows("select numeris, darbuotojasid from uzsakymas order by id") + u'\n' + rows("select uzsak_nr from db_info");
    };
    // the insert, the counter, the number
    const QString after = everyPointAllOrNothing(QStringLiteral("create"), 0, 3, state);
    // The fixture order keeps numeris U1. The new order takes 500 with the child's user, and the
    // counter moves to 501.
    EXPECT_EQ(after.toStdString(), QStringLiteral("U1|%1\n500|%1\n501").arg(userId).toStdString());
}

// A save that fails after the order's row is written undoes the row and the counter, and
// leaves the new order unsaved in the window; saved again, it takes the same number.
TEST_F(KillInTheMiddleDb, FailedNumberingLeavesTheNewOrderUnsaved)
{
    // Each case makes a different write of the save fail through a trigger on that table and
    // event. Mode 0 numbers the order by its id, and mode 1 numbers it from the counter.
    const struct {
        const char* name;
        int mode;
        const char* table;
        const char* event;
    } cases[] = {
        {"counter refused", 1, "db_info", "UPDATE"},
        {"number refused", 1, "uzsakymas", "UPDATE OF numeris"},
        {"number by id refused", 0, "uzsakymas", "UPDATE OF numeris"},
    };
    Dataset& u = dm->UzsakymasTB;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no orders and the counter at 500. InfoTB is refreshed so the
        // dataset sees the mode, and the dataset is reopened empty.
        db().exec("delete from uzsakymas");
        db().exec("update db_info set uzsak_num_tipas=:m, uzsak_nr=500", {{"m", c.mode}});
        dm->InfoTB.refresh();
        dialogs.clear();
        u.close();
        u.open();
        u.insert();
        u.setValue("klientasid", clientId);
        {
            // The trigger is scoped to this block, so the second post below runs without it.
            invfx::FailingTrigger fail(db(), QString::fromLatin1(c.table), QString::fromLatin1(c.event));
            EXPECT_THROW(u.post(), DbError);
        }
        // The failed post leaves no row and the counter unchanged. The dataset still holds the
        // unsaved insert, with a null id, numeris " " and the client kept.
        EXPECT_EQ(count("uzsakymas", "1=1"), 0);
        EXPECT_EQ(scalar("select uzsak_nr from db_info").toInt(), 500);
        EXPECT_EQ(u.state(), Dataset::State::Insert);
        EXPECT_EQ(u.recordCount(), 1);
        EXPECT_TRUE(u.isNull("id"));
        EXPECT_EQ(u.value("numeris").toString(), QStringLiteral(" "));
        EXPECT_EQ(u.value("klientasid").toLongLong(), clientId);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();

        // The same record now saves. In mode 1, it takes 500 and moves the counter to 501. In mode
        // 0, it takes its row id and leaves the counter at 500.
        u.post();
        EXPECT_EQ(u.state(), Dataset::State::Browse);
        const qint64 id = u.value("id").toLongLong();
        const QString number = c.mode == 1 ? QStringLiteral("500") : QString::number(id);
        EXPECT_EQ(u.value("numeris").toString(), number);
        EXPECT_EQ(rows("select numeris, klientasid from uzsakymas"), QStringLiteral("%1|%2").arg(number).arg(clientId));
        EXPECT_EQ(scalar("select uzsak_nr from db_info").toInt(), c.mode == 1 ? 501 : 500);
        EXPECT_EQ(dm->InfoTB.value("uzsak_nr").toInt(), c.mode == 1 ? 501 : 500);
    }
}

} // namespace

namespace {

// Formalising takes the order number inside the save: a save refused (a locked order
// below level 3) gives the number back instead of burning it.
TEST_F(KillInTheMiddleDb, RefusedSaveDuringFormalisingBurnsNoOrderNumber)
{
    db().exec("update db_info set uzsak_nr=41");
    const qint64 o = order(100, 0, 100);
    // The order has no number yet and is locked, so formalising must try to save it.
    db().exec("update uzsakymas set numeris=null, locked=1 where id=:id", {{"id", o}});
    rules->OpenOrder(o);
    rules->state.quickFormalise = true;
    rules->state.cashOnly = false;
    OrderSteps(*rules).formalise();
    EXPECT_TRUE(dialogs.texts(Dialogs::Kind::Warning).contains(OrderRules::kLockedMessage)) << dialogs.texts().join(u'|').toStdString();
    // The counter is still 41, and the order still has no number.
    EXPECT_EQ(scalar("select uzsak_nr from db_info").toInt(), 41) << "the number was given back";
    EXPECT_TRUE(scalar("select numeris from uzsakymas where id=:id", {{"id", o}}).isNull());

    // unlocked, the same order gets that very number
    db().exec("update uzsakymas set locked=0 where id=:id", {{"id", o}});
    // Mode 1 is set before the second try, and InfoTB is refreshed so the rules see it.
    db().exec("update db_info set uzsak_num_tipas=1");
    dm->InfoTB.refresh();
    rules->OpenOrder(o);
    rules->state.quickFormalise = true;
    rules->state.cashOnly = false;
    dialogs.clear();
    OrderSteps(*rules).formalise();
    EXPECT_EQ(scalar("select numeris from uzsakymas where id=:id", {{"id", o}}).toString(), QStringLiteral("41"));
    // The order takes 41, the number given back, and the counter advances to 42.
    EXPECT_EQ(scalar("select uzsak_nr from db_info").toInt(), 42);
}

} // namespace
