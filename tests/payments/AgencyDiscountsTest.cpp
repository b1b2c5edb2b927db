/*
 * Checks how RecomputeAgencyDiscounts and NormalisePayments rewrite the agency discount percentage
 * (anpr) and amount (an) of payments in the payments fixture database. SetUp gives partner pa
 * three contracts and order o3 three more payments. contract() inserts a contract row, and col()
 * reads one column of one payment. Tests cover the values each payment ends with, the zeroing of
 * nulls and the clearing of invoice dates that have no number. They also cover the stop at a
 * partner without a contract and the rollback after a database failure.
 */
#include "PaymentsFixture.h"
#include "common/ScriptedDialogs.h"
#include "payments/AgencyDiscounts.h"
#include "payments/PaymentNormalisation.h"
#include <gtest/gtest.h>

using namespace qav;
using namespace qav::test;
using Msg = ScriptedDialogs::Message;

class AgencyDiscountsDb : public PaymentsDb {
protected:
    void SetUp() override
    {
        PaymentsDb::SetUp();
        if (IsSkipped())
            return;
        // pa's contracts: an older one and two valid on the order date (the lowest id wins)
        contract(pa, day(2023, 1, 1), day(2023, 12, 31), 1, 2);
        // Of the two contracts valid in 2024 the expectations follow this one: 10 for classified
        // ads and 15 for advertising.
        contract(pa, day(2024, 1, 1), day(2024, 12, 31), 10, 15);
        contract(pa, day(2024, 2, 1), day(2024, 12, 31), 30, 30);
        // more payments of o3 (pa): text advertising, services, 200 - 50 of ads
        q2 = pay(o3, day(2024, 3, 2), 100, 0, 2);
        q3 = pay(o3, day(2024, 3, 3), 100, 0, 3);
        // 200 with 50 off leaves a base of 150, so at 10 % the expected amount is 15.
        q4 = pay(o3, day(2024, 3, 4), 200, 50, 0);
    }
    void contract(qint64 partner, QDateTime from, QDateTime to, QVariant skelbimas, QVariant reklama)
    {
        // Percentages arrive as QVariant, so a null QVariant stores NULL; sid 3 and paslauga 99
        // are the same for every row inserted here.
        db().exec(QStringLiteral("insert into sut_su_partn (pid, sid, nuo, iki, skelbimas, reklama, paslauga) values (:p, 3, :a, :b, :s, :r, 99)"),
                  {{QStringLiteral("p"), partner}, {QStringLiteral("a"), from}, {QStringLiteral("b"), to},
                   {QStringLiteral("s"), skelbimas}, {QStringLiteral("r"), reklama}});
    }
    QVariant col(qint64 id, const char* column)
    {
        // Only the column name is spliced into the SQL, and callers pass literals; the id is
        // bound.
        return db().scalar(QStringLiteral("select %1 from imokos where id=:i").arg(QLatin1String(column)), {{QStringLiteral("i"), id}});
    }
    qint64 q2 = 0, q3 = 0, q4 = 0;
    ScriptedDialogs dialogs;
};

TEST_F(AgencyDiscountsDb, PercentageByTypeAndAmounts)
{
    // Without o4 the run meets no payment of pb, so it completes and returns true.
    db().exec(QStringLiteral("delete from uzsakymas where id=:i"), {{QStringLiteral("i"), o4}}); // pb has no contract
    // With both values null, p7 is recomputed from the contract: 10 % and 9.
    db().exec(QStringLiteral("update imokos set anpr=null, an=null where id=:i"), {{QStringLiteral("i"), p[7]}});
    db().exec(QStringLiteral("update imokos set suman=null where id=:i"), {{QStringLiteral("i"), q3}});
    // A percentage already set is kept and the amount recomputed from it: 7 % of 100 is 7.
    db().exec(QStringLiteral("update imokos set anpr=7, an=0 where id=:i"), {{QStringLiteral("i"), q2}}); // kept
    // A payment with no partner keeps its own 12 % and gets a fresh amount, 12.
    db().exec(QStringLiteral("update imokos set anpr=12, an=null where id=:i"), {{QStringLiteral("i"), p[1]}}); // no partner
    // p1 and p3 have no invoice number (null and blank), so these dates are expected to be
    // cleared, while p2's numbered date stays.
    db().exec(QStringLiteral("update imokos set sask_data=:d where id in (:a, :b)"),
              {{QStringLiteral("d"), day(2024, 5, 5)}, {QStringLiteral("a"), p[1]}, {QStringLiteral("b"), p[3]}});

    EXPECT_TRUE(RecomputeAgencyDiscounts(db(), dialogs));
    EXPECT_TRUE(dialogs.messages.empty());
    struct Case {
        qint64 id;
        double anpr, an;
    };
    const Case cases[] = {
        {p[6], 15, 60},   // advertising: reklama
        {p[7], 10, 9},    // classified ads: skelbimas
        {q2, 7, 7},       // already had a percentage
        {q3, 10, 10},     // services: skelbimas too, a null discount became 0
        {q4, 10, 15},     // 10 % of 200 - 50
        {p[1], 12, 12},   // no partner: its own percentage, amount recomputed
        {p[4], 0, 0},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the fixture number of the payment.
        SCOPED_TRACE(nr(c.id));
        EXPECT_DOUBLE_EQ(col(c.id, "anpr").toDouble(), c.anpr);
        EXPECT_DOUBLE_EQ(col(c.id, "an").toDouble(), c.an);
    }
    // q3's null suman must come out as a real 0, not as null.
    EXPECT_DOUBLE_EQ(col(q3, "suman").toDouble(), 0);
    EXPECT_FALSE(col(q3, "suman").isNull());
    // invoice dates without a number are cleared: null and blank number
    EXPECT_TRUE(col(p[1], "sask_data").isNull());
    EXPECT_TRUE(col(p[3], "sask_data").isNull());
    EXPECT_EQ(col(p[2], "sask_data").toDateTime(), day(2024, 2, 11));
}

