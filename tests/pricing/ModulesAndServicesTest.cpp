/*
 * Tests pricing for text advertising (type 2), additional services (type 3) and the lump-sum
 * service (type 55) through the PricingDb fixture. It also tests how the offered and empty special
 * prices treat each type's discount, the commission per type, an unpriced type, and the two linked
 * discount fields. Each test adds details with dates, runs recalc or a field-exit handler, and
 * checks results, dialogs and stored values. The section comments give the tariffs each group
 * relies on.
 */
#include "pricing/PricingFixture.h"

namespace qav::test {
namespace {

using R = Pricing::Result;
namespace Txt = PricingText;

class TextAdvertisingDb : public PricingDb {};
class ServicesDb : public PricingDb {};
class LumpSumDb : public PricingDb {};
class DiscountFieldsDb : public PricingDb {};

// ---- text advertising: module of 10, 30 per module, 2 per unit beyond ----

TEST_F(TextAdvertisingDb, WholeModulesPlusTheAreaBeyond)
{
    // 25 = 2 modules (60) + 5 × 2 = 70. 15.5 = 30 + 5.5 × 2 = 41, and 14.5 = 30 + 4.5 × 2 = 39.
    // 9.5 and 9.6 are priced as one whole module, while 8 is priced 0.
    for (const auto& [area, price] : {std::pair{25.0, 70.0}, {10.0, 30.0}, {8.0, 0.0}, {9.5, 30.0}, {9.6, 30.0}, {15.5, 41.0}, {14.5, 39.0}}) {
        SCOPED_TRACE(area);
        const qint64 id = addDetail(2, {{"plotas", area}}, {may(8)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(pricesAre(id, {price}));
        // The commission is 12 here, not the 10 used for advertising.
        EXPECT_TRUE(amountIs(stored(id, "komisas"), 12)); // the text-advertising tab's commission
        EXPECT_EQ(stored(id, "vieta").toString(), QStringLiteral("Laikraštis\\Moduliai"));
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextAdvertisingDb, PercentagesCompoundInTheirOrderAndIssuesOnTheirDay)
{
    setContract({{"reantkainis1", 10}, {"reantkainis2", 20}, {"reantkainis3", 30}, {"reantkainis4", 40},
                 {"reantkainis5", 50}, {"reantkainis6", 60}, {"renuolaida1", 1}, {"renuolaida2", 2},
                 {"renuolaida3", 3}, {"renuolaida4", 4}});
    struct Case {
        const char* name;
        Params detail;
        QList<double> thuFriSatSun;
    };
    // On a 30 base: additional colour 10% gives 33, colour 20% gives 36, Friday 50% on Friday only
    // gives 45, Saturday 30% gives 39, paryskintas 2 takes the 40% and gives 42, and the 1 to 4%
    // discounts give 29.7, 29.4, 29.1 and 28.8. The political percentage adds nothing for this
    // type.
    const Case cases[] = {
        {"additional colour", {{"papildoma_spalva", 1}}, {33, 33, 33, 33}},
        {"political: no surcharge here", {{"politine_reklama", 1}}, {30, 30, 30, 30}},
        {"colour", {{"spalvota", 1}}, {36, 36, 36, 36}},
        {"Friday issue", {{"penktadienio_numeris", 1}}, {30, 45, 30, 30}},
        {"Saturday issue", {{"sestadienio_numeris", 1}}, {30, 30, 39, 30}},
        {"fixed place", {{"paryskintas", 2}}, {42, 42, 42, 42}},
        {"paid in advance", {{"isankstinis_apm", 1}}, {29.7, 29.7, 29.7, 29.7}},
        {"layout", {{"yra_maketas", 1}}, {29.4, 29.4, 29.4, 29.4}},
        {"promotion", {{"akcija", 1}}, {29.1, 29.1, 29.1, 29.1}},
        {"commitment", {{"renuolaida4", 1}}, {28.8, 28.8, 28.8, 28.8}},
        // 30 * 1.1 * 1.2 * 0.97
        {"compounding", {{"papildoma_spalva", 1}, {"spalvota", 1}, {"akcija", 1}}, {38.412, 38.412, 38.412, 38.412}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params d = c.detail;
        d.insert(QStringLiteral("plotas"), 10);
        const qint64 id = addDetail(2, d, {may(9), may(10), may(11), may(12)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(pricesAre(id, c.thuFriSatSun));
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextAdvertisingDb, FailuresEndWithTheGeneralErrorAndChangeNoDate)
{
    struct Case {
        const char* name;
        Params contract;
        Params tariff;
        Params detail;
        QString error; // empty: priced, the empty percentage skipped
    };
    // The empty colour surcharge is skipped, while on advertising it fails. The empty promotion
    // discount fails, while advertising skips it. A module area of 0 is reported as a division by
    // zero.
    const Case cases[] = {
        {"empty colour surcharge", {{"reantkainis2", QVariant()}}, {}, {{"spalvota", 1}}, {}},
        {"empty promotion discount", {{"renuolaida3", QVariant()}}, {}, {{"akcija", 1}},
         QStringLiteral("Sutartyje nenurodytas procentas (renuolaida3).")},
        {"module of 0", {}, {{"cmkiekis", 0}}, {},
         QStringLiteral("Dalyba iš nulio: modulinės reklamos įkainyje modulio plotas (cmkiekis) lygus 0.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // An empty contract or tariff in a case means the defaults: reantkainis2 0 and cmkiekis
        // 10.
        setContract(c.contract.isEmpty() ? Params{{"reantkainis2", 0}} : c.contract);
        set(QStringLiteral("teikainiai"), textTariff, c.tariff.isEmpty() ? Params{{"cmkiekis", 10}} : c.tariff);
        Params d = c.detail;
        d.insert(QStringLiteral("plotas"), 25);
        const qint64 id = addDetail(2, d, {may(8), may(9)});
        if (c.error.isEmpty()) {
            EXPECT_EQ(recalc(id), R::Priced);
            EXPECT_TRUE(dialogs.messages.empty());
            // 25 units on each of two dates give 70 per date.
            EXPECT_TRUE(pricesAre(id, {70, 70}));
        } else {
            EXPECT_EQ(recalc(id), R::Failed);
            EXPECT_EQ(dialogs.messages, std::vector<Shown>{errorOf(c.error)});
            EXPECT_EQ(dm.UdetaleTB.state(), Dataset::State::Edit);
            EXPECT_TRUE(pricesAre(id, {-1, -1}));
            EXPECT_TRUE(stored(id, "suma").isNull());
        }
        // Both percentages are reset, so the next case starts from zeros.
        setContract({{"reantkainis2", 0}, {"renuolaida3", 0}});
    }
}

TEST_F(TextAdvertisingDb, NoDiscountFlagIsAskedTwice)
{
    setContract({{"renuoltipas", 1}});
    base().exec(QStringLiteral("insert into renuolaidos2 (iid, kiekis, procentas) values (:c, 1, 5)"), {{"c", contractId}});
    // The first answer keeps the flag, and the second question cancels it. The flag ends cleared,
    // and the 5% count row applies to both dates: 5% of 2 × 30 = 3.
    dialogs.answerConfirm(true).answerConfirm(false);
    const qint64 id = addDetail(2, {{"plotas", 10}, {"nera_nuolaidu", 1}}, {may(8), may(9)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_EQ(dialogs.messages,
              (std::vector<Shown>{questionOf(Txt::NoDiscountsConfirm), questionOf(Txt::NoRepeatDiscountsConfirm)}));
    EXPECT_EQ(stored(id, "nera_nuolaidu").toInt(), 0);
    EXPECT_TRUE(amountIs(stored(id, "nuolaida"), 5));
    EXPECT_TRUE(amountIs(stored(id, "nuolaidaLT"), 3));
    EXPECT_EQ(base().scalar(QStringLiteral("select count(*) from udatos where did=:id and nuolaidap=5"), {{"id", id}}).toInt(), 2);
}

// ---- additional services: quantity 3, weekday 10, weekend 15 ----

TEST_F(ServicesDb, WeekdayAndWeekendPrices)
{
    struct Case {
        const char* name;
        QVariant tariffWeekend;
        bool special;
        Params detail;
        QList<double> mondayAndSaturday;
        double detailWeekend;
    };
    // Quantity 3 on a Monday and a Saturday. A tariff weekend price of 15 gives 45. Without one,
    // the weekday 10 is also used and stored as kainas. Special prices use the typed kainav and
    // kainas, and with no weekend price anywhere kainav covers the weekend too.
    const Case cases[] = {
        {"tariff weekend price", 15.0, false, {}, {30, 45}, 15},
        {"no tariff weekend price", QVariant(), false, {}, {30, 30}, 10},
        {"special, typed weekend price", 15.0, true, {{"kainav", 11}, {"kainas", 14}}, {33, 42}, 14},
        {"special, no weekend price anywhere", QVariant(), true, {{"kainav", 12}}, {36, 36}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(QStringLiteral("kita_ikainiai"), serviceTariff, {{"kainas", c.tariffWeekend}});
        setOrder({{"spec_kaina", c.special ? 1 : 0}});
        if (c.special)
            dialogs.answerConfirm(true);
        Params d = c.detail;
        d.insert(QStringLiteral("zsk"), 3);
        d.insert(QStringLiteral("nera_nuolaidu"), 1);
        const qint64 id = addDetail(3, d, {may(6), may(11)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(pricesAre(id, c.mondayAndSaturday));
        EXPECT_TRUE(amountIs(stored(id, "kainas"), c.detailWeekend));
        // Every case clears nera_nuolaidu, and the services commission is 10.
        EXPECT_EQ(stored(id, "nera_nuolaidu").toInt(), 0);
        EXPECT_TRUE(amountIs(stored(id, "komisas"), 10));
        EXPECT_EQ(stored(id, "vieta").toString(), QStringLiteral("Laikraštis\\Dizainas"));
    }
}

// ---- the offered discount under special prices, by type ----

TEST_F(ServicesDb, OfferedDiscountUnderSpecialPricesByType)
{
    setOrder({{"spec_kaina", 1}, {"nuolaida_siuloma", 10}});
    // Under special prices, classified (0) and advertising (1) details keep their own 7%. Types 2,
    // 3 and 55 take the offered 10%, also on the date row.
    const struct {
        int type;
        Params detail;
        double discount;
    } cases[] = {
        {0, {{"skelbimas", QStringLiteral("Parduodu dviratį")}, {"nuolaida", 7}}, 7},
        {1, {{"plotas", 10}, {"nuolaida", 7}}, 7},
        {2, {{"plotas", 10}, {"nuolaida", 7}}, 10},
        {3, {{"zsk", 1}, {"nuolaida", 7}}, 10},
        {55, {{"nuolaida", 7}}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        dialogs.answerConfirm(true);
        const qint64 id = addDetail(c.type, c.detail, {may(8)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(amountIs(stored(id, "nuolaida"), c.discount));
        EXPECT_TRUE(amountIs(stored(id, "nuolaidaLT"), RoundHalfUp(stored(id, "suma").toDouble() * c.discount / 100, 3)));
        EXPECT_EQ(base().scalar(QStringLiteral("select nuolaidap from udatos where did=:id"), {{"id", id}}).toDouble(),
                  c.discount);
    }
}

TEST_F(ServicesDb, EmptySpecialPricesTakeTheTariffAndKeepTheDetailsDiscount)
{
    // An empty spec_kaina prices from the tariff and ignores the typed kainav: 10 × 1.5 = 15 for
    // type 1, one module of 30 for type 2, and 10 for one service unit.
    setOrder({{"spec_kaina", QVariant()}});
    setContract({{"renuoltipas", 1}});
    base().exec(QStringLiteral("insert into renuolaidos2 (iid, kiekis, procentas) values (:c, 0, 5)"), {{"c", contractId}});
    const struct {
        int type;
        Params detail;
        double price;
    } cases[] = {
        {1, {{"plotas", 10}, {"kainav", 2}}, 15},
        {2, {{"plotas", 10}, {"kainav", 40}}, 30},
        {3, {{"zsk", 1}, {"kainav", 12}}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Params d = c.detail;
        d.insert(QStringLiteral("nuolaida"), 7);
        const qint64 id = addDetail(c.type, d, {may(8)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_TRUE(pricesAre(id, {c.price}));
        // The detail's 7% stays even though the count row with kiekis 0 would give 5%.
        EXPECT_TRUE(amountIs(stored(id, "nuolaida"), 7));
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// ---- commission and types without pricing ----

TEST_F(ServicesDb, CommissionFromTheContractUnlessAtAnEditorialOffice)
{
    // Contract commissions by type are 15, 10, 12, 10 and 10. With redakcija 1, the typed 4 stays
    // for every type.
    const struct {
        int type;
        Params detail;
        double fromContract;
    } cases[] = {
        {0, {{"skelbimas", QStringLiteral("Parduodu dviratį")}}, 15},
        {1, {{"plotas", 10}}, 10},
        {2, {{"plotas", 10}}, 12},
        {3, {{"zsk", 1}}, 10},
        {55, {}, 10},
    };
    for (const int editorial : {0, 1}) {
        base().exec(QStringLiteral("update db_info set redakcija=:r"), {{"r", editorial}});
        dm.InfoTB.close();
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("type %1, redakcija %2").arg(c.type).arg(editorial).toStdString());
            Params d = c.detail;
            d.insert(QStringLiteral("komisas"), 4);
            const qint64 id = addDetail(c.type, d, {may(8)});
            EXPECT_EQ(recalc(id), R::Priced);
            EXPECT_TRUE(amountIs(stored(id, "komisas"), editorial ? 4 : c.fromContract));
        }
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ServicesDb, OtherTypesAreNotPriced)
{
    // Type 4 has no pricing, so it stops and the detail stays unpriced.
    const qint64 id = addDetail(4, {{"zsk", 1}, {"plotas", 10}}, {may(8)});
    EXPECT_EQ(recalc(id), R::Stopped);
    EXPECT_TRUE(pricesAre(id, {-1}));
    EXPECT_TRUE(stored(id, "suma").isNull());
}

// ---- lump-sum service ----

TEST_F(LumpSumDb, RepeatedRecalculationKeepsOneLumpSumRow)
{
    // After pricing there are four date rows: the three given ones, left unpriced, and one
    // lump-sum row of 30 on the order date.
    const qint64 id = addDetail(55, {{"nera_nuolaidu", 1}}, {may(6), may(7), may(9)});
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(amountIs(stored(id, "suma"), 30)); // 3 x 10
    EXPECT_EQ(stored(id, "nera_nuolaidu").toInt(), 0); // the service says "Ne"
    EXPECT_TRUE(pricesAre(id, {-1, -1, 30, -1})); // one row on the order date
    EXPECT_EQ(stored(id, "vieta").toString(), QStringLiteral("Laikraštis\\Dizainas"));

    set(QStringLiteral("kita_ikainiai"), serviceTariff, {{"kaina", 12}});
    // Priced twice more after the tariff rises to 12, the lump-sum row is replaced, not added.
    // There are still four rows, and the lump sum is 3 × 12 = 36.
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_EQ(recalc(id), R::Priced);
    EXPECT_TRUE(pricesAre(id, {-1, -1, 36, -1}));
    EXPECT_TRUE(amountIs(stored(id, "suma"), 36));
    EXPECT_EQ(dm.UdataTB.recordCount(), 4);
}

TEST_F(LumpSumDb, NoDiscountFlagClearedOnlyWhenTheServiceSaysNe)
{
    // Only the service's nuolaida_skaiciuojam value "Ne" clears the detail's flag; "Taip" keeps
    // it.
    for (const auto& [says, flag] : {std::pair{"Ne", 0}, {"Taip", 1}}) {
        SCOPED_TRACE(says);
        set(QStringLiteral("kita_ikainiai"), serviceTariff, {{"nuolaida_skaiciuojam", QString::fromLatin1(says)}});
        const qint64 id = addDetail(55, {{"nera_nuolaidu", 1}}, {may(8)});
        EXPECT_EQ(recalc(id), R::Priced);
        EXPECT_EQ(stored(id, "nera_nuolaidu").toInt(), flag);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(LumpSumDb, NoContractWarning)
{
    // No contract covers this order date, so no lump-sum row is added and only the given date
    // remains.
    setOrder({{"data", QDateTime(QDate(2025, 1, 2), QTime(0, 0))}});
    const qint64 id = addDetail(55, {}, {may(6)});
    EXPECT_EQ(recalc(id), R::Stopped);
    EXPECT_EQ(dialogs.messages, (std::vector<Shown>{warningOf(Txt::NoRubric), warningOf(Txt::NoContractServices)}));
    EXPECT_EQ(dateCount(id), 1);
}

// ---- "Nuol., %" and "Nuol., €" ----

TEST_F(DiscountFieldsDb, PercentAndAmountFollowEachOther)
{
    // suma 200 is the base in both directions: 10% gives 20, and 30 gives 15%.
    const qint64 id = addDetail(1, {{"suma", 200}, {"nuolaida", 0}, {"nuolaidaLT", 0}}, {may(8)});
    load(id);
    Dataset& d = dm.UdetaleTB;
    d.edit();
    d.setValue(QStringLiteral("nuolaida"), 10);
    pricing->NuolaidaProcExit();
    EXPECT_TRUE(amountIs(d.value(QStringLiteral("nuolaidaLT")), 20));
    d.setValue(QStringLiteral("nuolaidaLT"), 30);
    pricing->DBEdit5Exit();
    EXPECT_TRUE(amountIs(d.value(QStringLiteral("nuolaida")), 15));

    // failures leave both fields as they are and show nothing
    d.setValue(QStringLiteral("nuolaida"), QVariant());
    pricing->NuolaidaProcExit();
    EXPECT_TRUE(amountIs(d.value(QStringLiteral("nuolaidaLT")), 30));
    d.setValue(QStringLiteral("nuolaida"), 15);
    // With suma 0 the percentage cannot be derived from the amount, so it stays 15.
    d.setValue(QStringLiteral("suma"), 0);
    d.setValue(QStringLiteral("nuolaidaLT"), 5);
    pricing->DBEdit5Exit();
    EXPECT_TRUE(amountIs(d.value(QStringLiteral("nuolaida")), 15));
    // Cancel leaves editing and brings back the stored 0, which DBEdit5Exit then leaves as it is.
    d.cancel();
    pricing->DBEdit5Exit(); // not in editing
    EXPECT_TRUE(amountIs(d.value(QStringLiteral("nuolaida")), 0));
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace qav::test
