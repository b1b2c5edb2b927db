/*
 * Tests TariffRules and the rubric and word pickers on the media fixture. The areas covered are
 * filling empty ad prices, comma-decimal parsing, the fill-value settings, default column values
 * on post, close and delete questions, breakdown rows and which rubrics the pickers list.
 * TariffRulesDb's SetUp adds a third ad row and clears both prices of the flats row. It then opens
 * the tariff datasets and builds TariffRules, so each test starts from known price rows. rows()
 * returns one string per row, joining its columns with '|'; the expected values show NULL as '-'.
 */
#include "MediaFixture.h"
#include "data/Settings.h"
#include "reference/TariffPickers.h"
#include "reference/TariffRules.h"
#include <gmock/gmock.h>

namespace qav::test::mediafx {
namespace {

using ::testing::ElementsAre;

class TariffRulesDb : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        if (IsSkipped())
            return;
        // a third ad row with a price of its own, and one with no price at all
        insert("skikainiai", {{"iid", contractId}, {"paslid", adRubric["Darbas"]}, {"kaina", 8}, {"papildomai", 0.7},
                              {"kainas", 0}, {"papildomais", 0.1}, {"yra_detaliu", 0}});
        // The flats row loses both its weekday and Saturday price, so it is the row that a fill
        // treats as having no price.
        db().exec(QStringLiteral("update skikainiai set kaina=null, kainas=null where id=:id"), {{QStringLiteral("id"), flatsId}});
        // cars: kaina 5, kainas 6; flats: both empty; work: kaina 8, kainas 0
        rules->openTariffs();
        tariffs = std::make_unique<TariffRules>(dm(), dialogs);
    }
    // Rows are returned in id order, which is insertion order here: cars, flats, then the work row
    // added above.
    QStringList adPrices()
    {
        return rows(QStringLiteral("select paslid, kaina, papildomai, kainas, papildomais from skikainiai where iid=:c order by id"),
                    {{QStringLiteral("c"), contractId}});
    }
    // Gives the rubric id as text for building expected row strings.
    QString id(const char* rubric) { return QString::number(adRubric[rubric]); }
    std::unique_ptr<TariffRules> tariffs;
};

TEST_F(TariffRulesDb, FillGivesBothValuesOnlyToRowsWithoutAPrice)
{
    // The weekday fill writes price 6 and extra 0,5 only to the flats row, whose kaina is NULL.
    // Cars (5) and work (8) keep their own values.
    ASSERT_TRUE(tariffs->fillWeekday(QStringLiteral("6"), QStringLiteral("0,5")));
    EXPECT_THAT(adPrices(), ElementsAre(id("Automobiliai") + "|5|0.3|6|0.4", id("Butai") + "|6|0.5|-|-",
                                        id("Darbas") + "|8|0.7|0|0.1"));
    // The Saturday fill writes 7.25 and 1 to flats (NULL) and to work, whose kainas is 0. Cars
    // keeps its Saturday price of 6.
    ASSERT_TRUE(tariffs->fillSaturday(QStringLiteral("7,25"), QStringLiteral("1")));
    EXPECT_THAT(adPrices(), ElementsAre(id("Automobiliai") + "|5|0.3|6|0.4", id("Butai") + "|6|0.5|7.25|1",
                                        id("Darbas") + "|8|0.7|7.25|1"));
    EXPECT_TRUE(dialogs.messages.empty());
    // the grid shows what was written
    ASSERT_TRUE(dm().SkikainTB.locate(QStringLiteral("id"), flatsId));
    EXPECT_EQ(dm().SkikainTB.asFloat(QStringLiteral("kaina")), 6.0);
}

