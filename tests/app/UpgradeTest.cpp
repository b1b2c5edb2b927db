#include "app/Holidays.h"
#include "app/MainStart.h"
#include "app/Upgrade.h"
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/TDM.h"
#include <QUuid>

namespace qav::test {

namespace {

// One order with two details; the first is placed on one day.
struct Seed {
    qint64 employee, client, media, order, placed, unplaced;
};

Seed seedOrder(Database& db)
{
    Seed s;
    s.employee = db.insertReturningId(QStringLiteral("INSERT INTO darbuotojai (loginas, vardas, pavarde, lygis) VALUES ('jonas', 'Jonas', 'Jonaitis', 1)"));
    s.client = db.insertReturningId(QStringLiteral("INSERT INTO klientai (pavadinimas, kodas) VALUES ('UAB Rūta', '123')"));
    s.media = db.insertReturningId(QStringLiteral("INSERT INTO skelbikai (pavadinimas) VALUES ('Žinios')"));
    s.order = db.insertReturningId(QStringLiteral("INSERT INTO uzsakymas (numeris, klientasid, registratoriusid, data) VALUES ('U1', :k, :r, :d)"),
                                   {{"k", s.client}, {"r", s.employee}, {"d", QDate(2024, 5, 2)}});
    const QString detail = QStringLiteral("INSERT INTO udetale (uid, skelbikasid, detales_tipas, skelbimas) VALUES (:u, :m, 0, :t)");
    s.placed = db.insertReturningId(detail, {{"u", s.order}, {"m", s.media}, {"t", QStringLiteral("Parduodu dviratį")}});
    s.unplaced = db.insertReturningId(detail, {{"u", s.order}, {"m", s.media}, {"t", QStringLiteral("Perku")}});
    db.exec(QStringLiteral("INSERT INTO udatos (did, data) VALUES (:d, :t)"), {{"d", s.placed}, {"t", QDate(2024, 5, 6)}});
    return s;
}

// An older database: no udetale.pliusportalas (nor the views that read it).
void dropPortalColumn(Database& db)
{
    for (const ViewDef& v : Schema::instance().views())
        db.execScript(QStringLiteral("DROP VIEW IF EXISTS %1%2").arg(v.name, db.isPostgres() ? QStringLiteral(" CASCADE") : QString()));
    db.execScript(QStringLiteral("ALTER TABLE udetale DROP COLUMN pliusportalas"));
}

QList<QPair<qint64, QVariant>> portalValues(Database& db)
{
    QList<QPair<qint64, QVariant>> out;
    auto rows = db.query(QStringLiteral("SELECT id, pliusportalas FROM udetale ORDER BY id"));
    for (int r = 0; r < rows->rowCount(); ++r)
        out.append({rows->value(r, 0).toLongLong(), rows->value(r, 1)});
    return out;
}

class UpgradeDb : public DbTest {};

TEST_F(UpgradeDb, SecondRunChangesNothingButTheView)
{
    const Seed s = seedOrder(db());
    db().exec(QStringLiteral("UPDATE udetale SET pliusportalas=NULL WHERE id=:id"), {{"id", s.unplaced}});
    db().exec(QStringLiteral("UPDATE udetale SET pliusportalas=1 WHERE id=:id"), {{"id", s.placed}});

    const Upgrade::Report first = Upgrade::run(db());
    EXPECT_FALSE(first.columnAdded);
    EXPECT_EQ(first.detailsFilled, 1);
    EXPECT_TRUE(first.viewRecreated);
    const auto after = portalValues(db());
    EXPECT_EQ(after, (QList<QPair<qint64, QVariant>>{{s.placed, 1}, {s.unplaced, 0}}));

    // a view changed by hand is put back
    db().execScript(QStringLiteral("DROP VIEW detales_isklotine_view"));
    db().execScript(QStringLiteral("CREATE VIEW detales_isklotine_view AS SELECT 1 AS x"));
    const Upgrade::Report second = Upgrade::run(db());
    EXPECT_FALSE(second.columnAdded);
    EXPECT_EQ(second.detailsFilled, 0);
    EXPECT_TRUE(second.viewRecreated);
    EXPECT_FALSE(second.passwordColumnWidened);
    EXPECT_EQ(portalValues(db()), after);

    auto rows = db().query(QStringLiteral("SELECT id, atlikimo_data, Klientas, Registratorius, Skelbikas, pliusportalas FROM detales_isklotine_view"));
    ASSERT_EQ(rows->rowCount(), 1); // the detail without dates gives no row
    EXPECT_EQ(rows->value(0, 0).toLongLong(), s.placed);
    EXPECT_EQ(rows->value(0, 1).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_EQ(rows->value(0, 2).toString(), QStringLiteral("UAB Rūta"));
    EXPECT_EQ(rows->value(0, 3).toString(), QStringLiteral("Jonas Jonaitis"));
    EXPECT_EQ(rows->value(0, 4).toString(), QStringLiteral("Žinios"));
}

TEST_F(UpgradeDb, OlderDatabaseGainsThePortalColumnWithZeros)
{
    dropPortalColumn(db());
    const Seed s = seedOrder(db());

    const Upgrade::Report first = Upgrade::run(db());
    EXPECT_TRUE(first.columnAdded);
    EXPECT_TRUE(first.viewRecreated);
    EXPECT_EQ(portalValues(db()), (QList<QPair<qint64, QVariant>>{{s.placed, 0}, {s.unplaced, 0}}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM detales_isklotine_view WHERE pliusportalas=0")).toInt(), 1);

    const Upgrade::Report second = Upgrade::run(db());
    EXPECT_FALSE(second.columnAdded);
    EXPECT_EQ(second.detailsFilled, 0);
}

// A database user who may read and write rows but not change the schema.
class LimitedRole {
public:
    LimitedRole(Database& owner, const ConnectionString& cs) : m_owner(owner)
    {
        m_name = QStringLiteral("qavt_r_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        owner.execScript(QStringLiteral("CREATE ROLE %1 LOGIN").arg(m_name));
        owner.execScript(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(m_name));
        ConnectionString limited = cs;
        limited.user = m_name;
        db = Database::open(limited);
    }
    ~LimitedRole()
    {
        db.reset();
        try {
            m_owner.execScript(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(m_name));
            m_owner.execScript(QStringLiteral("DROP ROLE %1").arg(m_name));
        } catch (const DbError&) {
        }
    }
    std::unique_ptr<Database> db;

private:
    Database& m_owner;
    QString m_name;
};

TEST_F(UpgradeDb, UserWithoutSchemaRightsStillFillsTheColumn)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "SQLite has no database users";
    const Seed s = seedOrder(db());
    db().exec(QStringLiteral("UPDATE udetale SET pliusportalas=NULL"));
    LimitedRole role(db(), m_scratch->connection());

    Upgrade::Report r;
    ASSERT_NO_THROW(r = Upgrade::run(*role.db));
    EXPECT_FALSE(r.viewRecreated); // not the owner: fails silently
    EXPECT_EQ(r.detailsFilled, 2);
    EXPECT_EQ(role.db->scalar(QStringLiteral("SELECT count(*) FROM detales_isklotine_view WHERE id=:id"), {{"id", s.placed}}).toInt(), 1)
        << "the old view stays in place";
}

TEST_F(UpgradeDb, UserWithoutSchemaRightsOnOlderDatabaseGetsTheError)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "SQLite has no database users";
    dropPortalColumn(db());
    LimitedRole role(db(), m_scratch->connection());
    EXPECT_THROW(Upgrade::run(*role.db), DbError);
    EXPECT_FALSE(db().columnExists(QStringLiteral("udetale"), QStringLiteral("pliusportalas")));
}

TEST_F(UpgradeDb, EmptyVatRateBecomes19AndAStoredOneStays)
{
    Dataset info(&db(), QStringLiteral("InfoTB"));
    info.setSql(QStringLiteral("select * from db_info"));
    for (const auto& [stored, expected, changed] : {std::tuple{QVariant(), 19, true}, std::tuple{QVariant(21), 21, false}}) {
        db().exec(QStringLiteral("UPDATE db_info SET i2=:v"), {{"v", stored}});
        info.close();
        info.open();
        EXPECT_EQ(Upgrade::ensureVatRate(info), changed);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT i2 FROM db_info")).toInt(), expected);
    }
}

class MainStartDb : public DataModuleTest {
protected:
    qint64 addMedia(const char* name, const QVariant& isDefault)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO skelbikai (pavadinimas, default_media) VALUES (:n, :d)"),
                                      {{"n", QString::fromUtf8(name)}, {"d", isDefault}});
    }
    Holidays m_holidays;
};

TEST_F(MainStartDb, LoadsLookupsDefaultMediaHolidaysAndVatRate)
{
    addMedia("Bėta", 0);
    addMedia("Alfa", QVariant());
    const qint64 marked = addMedia("Gama", 1);
    db().exec(QStringLiteral("INSERT INTO valst_sventes (metai, menuo, diena, svente) VALUES (2020, 2, 16, 'Valstybės atkūrimo diena'), (2020, 1, 1, 'Naujieji metai')"));
    db().exec(QStringLiteral("UPDATE db_info SET i2=NULL"));
    m_holidays.add(12, 24); // a list from before is replaced

    MainStart::run(*m_dm, m_holidays);

    EXPECT_EQ(CurrentUser().defaultMediaId, marked);
    EXPECT_EQ(m_holidays.days(), (QList<Holidays::Day>{{1, 1}, {2, 16}}));
    EXPECT_TRUE(m_holidays.isHoliday(QDate(2031, 1, 1)));
    EXPECT_TRUE(m_holidays.isHoliday(QDate(1999, 2, 16)));
    EXPECT_FALSE(m_holidays.isHoliday(QDate(2024, 2, 15)));
    EXPECT_FALSE(m_holidays.isHoliday(QDate(2024, 12, 24)));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT i2 FROM db_info")).toInt(), 19);
    for (Dataset* ds : {&m_dm->VadybSelectADS, &m_dm->VadybADS, &m_dm->SkelbikasTB, &m_dm->TarpininkaiTB, &m_dm->SkIkNeskTB,
                        &m_dm->SventeTB, &m_dm->InfoTB})
        EXPECT_TRUE(ds->isOpen()) << ds->name().toStdString();
}

TEST_F(MainStartDb, DefaultMediaRule)
{
    Dataset media(&db(), QStringLiteral("SkelbikasTB"));
    auto idOf = [&](const QString& sql) {
        media.close();
        media.setSql(sql);
        media.open();
        return MainStart::defaultMediaId(media);
    };
    const QString all = QStringLiteral("select * from skelbikai order by pavadinimas");
    EXPECT_EQ(idOf(all), 0) << "empty table";
    addMedia("Bėta", 0);
    const qint64 first = addMedia("Alfa", QVariant());
    EXPECT_EQ(idOf(all), first) << "none marked: first by name";
    EXPECT_EQ(media.asString(QStringLiteral("pavadinimas")), QStringLiteral("Alfa"));
    EXPECT_EQ(idOf(QStringLiteral("select id, pavadinimas from skelbikai order by pavadinimas")), 0) << "no default_media column";
}

TEST_F(MainStartDb, HolidayWithoutMonthStopsTheStart)
{
    db().exec(QStringLiteral("INSERT INTO valst_sventes (menuo, diena) VALUES (NULL, 5)"));
    EXPECT_THROW(MainStart::run(*m_dm, m_holidays), DbError);
}

} // namespace

} // namespace qav::test
