/*
 * Tests database recovery using two databases: the fixture's working database and a second scratch
 * database built with the same schema that acts as the backup. The first test seeds matching
 * orders in both and expects Recovery::run to copy the invoice fields from the backup onto the
 * working rows with the same id, but only for invoiced orders. It also expects run to report the
 * count through one callback and each order id through the other. The second test shows openBackup
 * raises ConfigError until a connection string is set, and then reaches the backup's rows.
 */
#include "app/Recovery.h"
#include "common/TestDb.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include <QTemporaryDir>

using namespace qav;

namespace {

class RecoveryDb : public qav::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skips the test, no backup database is created and TearDown only
        // resets empty pointers.
        if (IsSkipped())
            return;
        m_backupScratch = std::make_unique<qav::test::ScratchDatabase>();
        backup = m_backupScratch->openAnother();
        Schema::instance().create(*backup);
    }
    void TearDown() override
    {
        // The connection is closed before the scratch database it points at is dropped.
        backup.reset();
        m_backupScratch.reset();
        DbTest::TearDown();
    }
    // Builds one insert from the map's keys plus "id". Because QVariantMap keeps its keys sorted,
    // the column list and the ":name" placeholder list come out in the same order. The values are
    // bound rather than pasted into the SQL text.
    static void addOrder(Database& d, int id, const QVariantMap& values)
    {
        QVariantMap p = values;
        p.insert(QStringLiteral("id"), id);
        QStringList cols = p.keys(), marks;
        for (const QString& c : cols)
            marks << QLatin1Char(':') + c;
        d.exec(QStringLiteral("insert into uzsakymas (%1) values (%2)").arg(cols.join(u','), marks.join(u',')), p);
    }

    std::unique_ptr<qav::test::ScratchDatabase> m_backupScratch;
    std::unique_ptr<Database> backup;
};

TEST_F(RecoveryDb, InvoicedOrdersOfTheBackupGiveTheirInvoiceDataBackById)
{
    const QDateTime printed(QDate(2024, 3, 5), QTime(14, 30, 0));
    // backup: two invoiced orders (one with a quote in its texts) and one not invoiced
    addOrder(*backup, 1, {{"kvitas", "KV-1"}, {"mok_budas", 1}, {"serija", "AB"}, {"saskaita", 101},
                          {"saskaita_isspausdinta", 2}, {"saskaita_isspausdinta_kada", printed}});
    // A quote and SQL comment characters in these values test that recovery carries them through
    // unchanged.
    addOrder(*backup, 2, {{"kvitas", "O'Brien; --"}, {"mok_budas", 0}, {"serija", "C'D"}, {"saskaita", 102},
                          {"saskaita_isspausdinta", 1}, {"saskaita_isspausdinta_kada", QVariant()}});
    // Invoice number 0 marks an order as not invoiced, so recovery must leave the working row
    // alone.
    addOrder(*backup, 3, {{"kvitas", "nekeisti"}, {"mok_budas", 3}, {"serija", "ZZ"}, {"saskaita", 0}});
    // working database: the same orders with their invoice data lost
    for (int id : {1, 2, 3})
        addOrder(db(), id, {{"kvitas", "x"}, {"mok_budas", 2}, {"serija", "XX"}, {"saskaita", 0},
                            {"saskaita_isspausdinta", 0}, {"saskaita_isspausdinta_kada", QDateTime(QDate(2020, 1, 1), QTime())}});

    int total = -1;
    QList<int> numbers;
    // The result and the first callback both report 2 invoiced orders; the second callback
    // receives ids 1 and 2 in order.
    EXPECT_EQ(Recovery::run(*backup, db(), [&](int n) { total = n; }, [&](int n) { numbers << n; }), 2);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(numbers, (QList<int>{1, 2}));

    auto rows = db().query(QStringLiteral("select id, kvitas, mok_budas, serija, saskaita, saskaita_isspausdinta, "
                                          "saskaita_isspausdinta_kada from uzsakymas order by id"));
    ASSERT_EQ(rows->rowCount(), 3);
    // Turns a SQL NULL into "<null>" so a lost NULL cannot pass as an empty string.
    auto text = [&](int r, int c) { return rows->value(r, c).isNull() ? QStringLiteral("<null>") : rows->value(r, c).toString(); };
    EXPECT_EQ(QStringList({text(0, 1), text(0, 2), text(0, 3), text(0, 4), text(0, 5)}),
              QStringList({"KV-1", "1", "AB", "101", "2"}));
    EXPECT_EQ(rows->value(0, 6).toDateTime(), printed);
    EXPECT_EQ(QStringList({text(1, 1), text(1, 2), text(1, 3), text(1, 4), text(1, 5), text(1, 6)}),
              QStringList({"O'Brien; --", "0", "C'D", "102", "1", "<null>"}));
    // Order 3 keeps the working database's placeholder values because the backup had no invoice
    // for it.
    EXPECT_EQ(QStringList({text(2, 1), text(2, 2), text(2, 3), text(2, 4)}), QStringList({"x", "2", "XX", "0"}));
}

TEST_F(RecoveryDb, TheBackupIsReachedThroughItsSetting)
{
    // With no connection string stored, opening the backup must fail with a configuration error.
    EXPECT_THROW(Recovery::openBackup(), ConfigError);
    Recovery::setConnectionString(m_backupScratch->connection().toString());
    addOrder(*backup, 7, {{"saskaita", 5}});
    auto opened = Recovery::openBackup();
    EXPECT_EQ(opened->scalar(QStringLiteral("select saskaita from uzsakymas where id=7")).toInt(), 5);
}

} // namespace
