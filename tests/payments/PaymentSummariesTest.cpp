/*
 * Checks the client-debt, partner-debt and turnover summaries that PaymentSummaries computes over
 * the payments fixture, and the drill-down requests into the orders list. The local fixture adds
 * cases the base data lacks: a large debt for Gama, a client whose only amount is null, agency
 * amounts, extra paid flags and an inactive intermediary's order. Each test runs a search with a
 * criteria struct, reads the dataset through read() and compares whole rows. Later searches on the
 * same object change one criterion at a time.
 */
#include "PaymentsFixture.h"
#include "payments/PaymentSummaries.h"
#include "payments/PaymentsWindowState.h"
#include <gtest/gtest.h>

using namespace qav;
using namespace qav::test;

class PaymentSummariesDb : public PaymentsDb {
protected:
    void SetUp() override
    {
        PaymentsDb::SetUp();
        // When the base setup skipped the test, its ids are unset, so none of the changes below
        // may run.
        if (IsSkipped())
            return;
        // gama's own order: the largest debt, a name between the others
        pay(order(gama, 0, day(2024, 5, 1), 1), day(2024, 5, 1), 1000, 0, 0);
        // a client whose only payment has no amount
        delta = client("Delta", "444", 1, 0, 1, 0);
        // pay() binds a double, so the amount is inserted as 0 and then set to null. Delta's row
        // then carries null sums and a total of 0.
        const qint64 id = pay(order(delta, 0, day(2024, 5, 2), 1), day(2024, 5, 2), 0, 0, 0);
        db().exec(QStringLiteral("update imokos set suma=null where id=:i"), {{QStringLiteral("i"), id}});
        // agency amounts and a payment of the debt corrections (flag 2)
        db().exec(QStringLiteral("update imokos set an=40 where id=:i"), {{QStringLiteral("i"), p[6]}});
        // Flag 2 on p3 lets the onlyDebts search drop it, together with p2, which is paid with
        // flag 1.
        db().exec(QStringLiteral("update imokos set sumoketa=2 where id=:i"), {{QStringLiteral("i"), p[3]}});
        // p9 counts as paid with 10, which appears as Tarpininkas B's sumoketa and lowers its
        // total: 140 + 29.4 - 10 = 159.4.
        db().exec(QStringLiteral("update imokos set sumoketa=1, sumoketa_suma=10 where id=:i"), {{QStringLiteral("i"), p[9]}});
        // the inactive intermediary's order with no agency amount
        const qint64 o7 = order(gama, pc, day(2024, 6, 1), 1);
        const qint64 q = pay(o7, day(2024, 6, 1), 10, 0, 0);
        // With a null an, the inactive intermediary's row gets a null debt and VAT and a total of
        // 0.
        db().exec(QStringLiteral("update imokos set an=null where id=:i"), {{QStringLiteral("i"), q}});
    }
    // rows of a summary: the first column's text and the given amounts
    static std::vector<std::vector<QVariant>> read(Dataset& ds, std::initializer_list<const char*> columns)
    {
        std::vector<std::vector<QVariant>> out;
        for (ds.first(); !ds.eof(); ds.next()) {
            std::vector<QVariant> row;
            for (const char* c : columns) {
                QVariant v = ds.value(QLatin1String(c));
                // Non-string values are rounded to two decimals as doubles, so sums computed as,
                // say, 88.19999 compare equal to the double literals. Nulls stay null so that null
                // results can be checked.
                if (v.typeId() != QMetaType::QString && !v.isNull())
                    v = qRound(v.toDouble() * 100) / 100.0;
                row.push_back(v);
            }
            out.push_back(row);
        }
        return out;
    }
    qint64 delta = 0;
};

