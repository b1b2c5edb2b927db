// Issuing an invoice run in a child process killed with SIGKILL after the counter is
// taken, after the payments are stamped, after the order's remark and just before the
// commit: the database then holds the whole invoice or none of it.
#include "common/KillPoint.h"
#include "common/ScriptedDialogs.h"
#include "invoicing/InvoiceIssue.h"
#include "orders/OrderFixture.h"

using namespace qav;
using namespace qav::test;

namespace {

const QDate kInvoiceDate(2025, 2, 3);

// The payments window's invoice: the order's payments stamped, the number noted on the order.
TEST(InvoiceKillChild, Run)
{
    if (!isKillChild())
        GTEST_SKIP() << "runs only as a child of the kill tests";
    auto db = Database::open(ConnectionString::parse(childValue("CONN")));
    ScriptedDialogs dialogs;
    QList<qint64> payments;
    for (const QString& id : childValue("PAYMENTS").split(u','))
        payments << id.toLongLong();
    const qint64 order = childValue("ORDER").toLongLong();
    InvoiceIssueRequest req;
    req.series = QStringLiteral("AG");
    req.ask = false;
    req.record = [&](Database& d, const InvoiceNumber& n) {
        StampPayments(d, payments, {QStringLiteral("AG"), n.padded, QStringLiteral("KV-1"), 2, kInvoiceDate});
        AppendInvoiceRemark(d, order, n.line, kInvoiceDate);
    };
    armKillPoint();
    EXPECT_EQ(IssueInvoice(*db, dialogs, req).outcome, IssueOutcome::Issued);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
}

class InvoiceKillDb : public orderfx::OrderFixture {};

TEST_F(InvoiceKillDb, TheNumberAndEveryStampAreKeptTogether)
{
    db().exec("update db_info set sask_nr=41, sask_sud_sk=5");
    const qint64 o = order(90);
    db().exec("update uzsakymas set pastabos='Avansas' where id=:o", {{"o", o}});
    QStringList payments;
    for (int m = 1; m <= 3; ++m)
        payments << QString::number(insert("imokos", {{"uid", o}, {"data", QDateTime(QDate(2025, m, 5), QTime(0, 0))},
                                                      {"suma", 30}, {"mok_budas", 1}}));
    const qint64 other = insert("imokos", {{"uid", o}, {"data", QDateTime(QDate(2025, 4, 5), QTime(0, 0))}, {"suma", 10}, {"mok_budas", 1}});
    auto state = [&] {
        return rowsText(db(), "select id, serija, saskaita, kvitas, mok_budas, sask_data from imokos where uid=:o order by id", {{"o", o}})
            + u'\n' + rowsText(db(), "select pastabos from uzsakymas where id=:o", {{"o", o}}) + u'\n'
            + rowsText(db(), "select sask_nr from db_info");
    };
    // the counter, the stamps, the remark
    const QString after = expectAllOrNothing(db(), m_scratch->connection(), QStringLiteral("InvoiceKillChild.Run"),
                                             {{"ORDER", QString::number(o)}, {"PAYMENTS", payments.join(u',')}}, 3, state);
    QString expected;
    for (const QString& id : payments)
        expected += id + QStringLiteral("|AG|00041|KV-1|2|2025-02-03T00:00:00.000\n");
    expected += QString::number(other) + QStringLiteral("||||1|\n");
    expected += QStringLiteral("Avansas\n\rSerija AG  Nr.  00041, sąsk. data: 2025 m. vasario  mėn. 3 d. \n42");
    EXPECT_EQ(after.toStdString(), expected.toStdString());
}

} // namespace