TEST_F(AgencyDiscountsDb, NormalisationAloneLeavesNullPercentWithNullAmount)
{
    // Normalisation alone turns the null suman into 0 but leaves an null while anpr is null; p7
    // has a percentage, so its amount is computed as 9.
    db().exec(QStringLiteral("update imokos set anpr=null, an=null, suman=null where id=:i"), {{QStringLiteral("i"), q4}});
    db().exec(QStringLiteral("update imokos set anpr=10, an=null where id=:i"), {{QStringLiteral("i"), p[7]}});
    // The call runs inside a transaction that the test commits before reading back.
    Transaction tx(db());
    NormalisePayments(db());
    tx.commit();
    EXPECT_TRUE(col(q4, "an").isNull());
    EXPECT_DOUBLE_EQ(col(q4, "suman").toDouble(), 0);
    EXPECT_DOUBLE_EQ(col(p[7], "an").toDouble(), 9);
}

TEST_F(AgencyDiscountsDb, MissingContractStopsKeepingWhatWasDone)
{
    // 999 shows that p9's amount is still recomputed even though the run stops.
    db().exec(QStringLiteral("update imokos set an=999 where id=:i"), {{QStringLiteral("i"), p[9]}});
    // The run stops at pb, which has no contract, and shows one error naming the partner.
    EXPECT_FALSE(RecomputeAgencyDiscounts(db(), dialogs));
    EXPECT_EQ(dialogs.messages,
              (std::vector<Msg>{{Dialogs::Kind::Error, QStringLiteral("Nenurodyta partnerio agenturinė nuolaida... Partneris: Tarpininkas B")}}));
    // pa's payments (a lower id, done first) keep their percentages; pb's stay 0; every amount recomputed
    EXPECT_DOUBLE_EQ(col(p[6], "anpr").toDouble(), 15);
    EXPECT_DOUBLE_EQ(col(q4, "an").toDouble(), 15);
    EXPECT_DOUBLE_EQ(col(p[8], "anpr").toDouble(), 0);
    EXPECT_DOUBLE_EQ(col(p[9], "an").toDouble(), 0);
    // the contracts' null percentages became 0
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sut_su_partn where skelbimas is null or reklama is null")).toInt(), 0);
}

TEST_F(AgencyDiscountsDb, DatabaseFailureRollsEverythingBack)
{
    db().exec(QStringLiteral("update imokos set an=999 where id=:i"), {{QStringLiteral("i"), p[9]}});
    // A contract with null percentages gives the run a change that must be undone.
    contract(pa, day(2025, 1, 1), day(2025, 2, 1), QVariant(), QVariant());
    // the partner's name cannot be read at the stop
    db().exec(QStringLiteral("alter table klientai rename to klientai_x"));
    // guarded is expected to report false for this run, with exactly one error message shown.
    EXPECT_FALSE(guarded(dialogs, [&] { RecomputeAgencyDiscounts(db(), dialogs); }));
    EXPECT_EQ(dialogs.texts(Dialogs::Kind::Error).size(), 1);
    // After the failure p6's percentage is back at 0, p9 keeps 999 and the null contract is still
    // null, so writes made before the stop were rolled back too.
    EXPECT_DOUBLE_EQ(col(p[6], "anpr").toDouble(), 0);
    EXPECT_DOUBLE_EQ(col(p[9], "an").toDouble(), 999);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sut_su_partn where skelbimas is null")).toInt(), 1);
}
