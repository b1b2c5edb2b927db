/*
 * Gives each database test a fresh database: a file in a temporary folder on SQLite, or a newly
 * created PostgreSQL database with a random name when QAV_TEST_BACKEND starts with "postgres".
 * DbTest creates the ScratchDatabase in SetUp, opens its own connection and, unless told
 * otherwise, the whole schema; TearDown closes that connection before the scratch database goes
 * away. DataModuleTest adds a TDM on a second connection and clears CurrentUser before and after
 * each test.
 */
#include "common/TestDb.h"
#include "data/Schema.h"
#include <QCoreApplication>
#include <QUuid>

namespace qav::test {

bool usePostgres()
{
    // Case-insensitive prefix, so "PostgreSQL" and "postgres" both select the server.
    return qgetenv("QAV_TEST_BACKEND").toLower().startsWith("postgres");
}

namespace {
ConnectionString serverConnection(const QString& database)
{
    ConnectionString cs;
    cs.backend = Backend::PostgreSQL;
    cs.server = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    // An unset or zero PGPORT gives 5432.
    cs.port = qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT") : 5432;
    cs.user = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    cs.database = database;
    return cs;
}
} // namespace

ScratchDatabase::ScratchDatabase()
{
    if (usePostgres()) {
        // "qavt_" plus 16 hex digits of a random UUID, which needs no quoting as a database name.
        m_pgName = QStringLiteral("qavt_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        auto admin = Database::open(serverConnection(qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"))));
        admin->execScript(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_pgName));
        m_cs = serverConnection(m_pgName);
    } else {
        m_dir = std::make_unique<QTemporaryDir>();
        m_cs.backend = Backend::SQLite;
        m_cs.database = m_dir->filePath(QStringLiteral("qav.db"));
    }
}

ScratchDatabase::~ScratchDatabase()
{
    if (!m_pgName.isEmpty()) {
        try {
            auto admin = Database::open(serverConnection(qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"))));
            // Errors are swallowed so the destructor never throws; FORCE ends any connections
            // still open on it.
            admin->execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        } catch (...) {
        }
    }
}

std::unique_ptr<Database> ScratchDatabase::openAnother() const
{
    return Database::open(m_cs);
}

void DbTest::SetUp()
{
    // A PostgreSQL run without PGHOST skips the test instead of failing it.
    if (usePostgres() && qEnvironmentVariable("PGHOST").isEmpty())
        GTEST_SKIP() << "no PostgreSQL server given (PGHOST)";
    m_scratch = std::make_unique<ScratchDatabase>();
    m_db = m_scratch->openAnother();
    if (m_withSchema)
        Schema::instance().create(*m_db);
}

void DbTest::TearDown()
{
    // The connection is closed before the scratch database is dropped.
    m_db.reset();
    m_scratch.reset();
}

void DataModuleTest::SetUp()
{
    DbTest::SetUp();
    // GTEST_SKIP in the base SetUp only leaves that function, so the skip has to be checked again
    // here.
    if (IsSkipped())
        return;
    m_dm = std::make_unique<TDM>();
    m_dm->setDatabase(m_scratch->openAnother());
    CurrentUser() = CurrentUserInfo{};
}

void DataModuleTest::TearDown()
{
    m_dm.reset();
    CurrentUser() = CurrentUserInfo{};
    DbTest::TearDown();
}

} // namespace qav::test