TEST_F(TariffRulesDb, UnreadableFillValuesWriteNothing)
{
    struct Case {
        bool saturday;
        const char* price;
        const char* extra;
        const char* message;
    };
    // Only comma decimals are accepted: "0.5" is refused like "abc" or an empty text. Each field
    // has its own error message, checked in order price, extra, then the Saturday pair.
    const Case cases[] = {
        {false, "0.5", "0,5", "Nekorektiškai nurodyta kaina."},
        {false, "abc", "0,5", "Nekorektiškai nurodyta kaina."},
        {false, "", "0,5", "Nekorektiškai nurodyta kaina."},
        {false, "6", "0.5", "Nekorektiškai nurodyta kaina už papildomą žodį/simbolį."},
        {false, "6", "", "Nekorektiškai nurodyta kaina už papildomą žodį/simbolį."},
        {true, "abc", "0,5", "Nekorektiškai nurodyta šeštadienio kaina."},
        {true, "6", "x", "Nekorektiškai nurodyta šeštadienio kaina už papildomą žodį/simbolį."},
    };
    // The price rows are captured once; every refused fill must leave them exactly as they were.
    const QStringList before = adPrices();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.extra);
        // Messages are cleared per case so each case expects exactly one error.
        dialogs.clear();
        const QString p = QString::fromUtf8(c.price), x = QString::fromUtf8(c.extra);
        EXPECT_FALSE(c.saturday ? tariffs->fillSaturday(p, x) : tariffs->fillWeekday(p, x));
        EXPECT_THAT(dialogs.messages, ElementsAre(ScriptedDialogs::Message{Dialogs::Kind::Error, QString::fromUtf8(c.message)}));
        EXPECT_EQ(adPrices(), before);
    }
}

TEST_F(TariffRulesDb, FillValuesAreKeptInSettings)
{
    const TariffRules::FillValues first = TariffRules::loadFillValues();
    // The first load gives 6 and 0,5 for both the weekday and the Saturday pair.
    EXPECT_EQ(QStringList({first.price, first.extra, first.saturdayPrice, first.saturdayExtra}),
              QStringList({"6", "0,5", "6", "0,5"}));
    TariffRules::saveFillValues({QStringLiteral("7"), QStringLiteral("0,6"), QStringLiteral("8"), QStringLiteral("0,9")});
    const TariffRules::FillValues again = TariffRules::loadFillValues();
    EXPECT_EQ(QStringList({again.price, again.extra, again.saturdayPrice, again.saturdayExtra}),
              QStringList({"7", "0,6", "8", "0,9"}));
    // The saved price is read back from the "Ikainiai" group, key "Kaina".
    EXPECT_EQ(Settings::read(QStringLiteral("Ikainiai"), QStringLiteral("Kaina")), QStringLiteral("7"));
}

TEST_F(TariffRulesDb, DefaultsBeforePost)
{
    struct Case {
        Dataset* ds;
        const char* check;
    };
    const Case cases[] = {
        {&dm().SKNuolaidosTB, "select iid, kiekis, procentas from sknuolaidos where id=:id"},
        {&dm().ReNuolaidosTB, "select iid, suma, procentas from renuolaidos where id=:id"},
        {&dm().ReNuolaidosTB2, "select iid, kiekis, procentas from renuolaidos2 where id=:id"},
        {&dm().KitaIkainiaiTB, "select iid, nuolaida_skaiciuojam, kaina, kainas from kita_ikainiai where id=:id"},
        {&dm().SkikainTB, "select iid, yra_detaliu, kaina from skikainiai where id=:id"},
    };
    const QString c = QString::number(contractId);
    const QStringList expected{c + "|0|0", c + "|0|0", c + "|0|0", c + "|Ne|0|-", c + "|0|-"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        Dataset& ds = *cases[i].ds;
        // Each dataset appends and posts a row with no values set. The contract id goes into iid,
        // counts and percents default to 0, services get "Ne" and price 0 with no Saturday price,
        // and ad rows get yra_detaliu 0 with no price.
        ds.append();
        ds.post();
        EXPECT_THAT(rows(QString::fromLatin1(cases[i].check), {{QStringLiteral("id"), ds.value(QStringLiteral("id"))}}),
                    ElementsAre(expected[int(i)]))
            << ds.name().toStdString();
    }
}

