// The server ends the program's session between two actions (a restart, an administrator,
// a network drop): the next action either works on a new connection or says clearly that
// it was not done, with nothing half written; the action after it works.
#include "common/TestDb.h"
#include "data/Counters.h"
#include "data/Error.h"

namespace qav::test {

namespace {

class ServerGoneDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        if (db().backend() != Backend::PostgreSQL)
            GTEST_SKIP() << "SQLite has no server to lose";
        client = m_scratch->openAnother();
        client->exec(QStringLiteral("INSERT INTO klientai (pavadinimas, kodas) VALUES ('UAB Rūta', '1')"));
    }
    // A second connection ends the client's backend and waits until it is gone.
    void endClientSession()
    {
        const QVariant pid = client->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(:pid AS integer), 5000)"), {{"pid", pid}}).toBool());
    }
    QString name() { return db().scalar(QStringLiteral("SELECT pavadinimas FROM klientai")).toString(); }
    void expectLost(const std::function<void()>& action)
    {
        try {
            action();
            ADD_FAILURE() << "the action ran on a connection the server had ended";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), Database::connectionLostText());
        }
    }
    std::unique_ptr<Database> client;
};

TEST_F(ServerGoneDb, ReadIsRepeatedOnANewConnection)
{
    endClientSession();
    EXPECT_EQ(client->scalar(QStringLiteral("SELECT count(*) FROM klientai")).toInt(), 1);
}

TEST_F(ServerGoneDb, PlainUpdateIsReportedNotDoneAndTheNextOneWorks)
{
    endClientSession();
    expectLost([&] { client->exec(QStringLiteral("UPDATE klientai SET pavadinimas='UAB Kitas'")); });
    EXPECT_EQ(name(), QStringLiteral("UAB Rūta"));
    client->exec(QStringLiteral("UPDATE klientai SET pavadinimas='UAB Kitas'"));
    EXPECT_EQ(name(), QStringLiteral("UAB Kitas"));
}

TEST_F(ServerGoneDb, OperationThatStartsATransactionReconnectsFirst)
{
    // an invoice: the number taken and written in one transaction
    auto issue = [&](const QString& code) {
        Transaction tx(*client);
        const int n = takeInvoiceNumber(*client);
        client->exec(QStringLiteral("UPDATE klientai SET kodas=:k"), {{"k", code + QString::number(n)}});
        tx.commit();
        return n;
    };
    EXPECT_EQ(issue(QStringLiteral("A")), 1);
    endClientSession();
    EXPECT_EQ(issue(QStringLiteral("B")), 2) << "begin made the connection again";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT kodas FROM klientai")).toString(), QStringLiteral("B2"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT sask_nr FROM db_info")).toInt(), 3);
}

TEST_F(ServerGoneDb, SessionLostInsideATransactionUndoesItAllAndSaysSo)
{
    {
        Transaction tx(*client);
        client->exec(QStringLiteral("UPDATE klientai SET pavadinimas='Pusė'"));
        endClientSession();
        expectLost([&] { client->exec(QStringLiteral("UPDATE klientai SET kodas='2'")); });
    } // the guard's rollback on the ended session is quiet
    EXPECT_EQ(name(), QStringLiteral("UAB Rūta"));
    EXPECT_EQ(client->transactionDepth(), 0);
    EXPECT_EQ(takeInvoiceNumber(*client), 1);
}

TEST_F(ServerGoneDb, ReadThatLocksOrCallsAFunctionIsNotRepeated)
{
    for (const char* sql : {"SELECT id FROM klientai FOR UPDATE", "SELECT nextval('klientai_id_seq')"}) {
        SCOPED_TRACE(sql);
        const QVariant seq = db().scalar(QStringLiteral("SELECT last_value FROM klientai_id_seq"));
        endClientSession();
        expectLost([&] { client->query(QString::fromLatin1(sql)); });
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT last_value FROM klientai_id_seq")), seq) << "not run a second time";
        EXPECT_NO_THROW(client->query(QString::fromLatin1(sql)));
    }
}

} // namespace

} // namespace qav::test
