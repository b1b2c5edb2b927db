/*
 * Opens the TDM data module on a fresh copy of the schema. It checks that every shared dataset
 * opens and that datasets are found by name in any letter case. The settings row must hold its
 * seeded values and every schema column except the two password hashes. OpenClientCard must load a
 * client together with its partner contracts before it calls back.
 */
#include "common/TestDb.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/TDM.h"

using namespace qav;

class TdmDb : public test::DbTest {};

TEST_F(TdmDb, SharedDatasetsOpenOnTheWholeSchemaByName)
{
    TDM dm;
    // TDM gets a connection of its own rather than the fixture's.
    dm.setDatabase(m_scratch->openAnother());
    for (Dataset* ds : dm.datasets()) {
        EXPECT_NO_THROW(ds->open()) << ds->name().toStdString();
        ds->close();
    }
    // The lower-case name resolves to the UzsakymasTB member itself, so lookup ignores case; an
    // unknown name throws DbError instead of returning anything.
    EXPECT_EQ(&dm.dataset(QStringLiteral("uzsakymastb")), &dm.UzsakymasTB);
    EXPECT_THROW(dm.dataset(QStringLiteral("NeraTokio")), DbError);
    dm.InfoTB.open();
    EXPECT_EQ(dm.InfoTB.recordCount(), 1);
    // the seeded settings row of a new database
    const struct {
        const char* column;
        int value;
    } seeded[] = {{"i2", 21}, {"sask_sud_sk", 4}, {"uzsak_num_tipas", 0}, {"priedai_diske", 0}, {"terminas", 14},
                  {"sask_nr", 1}, {"uzsak_nr", 1}, {"redakcija", 0}};
    for (const auto& s : seeded)
        EXPECT_EQ(dm.InfoTB.asInteger(QString::fromLatin1(s.column)), s.value) << s.column;
}

TEST_F(TdmDb, TheSettingsRowEveryWorkstationHoldsHasEveryColumnButThePasswordHashes)
{
    TDM dm;
    dm.setDatabase(m_scratch->openAnother());
    dm.InfoTB.open();
    QStringList held, expected;
    // Names are lower-cased and compared as ordered lists, so the dataset's columns must also
    // follow the schema's column order.
    for (int c = 0; c < dm.InfoTB.columnCount(); ++c)
        held << dm.InfoTB.columnName(c).toLower();
    for (const ColumnDef& c : Schema::instance().table(QStringLiteral("db_info"))->columns)
        if (c.name != u"lock_passwd" && c.name != u"master_passwd")
            expected << c.name;
    EXPECT_EQ(held, expected);
}

TEST_F(TdmDb, ClientCardLoadsTheClientAndItsPartnerContracts)
{
    TDM dm;
    dm.setDatabase(m_scratch->openAnother());
    Database& d = dm.db();
    const qint64 id = d.insertReturningId(QStringLiteral("INSERT INTO klientai (pavadinimas, kodas, tarpininkas) VALUES ('UAB Tarpas', '123', 1)"));
    d.insertReturningId(QStringLiteral("INSERT INTO klientai (pavadinimas, kodas) VALUES ('Kitas', '456')"));
    d.exec(QStringLiteral("INSERT INTO sut_su_partn (pid, nuo, iki) VALUES (:p, :a, :b), (:p, :c, :d)"),
           {{QStringLiteral("p"), id}, {QStringLiteral("a"), QDate(2023, 1, 1)}, {QStringLiteral("b"), QDate(2023, 12, 31)},
            {QStringLiteral("c"), QDate(2024, 1, 1)}, {QStringLiteral("d"), QDate(2024, 12, 31)}});
    int shown = 0;
    // An id of 0 never calls the callback, as the unchanged count shows.
    dm.OpenClientCard(0, [&] { ++shown; });
    EXPECT_EQ(shown, 0);
    dm.OpenClientCard(id, [&] {
        ++shown;
        EXPECT_EQ(dm.KlientaiTB.recordCount(), 1);
        EXPECT_EQ(dm.KlientaiTB.asString(QStringLiteral("pavadinimas")), QStringLiteral("UAB Tarpas"));
        ASSERT_EQ(dm.TarptSutTB.recordCount(), 2);
        // Two contracts were inserted; the current record after opening is the one ending
        // 2024-12-31, so the dataset puts the latest first.
        EXPECT_EQ(dm.TarptSutTB.asDate(QStringLiteral("iki")), QDate(2024, 12, 31)); // latest first
    });
    EXPECT_EQ(shown, 1);
}