TEST_F(TariffRulesDb, ClosingAsksAboutAnUnsavedContract)
{
    // With no contract being edited, closing returns true and asks nothing.
    EXPECT_TRUE(tariffs->closeWindow()); // nothing pending: nothing asked
    EXPECT_TRUE(dialogs.messages.empty());

    // a new contract dropped on No
    rules->newContract();
    dialogs.answerConfirm(false);
    EXPECT_TRUE(tariffs->closeWindow());
    EXPECT_EQ(count(QStringLiteral("sutartis")), 2);
    EXPECT_FALSE(dm().SutartisTB.isEditing());

    // an edited contract saved on Yes
    dm().SutartisTB.locate(QStringLiteral("id"), contractId);
    dm().SutartisTB.edit();
    dm().SutartisTB.setValue(QStringLiteral("pastabos"), QStringLiteral("Pakeista"));
    dialogs.answerConfirm(true);
    // Answering Yes posts the edited remark before the window closes.
    EXPECT_TRUE(tariffs->closeWindow());
    EXPECT_EQ(db().scalar(QStringLiteral("select pastabos from sutartis where id=:id"), {{QStringLiteral("id"), contractId}}).toString(),
              QStringLiteral("Pakeista"));
    EXPECT_EQ(dialogs.texts(), QStringList({"Ar išsaugoti pakeitimus?", "Ar išsaugoti pakeitimus?"}));
}

TEST_F(TariffRulesDb, DeletingAServiceAsksFirst)
{
    // Answers are queued in call order: No refuses the first deletion and returns false; Yes
    // deletes the only service row and returns true.
    dialogs.answerConfirm(false).answerConfirm(true);
    EXPECT_FALSE(tariffs->deleteService());
    EXPECT_EQ(count(QStringLiteral("kita_ikainiai")), 1);
    EXPECT_TRUE(tariffs->deleteService());
    EXPECT_EQ(count(QStringLiteral("kita_ikainiai")), 0);
    EXPECT_EQ(dialogs.texts(), QStringList({"Ar tikrai?", "Ar tikrai?"}));
}

TEST_F(TariffRulesDb, DiscountKindEnablesOneGrid)
{
    // An empty value and 0 disable the count discount grid; 1 and 2 enable it.
    EXPECT_FALSE(TariffRules::countDiscountsEnabled(QVariant()));
    EXPECT_FALSE(TariffRules::countDiscountsEnabled(0));
    EXPECT_TRUE(TariffRules::countDiscountsEnabled(1));
    EXPECT_TRUE(TariffRules::countDiscountsEnabled(2));
}

TEST_F(TariffRulesDb, BreakdownMarksTheRowBoldWhileItHasRows)
{
    Dataset& ads = dm().SkikainTB;
    Dataset& parts = dm().Skirstymas_smulkiauTB;
    ASSERT_TRUE(ads.locate(QStringLiteral("id"), flatsId));
    // hasBreakdown takes a dataset and row number; the flats row starts without the flag, even
    // though one stale detail row of it exists.
    EXPECT_FALSE(TariffRules::hasBreakdown(ads, ads.recNo()));
    // the stale row of "Butai" shows: it is its breakdown
    EXPECT_EQ(tariffs->openBreakdown(), QStringLiteral("Butai - ..."));
    EXPECT_EQ(parts.recordCount(), 1);
    parts.append();
    parts.setValue(QStringLiteral("smulkiau"), QStringLiteral("Nuoma"));
    // Closing first posts the pending "Nuoma" row, and the flats row's yra_detaliu becomes 1, so
    // both detail rows list with flag 1.
    tariffs->closeBreakdown(); // the pending row is saved first
    EXPECT_TRUE(TariffRules::hasBreakdown(ads, ads.recNo()));
    EXPECT_THAT(rows(QStringLiteral("select s.smulkiau, t.yra_detaliu from skikainiai_skirstymas s join skikainiai t on t.id=s.skiid "
                                    "where t.id=:id order by s.id"), {{QStringLiteral("id"), flatsId}}),
                ElementsAre("Pasenęs|1", "Nuoma|1"));

    ASSERT_TRUE(ads.locate(QStringLiteral("id"), carsId));
    EXPECT_TRUE(TariffRules::hasBreakdown(ads, ads.recNo()));
    EXPECT_EQ(tariffs->openBreakdown(), QStringLiteral("Automobiliai - ..."));
    // Three answers for three asking deletions. No keeps both rows, and the two Yes answers remove
    // them, each call still returning false.
    dialogs.answerConfirm(false).answerConfirm(true).answerConfirm(true);
    EXPECT_FALSE(tariffs->breakdownDelete()); // No: the row stays
    EXPECT_EQ(parts.recordCount(), 2);
    EXPECT_FALSE(tariffs->breakdownDelete());
    EXPECT_FALSE(tariffs->breakdownDelete());
    EXPECT_EQ(parts.recordCount(), 0);
    // On an empty breakdown the call returns true without asking.
    EXPECT_TRUE(tariffs->breakdownDelete()); // empty: the window closes, nothing asked
    EXPECT_EQ(dialogs.texts(), QStringList({"Ar tikrai ištrinti?", "Ar tikrai ištrinti?", "Ar tikrai ištrinti?"}));
    // Closing with no detail rows left clears the cars row's flag, in both the dataset and the
    // table.
    tariffs->closeBreakdown();
    EXPECT_FALSE(TariffRules::hasBreakdown(ads, ads.recNo()));
    EXPECT_EQ(db().scalar(QStringLiteral("select yra_detaliu from skikainiai where id=:id"), {{QStringLiteral("id"), carsId}}).toInt(), 0);
}

