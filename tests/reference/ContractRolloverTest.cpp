/*
 * Tests ContractRollover::newTariffsFromOld on the media fixture. It prompts for a start date,
 * ends the current contract on the day before that date, adds a new contract named with "/1"
 * appended, and copies every tariff table except kita_ikainiai to it. tariffsOf renders a
 * contract's tariff rows as tagged strings without keys, so the old and new contracts compare row
 * for row. snapshot counts every table the rollover may touch, so refused or failed runs can be
 * shown to leave the database as it was. The fixed today makes the new contract's date and note
 * predictable.
 */
#include "MediaFixture.h"
#include "data/Format.h"
#include "reference/ContractRollover.h"
#include <gmock/gmock.h>

namespace qav::test::mediafx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ContractRolloverDb : public MediaFixture {
protected:
    const QDate today{2025, 6, 1};

    // Every tariff table of a contract, as the rollover should carry it (keys left out).
    QStringList tariffsOf(qint64 contract)
    {
        // Each select starts with a literal tag so rows from different tables cannot match each
        // other, and order by id keeps insertion order. ikainiai_plociai is keyed by pid rather
        // than iid.
        const Params p{{QStringLiteral("c"), contract}};
        QStringList all;
        all << rows(QStringLiteral("select paslid, zodis_simbolis, zskiekis, kaina, papildomai, kainas, papildomais, yra_detaliu "
                                   "from skikainiai where iid=:c order by id"), p);
        all << rows(QStringLiteral("select 'sk', kiekis, procentas from sknuolaidos where iid=:c order by id"), p);
        all << rows(QStringLiteral("select 'nesk', neskid from media_skelb_nesk where iid=:c order by id"), p);
        all << rows(QStringLiteral("select 're', paslid, kaina from reikainiai where iid=:c order by id"), p);
        all << rows(QStringLiteral("select 'rs', suma, procentas from renuolaidos where iid=:c order by id"), p);
        all << rows(QStringLiteral("select 'rk', kiekis, procentas from renuolaidos2 where iid=:c order by id"), p);
        all << rows(QStringLiteral("select 'te', paslid, kaina, cmkiekis, papildomai from teikainiai where iid=:c order by id"), p);
        all << rows(QStringLiteral("select 'pl', plotis from ikainiai_plociai where pid=:c order by id"), p);
        return all;
    }

    // Everything the rollover may touch, to prove a refused one changed nothing.
    QStringList snapshot()
    {
        // Full contract rows plus the row count of each tariff table, so any insert or update
        // shows up as a difference.
        QStringList s = rows(QStringLiteral("select id, mid, sutartis, data, nuo, iki, pastabos from sutartis order by id"));
        for (const char* t : {"skikainiai", "skikainiai_skirstymas", "sknuolaidos", "media_skelb_nesk", "reikainiai",
                              "renuolaidos", "renuolaidos2", "teikainiai", "ikainiai_plociai", "kita_ikainiai"})
            s << QStringLiteral("%1:%2").arg(QLatin1String(t)).arg(count(QString::fromLatin1(t)));
        return s;
    }

    // The id of the contract with that name. A missing contract gives a null value, which reads as
    // 0.
    qint64 contractNamed(const QString& name)
    {
        return db().scalar(QStringLiteral("select id from sutartis where sutartis=:n"), {{QStringLiteral("n"), name}}).toLongLong();
    }
};

TEST_F(ContractRolloverDb, ClosesTheOldContractAndCopiesEveryTariffButOtherServices)
{
    const QStringList before = tariffsOf(contractId);
    // The date is answered in ISO form, as parseDate accepts.
    dialogs.answerText(QStringLiteral("2024-03-01"));
    ASSERT_TRUE(rules->newTariffsFromOld(today));

    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].caption, QStringLiteral("Data"));
    EXPECT_EQ(dialogs.prompts[0].prompt, QStringLiteral("Nauji įkainiai įsigalioja nuo:"));
    EXPECT_TRUE(dialogs.messages.empty());

    const qint64 newId = contractNamed(QStringLiteral("X/1"));
    ASSERT_GT(newId, 0);
    // The old contract now ends the day before the new start (nuo 2024-03-01 gives iki
    // 2024-02-29). The new one is dated today and starts on the answered date. Commissions and the
    // other contract settings are copied. The last column, mid=:m, is 1 when the contract belongs
    // to the fixture's outlet.
    EXPECT_THAT(rows(QStringLiteral("select sutartis, data, nuo, iki, pastabos, komisas1, komisas2, renuoltipas, "
                                    "skantkainisLT1, reantkainis3, irem_baze, mid=:m from sutartis where id in (:a, :b) order by id"),
                     {{QStringLiteral("a"), contractId}, {QStringLiteral("b"), newId}, {QStringLiteral("m"), outletId}}),
                ElementsAre("X|2022-12-20|2023-01-01|2024-02-29|Pagrindinė|15|10|1|2.5|20|7.25|1",
                            "X/1|2025-06-01|2024-03-01|2026-11-26|Sutarties papildymas. Įvesta 2025-06-01|15|10|1|2.5|20|7.25|1"));

    // Same rows in the same order; the stale breakdown of "Butai" (yra_detaliu 0) stays behind.
    const QStringList after = tariffsOf(newId);
    EXPECT_EQ(after, before);
    EXPECT_THAT(rows(QStringLiteral("select s.smulkiau from skikainiai_skirstymas s join skikainiai t on t.id=s.skiid "
                                    "where t.iid=:b order by s.id"),
                     {{QStringLiteral("b"), newId}}),
                ElementsAre("Lengvieji", "Sunkvežimiai"));
    // kita_ikainiai rows are not copied, and the old contract keeps its own.
    EXPECT_EQ(count(QStringLiteral("kita_ikainiai"), QStringLiteral("iid=:b"), {{QStringLiteral("b"), newId}}), 0);
    EXPECT_EQ(count(QStringLiteral("kita_ikainiai"), QStringLiteral("iid=:a"), {{QStringLiteral("a"), contractId}}), 1);
    // the old contract keeps its rows
    EXPECT_EQ(tariffsOf(contractId), before);

    // the lists stand on the new contract, newest first
    EXPECT_EQ(dm().SutartisTB.asString(QStringLiteral("sutartis")), QStringLiteral("X/1"));
    // recNo 0 on the new contract shows the list is ordered newest first.
    EXPECT_EQ(dm().SutartisTB.recNo(), 0);
    // The tariff list now shows the new contract's two rows.
    EXPECT_EQ(dm().SkikainTB.recordCount(), 2);
    EXPECT_EQ(dm().SkikainTB.asInt64(QStringLiteral("iid")), newId);
}

