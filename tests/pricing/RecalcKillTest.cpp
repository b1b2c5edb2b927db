// A recalculation killed at any point leaves the detail's total and its dates' prices
// from one tariff: all of the new pricing or none of it.
#include "PricingFixture.h"
#include "common/KillPoint.h"

namespace qav::test {

namespace {

// The child: prices one detail on the parent's database and may be killed on the way.
TEST(RecalcKillChild, Run)
{
    if (!isKillChild())
        GTEST_SKIP() << "runs only as a child of the recalculation kill test";
    TDM dm;
    dm.setDatabase(Database::open(ConnectionString::parse(childValue("CONN"))));
    ScriptedDialogs dialogs;
    CurrentUser() = CurrentUserInfo{};
    CurrentUser().userId = 1;
    CurrentUser().accessLevel = 3;
    OrderRules rules(dm, dialogs);
    rules.attach();
    Pricing pricing(dm, dialogs);
    Dataset& u = dm.UzsakymasTB;
    u.setSql(QStringLiteral("select * from uzsakymas where id=:id"));
    u.setParam(QStringLiteral("id"), childValue("ORDER").toLongLong());
    u.open();
    ASSERT_TRUE(dm.UdetaleTB.locate(QStringLiteral("id"), childValue("DETAIL").toLongLong()));
    armKillPoint();
    EXPECT_EQ(pricing.RecalcBtnClick(), Pricing::Result::Priced);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
}

class RecalcKillDb : public PricingDb {};

TEST_F(RecalcKillDb, KilledRecalculationLeavesTotalAndDatesFromOneTariff)
{
    QList<QDate> days;
    for (int d = 0; d < 30; ++d)
        days << QDate(2024, 6, 1).addDays(d);
    const qint64 id = addDetail(1, {{"plotas", 10}}, days);
    ASSERT_EQ(recalc(id), Pricing::Result::Priced);
    ASSERT_TRUE(amountIs(stored(id, "suma"), 450));
    dm.UzsakymasTB.close();

    double price = 1.5;
    for (const QString& at : killPoints(3)) {
        SCOPED_TRACE(at.toStdString());
        const double before = price * 10;
        price += 1; // a new tariff version for this round
        set(QStringLiteral("reikainiai"), advertisingTariff, {{"kaina", price}});
        const ChildRun run = runKillChild(QStringLiteral("RecalcKillChild.Run"), m_scratch->connection(), at,
                                          {{"ORDER", QString::number(orderId)}, {"DETAIL", QString::number(id)}});
        EXPECT_EQ(run.killed, at != u"none") << run.output.toStdString();
        const double after = run.killed ? before : price * 10;
        EXPECT_TRUE(amountIs(stored(id, "suma"), after * 30)) << "the total of one pricing";
        EXPECT_TRUE(pricesAre(id, QList<double>(30, after))) << "every date from the same tariff as the total";
        price = after / 10;
    }
}

} // namespace

} // namespace qav::test
