/*
 * Tests classified-ad pricing (detail type 0) through the PricingDb fixture. Prices come from the
 * word count beyond the rubric's included words, with weekday and weekend rates. Each test adds a
 * detail with generated or literal text and dates, runs recalc or the word-count button, and
 * checks the result, the dialogs and the stored fields and date rows. Cases share the fixture's
 * contract, tariff and outlet. Some change them in place, so later steps in the same test see
 * those changes.
 */
#include "pricing/PricingFixture.h"
#include "data/CurrentUser.h"
#include <functional>

namespace qav::test {
namespace {

using R = Pricing::Result;
namespace Txt = PricingText;

// Builds n distinct words joined by single spaces, so the word count of the text is n.
QString words(int n)
{
    QStringList w;
    for (int i = 0; i < n; ++i)
        w << QStringLiteral("žodis%1").arg(i);
    return w.join(u' ');
}

class ClassifiedDb : public PricingDb {};

TEST_F(ClassifiedDb, PricesWeekdayAndWeekendByWordsBeyondTheIncludedOnes)
{
    // may(8) is a Wednesday and may(11) and may(12) are the weekend. The weekday price is 2.0 + 3
    // × 0.2 = 2.60 for the 3 words beyond the ten included. The weekend starts from the 3.0
    // weekend price.
    const qint64 id = addDetail(0, {{"skelbimas", words(13)}}, {may(8), may(11), may(12)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(pricesAre(id, {2.60, 3.90, 3.90}));
    // 2.60 + 3.90 + 3.90.
    EXPECT_TRUE(amountIs(stored(id, "suma"), 10.4));
    EXPECT_EQ(stored(id, "zsk").toInt(), 13);
    EXPECT_EQ(stored(id, "vieta").toString(), QStringLiteral("Laikraštis\\Parduoda"));
    EXPECT_TRUE(amountIs(stored(id, "kainav"), 2.0)); // taken from the tariff
    EXPECT_TRUE(amountIs(stored(id, "kainas"), 3.0));
    // The commission comes from the contract, not from the detail.
    EXPECT_TRUE(amountIs(stored(id, "komisas"), 15));
    EXPECT_TRUE(amountIs(stored(id, "nuolaida"), 0));
    EXPECT_TRUE(amountIs(stored(id, "nuolaidaLT"), 0));
    // Browse means the priced detail was saved.
    EXPECT_EQ(dm.UdetaleTB.state(), Dataset::State::Browse);
    // Every date row gets a discount percentage of 0 and a tax percentage of 21.
    auto dates = base().query(QStringLiteral("select nuolaidap, mokesciaip from udatos where did=:id"), {{"id", id}});
    for (int r = 0; r < dates->rowCount(); ++r) {
        EXPECT_TRUE(amountIs(dates->value(r, 0), 0));
        EXPECT_TRUE(amountIs(dates->value(r, 1), 21));
    }
}

TEST_F(ClassifiedDb, EachDateIsRoundedOnceToThreeDecimals)
{
    set(QStringLiteral("skikainiai"), classifiedTariff, {{"papildomai", 0.2349}});
    const qint64 id = addDetail(0, {{"skelbimas", words(13)}}, {may(6), may(7), may(8)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_TRUE(pricesAre(id, {2.705, 2.705, 2.705})); // 2.7047 each
    EXPECT_TRUE(amountIs(stored(id, "suma"), 8.115));  // not 8.1141 rounded
}

TEST_F(ClassifiedDb, AddsEachSurchargeOfItsOption)
{
    // Distinct amounts, so that each sum tells which surcharges were added.
    setContract({{"skantkainisLT1", 0.01}, {"skantkainisLT2", 0.02}, {"skantkainisLT3", 0.04}, {"skantkainisLT4", 0.08},
                 {"skantkainisLT5", 0.16}, {"skantkainisLT6", 0.32}, {"skantkainisLT7", 0.64}, {"skantkainisLT8", 1.28},
                 {"skantkainisLT9", 5.0}, {"skantkainisLT10", 2.56}});
    struct Case {
        const char* name;
        Params contract;
        Params detail;
        int words;
        QList<double> wednesdayAndSaturday;
    };
    // plain has no framed base, so framing is priced as the LT5 surcharge. framedBase prices
    // framed ads at irem_baze plus irem_pap per word beyond irem_sk, the same on both days and
    // without LT5: 12 words give 5 + 2 × 0.5 = 6, and 8 words give 5.
    const Params plain = {{"irem_baze", 0}, {"irem_sk", 0}, {"irem_pap", 0}};
    const Params framedBase = {{"irem_baze", 5}, {"irem_sk", 10}, {"irem_pap", 0.5}};
    // Each rise over 2.60/3.90 names its column: marker LT1, paryskintas 1 LT2, 2 LT3, 3 both
    // (0.06), picture LT4, framing LT5, red letters LT6, first position LT7, portal LT8, framed
    // job ad LT10. LT9's 5.0 is added in no case. Each surcharge is added equally on both days.
    const Case cases[] = {
        {"no option", plain, {}, 13, {2.60, 3.90}},
        {"marker", plain, {{"iremintasjuodai", 1}}, 13, {2.61, 3.91}},
        {"fixed place", plain, {{"paryskintas", 1}}, 13, {2.62, 3.92}},
        {"bold", plain, {{"paryskintas", 2}}, 13, {2.64, 3.94}},
        {"bold and fixed place", plain, {{"paryskintas", 3}}, 13, {2.66, 3.96}},
        {"picture", plain, {{"yra_logo", 1}}, 13, {2.68, 3.98}},
        {"framed, no framed base", plain, {{"iremintas", 1}}, 13, {2.76, 4.06}},
        {"red letters", plain, {{"raudonai", 1}}, 13, {2.92, 4.22}},
        {"first position", plain, {{"pirma_pozicija", 1}}, 13, {3.24, 4.54}},
        {"portal", plain, {{"pliusportalas", 1}}, 13, {3.88, 5.18}},
        {"framed job ad", plain, {{"iremintasdarbo", 1}}, 13, {5.16, 6.46}},
        {"framed base, 12 words", framedBase, {{"iremintas", 1}}, 12, {6.00, 6.00}},
        {"framed base, 8 words", framedBase, {{"iremintas", 1}}, 8, {5.00, 5.00}},
        {"framed base, not framed", framedBase, {}, 12, {2.40, 3.60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setContract(c.contract);
        Params d = c.detail;
        d.insert(QStringLiteral("skelbimas"), words(c.words));
        const qint64 id = addDetail(0, d, {may(8), may(11)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(pricesAre(id, c.wednesdayAndSaturday));
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ClassifiedDb, VolumeDiscountFromTheLargestCountNotAboveTheDates)
{
    // Unlike advertising, the chosen row is the largest kiekis not above the number of dates: 3
    // dates match none, 4 and 7 match the 5% row, 8 matches 10%.
    base().exec(QStringLiteral("insert into sknuolaidos (iid, kiekis, procentas) values (:c, 4, 5), (:c, 8, 10)"),
                {{"c", contractId}});
    const struct {
        int dates;
        double percent;
    } cases[] = {{3, 0}, {4, 5}, {7, 5}, {8, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dates);
        QList<QDate> days;
        for (int i = 0; i < c.dates; ++i)
            days << may(6 + i); // from Monday
        const qint64 id = addDetail(0, {{"skelbimas", words(5)}}, days);
        EXPECT_EQ(recalc(id), R::Priced);
        const double suma = stored(id, "suma").toDouble();
        EXPECT_TRUE(amountIs(stored(id, "nuolaida"), c.percent));
        EXPECT_TRUE(amountIs(stored(id, "nuolaidaLT"), RoundHalfUp(suma * c.percent / 100, 3)));
        // Every date row carries the chosen percentage and the 21 tax percentage.
        EXPECT_EQ(base().scalar(QStringLiteral("select count(*) from udatos where did=:id and nuolaidap=:p and mokesciaip=21"),
                                {{"id", id}, {"p", c.percent}}).toInt(),
                  c.dates);
    }
}

TEST_F(ClassifiedDb, OfferedDiscountReplacesTheVolumeDiscount)
{
    base().exec(QStringLiteral("insert into sknuolaidos (iid, kiekis, procentas) values (:c, 1, 5)"), {{"c", contractId}});
    // The order's offered 12% replaces the 5% volume row: (2.60 + 3.90) × 12% = 0.78.
    setOrder({{"nuolaida_siuloma", 12}});
    const qint64 id = addDetail(0, {{"skelbimas", words(13)}}, {may(8), may(11)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_TRUE(amountIs(stored(id, "nuolaida"), 12));
    EXPECT_TRUE(amountIs(stored(id, "nuolaidaLT"), 0.78));
    EXPECT_TRUE(amountIs(dm.UdataTB.value(QStringLiteral("nuolaidap")), 12)); // the dates are re-read
}

TEST_F(ClassifiedDb, NoDiscountFlagIsConfirmedOrCleared)
{
    base().exec(QStringLiteral("insert into sknuolaidos (iid, kiekis, procentas) values (:c, 1, 5)"), {{"c", contractId}});
    // A yes keeps the flag and gives no discount. A no clears the flag, and the 5% volume row
    // applies.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        dialogs.clear();
        dialogs.answerConfirm(yes);
        const qint64 id = addDetail(0, {{"skelbimas", words(3)}, {"nera_nuolaidu", 1}}, {may(8)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_EQ(dialogs.messages, std::vector<Shown>{questionOf(Txt::NoDiscountsConfirm)});
        EXPECT_EQ(stored(id, "nera_nuolaidu").toInt(), yes ? 1 : 0);
        EXPECT_TRUE(amountIs(stored(id, "nuolaida"), yes ? 0 : 5));
    }
}

TEST_F(ClassifiedDb, EmptyFlagsEqualNeitherZeroNorOne)
{
    base().exec(QStringLiteral("insert into sknuolaidos (iid, kiekis, procentas) values (:c, 1, 5)"), {{"c", contractId}});
    setContract({{"irem_baze", 5}, {"irem_sk", 10}, {"irem_pap", 0.5}, {"skantkainisLT5", 0.16}});
    struct Case {
        const char* name;
        Params order;
        Params detail;
        int words;
        QList<double> wednesdayAndSaturday;
        double discount;
    };
    const Params plain = {{"spec_kaina", 0}, {"nuolaida_siuloma", 0}};
    // An empty nera_nuolaidu gives no discount and asks nothing, while a 1 asks first.
    const Case cases[] = {
        {"plain order", plain, {}, 13, {2.60, 3.90}, 5},
        // tariff prices, but the detail's discount stays and the offer does not replace it
        {"empty special prices", {{"spec_kaina", QVariant()}, {"nuolaida_siuloma", 12}}, {}, 13, {2.60, 3.90}, 7},
        {"empty no-discount flag", plain, {{"nera_nuolaidu", QVariant()}}, 13, {2.60, 3.90}, 0},
        // the framed base price prices it on every day, without the framing surcharge
        {"empty framed flag", plain, {{"iremintas", QVariant()}}, 12, {6.00, 6.00}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOrder(c.order);
        Params d = c.detail;
        d.insert(QStringLiteral("skelbimas"), words(c.words));
        // Every detail starts at nuolaida 7. A final 7 shows the detail's discount was kept, 5
        // that the volume row replaced it, and 0 that no discount was given.
        d.insert(QStringLiteral("nuolaida"), 7);
        const qint64 id = addDetail(0, d, {may(8), may(11)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_TRUE(pricesAre(id, c.wednesdayAndSaturday));
        EXPECT_TRUE(amountIs(stored(id, "nuolaida"), c.discount));
    }
}

TEST_F(ClassifiedDb, SpecialPricesUseTheDetailsPricesAndKeepItsDiscount)
{
    base().exec(QStringLiteral("insert into sknuolaidos (iid, kiekis, procentas) values (:c, 1, 5)"), {{"c", contractId}});
    setOrder({{"spec_kaina", 1}, {"nuolaida_siuloma", 10}});
    // kainas 0 is first taken from the tariff
    const qint64 id = addDetail(0, {{"skelbimas", words(13)}, {"kainav", 2.5}, {"kainas", 0}, {"nuolaida", 7}},
                                {may(8), may(11)});
    // The special-prices question is answered yes.
    dialogs.answerConfirm(true);
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_EQ(dialogs.messages, std::vector<Shown>{questionOf(Txt::SpecialPricesConfirm)});
    // Wednesday uses the typed 2.5 + 3 × 0.2 = 3.10. Saturday uses the tariff's 3.0 weekend price,
    // giving 3.90.
    EXPECT_TRUE(pricesAre(id, {3.10, 3.90}));
    EXPECT_TRUE(amountIs(stored(id, "kainas"), 3.0));
    EXPECT_TRUE(amountIs(stored(id, "nuolaida"), 7));
    // The detail's 7% beats both the 5% volume row and the 10% offer: 7.00 × 7% = 0.49.
    EXPECT_TRUE(amountIs(stored(id, "nuolaidaLT"), 0.49));
}

TEST_F(ClassifiedDb, SpecialPricesNotConfirmedChangeNothing)
{
    setOrder({{"spec_kaina", 1}});
    const qint64 id = addDetail(0, {{"skelbimas", words(13)}, {"kainav", 2.5}}, {may(8)});
    // Answering no stops before anything is written: no prices, no suma, and the word count stays
    // 0.
    dialogs.answerConfirm(false);
    EXPECT_EQ(recalc(id), R::Stopped);
    EXPECT_EQ(dialogs.messages, std::vector<Shown>{questionOf(Txt::SpecialPricesConfirm)});
    EXPECT_TRUE(pricesAre(id, {-1}));
    EXPECT_TRUE(stored(id, "suma").isNull());
    EXPECT_EQ(stored(id, "zsk").toInt(), 0);
}

TEST_F(ClassifiedDb, StopsBeforePricingWithTheStepsMessage)
{
    struct Case {
        const char* name;
        Params detail;
        QList<QDate> days;
        std::vector<Shown> shown;
    };
    // A zero rubric warns, no dates stop without a message, and a zero number of showings is an
    // error.
    const Case cases[] = {
        {"no rubric", {{"skyrius", 0}}, {may(8)}, {warningOf(Txt::NoAction)}},
        {"no dates", {}, {}, {}},
        {"no number of dates", {{"parodymu_sk", 0}}, {may(8)}, {errorOf(Txt::NoDays)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        Params d = c.detail;
        d.insert(QStringLiteral("skelbimas"), words(13));
        const qint64 id = addDetail(0, d, c.days);
        EXPECT_EQ(recalc(id), R::Stopped);
        EXPECT_EQ(dialogs.messages, c.shown);
        EXPECT_TRUE(stored(id, "suma").isNull());
        // Each date, if there is any, stays unpriced.
        for (double p : prices(id))
            EXPECT_EQ(p, -1);
    }
}

TEST_F(ClassifiedDb, NoContractOnTheOrderDateLeavesTheDetailInEditing)
{
    // No contract covers this order date. The detail stays in editing, and its old placement is
    // kept.
    setOrder({{"data", QDateTime(QDate(2025, 2, 3), QTime(0, 0))}});
    const qint64 id = addDetail(0, {{"skelbimas", words(13)}, {"vieta", QStringLiteral("senas")}}, {may(8)});
    EXPECT_EQ(recalc(id), R::Stopped);
    EXPECT_EQ(dialogs.messages, (std::vector<Shown>{warningOf(Txt::NoRubric), warningOf(Txt::NoContractAds)}));
    EXPECT_EQ(dm.UdetaleTB.state(), Dataset::State::Edit);
    EXPECT_TRUE(pricesAre(id, {-1}));
    EXPECT_TRUE(stored(id, "suma").isNull());
    EXPECT_EQ(stored(id, "vieta").toString(), QStringLiteral("senas"));
}

TEST_F(ClassifiedDb, PlacementProblemsAreShownAndPricingGoesOn)
{
    // A second outlet with no contract of its own.
    const qint64 other = base().insertReturningId(QStringLiteral("insert into skelbikai (pavadinimas) values ('Kitas')"));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Params detail;
        R result;
        std::vector<Shown> shown;
    };
    // A missing outlet or rubric name only shows an error; pricing goes on and the old placement
    // stays. An unknown outlet, or one without this contract, stops with warnings.
    const Case cases[] = {
        {"outlet without a name", [&] { set(QStringLiteral("skelbikai"), mediaId, {{"pavadinimas", QVariant()}}); }, {},
         R::Priced, {errorOf(Txt::NoMediaOrRubric)}},
        {"rubric without a name",
         [&] {
             set(QStringLiteral("skelbikai"), mediaId, {{"pavadinimas", QStringLiteral("Laikraštis")}});
             // Clears every rubric name. The outlet's name is restored just before, so only the
             // rubric is missing.
             base().exec(QStringLiteral("update skyriai set Pavadinimas=NULL"));
         },
         {},
         R::Priced, {errorOf(Txt::NoMediaOrRubric)}},
        {"unknown outlet", [] {}, {{"skelbikasid", 9999}}, R::Stopped,
         {warningOf(Txt::NoRubric), warningOf(Txt::NoMedia), warningOf(Txt::NoContractAds)}},
        {"outlet without this contract", [] {}, {{"skelbikasid", other}}, R::Stopped,
         {warningOf(Txt::NoRubric), warningOf(Txt::NoContractAds)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        c.arrange();
        Params d = c.detail;
        d.insert(QStringLiteral("skelbimas"), words(13));
        d.insert(QStringLiteral("vieta"), QStringLiteral("senas"));
        const qint64 id = addDetail(0, d, {may(8)});
        EXPECT_EQ(recalc(id), c.result);
        EXPECT_EQ(dialogs.messages, c.shown);
        // Priced cases get 2.6 for the single Wednesday.
        EXPECT_TRUE(pricesAre(id, {c.result == R::Priced ? 2.6 : -1}));
        if (c.result == R::Priced) {
            EXPECT_EQ(stored(id, "vieta").toString(), QStringLiteral("senas"));
        }
    }
}

TEST_F(ClassifiedDb, LockedOrderIsNotPricedBelowLevelThree)
{
    // At access level 2 the locked order is refused with the locked warning, and nothing is
    // written, not even the date's discount percentage. Level 3 then prices the same detail.
    setOrder({{"locked", 1}});
    const qint64 id = addDetail(0, {{"skelbimas", words(13)}}, {may(8)});
    CurrentUser().accessLevel = 2;
    EXPECT_EQ(recalc(id), R::Stopped);
    EXPECT_EQ(dialogs.messages, std::vector<Shown>{warningOf(OrderRules::kLockedMessage)});
    EXPECT_TRUE(pricesAre(id, {-1}));
    EXPECT_TRUE(base().scalar(QStringLiteral("select nuolaidap from udatos where did=:id"), {{"id", id}}).isNull());

    dialogs.clear();
    CurrentUser().accessLevel = 3;
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(pricesAre(id, {2.6}));
}

TEST_F(ClassifiedDb, PlacementNamesTheSubRubric)
{
    // Adds a sub-rubric under the classified tariff. Its smulkiau text becomes the third part of
    // the placement.
    const qint64 sub = base().insertReturningId(
        QStringLiteral("insert into skikainiai_skirstymas (skiid, smulkiau) values (:s, :n)"),
        {{"s", classifiedTariff}, {"n", QStringLiteral("Dviračiai")}});
    const qint64 id = addDetail(0, {{"skelbimas", words(3)}, {"skyrius2", sub}}, {may(8)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_EQ(stored(id, "vieta").toString(), QStringLiteral("Laikraštis\\Parduoda\\Dviračiai"));
}

TEST_F(ClassifiedDb, EditorialOfficeKeepsTheDetailsCommission)
{
    // With redakcija 1 the detail's typed commission of 4 stays instead of the contract's 15.
    base().exec(QStringLiteral("update db_info set redakcija=1"));
    const qint64 id = addDetail(0, {{"skelbimas", words(3)}, {"komisas", 4}}, {may(8)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_TRUE(amountIs(stored(id, "komisas"), 4));
}

TEST_F(ClassifiedDb, WordCountUsesTheCurrentContractsExcludedWords)
{
    const qint64 word = base().insertReturningId(QStringLiteral("insert into skelb_nesk (reiksme) values ('Parduodu')"));
    // Links the excluded word to the test contract through media_skelb_nesk.
    base().exec(QStringLiteral("insert into media_skelb_nesk (iid, neskid) values (:c, :w)"), {{"c", contractId}, {"w", word}});
    const qint64 id = addDetail(0, {{"skelbimas", QStringLiteral("Parduodu gerą dviratį")}}, {may(8)});
    load(id);
    EXPECT_EQ(pricing->RecalcSimboliusZodziusBtnClick(), R::Priced); // no contract list open
    EXPECT_EQ(stored(id, "zsk").toInt(), 3);

    // Once SutartisTB is open on this contract, Parduodu is excluded and 2 words remain. The count
    // is saved, since the detail ends in Browse.
    dm.SutartisTB.open();
    ASSERT_TRUE(dm.SutartisTB.locate(QStringLiteral("id"), contractId));
    EXPECT_EQ(pricing->RecalcSimboliusZodziusBtnClick(), R::Priced);
    EXPECT_EQ(stored(id, "zsk").toInt(), 2);
    EXPECT_EQ(dm.UdetaleTB.state(), Dataset::State::Browse);

    dm.UdetaleTB.edit(); // in editing the count is written, not saved
    // simboliai switches to counting characters. 21 is the full length of the text, spaces and the
    // excluded word included.
    dm.UdetaleTB.setValue(QStringLiteral("simboliai"), 1);
    EXPECT_EQ(pricing->RecalcSimboliusZodziusBtnClick(), R::Priced);
    EXPECT_EQ(dm.UdetaleTB.value(QStringLiteral("zsk")).toInt(), 21);
    EXPECT_EQ(stored(id, "zsk").toInt(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ClassifiedDb, CountsCharactersWhenTheRubricSaysSo)
{
    // 20 included characters and 0.1 for each one beyond.
    base().exec(QStringLiteral("update skikainiai set zskiekis=20, papildomai=0.1 where id=:id"), {{"id", classifiedTariff}});
    // 8 + 2 for CR LF + 15 = 25 characters. That leaves 5 beyond the 20, so 2.0 + 5 × 0.1 = 2.5.
    const qint64 id = addDetail(0, {{"skelbimas", QStringLiteral("Parduodu\r\ndviratį, 1 vnt.")}, {"simboliai", 1}}, {may(8)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_EQ(stored(id, "zsk").toInt(), 25);
    EXPECT_TRUE(pricesAre(id, {2.5}));
}

} // namespace
} // namespace qav::test