TEST_F(PaymentSummariesDb, ClientDebts)
{
    PaymentSummaries s(db());
    ClientDebtCriteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 12, 31);
    s.searchClientDebts(c);
    const auto cols = {"klientas", "visa_suma", "visas_pvm", "sumoketa", "sumoketa_pvm", "skola", "pvm", "Viso"};
    // " Sumokėta" sums the discounts; the amounts paid do not enter; ordered by debt
    using R = std::vector<QVariant>;
    const QVariant null;
    // Alfa's 350 is o1's p1 100 + p2 200 + p3 50; its orders through Tarpininkas B and p11 of 2025
    // stay out. Its Sumokėta 100 is the discounts 50 + 50, its debt is 350 - 100 = 250, and 52.5
    // is 21% of that. Gama's order through Tarpininkas A is absent too.
    EXPECT_EQ(read(s.clientDebts, cols), (std::vector<R>{
                                             {QStringLiteral("Gama"), 1000.0, 210.0, 0.0, 0.0, 1000.0, 210.0, 1210.0},
                                             {QStringLiteral("Beta 50%_x"), 420.0, 88.2, 20.0, 4.2, 400.0, 84.0, 484.0},
                                             {QStringLiteral("UAB Alfa"), 350.0, 73.5, 100.0, 21.0, 250.0, 52.5, 302.5},
                                             {QStringLiteral("Delta"), null, null, 0.0, 0.0, null, null, 0.0},
                                         }));
    c.sortByClient = true;
    s.searchClientDebts(c);
    std::vector<QVariant> names;
    for (const auto& r : read(s.clientDebts, {"klientas"}))
        names.push_back(r[0]);
    EXPECT_EQ(names, (std::vector<QVariant>{QStringLiteral("Beta 50%_x"), QStringLiteral("Delta"), QStringLiteral("Gama"), QStringLiteral("UAB Alfa")}));

    // only the unpaid flag 0: p2 (1) and p3 (2) of alfa, p5 of beta drop out
    c.onlyDebts = true;
    c.clientId = alfa;
    s.searchClientDebts(c);
    EXPECT_EQ(read(s.clientDebts, {"klientas", "visa_suma", "skola"}), (std::vector<R>{{QStringLiteral("UAB Alfa"), 100.0, 100.0}}));
    c.clientId = 0;
    // In February only Beta's unpaid p4 of 300 is left; Alfa's p2 of that month is paid.
    c.from = QDate(2024, 2, 1);
    c.to = QDate(2024, 2, 29);
    s.searchClientDebts(c);
    EXPECT_EQ(read(s.clientDebts, {"klientas", "visa_suma"}), (std::vector<R>{{QStringLiteral("Beta 50%_x"), 300.0}}));
}

TEST_F(PaymentSummariesDb, PartnerDebts)
{
    PaymentSummaries s(db());
    PartnerDebtCriteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 12, 31);
    s.searchPartnerDebts(c);
    using R = std::vector<QVariant>;
    const QVariant null;
    const auto cols = {"Partneris", "suma", "suman", "an", "skola", "pvm", "sumoketa", "viso"};
    // Tarpininkas A: 400 + 100 = 500, less the discount 10 and the agency amount 40, gives 450,
    // then VAT 94.5 and a total of 544.5.
    EXPECT_EQ(read(s.partnerDebts, cols), (std::vector<R>{
                                              {QStringLiteral("Tarpininkas A"), 500.0, 10.0, 40.0, 450.0, 94.5, 0.0, 544.5},
                                              {QStringLiteral("Tarpininkas B"), 140.0, 0.0, 0.0, 140.0, 29.4, 10.0, 159.4},
                                              {QStringLiteral("Senas tarpininkas"), 10.0, 0.0, null, null, null, 0.0, 0.0},
                                          }));
    // Only Tarpininkas B's unpaid flag-0 rows remain: p8's 80, with a total of 80 × 1.21 = 96.8.
    c.onlyDebts = true;
    c.partnerId = pb;
    s.searchPartnerDebts(c);
    EXPECT_EQ(read(s.partnerDebts, {"Partneris", "suma", "sumoketa", "viso"}),
              (std::vector<R>{{QStringLiteral("Tarpininkas B"), 80.0, 0.0, 96.8}}));
}

