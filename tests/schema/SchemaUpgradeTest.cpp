/*
 * Checks SchemaUpgrade by turning a freshly created database into each older version and upgrading
 * it again. The builders are chained: makeVersion1 calls makeVersion2 and makeBeforeVersions calls
 * makeVersion1, so each older state is the newer one with one more step undone. Each result is
 * compared with a new database through Schema::inspect. Further tests cover keeping rows, hashing
 * stored passwords, refusing a database newer than the program, and, on PostgreSQL only, running
 * the upgrade as a role that may change rows but not the schema.
 */
#include "common/TestDb.h"
#include "data/Error.h"
#include "data/PasswordHash.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include <QUuid>
#include <functional>

namespace qav::test {

namespace {

bool onPostgres(Database& db)
{
    return db.backend() == Backend::PostgreSQL;
}

// One order with two details; the first is placed on one day.
struct Seed {
    // The ids of the rows seedOrder inserts; placed has one udatos row, unplaced has none.
    qint64 employee, client, media, order, placed, unplaced;
};

// Inserts the rows through insertReturningId so each id is known; the order refers to the employee
// as registratoriusid, which detales_isklotine_view joins on in the test that reads it.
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
    // Only placed gets a date, so the listing view must give exactly one row for this order.
    db.exec(QStringLiteral("INSERT INTO udatos (did, data) VALUES (:d, :t)"), {{"d", s.placed}, {"t", QDate(2024, 5, 6)}});
    return s;
}

// A database at version 2: the master password was not yet kept in the database.
void makeVersion2(Database& db)
{
    // The column is dropped first and the version set afterwards; forgetColumns follows so later
    // column lookups do not go by the columns known before the DROP.
    db.execScript(QStringLiteral("ALTER TABLE db_info DROP COLUMN master_passwd"));
    db.exec(QStringLiteral("UPDATE schema_version SET version=2"));
    db.forgetColumns();
}

// A database at version 1: nor the orders list's index.
void makeVersion1(Database& db)
{
    // Version 1 is version 2 minus the index, so the version-2 steps run first and the version is
    // then lowered to 1.
    makeVersion2(db);
    db.execScript(QStringLiteral("DROP INDEX ix_uzsakymas_registratoriusid_data"));
    db.exec(QStringLiteral("UPDATE schema_version SET version=1"));
}

// A database as the program left it before versions were kept: no version table, no
// udetale.pliusportalas (nor the views that read it), passwords in 20 characters.
void makeBeforeVersions(Database& db)
{
    // Every view is dropped before pliusportalas goes, because views that read the column would
    // stop PostgreSQL from dropping it.
    makeVersion1(db);
    for (const ViewDef& v : Schema::instance().views())
        db.execScript(db.dialect().dropView(v.name));
    db.execScript(QStringLiteral("ALTER TABLE udetale DROP COLUMN pliusportalas"));
    db.execScript(QStringLiteral("DROP TABLE schema_version"));
    // Narrowing the password column is done only on PostgreSQL; SQLite does not enforce lengths,
    // so there it would change nothing.
    if (onPostgres(db))
        db.execScript(QStringLiteral("ALTER TABLE darbuotojai ALTER COLUMN slaptazodis TYPE varchar(20)"));
    db.forgetColumns();
}

// Builders of a database at each older version, indexed by version.
const std::vector<std::function<void(Database&)>> kOlderVersions = {makeBeforeVersions, makeVersion1, makeVersion2};

// Pairs each detail id with its raw pliusportalas value, ordered by id so the result can be
// compared with a fixed list.
QList<QPair<qint64, QVariant>> portalValues(Database& db)
{
    QList<QPair<qint64, QVariant>> out;
    auto rows = db.query(QStringLiteral("SELECT id, pliusportalas FROM udetale ORDER BY id"));
    for (int r = 0; r < rows->rowCount(); ++r)
        out.append({rows->value(r, 0).toLongLong(), rows->value(r, 1)});
    return out;
}

class SchemaUpgradeDb : public DbTest {};

TEST_F(SchemaUpgradeDb, EveryOlderVersionBecomesTheNewestTwiceOverAndEqualsANewDatabase)
{
    // Fails early when kVersion grows without a builder for the version it leaves behind.
    ASSERT_EQ(int(kOlderVersions.size()), Schema::kVersion) << "a builder of a database at each older version";
    const QStringList fresh = Schema::inspect(db());
    ASSERT_TRUE(fresh.contains(QStringLiteral("view detales_isklotine_view")));
    EXPECT_EQ(SchemaUpgrade::version(db()), Schema::kVersion) << "a new database starts at the newest version";

    // Each older version gets its own scratch database, built complete by Schema::create and then
    // rolled back, so the cases do not share state.
    for (int older = 0; older < Schema::kVersion; ++older) {
        SCOPED_TRACE(older);
        ScratchDatabase scratch;
        auto old = scratch.openAnother();
        Schema::instance().create(*old);
        kOlderVersions[size_t(older)](*old);
        ASSERT_EQ(SchemaUpgrade::version(*old), older);
        // Guards against a builder that changes nothing, which would let the comparison after the
        // upgrade pass trivially.
        ASSERT_NE(Schema::inspect(*old), fresh);

        const SchemaUpgrade::Report first = SchemaUpgrade::run(*old);
        EXPECT_EQ(first.from, older);
        EXPECT_EQ(first.to, Schema::kVersion);
        EXPECT_EQ(Schema::inspect(*old), fresh);

        // A second run on an up-to-date database must report from and to both equal to kVersion
        // and set no flag and no count.
        const SchemaUpgrade::Report second = SchemaUpgrade::run(*old);
        EXPECT_EQ(second.from, Schema::kVersion);
        EXPECT_EQ(second.to, Schema::kVersion);
        EXPECT_FALSE(second.columnAdded || second.viewRecreated || second.passwordColumnWidened || second.detailsFilled
                     || second.masterPasswordAdded || second.passwordsHashed);
        EXPECT_EQ(Schema::inspect(*old), fresh);
    }
}

TEST_F(SchemaUpgradeDb, DatabaseFromBeforeVersionsKeepsItsRowsAndGainsThePortalColumnWithZeros)
{
    makeBeforeVersions(db());
    const Seed s = seedOrder(db());

    const SchemaUpgrade::Report r = SchemaUpgrade::run(db());
    EXPECT_TRUE(r.columnAdded);
    EXPECT_TRUE(r.viewRecreated);
    // The column is widened only where lengths are enforced, so the flag is expected on PostgreSQL
    // alone.
    EXPECT_EQ(r.passwordColumnWidened, onPostgres(db())) << "SQLite does not enforce lengths";
    // Both details existed before the upgrade; the new column must read 0 for each, not NULL.
    EXPECT_EQ(portalValues(db()), (QList<QPair<qint64, QVariant>>{{s.placed, 0}, {s.unplaced, 0}}));

    auto rows = db().query(QStringLiteral("SELECT id, atlikimo_data, Klientas, Registratorius, Skelbikas, pliusportalas FROM detales_isklotine_view"));
    ASSERT_EQ(rows->rowCount(), 1); // the detail without dates gives no row
    EXPECT_EQ(rows->value(0, 0).toLongLong(), s.placed);
    EXPECT_EQ(rows->value(0, 1).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_EQ(rows->value(0, 2).toString(), QStringLiteral("UAB Rūta"));
    EXPECT_EQ(rows->value(0, 3).toString(), QStringLiteral("Jonas Jonaitis"));
    EXPECT_EQ(rows->value(0, 4).toString(), QStringLiteral("Žinios"));
    EXPECT_EQ(rows->value(0, 5).toInt(), 0);
}

TEST_F(SchemaUpgradeDb, Version1GetsTheMasterPasswordInTheDatabaseAndLosesEveryClearPassword)
{
    makeVersion1(db());
    const QString clear = QStringLiteral("INSERT INTO darbuotojai (loginas, slaptazodis, lygis) VALUES (:l, :p, 1)");
    // The trailing blank and the inner space are part of the clear password and must be hashed as
    // typed.
    const qint64 plain = db().insertReturningId(clear, {{"l", QStringLiteral("senas")}, {"p", QStringLiteral("Senas 1 ")}});
    const QString kept = PasswordHash::hash(QStringLiteral("jau"));
    const qint64 hashed = db().insertReturningId(clear, {{"l", QStringLiteral("naujas")}, {"p", kept}});
    const qint64 none = db().insertReturningId(clear, {{"l", QStringLiteral("be")}, {"p", QString()}});
    db().exec(QStringLiteral("UPDATE db_info SET lock_passwd='Užraktas'"));

    const SchemaUpgrade::Report r = SchemaUpgrade::run(db());
    EXPECT_EQ(r.from, 1);
    EXPECT_EQ(r.to, Schema::kVersion);
    EXPECT_TRUE(r.masterPasswordAdded);
    // The already hashed and the empty password are left as they were, as the checks below show.
    EXPECT_EQ(r.passwordsHashed, 2);

    auto password = [&](qint64 id) {
        return db().scalar(QStringLiteral("SELECT slaptazodis FROM darbuotojai WHERE id=:id"), {{"id", id}}).toString();
    };
    EXPECT_TRUE(PasswordHash::isHash(password(plain)));
    EXPECT_TRUE(PasswordHash::matches(password(plain), QStringLiteral("Senas 1 "))) << "as typed, blanks kept";
    EXPECT_EQ(password(hashed), kept) << "a hash is not hashed again";
    EXPECT_EQ(password(none), QString());
    const QString lock = db().scalar(QStringLiteral("SELECT lock_passwd FROM db_info")).toString();
    EXPECT_TRUE(PasswordHash::isHash(lock) && PasswordHash::matches(lock, QStringLiteral("Užraktas")));
    const QString master = db().scalar(QStringLiteral("SELECT master_passwd FROM db_info")).toString();
    EXPECT_TRUE(PasswordHash::isHash(master) && PasswordHash::matches(master, QStringLiteral("tykmo")));
    // The master password is compared case-sensitively: changing the case of its first letter must
    // not match.
    EXPECT_FALSE(PasswordHash::matches(master, QStringLiteral("Tykmo")));
}

TEST_F(SchemaUpgradeDb, NewDatabaseKeepsTheMasterPasswordHashedInIt)
{
    const QString master = db().scalar(QStringLiteral("SELECT master_passwd FROM db_info")).toString();
    EXPECT_TRUE(PasswordHash::isHash(master));
    EXPECT_TRUE(PasswordHash::matches(master, QStringLiteral("tykmo")));
}

TEST_F(SchemaUpgradeDb, NewerDatabaseIsRefusedBeforeAnythingIsWritten)
{
    // A version one above what the program knows must be refused by both entry points.
    db().exec(QStringLiteral("UPDATE schema_version SET version=:v"), {{"v", Schema::kVersion + 1}});
    const QString text = QStringLiteral("Duomenų bazės struktūra (versija %1) naujesnė, nei žino ši programa (versija %2). "
                                        "Atnaujinkite programą šioje darbo vietoje: senesnė programa negali rašyti į naujesnę duomenų bazę.")
                             .arg(Schema::kVersion + 1)
                             .arg(Schema::kVersion);
    for (const auto& [what, call] : {std::pair<const char*, std::function<void()>>{"upgrade", [&] { SchemaUpgrade::run(db()); }},
                                     {"open", [&] { Schema::instance().ensure(db()); }}}) {
        try {
            call();
            // Reached only when the call did not throw.
            ADD_FAILURE() << what << ": a newer database was accepted";
        } catch (const SchemaTooNewError& e) {
            EXPECT_EQ(e.text(), text) << what;
        }
    }
    // The stored version is still the higher one, so neither call wrote to the database.
    EXPECT_EQ(SchemaUpgrade::version(db()), Schema::kVersion + 1);
}

// A database user who may read and write rows but not change the schema.
class LimitedRole {
public:
    // The role name is a fixed prefix plus 12 characters of a new UUID, so runs do not collide.
    // The grant covers rows of the tables that already exist in schema public and nothing else.
    // The role gets its own connection with the owner's other settings.
    LimitedRole(Database& owner, const ConnectionString& cs) : m_owner(owner)
    {
        m_name = QStringLiteral("qavt_r_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        owner.execScript(QStringLiteral("CREATE ROLE %1 LOGIN").arg(m_name));
        owner.execScript(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(m_name));
        ConnectionString limited = cs;
        limited.user = m_name;
        db = Database::open(limited);
    }
    // The role's connection is closed before the owner revokes its rights and drops it; database
    // errors are swallowed so the destructor never throws.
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

TEST_F(SchemaUpgradeDb, UserWithoutSchemaRightsStillFillsTheColumnAndTriesAgainNextTime)
{
    if (!onPostgres(db()))
        GTEST_SKIP() << "SQLite has no database users";
    const Seed s = seedOrder(db());
    // Without schema_version the database reads as version 0, and the NULLs give the upgrade
    // details to fill.
    db().execScript(QStringLiteral("DROP TABLE schema_version"));
    db().exec(QStringLiteral("UPDATE udetale SET pliusportalas=NULL"));
    LimitedRole role(db(), m_scratch->connection());

    SchemaUpgrade::Report r;
    // Must not throw: the rows can be filled with row rights alone, while the schema steps that
    // need the owner are left undone.
    ASSERT_NO_THROW(r = SchemaUpgrade::run(*role.db));
    EXPECT_FALSE(r.viewRecreated); // not the owner: fails silently
    EXPECT_EQ(r.detailsFilled, 2);
    EXPECT_EQ(r.to, 0) << "the version could not be recorded";
    EXPECT_EQ(role.db->scalar(QStringLiteral("SELECT count(*) FROM detales_isklotine_view WHERE id=:id"), {{"id", s.placed}}).toInt(), 1)
        << "the old view stays in place";

    // The owner's next run still starts at 0, so the version that could not be recorded is put
    // right later.
    const SchemaUpgrade::Report byOwner = SchemaUpgrade::run(db());
    EXPECT_EQ(byOwner.from, 0);
    EXPECT_EQ(byOwner.to, Schema::kVersion);
}

TEST_F(SchemaUpgradeDb, UserWithoutSchemaRightsOnOlderDatabaseGetsTheErrorAndNothingChanges)
{
    if (!onPostgres(db()))
        GTEST_SKIP() << "SQLite has no database users";
    // Here pliusportalas is missing, which only a schema change can fix, so the limited role must
    // get DbError.
    makeBeforeVersions(db());
    LimitedRole role(db(), m_scratch->connection());
    EXPECT_THROW(SchemaUpgrade::run(*role.db), DbError);
    // Checked through the owner's connection: the column is still absent and the version still 0.
    EXPECT_FALSE(db().columnExists(QStringLiteral("udetale"), QStringLiteral("pliusportalas")));
    EXPECT_EQ(SchemaUpgrade::version(db()), 0);
}

} // namespace

} // namespace qav::test
