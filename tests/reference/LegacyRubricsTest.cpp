/*
 * Tests LegacyRubrics, which remembers a source outlet with copyFrom and, on paste, copies that
 * outlet's places (vieta) to a target outlet, optionally with their tariffs. The fixture adds two
 * outlets. The source has two places: the front one carries two tariff rows and two widths, and
 * the back one has neither. paste returns the number of places copied and forgets the source
 * afterwards, so a second paste needs a new copyFrom.
 */
#include "MediaFixture.h"
#include "reference/LegacyRubrics.h"
#include <gmock/gmock.h>

namespace qav::test::mediafx {
namespace {

using ::testing::ElementsAre;

class LegacyRubricsDb : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        if (IsSkipped())
            return;
        // widths of places and of contracts share `pid`: keep the contract's out of the way
        db().exec(QStringLiteral("delete from ikainiai_plociai"));
        // Ids of the outlets and places are kept in members for the checks.
        source = insert("skelbikai", {{"pavadinimas", "Šaltinis"}});
        target = insert("skelbikai", {{"pavadinimas", "Tikslas"}});
        front = insert("vieta", {{"pavadinimas", "Pirmas puslapis"}, {"lid", source}});
        back = insert("vieta", {{"pavadinimas", "Paskutinis"}, {"lid", source}});
        insert("ikainiai", {{"pid", front}, {"r1", 1.5}, {"r7", 2}, {"s1", 3}, {"ps2", 4}, {"rsp3", 5}, {"t1", 6},
                            {"baze", 7}, {"komisas1", 8}, {"komisas2", 9}, {"tkomisas", 10}, {"simboliai", 1},
                            {"tipas", 3}, {"spalvu_tipas", 1}});
        insert("ikainiai", {{"pid", front}, {"r1", 99}}); // only the first row goes along
        insert("ikainiai_plociai", {{"pid", front}, {"plotis", 4}});
        insert("ikainiai_plociai", {{"pid", front}, {"plotis", 8}});
    }

    // Places of an outlet joined to their tariff rows, ordered by tariff id and formatted by
    // rows(). Because of the inner join, a place with no tariff row does not appear.
    QStringList tariffsOf(qint64 outlet)
    {
        return rows(QStringLiteral("select v.pavadinimas, i.r1, i.r7, i.s1, i.ps2, i.rsp3, i.t1, i.baze, i.komisas1, i.komisas2, "
                                   "i.tkomisas, i.simboliai, i.tipas, i.spalvu_tipas from vieta v join ikainiai i on i.pid=v.id "
                                   "where v.lid=:l order by i.id"),
                    {{QStringLiteral("l"), outlet}});
    }
    qint64 source = 0, target = 0, front = 0, back = 0;
};

TEST_F(LegacyRubricsDb, PastingWithTariffsCopiesPlacesFirstTariffRowsAndWidths)
{
    LegacyRubrics legacy;
    EXPECT_FALSE(legacy.hasSource());
    legacy.copyFrom(source);
    ASSERT_TRUE(legacy.hasSource());
    // Two places copied. A paste with tariffs copies only each place's first tariff row, plus its
    // widths.
    EXPECT_EQ(legacy.paste(db(), target, true), 2);
    EXPECT_FALSE(legacy.hasSource()); // forgotten

    EXPECT_THAT(rows(QStringLiteral("select pavadinimas from vieta where lid=:l order by id"), {{QStringLiteral("l"), target}}),
                ElementsAre("Pirmas puslapis", "Paskutinis"));
    // the place without a tariff row gets one with empty values
    EXPECT_THAT(tariffsOf(target), ElementsAre("Pirmas puslapis|1.5|2|3|4|5|6|7|8|9|10|1|3|1",
                                               "Paskutinis|-|-|-|-|-|-|-|-|-|-|-|-|-"));
    EXPECT_THAT(rows(QStringLiteral("select p.plotis from ikainiai_plociai p join vieta v on v.id=p.pid where v.lid=:l order by p.id"),
                     {{QStringLiteral("l"), target}}),
                ElementsAre("4", "8"));
    // the source is untouched
    EXPECT_EQ(count(QStringLiteral("vieta"), QStringLiteral("lid=:l"), {{QStringLiteral("l"), source}}), 2);
    // Four tariff rows in all: the source's two, the front copy's first row, and the empty row
    // made for the back place.
    EXPECT_EQ(count(QStringLiteral("ikainiai")), 4);
}

TEST_F(LegacyRubricsDb, PastingPlacesOnlyOrWithoutASourceCopiesNoTariffs)
{
    LegacyRubrics legacy;
    // Without copyFrom, paste does nothing and reports 0.
    EXPECT_EQ(legacy.paste(db(), target, true), 0); // nothing remembered
    EXPECT_EQ(count(QStringLiteral("vieta"), QStringLiteral("lid=:l"), {{QStringLiteral("l"), target}}), 0);
    legacy.copyFrom(source);
    // Places only: both places arrive, but with no tariff rows.
    EXPECT_EQ(legacy.paste(db(), target, false), 2);
    EXPECT_EQ(count(QStringLiteral("vieta"), QStringLiteral("lid=:l"), {{QStringLiteral("l"), target}}), 2);
    EXPECT_TRUE(tariffsOf(target).isEmpty());
    // No width points at the target's places: the widths outside the target equal all widths.
    EXPECT_EQ(count(QStringLiteral("ikainiai_plociai"), QStringLiteral("pid not in (select id from vieta where lid=:l)"),
                    {{QStringLiteral("l"), target}}),
              count(QStringLiteral("ikainiai_plociai")));
}

} // namespace
} // namespace qav::test::mediafx