TEST_F(TariffRulesDb, SaveShowsARefusalAndKeepsEditing)
{
    // A trigger on each backend refuses every update of sutartis with "sutartis atmesta", so
    // posting the contract must fail.
    if (usePostgres())
        db().execScript(QStringLiteral(
            "CREATE FUNCTION refuse_c() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'sutartis atmesta'; END $$;\n"
            "CREATE TRIGGER refuse_c BEFORE UPDATE ON sutartis FOR EACH ROW EXECUTE FUNCTION refuse_c();"));
    else
        db().execScript(QStringLiteral(
            "CREATE TRIGGER refuse_c BEFORE UPDATE ON sutartis BEGIN SELECT RAISE(ABORT, 'sutartis atmesta'); END;"));
    Dataset& c = dm().SutartisTB;
    c.edit();
    c.setValue(QStringLiteral("komisas1"), 20);
    // The failed save shows one message carrying the database error text, and the contract stays
    // in edit mode with the typed 20 kept.
    EXPECT_FALSE(tariffs->save());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("sutartis atmesta")));
    EXPECT_TRUE(c.isEditing());
    EXPECT_EQ(c.asFloat(QStringLiteral("komisas1")), 20.0);
}

// ---- pickers ----

class TariffPickersDb : public MediaFixture {};

TEST_F(TariffPickersDb, EachKindListsOnlyTheRubricsMissingFromTheContract)
{
    struct Case {
        RubricPicker::Kind kind;
        QStringList listed;
    };
    // Each kind lists only the rubrics of that kind that the current contract lacks.
    const Case cases[] = {
        {RubricPicker::Kind::Ads, {"Darbas"}},
        {RubricPicker::Kind::Advertising, {"Reklama2"}},
        {RubricPicker::Kind::TextAdvertising, {"Tekstas2"}},
        {RubricPicker::Kind::Services, {"Paslauga2"}},
    };
    for (const Case& c : cases) {
        RubricPicker picker(dm(), c.kind);
        picker.open();
        QStringList names;
        for (int r = 0; r < picker.list().recordCount(); ++r)
            names << picker.list().valueAt(r, picker.list().columnIndex(QStringLiteral("pavadinimas"))).toString();
        EXPECT_EQ(names, c.listed);
        // on the older contract every rubric is missing
        dm().SutartisTB.locate(QStringLiteral("id"), oldContractId);
        // The picker lists rubrics for the current row of SutartisTB, so after moving to the older
        // contract it is reopened. That contract has no rubrics yet, giving 3 ad rubrics or 2 of
        // each other kind.
        picker.open();
        EXPECT_EQ(picker.list().recordCount(), c.kind == RubricPicker::Kind::Ads ? 3 : 2);
        // The current contract is restored so the next case starts from the same state.
        dm().SutartisTB.locate(QStringLiteral("id"), contractId);
    }
}

