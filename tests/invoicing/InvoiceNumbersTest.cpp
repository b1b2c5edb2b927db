/*
 * Tests invoice numbering: zero-padded formatting, the series-and-number line and text, taking the
 * next number from the db_info counter, the choice between a counter number, a typed number and
 * none, and the one-time logging of a VAT invoice in pvm_logas. The concurrency test starts this
 * same executable again as child worker processes sharing one scratch database. The disabled
 * worker test and the parent test therefore depend on each other's environment variables and on
 * the "N=" output format.
 */
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/Dialogs.h"
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/Error.h"
#include "invoicing/InvoiceNumbers.h"
#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>

using namespace qav;

TEST(FormatInvoiceNumber, Table)
{
    struct Case {
        int digits;
        qint64 n;
        const char* text;
    };
    // Digit counts 4 to 8 pad with zeros, and a number wider than the count prints whole (12345
    // with 4 digits). Any count outside 4..8, zero and negatives included, gives the empty text.
    const Case cases[] = {
        {4, 7, "0007"},      {4, 123, "0123"},  {4, 4567, "4567"},         {4, 12345, "12345"},
        {5, 42, "00042"},    {6, 42, "000042"}, {7, 1, "0000001"},         {8, 1, "00000001"},
        {8, 123456789, "123456789"},            {3, 42, ""},               {9, 42, ""},
        {0, 42, ""},         {-4, 42, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatInvoiceNumber(c.digits, c.n), QString::fromLatin1(c.text)) << c.digits << " digits, " << c.n;
}

TEST(InvoiceNumberForms, LineTextAndFallback)
{
    // 42 padded to five digits is "00042", reused by every check below.
    const QString p = FormatInvoiceNumber(5, 42);
    // The line puts two blanks after the series and two after "Nr.", while the text joins series
    // and number with a single blank.
    EXPECT_EQ(InvoiceNumberLine(QStringLiteral("JP"), p), QStringLiteral("Serija JP  Nr.  00042"));
    EXPECT_EQ(InvoiceNumberText(QStringLiteral("JP"), p), QStringLiteral("JP 00042"));
    // trailing blanks of the series stay on the line, not in the text
    EXPECT_EQ(InvoiceNumberLine(QStringLiteral("JP  "), p), QStringLiteral("Serija JP    Nr.  00042"));
    EXPECT_EQ(InvoiceNumberText(QStringLiteral("JP  "), p), QStringLiteral("JP 00042"));
    // a digit count outside 4..8 leaves the number out
    EXPECT_EQ(InvoiceNumberLine(QStringLiteral("JP"), FormatInvoiceNumber(3, 42)), QStringLiteral("Serija JP  Nr.  "));
    EXPECT_EQ(InvoiceNumberText(QStringLiteral("JP"), FormatInvoiceNumber(9, 42)), QStringLiteral("JP "));
    // The fallback line is "Nr. " followed by the formatted number, with no series.
    EXPECT_EQ(InvoiceFallbackLine(p), QStringLiteral("Nr. 00042"));
}

// Run by InvoiceNumbersDb.ConcurrentTakersNeverShareANumber in child processes.
TEST(InvoiceNumberWorker, DISABLED_Take)
{
    // Child side of the concurrency test: the connection string and the count come from the
    // environment the parent sets.
    const QString conn = qEnvironmentVariable("QAV_INVOICE_WORKER_DB");
    const int count = qEnvironmentVariableIntValue("QAV_INVOICE_WORKER_COUNT");
    ASSERT_FALSE(conn.isEmpty());
    auto db = Database::open(ConnectionString::parse(conn));
    // Each number taken is printed on its own line as "N=<number>"; the parent reads only lines
    // with that prefix, so gtest's own output does not disturb it.
    for (int i = 0; i < count; ++i)
        std::printf("N=%d\n", TakeInvoiceNumber(*db));
    std::fflush(stdout);
}

// Fixture on the scratch database: setCounter writes the next number (sask_nr) and the digit count
// (sask_sud_sk) into db_info, and counter reads sask_nr back.
class InvoiceNumbersDb : public test::DbTest {
protected:
    void setCounter(const QVariant& next, int digits)
    {
        db().exec(QStringLiteral("update db_info set sask_nr=:n, sask_sud_sk=:d"),
                  {{QStringLiteral("n"), next}, {QStringLiteral("d"), digits}});
    }
    QVariant counter() { return db().scalar(QStringLiteral("select sask_nr from db_info")); }
};

TEST_F(InvoiceNumbersDb, TakeFromANullCounterGivesOneAndLeavesTwo)
{
    // A null counter counts as 1; each take returns the stored value and leaves it one higher.
    setCounter(QVariant(), 4);
    EXPECT_EQ(TakeInvoiceNumber(db()), 1);
    EXPECT_EQ(counter().toInt(), 2);
    EXPECT_EQ(TakeInvoiceNumber(db()), 2);
    EXPECT_EQ(counter().toInt(), 3);
}

TEST_F(InvoiceNumbersDb, ConcurrentTakersNeverShareANumber)
{
    // Four processes take 60 numbers each from a null counter. If every take is atomic, the 240
    // results are exactly 1..240 and the counter ends at 241.
    setCounter(QVariant(), 4);
    const int processes = 4, each = 60;
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each child gets the scratch database's connection string, so all four work on the same
        // db_info row.
        env.insert(QStringLiteral("QAV_INVOICE_WORKER_DB"), m_scratch->connection().toString());
        env.insert(QStringLiteral("QAV_INVOICE_WORKER_COUNT"), QString::number(each));
        p->setProcessEnvironment(env);
        // The child is this test binary again, filtered to the worker test and told to run
        // disabled tests.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=InvoiceNumberWorker.DISABLED_Take")});
        workers.push_back(std::move(p));
    }
    QList<int> numbers;
    for (auto& p : workers) {
        // Each child gets up to two minutes; a nonzero exit prints that child's stderr.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (line.startsWith("N="))
                numbers << line.mid(2).toInt();
    }
    // Lost and repeated numbers are caught in turn: first by the count, then by distinctness, then
    // by coverage of 1..240.
    ASSERT_EQ(numbers.size(), processes * each);
    const QSet<int> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number was given twice";
    for (int n = 1; n <= processes * each; ++n)
        EXPECT_TRUE(distinct.contains(n)) << n;
    EXPECT_EQ(counter().toInt(), processes * each + 1);
}

