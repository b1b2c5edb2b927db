#pragma once
// One media outlet with one contract valid through 2024 and a tariff row of each kind,
// one order dated Wednesday 2024-05-08, and helpers to add a detail and price it.
#include "common/TestDb.h"
#include "data/Format.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include "orders/Pricing.h"
#include "common/ScriptedDialogs.h"
#include <QDate>
#include <cmath>
#include <memory>

namespace qav::test {

// Days of May 2024: 6 Monday … 10 Friday, 11 Saturday, 12 Sunday.
inline QDate may(int day) { return QDate(2024, 5, day); }

using Shown = ScriptedDialogs::Message;
inline Shown warningOf(const QString& t) { return {Dialogs::Kind::Warning, t}; }
inline Shown errorOf(const QString& t) { return {Dialogs::Kind::Error, t}; }
inline Shown questionOf(const QString& t) { return {Dialogs::Kind::Confirm, t}; }

// An amount equal to `want` to within float noise; false for an empty value.
inline ::testing::AssertionResult amountIs(const QVariant& v, double want)
{
    if (v.isNull())
        return ::testing::AssertionFailure() << "empty, want " << want;
    if (std::fabs(v.toDouble() - want) > 1e-7)
        return ::testing::AssertionFailure() << v.toDouble() << ", want " << want;
    return ::testing::AssertionSuccess();
}

class PricingDb : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Database& base() { return dm.db(); }
    // Sets columns of a row by id (column names are the test's own constants).
    void set(const QString& table, qint64 id, const Params& values);
    void setContract(const Params& values) { set(QStringLiteral("sutartis"), contractId, values); }
    void setOrder(const Params& values) { set(QStringLiteral("uzsakymas"), orderId, values); }

    // A detail of the order with one date row per day; `values` override the plain
    // defaults (no options, the tariff row of its type, VAT 21 %, parodymu_sk = days).
    qint64 addDetail(int type, const Params& values, const QList<QDate>& days);
    // Opens the order through its rules and makes the detail current.
    void load(qint64 detailId);
    Pricing::Result recalc(qint64 detailId);

    QVariant stored(qint64 detailId, const QString& column);
    // The stored prices of the detail's dates, in date order.
    QList<double> prices(qint64 detailId);
    int dateCount(qint64 detailId);
    // The dates' stored prices equal `want` to the tenth of a thousandth (an empty price is -1).
    ::testing::AssertionResult pricesAre(qint64 detailId, const QList<double>& want);

    TDM dm;
    ScriptedDialogs dialogs;
    std::unique_ptr<OrderRules> rules;
    std::unique_ptr<Pricing> pricing;
    qint64 mediaId = 0, contractId = 0, orderId = 0;
    qint64 classifiedTariff = 0, advertisingTariff = 0, textTariff = 0, serviceTariff = 0;
};

} // namespace qav::test