TEST_F(PaymentSummariesDb, Turnover)
{
    PaymentSummaries s(db());
    TurnoverCriteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 3, 31);
    s.searchTurnover(c);
    // After the search no order may have a null partner, even though the fixture created o2
    // without one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from uzsakymas where partnerisid is null")).toInt(), 0);
    using R = std::vector<QVariant>;
    const QVariant null;
    const auto cols = {"klientas", "Suteikta_paslaugu", "Suteiktos_nuolaidos", "Agenturine_nuolaida", "Pries_PVM", "PVM", "Total", "Partneris"};
    // In Q1, Gama's 500 is p6 + p7. Alfa's 430 adds p8's 80, through Tarpininkas B, to o1's 350.
    // The partner column stays null while no partner is chosen.
    EXPECT_EQ(read(s.turnover, cols), (std::vector<R>{
                                          {QStringLiteral("Gama"), 500.0, 10.0, 40.0, 450.0, 94.5, 544.5, null},
                                          {QStringLiteral("UAB Alfa"), 430.0, 100.0, 0.0, 330.0, 69.3, 399.3, null},
                                          {QStringLiteral("Beta 50%_x"), 420.0, 20.0, 0.0, 400.0, 84.0, 484.0, null},
                                      }));
    // Orders with an intermediary drop out: Gama vanishes and Alfa loses p8's 80.
    c.withoutPartners = true;
    s.searchTurnover(c);
    EXPECT_EQ(read(s.turnover, {"klientas", "Suteikta_paslaugu"}),
              (std::vector<R>{{QStringLiteral("Beta 50%_x"), 420.0}, {QStringLiteral("UAB Alfa"), 350.0}}));
    c.withoutPartners = false;
    c.partnerId = pb;
    c.partnerText = QStringLiteral("Tarpininkas B");
    s.searchTurnover(c);
    EXPECT_EQ(read(s.turnover, {"klientas", "Suteikta_paslaugu", "Partneris"}),
              (std::vector<R>{{QStringLiteral("UAB Alfa"), 80.0, QStringLiteral("Tarpininkas B")}}));
    c.partnerId = 0;
    c.clientId = gama;
    c.to = QDate(2024, 12, 31);
    s.searchTurnover(c);
    // Over the whole year, Gama's 1510 is 500 through Tarpininkas A, plus 1000 of its own order,
    // plus 10 through the inactive intermediary.
    EXPECT_EQ(read(s.turnover, {"klientas", "Suteikta_paslaugu", "Partneris"}), (std::vector<R>{{QStringLiteral("Gama"), 1510.0, null}}));
}

TEST_F(PaymentSummariesDb, DrillDownToTheOrdersList)
{
    // The client drill-down reads the client's name and code from the database and asks for that
    // interval, limited to debts.
    OrdersListRequest r = ClientDebtDrillDown(db(), alfa, QDate(2024, 1, 1), QDate(2024, 6, 30));
    EXPECT_EQ(r.criteria.clientId, alfa);
    EXPECT_EQ(r.clientName, QStringLiteral("UAB Alfa"));
    EXPECT_EQ(r.clientCode, QStringLiteral("111"));
    EXPECT_TRUE(r.criteria.interval);
    EXPECT_TRUE(r.criteria.onlyDebts);
    EXPECT_EQ(r.criteria.from, QDate(2024, 1, 1));
    EXPECT_EQ(r.criteria.to, QDate(2024, 6, 30));
    r = PartnerDebtDrillDown(pb, QDate(2024, 1, 1), QDate(2024, 6, 30));
    EXPECT_EQ(r.criteria.partnerId, pb);
    EXPECT_EQ(r.criteria.clientId, 0);

    // Without a registered opener the request cannot be opened. Once one is set, it receives the
    // request and the call reports success.
    EXPECT_FALSE(OpenOrdersList(r));
    qint64 opened = 0;
    setOrdersListOpener([&](const OrdersListRequest& x) { opened = x.criteria.partnerId; });
    EXPECT_TRUE(OpenOrdersList(r));
    // The opener is cleared so that later tests run without it.
    setOrdersListOpener({});
    EXPECT_EQ(opened, pb);
}
