/*
 * Shared fixture for the media reference tests. It seeds an outlet with contracts, rubrics and
 * tariff rows of each kind, attaches MediaRules, and positions the outlet and contract datasets.
 * Its helpers insert rows through named parameters and read results back as short "a|b|c" texts,
 * so tests compare query output with literal strings.
 */
#pragma once
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "data/TDM.h"
#include "reference/MediaRules.h"
#include <QDate>
#include <QDateTime>
#include <memory>

// Readable QString values in test failure output.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace qav::test::mediafx {

// Midnight of the given day, the form the date columns are seeded with.
inline QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// One outlet "Laikraštis" (counts characters, 12 in the base price) with two contracts:
// "X" (2023-01-01 to 2026-01-01) carrying a few tariff rows of every kind, and the older
// "Senas". The media rules are attached and the chain stands on "X".
class MediaFixture : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped())
            return;
        outletId = insert("skelbikai", {{"pavadinimas", "Laikraštis"}, {"numeris", 3}, {"zs", 1}, {"zsk", 12}});
        contractId = insert("sutartis", {{"mid", outletId}, {"sutartis", "X"}, {"data", day(2022, 12, 20)},
                                         {"nuo", day(2023, 1, 1)}, {"iki", day(2026, 1, 1)}, {"pastabos", "Pagrindinė"},
                                         {"komisas1", 15}, {"komisas2", 10}, {"renuoltipas", 1}, {"skantkainisLT1", 2.5},
                                         {"reantkainis3", 20}, {"irem_baze", 7.25}});
        oldContractId = insert("sutartis", {{"mid", outletId}, {"sutartis", "Senas"}, {"data", day(2019, 12, 1)},
                                            {"nuo", day(2020, 1, 1)}, {"iki", day(2022, 12, 31)}});
        // Each rubric code is the first three letters of its name, e.g. "Automobiliai" gives
        // "Aut", which the chain test reads back.
        for (const char* r : {"Automobiliai", "Butai", "Darbas"})
            adRubric[r] = insert("skyriai", {{"Pavadinimas", r}, {"sktipas", 0}, {"kodasie", QString::fromLatin1(r).left(3)}});
        for (const char* r : {"Reklama1", "Reklama2"})
            insert("skyriai_reklama", {{"pavadinimas", r}, {"kodasie", "R"}});
        for (const char* r : {"Tekstas1", "Tekstas2"})
            insert("skyriai_te_reklama", {{"pavadinimas", r}, {"kodasie", "T"}});
        for (const char* r : {"Paslauga1", "Paslauga2"})
            insert("skyriai_kita", {{"pavadinimas", r}, {"kodasie", "K"}});
        // The cars row has details flagged and two detail rows. The flats row is not flagged, yet
        // has one detail row.
        carsId = insert("skikainiai", {{"iid", contractId}, {"paslid", adRubric["Automobiliai"]}, {"zodis_simbolis", 0},
                                       {"zskiekis", 10}, {"kaina", 5}, {"papildomai", 0.3}, {"kainas", 6},
                                       {"papildomais", 0.4}, {"yra_detaliu", 1}});
        flatsId = insert("skikainiai", {{"iid", contractId}, {"paslid", adRubric["Butai"]}, {"zodis_simbolis", 1},
                                        {"zskiekis", 20}, {"kaina", 0}, {"papildomai", 0}, {"yra_detaliu", 0}});
        insert("skikainiai_skirstymas", {{"skiid", carsId}, {"smulkiau", "Lengvieji"}});
        insert("skikainiai_skirstymas", {{"skiid", carsId}, {"smulkiau", "Sunkvežimiai"}});
        insert("skikainiai_skirstymas", {{"skiid", flatsId}, {"smulkiau", "Pasenęs"}}); // stale
        insert("reikainiai", {{"iid", contractId}, {"paslid", rubricId("skyriai_reklama", "Reklama1")}, {"kaina", 1.2}});
        insert("teikainiai", {{"iid", contractId}, {"paslid", rubricId("skyriai_te_reklama", "Tekstas1")}, {"kaina", 30},
                              {"cmkiekis", 50}, {"papildomai", 0.6}});
        insert("kita_ikainiai", {{"iid", contractId}, {"paslid", rubricId("skyriai_kita", "Paslauga1")}, {"kaina", 10},
                                 {"nuolaida_skaiciuojam", "Ne"}});
        insert("sknuolaidos", {{"iid", contractId}, {"kiekis", 5}, {"procentas", 10}});
        insert("renuolaidos", {{"iid", contractId}, {"suma", 100}, {"procentas", 5}});
        insert("renuolaidos2", {{"iid", contractId}, {"kiekis", 3}, {"procentas", 7}});
        insert("ikainiai_plociai", {{"pid", contractId}, {"plotis", 4.5}});
        insert("ikainiai_plociai", {{"pid", contractId}, {"plotis", 9.5}});
        for (const char* w : {"ir", "su", "ar"})
            word[w] = insert("skelb_nesk", {{"reiksme", w}});
        insert("media_skelb_nesk", {{"iid", contractId}, {"neskid", word["ir"]}});

        // The rules are made only after all seeding, then the media list is reopened and the chain
        // positioned. A failed locate ends SetUp with a fatal failure.
        rules = std::make_unique<MediaRules>(*m_dm, dialogs);
        rules->attach();
        rules->reopenForMediaList();
        ASSERT_TRUE(m_dm->SkelbikasTB.locate(QStringLiteral("id"), outletId));
        ASSERT_TRUE(m_dm->SutartisTB.locate(QStringLiteral("id"), contractId));
    }

    void TearDown() override
    {
        rules.reset();
        DataModuleTest::TearDown();
    }

    Database& db() { return m_dm->db(); }
    TDM& dm() { return *m_dm; }

    // Builds the INSERT from the same keys for columns and placeholders: {{"a",1},{"b",2}} on
    // table t gives "INSERT INTO t (a,b) VALUES (:a,:b)". The table and column names are spliced
    // in as text, while the values travel as bound parameters. Returns the new row's id.
    qint64 insert(const char* table, const std::initializer_list<std::pair<const char*, QVariant>>& values)
    {
        QStringList cols, marks;
        Params p;
        for (const auto& [k, v] : values) {
            cols << QString::fromLatin1(k);
            marks << QStringLiteral(":") + QString::fromLatin1(k);
            p.insert(QString::fromLatin1(k), v);
        }
        return db().insertReturningId(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table), cols.join(u','), marks.join(u',')), p);
    }

    // Id of a rubric by name. With no match, the scalar's toLongLong gives 0.
    qint64 rubricId(const char* table, const char* name)
    {
        return db().scalar(QStringLiteral("select id from %1 where pavadinimas=:n").arg(QLatin1String(table)),
                           {{QStringLiteral("n"), QString::fromUtf8(name)}}).toLongLong();
    }

    // The where clause is spliced into the statement as text. It defaults to "1=1", which counts
    // every row.
    int count(const QString& table, const QString& where = QStringLiteral("1=1"), const Params& p = {})
    {
        return db().scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where), p).toInt();
    }

    // Rows of a statement as "a|b|c" texts: dates as yyyy-MM-dd, numbers plainly, null "-".
    QStringList rows(const QString& sql, const Params& p = {})
    {
        // Each row becomes its cells joined by "|". Null is tested before the type, so a null of
        // any type shows "-". Dates show as yyyy-MM-dd, and doubles use 12 significant digits, so
        // 1.5 shows "1.5" and 2.0 shows "2".
        auto r = db().query(sql, p);
        QStringList out;
        for (int i = 0; i < r->rowCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < r->columnCount(); ++c) {
                const QVariant v = r->value(i, c);
                if (r->isNull(i, c))
                    cells << QStringLiteral("-");
                else if (v.typeId() == QMetaType::QDateTime)
                    cells << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
                else if (v.typeId() == QMetaType::Double)
                    cells << QString::number(v.toDouble(), 'g', 12);
                else
                    cells << v.toString();
            }
            out << cells.join(u'|');
        }
        return out;
    }

    // Scripted dialogs handed to the rules; tests queue answers and read messages here.
    ScriptedDialogs dialogs;
    std::unique_ptr<MediaRules> rules;
    // Ids of the seeded rows, filled in by SetUp for the tests.
    qint64 outletId = 0, contractId = 0, oldContractId = 0, carsId = 0, flatsId = 0;
    std::map<std::string, qint64> adRubric, word;
};

} // namespace qav::test::mediafx