TEST_F(InvoiceNumbersDb, ChoosingANumber)
{
    // Counter at 41 with five digits for the cases that follow.
    setCounter(41, 5);
    const QString question = QStringLiteral("Ar spausdinsit sąskaitą? Jei ne,  nebus panaudotas sąskaitos numeris... ");
    test::ScriptedDialogs dialogs;

    // Yes: a number from the counter, series with trailing blanks
    InvoiceNumber n;
    dialogs.answerConfirm(true);
    // Empty typed text and a Yes answer take 41 from the counter; the series "JP " keeps its
    // trailing blank on the line but not in the text.
    ChooseInvoiceNumber(db(), dialogs, QStringLiteral("JP "), QString(), n);
    EXPECT_EQ(dialogs.texts(Dialogs::Kind::Confirm), QStringList{question});
    EXPECT_TRUE(n.taken);
    EXPECT_FALSE(n.failed);
    EXPECT_EQ(n.number, 41);
    EXPECT_EQ(n.line, QStringLiteral("Serija JP   Nr.  00041"));
    EXPECT_EQ(n.text, QStringLiteral("JP 00041"));
    EXPECT_EQ(counter().toInt(), 42);

    // No: no number, counter untouched
    InvoiceNumber none;
    dialogs.clear();
    dialogs.answerConfirm(false);
    // Typed text of blanks counts as empty, so the question is asked; No leaves the line empty and
    // sets the text to "B/N".
    ChooseInvoiceNumber(db(), dialogs, QStringLiteral("JP"), QStringLiteral("   "), none);
    EXPECT_EQ(dialogs.texts(Dialogs::Kind::Confirm), QStringList{question});
    EXPECT_FALSE(none.taken);
    EXPECT_EQ(none.line, QString());
    EXPECT_EQ(none.text, QStringLiteral("B/N"));
    EXPECT_EQ(counter().toInt(), 42);

    // a typed number is reused without a question
    InvoiceNumber typed;
    dialogs.clear();
    // A typed number is trimmed and formatted with the counter's digit count, so 17 becomes 00017;
    // no dialog is shown and the counter stays at 42.
    ChooseInvoiceNumber(db(), dialogs, QStringLiteral("JP"), QStringLiteral(" 17 "), typed);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(typed.taken);
    EXPECT_EQ(typed.line, QStringLiteral("Serija JP  Nr.  00017"));
    EXPECT_EQ(typed.text, QStringLiteral("JP 00017"));
    EXPECT_EQ(counter().toInt(), 42);
    // Typed text that is not a number throws DbError.
    EXPECT_THROW(ChooseInvoiceNumber(db(), dialogs, QStringLiteral("JP"), QStringLiteral("17a"), typed), DbError);

    // digit count outside 4..8
    setCounter(42, 3);
    dialogs.answerConfirm(true);
    ChooseInvoiceNumber(db(), dialogs, QStringLiteral("JP"), QString(), n);
    EXPECT_EQ(n.line, QStringLiteral("Serija JP  Nr.  "));
    EXPECT_EQ(n.text, QStringLiteral("JP "));

    // a failure while taking: the fallback line, the number text as it was
    InvoiceNumber failed = typed;
    // Dropping db_info makes the take fail. The call does not throw: it sets failed, writes the
    // fallback line with an empty number, and keeps the text of the earlier typed choice.
    db().exec(QStringLiteral("drop table db_info"));
    dialogs.answerConfirm(true);
    ChooseInvoiceNumber(db(), dialogs, QStringLiteral("JP"), QString(), failed);
    EXPECT_TRUE(failed.failed);
    EXPECT_FALSE(failed.taken);
    EXPECT_EQ(failed.line, QStringLiteral("Nr. "));
    EXPECT_EQ(failed.text, QStringLiteral("JP 00017"));
    // No scripted answer is left over, so the question was still asked before the take failed.
    EXPECT_EQ(dialogs.pendingAnswers(), 0u);
}

