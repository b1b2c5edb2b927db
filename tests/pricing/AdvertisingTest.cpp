/*
 * Tests advertising pricing (detail type 1) against a test database through the PricingDb fixture.
 * Each test sets contract, order or tariff values, adds a detail with its issue dates, and runs
 * recalc or the hooked recalc button. It then checks the result code, the dialogs shown and the
 * prices and fields stored. The cases cover the order of the compounding percentages, the two
 * volume-discount tables, empty percentages, special prices, the page and cursor hooks, and a
 * missing contract.
 */
#include "pricing/PricingFixture.h"

namespace qav::test {
namespace {

using R = Pricing::Result;
namespace Txt = PricingText;

class AdvertisingDb : public PricingDb {};

TEST_F(AdvertisingDb, ColourThenLayoutDiscount)
{
    // reantkainis2 is the colour surcharge and renuolaida2 the layout discount here. The stored
    // kainav of 1.5 times plotas 100 gives the 150 base that the existing comment starts from.
    setContract({{"reantkainis2", 20}, {"renuolaida2", 5}});
    const qint64 id = addDetail(1, {{"plotas", 100}, {"spalvota", 1}, {"yra_maketas", 1}}, {may(8), may(9)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(pricesAre(id, {171, 171})); // 150 -> 180 -> 171
    // Two dates at 171 each give 342.
    EXPECT_TRUE(amountIs(stored(id, "suma"), 342));
    EXPECT_TRUE(amountIs(stored(id, "kainav"), 1.5));
    EXPECT_TRUE(amountIs(stored(id, "komisas"), 10));
    EXPECT_EQ(stored(id, "vieta").toString(), QStringLiteral("Laikraštis\\Reklama"));
}

TEST_F(AdvertisingDb, PercentagesCompoundInTheirOrderAndIssuesOnTheirDay)
{
    // Each step has a distinct percentage, so a price shows which column it used: additional
    // colour reantkainis1, colour reantkainis2, Saturday reantkainis3, fixed place reantkainis4,
    // Friday reantkainis5, political reantkainis6, and paid in advance, promotion and commitment
    // renuolaida1, 3 and 4.
    setContract({{"reantkainis1", 10}, {"reantkainis2", 20}, {"reantkainis3", 30}, {"reantkainis4", 40},
                 {"reantkainis5", 50}, {"reantkainis6", 60}, {"renuolaida1", 1}, {"renuolaida2", 2},
                 {"renuolaida3", 3}, {"renuolaida4", 4}});
    struct Case {
        const char* name;
        Params detail;
        QList<double> thuFriSatSun;
    };
    const Case cases[] = {
        {"additional colour", {{"papildoma_spalva", 1}}, {165, 165, 165, 165}},
        {"political", {{"politine_reklama", 1}}, {240, 240, 240, 240}},
        {"fixed place", {{"paryskintas", 1}}, {210, 210, 210, 210}},
        {"Friday issue", {{"penktadienio_numeris", 1}}, {150, 225, 150, 150}},
        {"Saturday issue", {{"sestadienio_numeris", 1}}, {150, 150, 195, 150}},
        {"paid in advance", {{"isankstinis_apm", 1}}, {148.5, 148.5, 148.5, 148.5}},
        {"commitment", {{"renuolaida4", 1}}, {144, 144, 144, 144}},
        // 150 * 1.1 * 1.2 * 0.97, not 150 * (1 + 0.1 + 0.2 - 0.03)
        {"compounding", {{"papildoma_spalva", 1}, {"spalvota", 1}, {"akcija", 1}}, {192.06, 192.06, 192.06, 192.06}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params d = c.detail;
        d.insert(QStringLiteral("plotas"), 100);
        // may(9) to may(12) run Thursday to Sunday, so the Friday and Saturday surcharges show
        // only in the second and third prices.
        const qint64 id = addDetail(1, d, {may(9), may(10), may(11), may(12)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(pricesAre(id, c.thuFriSatSun));
    }
}

TEST_F(AdvertisingDb, VolumeDiscountByCountBelowTheDates)
{
    // renuoltipas 1 selects the count table renuolaidos2. A row applies only when its kiekis is
    // below the number of dates: 3 dates match no row (0%), 6 match kiekis 3 (5%), 7 match kiekis
    // 6 (10%).
    setContract({{"renuoltipas", 1}});
    base().exec(QStringLiteral("insert into renuolaidos2 (iid, kiekis, procentas) values (:c, 3, 5), (:c, 6, 10)"),
                {{"c", contractId}});
    for (const auto& [dates, percent] : {std::pair{3, 0.0}, {6, 5.0}, {7, 10.0}}) {
        SCOPED_TRACE(dates);
        QList<QDate> days;
        for (int i = 0; i < dates; ++i)
            days << may(6 + i);
        const qint64 id = addDetail(1, {{"plotas", 10}}, days);
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(amountIs(stored(id, "nuolaida"), percent));
        // Each date costs 15 (plotas 10 at 1.5), so 7 dates give 105 and a discount of 10.5.
        EXPECT_TRUE(amountIs(stored(id, "nuolaidaLT"), RoundHalfUp(15.0 * dates * percent / 100, 3)));
    }
}

TEST_F(AdvertisingDb, VolumeDiscountByAmountBelowTheSum)
{
    // renuoltipas 0 selects the sum table renuolaidos. A tariff kaina of 1.0 makes suma equal to
    // the area, which is two dates of area/2 each.
    setContract({{"renuoltipas", 0}});
    set(QStringLiteral("reikainiai"), advertisingTariff, {{"kaina", 1.0}});
    base().exec(QStringLiteral("insert into renuolaidos (iid, suma, procentas) values (:c, 100, 2), (:c, 500, 5)"),
                {{"c", contractId}});
    // A row applies when its suma is below the detail's sum: at 500 only the 100 row (2%), at
    // 500.01 the 500 row (5%).
    for (const auto& [area, percent] : {std::pair{500.0, 2.0}, {500.01, 5.0}}) {
        SCOPED_TRACE(area);
        const qint64 id = addDetail(1, {{"plotas", area / 2}}, {may(8), may(9)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(amountIs(stored(id, "suma"), area));
        EXPECT_TRUE(amountIs(stored(id, "nuolaida"), percent));
    }
}

TEST_F(AdvertisingDb, EmptyPercentageFailsOrIsSkippedByItsStep)
{
    struct Case {
        const char* name;
        const char* column;
        const char* option;
        bool fails;
    };
    // The first three steps fail on an empty percentage. The others skip the empty percentage and
    // leave the 150 base.
    const Case cases[] = {
        {"additional colour", "reantkainis1", "papildoma_spalva", true},
        {"political", "reantkainis6", "politine_reklama", true},
        {"colour", "reantkainis2", "spalvota", true},
        {"Saturday issue", "reantkainis3", "sestadienio_numeris", false},
        {"fixed place", "reantkainis4", "paryskintas", false},
        {"promotion", "renuolaida3", "akcija", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Only this case's column is emptied. It is set back to 0 at the end, so the next case
        // sees just its own empty column.
        setContract({{QString::fromLatin1(c.column), QVariant()}});
        // may(11) is a Saturday, so the Saturday-issue step is reached and has to skip its empty
        // percentage.
        const qint64 id = addDetail(1, {{"plotas", 100}, {QString::fromLatin1(c.option), 1}}, {may(11)});
        if (c.fails) {
            EXPECT_EQ(recalc(id), R::Failed);
            EXPECT_EQ(dialogs.messages, std::vector<Shown>{errorOf(
                QStringLiteral("Sutartyje nenurodytas procentas (%1).").arg(QString::fromLatin1(c.column)))});
            // A failure writes no price and no suma and leaves the detail in editing.
            EXPECT_EQ(dm.UdetaleTB.state(), Dataset::State::Edit);
            EXPECT_TRUE(pricesAre(id, {-1}));
            EXPECT_TRUE(stored(id, "suma").isNull());
        } else {
            EXPECT_EQ(recalc(id), R::Priced);
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_TRUE(pricesAre(id, {150}));
        }
        setContract({{QString::fromLatin1(c.column), 0}});
    }
}

TEST_F(AdvertisingDb, SpecialPriceRepairedFromTheTariffWhenBelowACent)
{
    // With spec_kaina set, the typed kainav is the unit price: 2.0 gives 200. 0.009 is under a
    // cent, so the tariff's 1.5 is used and gives 150. The confirmation is answered yes before
    // each recalculation.
    setOrder({{"spec_kaina", 1}});
    for (const auto& [typed, price] : {std::pair{2.0, 200.0}, {0.009, 150.0}}) {
        SCOPED_TRACE(typed);
        dialogs.answerConfirm(true);
        const qint64 id = addDetail(1, {{"plotas", 100}, {"kainav", typed}}, {may(8)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(pricesAre(id, {price}));
    }
}

TEST_F(AdvertisingDb, ShowsThePricesPageAndAlwaysRestoresTheCursor)
{
    QStringList seen;
    // The callbacks record when the prices page is shown and when the busy cursor is set and
    // reset.
    Pricing hooked(dm, dialogs,
                   {[&] { seen << QStringLiteral("Kainos"); }, [&](bool busy) { seen << (busy ? "busy" : "normal"); }});
    const qint64 priced = addDetail(1, {{"plotas", 100}}, {may(8)});
    load(priced);
    EXPECT_EQ(hooked.RecalcBtnClick(), R::Priced);
    EXPECT_EQ(seen, (QStringList{"busy", "Kainos", "normal"}));

    seen.clear();
    setContract({{"reantkainis2", QVariant()}});
    const qint64 failing = addDetail(1, {{"plotas", 100}, {"spalvota", 1}}, {may(8)});
    load(failing);
    EXPECT_EQ(hooked.RecalcBtnClick(), R::Failed);
    // On failure the prices page is not shown, yet the cursor is still reset.
    EXPECT_EQ(seen, (QStringList{"busy", "normal"}));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(AdvertisingDb, NoContractWarning)
{
    // No contract covers this order date, so pricing stops with both warnings and the detail stays
    // unpriced in editing.
    setOrder({{"data", QDateTime(QDate(2023, 12, 31), QTime(0, 0))}});
    const qint64 id = addDetail(1, {{"plotas", 100}}, {may(8)});
    EXPECT_EQ(recalc(id), R::Stopped);
    EXPECT_EQ(dialogs.messages, (std::vector<Shown>{warningOf(Txt::NoRubric), warningOf(Txt::NoContractAdvertising)}));
    EXPECT_EQ(dm.UdetaleTB.state(), Dataset::State::Edit);
    EXPECT_TRUE(pricesAre(id, {-1}));
}

} // namespace
} // namespace qav::test