TEST_F(TariffPickersDb, AddingAnAdRubricTakesTheOutletsCountingAndStaysInPlace)
{
    ASSERT_TRUE(dm().SutartisTB.locate(QStringLiteral("id"), oldContractId));
    RubricPicker picker(dm(), RubricPicker::Kind::Ads);
    picker.open();
    Dataset& list = picker.list();
    ASSERT_EQ(list.recordCount(), 3); // Automobiliai, Butai, Darbas
    list.moveTo(0);
    // Adding removes the current row from the list. The row after it moves into place, so the
    // position stays 0 and "Butai" becomes current.
    picker.add();
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_EQ(list.recNo(), 0);
    EXPECT_EQ(list.asString(QStringLiteral("pavadinimas")), QStringLiteral("Butai"));
    list.last();
    // With the last row removed, the new last row, at position 0, becomes current.
    picker.add(); // the last row went: the new last row is current
    EXPECT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.recNo(), 0);
    EXPECT_EQ(list.asString(QStringLiteral("pavadinimas")), QStringLiteral("Butai"));
    picker.close();

    // Added ad rows get zodis_simbolis 1, zskiekis 12 and yra_detaliu 0. "Butai" was never added,
    // so only cars and work appear.
    EXPECT_THAT(rows(QStringLiteral("select paslid, zodis_simbolis, zskiekis, yra_detaliu from skikainiai where iid=:c order by id"),
                     {{QStringLiteral("c"), oldContractId}}),
                ElementsAre(QString::number(adRubric["Automobiliai"]) + "|1|12|0", QString::number(adRubric["Darbas"]) + "|1|12|0"));
    // closing re-opens the tariff list with the rubric names
    EXPECT_EQ(dm().SkikainTB.recordCount(), 2);
    EXPECT_EQ(dm().SkikainTB.asString(QStringLiteral("paslauga")), QStringLiteral("Automobiliai"));
}

TEST_F(TariffPickersDb, AddingAServiceStartsItWithoutDiscount)
{
    RubricPicker picker(dm(), RubricPicker::Kind::Services);
    picker.open();
    picker.add();
    // The only missing service is moved, leaving the list empty.
    EXPECT_TRUE(picker.list().isEmpty());
    picker.close();
    EXPECT_THAT(rows(QStringLiteral("select r.pavadinimas, k.kaina, k.nuolaida_skaiciuojam from kita_ikainiai k "
                                    "join skyriai_kita r on r.id=k.paslid where k.iid=:c order by k.id"),
                     {{QStringLiteral("c"), contractId}}),
                ElementsAre("Paslauga1|10|Ne", "Paslauga2|0|Ne"));
}

TEST_F(TariffPickersDb, WordsOneByOneAndAll)
{
    WordPicker picker(dm());
    picker.open();
    Dataset& list = picker.list();
    // The contract already has "ir", so the picker lists "ar" and "su", with "ar" current.
    ASSERT_EQ(list.recordCount(), 2); // ar, su
    EXPECT_EQ(list.asString(QStringLiteral("reiksme")), QStringLiteral("ar"));
    picker.add();
    EXPECT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.asString(QStringLiteral("reiksme")), QStringLiteral("su"));
    picker.close();
    EXPECT_THAT(rows(QStringLiteral("select pavadinimas from neskaiciuojami_pgl_sutarti_view where iid=:c order by pavadinimas"),
                     {{QStringLiteral("c"), contractId}}),
                ElementsAre("ar", "ir"));
    // Closing refreshes SkIkNeskTB with the added word.
    EXPECT_EQ(dm().SkIkNeskTB.recordCount(), 2);

    picker.open();
    picker.addAll();
    picker.close();
    // addAll adds the one remaining word, giving 3 for the contract.
    EXPECT_EQ(count(QStringLiteral("media_skelb_nesk"), QStringLiteral("iid=:c"), {{QStringLiteral("c"), contractId}}), 3);
    EXPECT_EQ(dm().SkIkNeskTB.recordCount(), 3);

    // every word present: "Visus " adds nothing
    picker.open();
    EXPECT_TRUE(picker.list().isEmpty());
    picker.addAll();
    picker.close();
    // This count has no contract filter; it still gives 3, so the empty addAll wrote no rows.
    EXPECT_EQ(count(QStringLiteral("media_skelb_nesk")), 3);
}

} // namespace
} // namespace qav::test::mediafx