// Fixture for pvm_logas: the current user id 5 is what the manager column receives.
class VatInvoiceLogDb : public test::DbTest {
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        CurrentUser().userId = 5;
    }
    int rows() { return db().scalar(QStringLiteral("select count(*) from pvm_logas")).toInt(); }
};

TEST_F(VatInvoiceLogDb, LogsANumberTextOnceAndNeverBN)
{
    const QDateTime date(QDate(2024, 3, 15), QTime(0, 0));
    QList<qint64> list;
    // Seventeen order ids, 101..117, two more than the fifteen p columns.
    for (int i = 1; i <= 17; ++i)
        list << 100 + i;

    // The "B/N" text is never logged, and the call returns false.
    EXPECT_FALSE(LogVatInvoice(db(), 7, 3, 250.5, date, QStringLiteral("B/N"), QString(), list));
    EXPECT_EQ(rows(), 0);

    EXPECT_TRUE(LogVatInvoice(db(), 7, 3, 250.5, date, QStringLiteral("JP 00042"), QString(), list));
    // A second call with an already logged number text returns false and writes nothing, even
    // though its other values differ.
    EXPECT_FALSE(LogVatInvoice(db(), 8, 4, 999, date.addDays(1), QStringLiteral("JP 00042"), QStringLiteral("x"), list));
    EXPECT_EQ(rows(), 1);

    auto r = db().query(QStringLiteral("select * from pvm_logas"));
    auto v = [&](const char* c) { return r->value(0, r->columnIndex(QLatin1String(c))); };
    EXPECT_EQ(v("saskaita").toString(), QStringLiteral("JP 00042"));
    EXPECT_EQ(v("draudejasid").toInt(), 3);
    EXPECT_EQ(v("vadybininkasid").toInt(), 5);
    EXPECT_EQ(v("uid").toInt(), 7);
    EXPECT_DOUBLE_EQ(v("suma").toDouble(), 250.5);
    EXPECT_EQ(v("data").toDateTime(), date);
    EXPECT_EQ(v("komentaras").toString(), QString());
    // Only the first fifteen ids are stored, as text in p1..p15; 116 and 117 are dropped.
    for (int k = 1; k <= 15; ++k)
        EXPECT_EQ(r->value(0, r->columnIndex(QStringLiteral("p%1").arg(k))).toString(), QString::number(100 + k)) << k;

    // another number, fewer than fifteen orders in the list
    EXPECT_TRUE(LogVatInvoice(db(), 9, 3, 10, date, QStringLiteral("JP 00043"), QString(), {31, 32}));
    r = db().query(QStringLiteral("select p1, p2, p3, p15 from pvm_logas where saskaita=:s"), {{QStringLiteral("s"), QStringLiteral("JP 00043")}});
    ASSERT_EQ(r->rowCount(), 1);
    EXPECT_EQ(r->value(0, 0).toString(), QStringLiteral("31"));
    EXPECT_EQ(r->value(0, 1).toString(), QStringLiteral("32"));
    EXPECT_EQ(r->value(0, 2).toString(), QStringLiteral("0"));
    EXPECT_EQ(r->value(0, 3).toString(), QStringLiteral("0"));
    EXPECT_EQ(rows(), 2);
}
