// Encrypted connections to the test cluster over TCP on loopback (scripts/test starts it
// with a certificate signed by a throwaway root).
#include "common/TestDb.h"
#include "data/Error.h"

namespace qav::test {

namespace {

class TlsConnectionDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips unless the PostgreSQL tests run and QAV_TEST_SSL_ROOT names the root certificate.
        if (!usePostgres() || qEnvironmentVariableIsEmpty("QAV_TEST_SSL_ROOT"))
            GTEST_SKIP() << "needs the test cluster with TLS (scripts/test)";
    }
    // Builds a PostgreSQL connection from the PGPORT, PGDATABASE and PGUSER environment variables;
    // only the host, SSL mode and root certificate change from one call to the next.
    static ConnectionString over(const char* host, const char* mode, const QString& root)
    {
        ConnectionString cs;
        cs.backend = Backend::PostgreSQL;
        cs.server = QString::fromLatin1(host);
        cs.port = qEnvironmentVariableIntValue("PGPORT");
        cs.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"));
        cs.user = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
        cs.sslMode = QString::fromLatin1(mode);
        cs.sslRootCert = root;
        return cs;
    }
    static bool encrypted(Database& db)
    {
        // pg_stat_ssl has one row per backend; filtering on this session's own pid tells whether
        // this connection is encrypted.
        return db.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool();
    }
    const QString root = qEnvironmentVariable("QAV_TEST_SSL_ROOT");
    const QString wrongRoot = qEnvironmentVariable("QAV_TEST_SSL_WRONG_ROOT");
};

TEST_F(TlsConnectionDb, EachModeConnectsAsItSays)
{
    struct Case {
        const char* host;
        const char* mode;
        bool withRoot;
        bool encrypted;
    };
    const Case cases[] = {
        {"127.0.0.1", "require", false, true},
        {"localhost", "verify-ca", true, true},
        {"localhost", "verify-full", true, true},
        {"127.0.0.1", "verify-full", true, true}, // the certificate names the address too
        {"127.0.0.1", "disable", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.mode);
        const ConnectionString cs = over(c.host, c.mode, c.withRoot ? root : QString());
        // the mode survives the stored connection text
        EXPECT_EQ(ConnectionString::parse(cs.toString()).sslMode, QString::fromLatin1(c.mode));
        std::unique_ptr<Database> db;
        try {
            // The connection is opened from the parsed text, not from cs itself, so a mode lost
            // while being written and read back would show up as the wrong encryption.
            db = Database::open(ConnectionString::parse(cs.toString()));
        } catch (const DbError& e) {
            ADD_FAILURE() << e.text().toStdString();
            // A failed open is recorded and the loop moves to the next case instead of stopping.
            continue;
        }
        EXPECT_EQ(encrypted(*db), c.encrypted);
    }
}

TEST_F(TlsConnectionDb, WrongRootCertificateIsRefusedWithAClearMessage)
{
    try {
        // The root file exists but did not sign the server's certificate; only the start of the
        // message is fixed, so driver detail may follow it.
        Database::open(over("localhost", "verify-full", wrongRoot));
        ADD_FAILURE() << "connected with a root that did not sign the server's certificate";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral(
            "Serverio sertifikatas nepatvirtintas: jo neišdavė nurodytas šakninis sertifikatas (SSLRootCert). "
            "Ryšys nutrauktas, niekas neišsiųsta.")))
            << e.text().toStdString();
    }
    try {
        // A root certificate path that does not exist must be refused with its own message, which
        // quotes the path.
        Database::open(over("localhost", "verify-full", QStringLiteral("/nėra/root.crt")));
        ADD_FAILURE() << "connected without the root certificate file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Nerastas arba neperskaitomas šakninio sertifikato failas „/nėra/root.crt“.")))
            << e.text().toStdString();
    }
}

TEST(TlsConnectionText, ModeAndRootAreCheckedAndKept)
{
    const ConnectionString cs = ConnectionString::parse(QStringLiteral(
        "Driver=PostgreSQL;Server=db.agentura.lt;Database=qav;User=agency;SSLMode=Verify-Full;SSLRootCert=/etc/qav/root ca.crt"));
    // The SSLMode value is lower-cased on parsing, while the root path keeps its space exactly as
    // typed.
    EXPECT_EQ(cs.sslMode, QStringLiteral("verify-full"));
    EXPECT_EQ(cs.sslRootCert, QStringLiteral("/etc/qav/root ca.crt"));
    // toString adds Port=5432, although the input text gave no port.
    EXPECT_EQ(cs.toString(), QStringLiteral("Driver=PostgreSQL;Server=db.agentura.lt;Port=5432;Database=qav;User=agency;"
                                            "SSLMode=verify-full;SSLRootCert=/etc/qav/root ca.crt"));
    // A '%1' in one value stays as typed (the text is joined, not chained through arg()).
    ConnectionString percent = cs;
    percent.server = QStringLiteral("db%2");
    percent.database = QStringLiteral("%1");
    EXPECT_EQ(ConnectionString::parse(percent.toString()).server, QStringLiteral("db%2"));
    EXPECT_EQ(ConnectionString::parse(percent.toString()).database, QStringLiteral("%1"));
    // Each must throw ConfigError: an unknown mode, a mode followed by extra text, SSL options for
    // SQLite, and a line break inside a value.
    for (const char* bad : {"Driver=PostgreSQL;Server=h;Database=d;SSLMode=allow-all",
                            "Driver=PostgreSQL;Server=h;Database=d;SSLMode=require sslmode=disable",
                            "Driver=SQLite;Database=/tmp/a.db;SSLMode=require",
                            // found by fuzzing: read, a line break could never be written back
                            "Driver=PostgreSQL;Server=db;Database=qav;User=agen\ncy"})
        EXPECT_THROW(ConnectionString::parse(QString::fromUtf8(bad)), ConfigError) << bad;
}

} // namespace

} // namespace qav::test
