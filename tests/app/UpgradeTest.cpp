/*
 * These tests cover the steps run once a database is open: Upgrade::ensureVatRate filling an empty
 * i2 value in db_info, MainStart::run opening the lookup datasets and loading holidays, the
 * default-media id and i2, and the rule MainStart::defaultMediaId uses to pick a media row. A
 * holiday row without a month must stop MainStart::run with a DbError. The fixtures supply db(),
 * and for MainStartDb also m_dm, which holds the named datasets.
 */
#include "app/Holidays.h"
#include "app/MainStart.h"
#include "app/Upgrade.h"
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/TDM.h"

namespace qav::test {

namespace {

class UpgradeDb : public DbTest {};

TEST_F(UpgradeDb, EmptyVatRateBecomes19AndAStoredOneStays)
{
    Dataset info(&db(), QStringLiteral("InfoTB"));
    info.setSql(QStringLiteral("select * from db_info"));
    // A NULL value becomes 19 and the call reports a change; a stored 21 stays 21 and the call
    // reports no change.
    for (const auto& [stored, expected, changed] : {std::tuple{QVariant(), 19, true}, std::tuple{QVariant(21), 21, false}}) {
        db().exec(QStringLiteral("UPDATE db_info SET i2=:v"), {{"v", stored}});
        // Reopened so the dataset sees the value just written through db().
        info.close();
        info.open();
        EXPECT_EQ(Upgrade::ensureVatRate(info), changed);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT i2 FROM db_info")).toInt(), expected);
    }
}

class MainStartDb : public DataModuleTest {
protected:
    // Inserts a media row and returns its new id. isDefault may be NULL, and only the value 1
    // counts as marked, as the tests below show.
    qint64 addMedia(const char* name, const QVariant& isDefault)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO skelbikai (pavadinimas, default_media) VALUES (:n, :d)"),
                                      {{"n", QString::fromUtf8(name)}, {"d", isDefault}});
    }
    Holidays m_holidays;
};

TEST_F(MainStartDb, LoadsLookupsDefaultMediaHolidaysAndVatRate)
{
    // Only the row named Gama is marked, so it must become the default even though Alfa sorts
    // first by name.
    addMedia("Bėta", 0);
    addMedia("Alfa", QVariant());
    const qint64 marked = addMedia("Gama", 1);
    db().exec(QStringLiteral("INSERT INTO valst_sventes (metai, menuo, diena, svente) VALUES (2020, 2, 16, 'Valstybės atkūrimo diena'), (2020, 1, 1, 'Naujieji metai')"));
    db().exec(QStringLiteral("UPDATE db_info SET i2=NULL"));
    // A day added before the run must be gone afterwards, because run() replaces the list.
    m_holidays.add(12, 24); // a list from before is replaced

    MainStart::run(*m_dm, m_holidays);

    EXPECT_EQ(CurrentUser().defaultMediaId, marked);
    // Days are kept as month and day, sorted, without the year. That is why the same dates count
    // as holidays in 2031 and 1999.
    EXPECT_EQ(m_holidays.days(), (QList<Holidays::Day>{{1, 1}, {2, 16}}));
    EXPECT_TRUE(m_holidays.isHoliday(QDate(2031, 1, 1)));
    EXPECT_TRUE(m_holidays.isHoliday(QDate(1999, 2, 16)));
    EXPECT_FALSE(m_holidays.isHoliday(QDate(2024, 2, 15)));
    EXPECT_FALSE(m_holidays.isHoliday(QDate(2024, 12, 24)));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT i2 FROM db_info")).toInt(), 19);
    // Every lookup dataset that run() is meant to open must be open afterwards.
    for (Dataset* ds : {&m_dm->VadybSelectADS, &m_dm->VadybADS, &m_dm->SkelbikasTB, &m_dm->TarpininkaiTB, &m_dm->SkIkNeskTB,
                        &m_dm->SventeTB, &m_dm->InfoTB})
        EXPECT_TRUE(ds->isOpen()) << ds->name().toStdString();
}

TEST_F(MainStartDb, DefaultMediaRule)
{
    Dataset media(&db(), QStringLiteral("SkelbikasTB"));
    // Reopens the dataset with the given SQL and asks for the default id, so each call tests a
    // different query.
    auto idOf = [&](const QString& sql) {
        media.close();
        media.setSql(sql);
        media.open();
        return MainStart::defaultMediaId(media);
    };
    const QString all = QStringLiteral("select * from skelbikai order by pavadinimas");
    // An empty table gives 0.
    EXPECT_EQ(idOf(all), 0) << "empty table";
    addMedia("Bėta", 0);
    const qint64 first = addMedia("Alfa", QVariant());
    // With no row marked, the first row in query order wins. The test also checks that the dataset
    // is left on that row.
    EXPECT_EQ(idOf(all), first) << "none marked: first by name";
    EXPECT_EQ(media.asString(QStringLiteral("pavadinimas")), QStringLiteral("Alfa"));
    // Without a default_media column the result is 0, even though rows exist.
    EXPECT_EQ(idOf(QStringLiteral("select id, pavadinimas from skelbikai order by pavadinimas")), 0) << "no default_media column";
}

TEST_F(MainStartDb, HolidayWithoutMonthStopsTheStart)
{
    db().exec(QStringLiteral("INSERT INTO valst_sventes (menuo, diena) VALUES (NULL, 5)"));
    EXPECT_THROW(MainStart::run(*m_dm, m_holidays), DbError);
}

} // namespace

} // namespace qav::test