// The second rollover starts from the current "X/1" contract and appends "/1" again, giving
// "X/1/1". "X/1" is then closed the day before the new start.
TEST_F(ContractRolloverDb, ANameEndingInSlashOneGetsAnotherOne)
{
    dialogs.answerText(QStringLiteral("2024-03-01"));
    ASSERT_TRUE(rules->newTariffsFromOld(today));
    dialogs.answerText(QStringLiteral("2025-01-01"));
    ASSERT_TRUE(rules->newTariffsFromOld(today));
    EXPECT_THAT(rows(QStringLiteral("select sutartis, nuo, iki from sutartis where mid=:m order by id"),
                     {{QStringLiteral("m"), outletId}}),
                ElementsAre("X|2023-01-01|2024-02-29", "Senas|2020-01-01|2022-12-31", "X/1|2024-03-01|2024-12-31",
                            "X/1/1|2025-01-01|2027-09-28"));
}

// Text that is not a valid date, including an impossible day and an empty answer, gives one error.
// Cancelling the prompt (nullopt) returns false silently. In every case the snapshot is unchanged.
TEST_F(ContractRolloverDb, UnreadableDateOrCancelChangesNothing)
{
    struct Case {
        std::optional<QString> answer;
        QStringList messages;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), {QStringLiteral("Blogai nurodyta data...")}},
        {QStringLiteral("2024-02-30"), {QStringLiteral("Blogai nurodyta data...")}},
        {QStringLiteral(""), {QStringLiteral("Blogai nurodyta data...")}},
        {std::nullopt, {}},
    };
    const QStringList before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("<cancel>")).toStdString());
        dialogs.clear();
        dialogs.answerText(c.answer);
        EXPECT_FALSE(rules->newTariffsFromOld(today));
        EXPECT_EQ(dialogs.texts(Dialogs::Kind::Error), c.messages);
        EXPECT_EQ(dialogs.messages.size(), size_t(c.messages.size()));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(ContractRolloverDb, ARefusalPartWayLeavesEverythingAsItWas)
{
    // Adds a trigger that refuses every insert into teikainiai, so the rollover fails after
    // earlier tables have already been copied. Each database dialect needs its own trigger syntax.
    if (usePostgres())
        db().execScript(QStringLiteral(
            "CREATE FUNCTION refuse_te() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'teikainiai atmesta'; END $$;\n"
            "CREATE TRIGGER refuse_te BEFORE INSERT ON teikainiai FOR EACH ROW EXECUTE FUNCTION refuse_te();"));
    else
        db().execScript(QStringLiteral(
            "CREATE TRIGGER refuse_te BEFORE INSERT ON teikainiai BEGIN SELECT RAISE(ABORT, 'teikainiai atmesta'); END;"));
    const QStringList before = snapshot();

    dialogs.answerText(QStringLiteral("2024-03-01"));
    EXPECT_FALSE(rules->newTariffsFromOld(today));

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Dialogs::Kind::Error);
    // The error shown carries the database's own refusal text.
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr("teikainiai atmesta"));
    EXPECT_EQ(snapshot(), before);
    // the lists show the database as it is: the old contract, still open to 2026
    EXPECT_EQ(dm().SutartisTB.asInt64(QStringLiteral("id")), contractId);
    EXPECT_EQ(dm().SutartisTB.asDate(QStringLiteral("iki")), QDate(2026, 1, 1));
    // No transaction is left open after the failure.
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST(ContractRolloverDate, ShortDateOrIsoOnly)
{
    // parseDate trims spaces, accepts only valid ISO dates, and returns nullopt otherwise.
    EXPECT_EQ(ContractRollover::parseDate(QStringLiteral("2024-03-01")), QDate(2024, 3, 1));
    EXPECT_EQ(ContractRollover::parseDate(QStringLiteral(" 2024-03-01 ")), QDate(2024, 3, 1));
    EXPECT_EQ(ContractRollover::parseDate(QStringLiteral("2024-13-01")), std::nullopt);
    EXPECT_EQ(ContractRollover::parseDate(QStringLiteral("rytoj")), std::nullopt);
    EXPECT_EQ(formatShortDate(QDate(2024, 3, 2)), QStringLiteral("2024-03-02")); // what the prompt proposes
}

} // namespace
} // namespace qav::test::mediafx
