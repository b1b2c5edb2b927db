/*
 * Tests MediaRules on the MediaFixture data. It checks how contract and tariff datasets follow the
 * current outlet and contract, how the default outlet mark moves, and the defaults of new outlets
 * and contracts. It also covers the question asked when closing a card and a save the database
 * refuses. outlets() and contracts() are short names for the data module's outlet and contract
 * datasets.
 */
#include "MediaFixture.h"
#include <gmock/gmock.h>

namespace qav::test::mediafx {
namespace {

using ::testing::ElementsAre;

class MediaRulesDb : public MediaFixture {
protected:
    Dataset& outlets() { return dm().SkelbikasTB; }
    Dataset& contracts() { return dm().SutartisTB; }
};

TEST_F(MediaRulesDb, ChainFollowsTheCurrentOutletAndContract)
{
    // A second outlet with one contract ending in 2030 and one display-ad tariff priced 3.
    const qint64 other = insert("skelbikai", {{"pavadinimas", "Antras"}});
    const qint64 otherContract = insert("sutartis", {{"mid", other}, {"sutartis", "A1"}, {"iki", day(2030, 1, 1)}});
    insert("reikainiai", {{"iid", otherContract}, {"paslid", 1}, {"kaina", 3}});
    // Reopened so the rows inserted here are part of the list.
    rules->reopenForMediaList();
    ASSERT_TRUE(outlets().locate(QStringLiteral("id"), outletId));
    // newest end date first
    EXPECT_EQ(contracts().recordCount(), 2);
    EXPECT_EQ(contracts().asString(QStringLiteral("sutartis")), QStringLiteral("X"));
    // Two rubric tariffs hang from "X", the first being Automobiliai with its rubric code "Aut"
    // joined in.
    EXPECT_EQ(dm().SkikainTB.recordCount(), 2);
    EXPECT_EQ(dm().SkikainTB.asString(QStringLiteral("paslauga")), QStringLiteral("Automobiliai"));
    EXPECT_EQ(dm().SkikainTB.asString(QStringLiteral("kodasie")), QStringLiteral("Aut"));
    EXPECT_EQ(dm().IkainiaiPlociaiTB.recordCount(), 2);
    EXPECT_EQ(dm().SkIkNeskTB.recordCount(), 1);

    // Moving to "Senas" empties all nine detail datasets, since it has no tariff rows.
    contracts().next(); // "Senas": no tariffs
    for (Dataset* ds : {&dm().SkikainTB, &dm().REikainTB, &dm().TERikainTB, &dm().KitaIkainiaiTB, &dm().IkainiaiPlociaiTB,
                        &dm().SKNuolaidosTB, &dm().ReNuolaidosTB, &dm().ReNuolaidosTB2, &dm().SkIkNeskTB})
        EXPECT_EQ(ds->recordCount(), 0) << ds->name().toStdString();

    // Switching the outlet reloads its single contract and that contract's tariff.
    ASSERT_TRUE(outlets().locate(QStringLiteral("id"), other));
    EXPECT_EQ(contracts().recordCount(), 1);
    EXPECT_EQ(dm().REikainTB.recordCount(), 1);
    EXPECT_EQ(dm().REikainTB.asFloat(QStringLiteral("kaina")), 3.0);
}

TEST_F(MediaRulesDb, MakingDefaultMovesTheMarkToTheCurrentOutlet)
{
    // Bangos carries the mark in the table, and the logged-in user's default is set to it.
    const qint64 b = insert("skelbikai", {{"pavadinimas", "Bangos"}, {"default_media", 1}});
    const qint64 c = insert("skelbikai", {{"pavadinimas", "Ciklonas"}, {"default_media", 0}});
    rules->reopenForMediaList();
    CurrentUser().defaultMediaId = int(b);

    ASSERT_TRUE(outlets().locate(QStringLiteral("id"), b));
    EXPECT_TRUE(rules->isDefaultOutlet());
    ASSERT_TRUE(outlets().locate(QStringLiteral("id"), c));
    EXPECT_FALSE(rules->isDefaultOutlet());
    // makeDefault on Ciklonas clears the mark elsewhere, sets it here, updates CurrentUser, and
    // reopens the list on the same outlet.
    rules->makeDefault();

    EXPECT_THAT(rows(QStringLiteral("select pavadinimas, default_media from skelbikai order by pavadinimas")),
                ElementsAre("Bangos|0", "Ciklonas|1", "Laikraštis|0"));
    EXPECT_EQ(CurrentUser().defaultMediaId, int(c));
    EXPECT_EQ(outlets().asInt64(QStringLiteral("id")), c); // the list re-read on the same outlet
    EXPECT_TRUE(rules->isDefaultOutlet());

    // Moving the mark again still leaves exactly one marked outlet.
    ASSERT_TRUE(outlets().locate(QStringLiteral("id"), outletId));
    rules->makeDefault();
    EXPECT_EQ(count(QStringLiteral("skelbikai"), QStringLiteral("default_media=1")), 1);
    EXPECT_EQ(CurrentUser().defaultMediaId, int(outletId));
}

TEST_F(MediaRulesDb, NewOutletDefaultsAndItsGroup)
{
    // a new database has no groups: the outlet is saved without one
    rules->newOutlet();
    EXPECT_EQ(outlets().state(), Dataset::State::Insert);
    EXPECT_EQ(outlets().recNo(), outlets().recordCount() - 1);
    EXPECT_TRUE(rules->outletPending());
    outlets().setValue(QStringLiteral("pavadinimas"), QStringLiteral("Naujas"));
    ASSERT_TRUE(rules->saveOutlet());
    EXPECT_FALSE(rules->outletPending());
    EXPECT_EQ(contracts().recordCount(), 0); // its own contracts, not the previous outlet's
    // A new outlet gets default country, cities and number 1, and no group when none is current.
    EXPECT_THAT(rows(QStringLiteral("select salis, miestas, nmiestas, numeris, grupesid from skelbikai where pavadinimas='Naujas'")),
                ElementsAre("Lietuva|Zedivevoz|Zedivevoz|1|-"));

    // with a current group a new outlet takes it; an edited one keeps its own
    const qint64 g1 = insert("skelbiku_grupes", {{"pavadinimas", "Pirma"}});
    const qint64 g2 = insert("skelbiku_grupes", {{"pavadinimas", "Antra"}});
    db().exec(QStringLiteral("update skelbikai set grupesid=:g where id=:id"), {{QStringLiteral("g"), g1}, {QStringLiteral("id"), outletId}});
    dm().SKgrupeTB.open();
    ASSERT_TRUE(dm().SKgrupeTB.locate(QStringLiteral("id"), g2));
    rules->reopenForMediaList();
    rules->newOutlet();
    outlets().setValue(QStringLiteral("pavadinimas"), QStringLiteral("Grupėje"));
    ASSERT_TRUE(rules->saveOutlet());
    ASSERT_TRUE(outlets().locate(QStringLiteral("id"), outletId));
    outlets().edit();
    outlets().setValue(QStringLiteral("komentarai"), QStringLiteral("pakeista"));
    ASSERT_TRUE(rules->saveOutlet());
    // The new outlet took the current group g2, while the edited Laikraštis kept g1. No dialog
    // appeared.
    EXPECT_THAT(rows(QStringLiteral("select pavadinimas, grupesid=:g2 from skelbikai where grupesid is not null order by pavadinimas"),
                     {{QStringLiteral("g2"), g2}}),
                ElementsAre("Grupėje|1", "Laikraštis|0"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MediaRulesDb, ClosingTheCardAsksWhilePending)
{
    struct Case {
        bool pending;
        std::optional<bool> answer;
        const char* stored;
    };
    // Each case gives whether an edit is pending, the queued answer, and the expected stored name.
    // Pending with yes saves; pending with no discards; with nothing pending no question is asked.
    const Case cases[] = {
        {true, true, "Pakeista"},
        {true, false, "Laikraštis"},
        {false, std::nullopt, "Laikraštis"},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        if (c.answer)
            dialogs.answerConfirm(*c.answer);
        ASSERT_TRUE(outlets().locate(QStringLiteral("id"), outletId));
        if (c.pending) {
            outlets().edit();
            outlets().setValue(QStringLiteral("pavadinimas"), QStringLiteral("Pakeista"));
        }
        EXPECT_TRUE(rules->closeOutletCard());
        EXPECT_EQ(dialogs.texts(), c.answer ? QStringList{QStringLiteral("Ar išsaugoti pakeitimus?")} : QStringList{});
        EXPECT_FALSE(outlets().isEditing());
        EXPECT_EQ(db().scalar(QStringLiteral("select pavadinimas from skelbikai where id=:id"), {{QStringLiteral("id"), outletId}}).toString(),
                  QString::fromUtf8(c.stored));
        // After a saved case, the name is restored so the next case starts from "Laikraštis". The
        // list is reopened each time.
        if (c.pending && *c.answer)
            db().exec(QStringLiteral("update skelbikai set pavadinimas='Laikraštis'"));
        rules->reopenForMediaList();
    }
}

TEST_F(MediaRulesDb, ARefusedSaveIsShownAndTheRowStaysInEditing)
{
    // A trigger per backend makes every update of skelbikai fail with "media atmesta".
    if (usePostgres())
        db().execScript(QStringLiteral(
            "CREATE FUNCTION refuse_media() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'media atmesta'; END $$;\n"
            "CREATE TRIGGER refuse_media BEFORE UPDATE ON skelbikai FOR EACH ROW EXECUTE FUNCTION refuse_media();"));
    else
        db().execScript(QStringLiteral(
            "CREATE TRIGGER refuse_media BEFORE UPDATE ON skelbikai BEGIN SELECT RAISE(ABORT, 'media atmesta'); END;"));
    outlets().edit();
    outlets().setValue(QStringLiteral("pavadinimas"), QStringLiteral("Kitas"));
    // The refused save returns false, shows one error with the database text, and keeps the row
    // editing with the typed name.
    EXPECT_FALSE(rules->saveOutlet());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Dialogs::Kind::Error);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("media atmesta")));
    EXPECT_TRUE(outlets().isEditing());
    EXPECT_EQ(outlets().asString(QStringLiteral("pavadinimas")), QStringLiteral("Kitas"));
}

TEST_F(MediaRulesDb, NewContractDefaultsAndCaption)
{
    // newContract returns a caption naming the current outlet and leaves the contract in Insert
    // state.
    EXPECT_EQ(rules->newContract(), QStringLiteral("Įkainių aprašymas - Laikraštis"));
    Dataset& c = contracts();
    EXPECT_EQ(c.state(), Dataset::State::Insert);
    // 32 columns start at zero: seven commissions and base values, ten of each of two price
    // series, and five discounts.
    QStringList zeroes{QStringLiteral("renuoltipas"), QStringLiteral("komisas1"), QStringLiteral("komisas2"),
                       QStringLiteral("komisas3"), QStringLiteral("irem_sk"), QStringLiteral("irem_baze"), QStringLiteral("irem_pap")};
    for (int i = 1; i <= 10; ++i)
        zeroes << QStringLiteral("skantkainisLT%1").arg(i) << QStringLiteral("reantkainis%1").arg(i);
    for (int i = 1; i <= 5; ++i)
        zeroes << QStringLiteral("renuolaida%1").arg(i);
    for (const QString& z : zeroes)
        EXPECT_EQ(c.value(z), QVariant(0)) << z.toStdString();
    // Columns outside that set stay null.
    EXPECT_TRUE(c.isNull(QStringLiteral("skantkainis1"))); // not listed: stays empty
    c.setValue(QStringLiteral("sutartis"), QStringLiteral("Nauja"));
    c.post();
    // The posted contract belongs to the current outlet.
    EXPECT_EQ(db().scalar(QStringLiteral("select mid from sutartis where sutartis='Nauja'")).toLongLong(), outletId);
    // its (empty) tariff lists now hang from it, and a width added there belongs to it
    dm().IkainiaiPlociaiTB.append();
    dm().IkainiaiPlociaiTB.setValue(QStringLiteral("plotis"), 3.5);
    dm().IkainiaiPlociaiTB.post();
    EXPECT_EQ(count(QStringLiteral("ikainiai_plociai"), QStringLiteral("pid=:p"), {{QStringLiteral("p"), c.value(QStringLiteral("id"))}}), 1);
    // Editing shows the same caption as creating.
    EXPECT_EQ(rules->editContract(), QStringLiteral("Įkainių aprašymas - Laikraštis"));
}

} // namespace
} // namespace qav::test::mediafx
