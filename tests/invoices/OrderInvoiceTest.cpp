/*
 * Tests issuing client invoices for an order's payments against a database fixture. SetUp sets the
 * invoice counter to 12 and creates an order with one priced detail and three payments. Each test
 * opens the order through `rules`, picks the current payment and the period, then calls
 * `issueClientInvoice` with scripted dialog answers and a preview hook that records the shown
 * text. Checks read back what was stamped on the payments, the order's remarks and the counter.
 * One test also drives `ListInvoices` and two concurrent connections to confirm that each number
 * the counter hands out lands in exactly one place.
 */
#include "InvoiceFixture.h"
#include "invoicing/InvoiceIssue.h"
#include "invoicing/ListInvoices.h"
#include "invoicing/OrderInvoice.h"
#include "TestTriggers.h"
#include <algorithm>
#include <latch>
#include <thread>

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

namespace {

// The fixture shares `orderId`, `detailId` and the three payment ids with every test; `dialogs`,
// `preview`, `rules` and `dm` come from the base fixture.
class OrderInvoiceDb : public invfx::InvoiceFixture {
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        // When the base fixture skips the test, no rows are created, so the ids stay 0.
        if (IsSkipped())
            return;
        // With the counter at 12, the first issued number pads to "00012". The payment note set
        // here is expected in the preview in only one case of `PayerPartnerContractAndTermsRules`.
        db().exec(QStringLiteral("update db_info set sask_nr=12, saskpastaba='Mokėti pavedimu per 14 d.'"));
        orderId = orderOn(QDate(2025, 1, 10), partnerId);
        // `detailId` must be set before any `payment()` call, because each payment row copies it.
        detailId = pricedDetail(orderId, 1, 150, 0, 0);
        // The default period in `open()` (2025-01-01 to 2025-02-28) covers p1 and p2 but not p3
        // (March 15), which is why p3 keeps no stamp after an issue.
        p1 = payment(orderId, QDate(2025, 1, 15), 100);
        p2 = payment(orderId, QDate(2025, 2, 15), 50);
        p3 = payment(orderId, QDate(2025, 3, 15), 30);
    }

    qint64 payment(qint64 order, const QDate& d, double suma, int method = 1)
    {
        // Every payment gets receipt "KV7" and content "Mokėjimas <amount>", e.g. "Mokėjimas 100".
        // The repeat test searches the preview for that content.
        return insert("imokos", {{"uid", order}, {"data", QDateTime(d, QTime(0, 0))}, {"suma", suma}, {"suman", 0}, {"mok_budas", method},
                                 {"kvitas", "KV7"}, {"turinys", QStringLiteral("Mokėjimas %1").arg(suma)}, {"detid", detailId},
                                 {"detales_tipas", 1}, {"sid", mediaId}, {"dienu_sk", 1}, {"sumoketa", 0}, {"sumoketa_suma", 0}});
    }

    // Opens the order as the window does, current payment p, period from … to.
    void open(qint64 order, qint64 currentPayment, const QDate& from = QDate(2025, 1, 1), const QDate& to = QDate(2025, 2, 28))
    {
        rules->ReloadOrder(order);
        // If the current payment is not in the reloaded payments table, the test fails here rather
        // than invoicing the wrong row.
        ASSERT_TRUE(dm->ImokosTB.locate(QStringLiteral("id"), currentPayment));
        rules->state.invoiceFrom = from;
        rules->state.invoiceTo = to;
        // This resets to false on every open, so tests that need a repeat set it after calling
        // `open()`.
        rules->state.repeatInvoice = false;
    }

    IssueOutcome invoice() { return issueClientInvoice(*rules, preview.hook()); }

    QString stamp(qint64 payment)
    {
        // The result is formatted as "series number date receipt method", with "-" for each null
        // column. For example, "- - 2025-01-10 KV7 1" means a date was stamped but no number.
        auto r = db().query(QStringLiteral("select serija, saskaita, sask_data, kvitas, mok_budas from imokos where id=:id"),
                            {{QStringLiteral("id"), payment}});
        auto t = [&](int c) { return r->isNull(0, c) ? QStringLiteral("-") : r->value(0, c).toString(); };
        // The invoice date column is cut to its date part in ISO form, so the time of day never
        // affects the comparison.
        return QStringList{t(0), t(1), r->isNull(0, 2) ? QStringLiteral("-") : r->value(0, 2).toDateTime().date().toString(Qt::ISODate), t(3), t(4)}
            .join(u' ');
    }
    QVariant orderValue(const char* column)
    {
        // The column name is formatted straight into the SQL text, so callers pass fixed column
        // literals.
        return scalar(QStringLiteral("select %1 from uzsakymas where id=:id").arg(QLatin1String(column)), {{QStringLiteral("id"), orderId}});
    }

    qint64 orderId = 0, detailId = 0, p1 = 0, p2 = 0, p3 = 0;
};

} // namespace

// Three remark forms are tried: null, blank and existing text. Null and blank both end up as just
// the stamp line. Existing text gets "\n\r" and then the stamp line.
TEST_F(OrderInvoiceDb, StampsThePeriodsPaymentsAndAppendsTheNumberToTheRemarks)
{
    const struct {
        QVariant remarks;
        QString expected;
    } cases[] = {
        {QVariant(), QStringLiteral("Serija AG  Nr.  00012, sąsk. data: 2025 m. sausio  mėn. 10 d. ")},
        {QStringLiteral("  "), QStringLiteral("Serija AG  Nr.  00012, sąsk. data: 2025 m. sausio  mėn. 10 d. ")},
        {QStringLiteral("Sena pastaba"), QStringLiteral("Sena pastaba\n\rSerija AG  Nr.  00012, sąsk. data: 2025 m. sausio  mėn. 10 d. ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remarks.toString().toStdString());
        db().exec(QStringLiteral("update uzsakymas set pastabos=:p where id=:id"), {{QStringLiteral("p"), c.remarks}, {QStringLiteral("id"), orderId}});
        // Stamps and the counter are reset on every iteration, so each case issues 00012 again and
        // its invoice date is the order's date from SetUp.
        db().exec(QStringLiteral("update imokos set serija=null, saskaita=null, sask_data=null"));
        db().exec(QStringLiteral("update db_info set sask_nr=12"));
        open(orderId, p2);
        dialogs.clear();
        // Answering yes to `kAskUseInvoiceNumber` is what takes a number. The next check confirms
        // it is the only dialog.
        dialogs.answerConfirm(true);
        EXPECT_EQ(invoice(), IssueOutcome::Issued);
        EXPECT_EQ(dialogs.texts(), QStringList{kAskUseInvoiceNumber});
        EXPECT_EQ(stamp(p1), "AG 00012 2025-01-10 KV7 1");
        EXPECT_EQ(stamp(p2), "AG 00012 2025-01-10 KV7 1");
        EXPECT_EQ(stamp(p3), "- - - KV7 1");
        EXPECT_EQ(orderValue("pastabos").toString(), c.expected);
        // the window's order shows the stored remark, and a later save keeps it
        EXPECT_EQ(dm->UzsakymasTB.asString(QStringLiteral("pastabos")), c.expected);
        EXPECT_EQ(dm->ImokosTB.asInt64(QStringLiteral("id")), p2);
        EXPECT_EQ(orderValue("saskaita_isspausdinta").toInt(), 1);
        // From 12 to 13: one number is consumed per issue.
        EXPECT_EQ(counter(), 13);
    }
    // This is the preview of the last iteration, the one with existing remarks.
    const QString& shown = preview.shown.last();
    EXPECT_TRUE(shown.contains(QStringLiteral("Serija AG  Nr.  00012"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("UAB Klientas")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Mokėjimo sąlygos: PAVEDIMU")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Kvitas: KV7")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Vadybininkas Jonas Jonaitis")));

    // a second run finds nothing left in the period
    dialogs.clear();
    // p1 and p2 already carry a number, and p3 is outside the period. Nothing is printable, so a
    // warning is shown and the counter stays at 13.
    EXPECT_EQ(invoice(), IssueOutcome::Failed);
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Warning, kNothingToPrint}}));
    EXPECT_EQ(counter(), 13);
}

TEST_F(OrderInvoiceDb, DeclinedNumberStampsNothingButTheInvoiceDateStays)
{
    db().exec(QStringLiteral("update uzsakymas set pastabos='Pastaba' where id=:id"), {{QStringLiteral("id"), orderId}});
    open(orderId, p1);
    dialogs.answerConfirm(false);
    // After declining, only the current payment p1 receives the invoice date. p2 stays blank even
    // though it is in the period, and the counter and remarks are untouched.
    EXPECT_EQ(invoice(), IssueOutcome::Unnumbered);
    EXPECT_EQ(stamp(p1), "- - 2025-01-10 KV7 1");
    EXPECT_EQ(stamp(p2), "- - - KV7 1");
    EXPECT_EQ(orderValue("pastabos").toString(), "Pastaba");
    EXPECT_EQ(counter(), 12);
    ASSERT_EQ(preview.shown.size(), 1);
    EXPECT_FALSE(preview.shown[0].contains(QStringLiteral("Serija")));
    // the invoice date counts as invoiced in the order's state
    EXPECT_EQ(orderValue("saskaita_isspausdinta").toInt(), 1);
}

TEST_F(OrderInvoiceDb, RepeatPrintsThePaymentsOfTheCurrentNumberAndWritesNothing)
{
    // p1 and p2 share number 00005 dated January 11. A third payment with its own number 00009
    // must not appear in the reprint of 00005.
    db().exec(QStringLiteral("update imokos set serija='AG', saskaita='00005', sask_data=:d where id in (:a, :b)"),
              {{QStringLiteral("d"), QDateTime(QDate(2025, 1, 11), QTime(0, 0))}, {QStringLiteral("a"), p1}, {QStringLiteral("b"), p2}});
    const qint64 other = payment(orderId, QDate(2025, 1, 20), 777);
    db().exec(QStringLiteral("update imokos set serija='AG', saskaita='00009', sask_data=:d where id=:id"),
              {{QStringLiteral("d"), QDateTime(QDate(2025, 1, 21), QTime(0, 0))}, {QStringLiteral("id"), other}});
    // The user's series differs from the stamped one. The reprint must keep "AG" unless the
    // stamped series is blank.
    CurrentUser().invoiceSeries = QStringLiteral("ZZ");
    open(orderId, p1);
    rules->state.repeatInvoice = true;
    // Repeating asks nothing, shows the stored number and date, consumes no number and leaves the
    // remarks null.
    EXPECT_EQ(invoice(), IssueOutcome::Reused);
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(preview.shown.size(), 1);
    const QString& shown = preview.shown[0];
    EXPECT_TRUE(shown.contains(QStringLiteral("Serija AG  Nr.  00005"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("2025-01-11")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Mokėjimas 100")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Mokėjimas 50")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Mokėjimas 777")));
    EXPECT_EQ(counter(), 12);
    EXPECT_EQ(stamp(other), "AG 00009 2025-01-21 KV7 1");
    EXPECT_EQ(orderValue("pastabos").toString(), QString());

    // a payment stamped with a blank series prints the user's
    db().exec(QStringLiteral("update imokos set serija=' ' where id=:a"), {{QStringLiteral("a"), p1}});
    open(orderId, p1);
    rules->state.repeatInvoice = true;
    invoice();
    EXPECT_TRUE(preview.shown.last().contains(QStringLiteral("Serija ZZ  Nr.  00005")));
}

TEST_F(OrderInvoiceDb, PayerPartnerContractAndTermsRules)
{
    // Clearing the advertising rate of the partner contract makes the third case warn with
    // `kNoAdvertisingRate`.
    db().exec(QStringLiteral("update sut_su_partn set reklama=null where pid=:p and sid=:s"),
              {{QStringLiteral("p"), partnerId}, {QStringLiteral("s"), mediaId}});
    const struct {
        int sendToPartner;
        bool withPartner;
        QDate orderDate;
        int method;
        QString payer;
        std::vector<Msg> messages;
        QString terms;
        bool note;
    } cases[] = {
        {0, true, QDate(2025, 1, 10), 0, "UAB Klientas", {}, "Mokėjimo sąlygos: GRYNAIS, AP Ser. Nr. DB100188", false},
        {1, false, QDate(2025, 1, 10), 1, "UAB Klientas", {}, "Mokėjimo sąlygos: PAVEDIMU", true},
        {1, true, QDate(2025, 1, 10), 2, "UAB Tarpininkas", {{Kind::Warning, kNoAdvertisingRate}}, "Mokėjimo sąlygos: PINIGŲ PRIĖMIMO KVITAS", false},
        {1, true, QDate(2024, 6, 1), 3, "UAB Tarpininkas", {{Kind::Error, kNoPartnerContract}}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payer.toStdString() + " " + std::to_string(c.method));
        db().exec(QStringLiteral("update uzsakymas set sask_tarp_klientui=:s, partnerisid=:p, data=:d where id=:id"),
                  {{QStringLiteral("s"), c.sendToPartner}, {QStringLiteral("p"), c.withPartner ? partnerId : 0},
                   {QStringLiteral("d"), QDateTime(c.orderDate, QTime(0, 0))}, {QStringLiteral("id"), orderId}});
        // Clearing `sask_data` on all payments lets every case start unstamped. Declining the
        // number keeps the counter fixed across the cases.
        db().exec(QStringLiteral("update imokos set mok_budas=:m, sask_data=null"), {{QStringLiteral("m"), c.method}});
        open(orderId, p1);
        dialogs.clear();
        dialogs.answerConfirm(false);
        EXPECT_EQ(invoice(), IssueOutcome::Unnumbered);
        std::vector<Msg> expected = c.messages;
        // The number question always comes after any warning or error of the case.
        expected.push_back({Kind::Confirm, kAskUseInvoiceNumber});
        EXPECT_EQ(dialogs.messages, expected);
        const QString& shown = preview.shown.last();
        EXPECT_TRUE(shown.contains(c.payer)) << shown.toStdString();
        EXPECT_EQ(shown.contains(QStringLiteral("Mokėjimo sąlygos")), !c.terms.isEmpty());
        if (!c.terms.isEmpty()) {
            EXPECT_TRUE(shown.contains(c.terms));
        }
        EXPECT_EQ(shown.contains(QStringLiteral("Mokėti pavedimu per 14 d.")), c.note);
    }
}

TEST_F(OrderInvoiceDb, PayerWithoutNameStopsBeforeTheNumberAndSilentStops)
{
    // A payer with no name fails before the number is asked. The error text names the table and
    // field, no number is consumed and nothing is previewed.
    db().exec(QStringLiteral("update klientai set pavadinimas=null where id=:id"), {{QStringLiteral("id"), clientId}});
    open(orderId, p1);
    EXPECT_EQ(invoice(), IssueOutcome::Failed);
    EXPECT_EQ(dialogs.messages,
              (std::vector<Msg>{{Kind::Error, generalErrorText(QStringLiteral("klientai: laukas 'pavadinimas' neturi reikšmės (NULL)"))}}));
    EXPECT_EQ(counter(), 12);
    EXPECT_TRUE(preview.shown.isEmpty());

    // a current payment without a date: nothing at all
    dialogs.clear();
    // A current payment with no date fails silently, with no dialog at all.
    db().exec(QStringLiteral("update imokos set data=null where id=:id"), {{QStringLiteral("id"), p1}});
    open(orderId, p1);
    EXPECT_EQ(invoice(), IssueOutcome::Failed);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Every number the counter gives ends on exactly one invoice, whatever happens around it.
TEST_F(OrderInvoiceDb, EveryNumberGivenIsFoundExactlyOnce)
{
    // Starting at 1, numbers 1 to 5 are expected to be handed out by the end of this test.
    db().exec(QStringLiteral("update db_info set sask_nr=1"));
    ListInvoices list(db(), dialogs, preview.hook());
    ListInvoiceInput in;
    in.criteria.clientId = clientId;
    in.page.date = QDate(2025, 2, 3);
    // An answer is queued only when given, since a reprint of a typed number asks nothing. The
    // preview outcome is scripted per call.
    auto listInvoice = [&](std::optional<bool> answer, PreviewOutcome shown, const QString& typed = {}) {
        if (answer)
            dialogs.answerConfirm(*answer);
        preview.outcomes = {shown};
        in.page.typedNumber = typed;
        return list.SaskaitaKlientuiClick(in);
    };

    open(orderId, p1, QDate(2025, 1, 1), QDate(2025, 1, 31));
    dialogs.answerConfirm(true);
    EXPECT_EQ(invoice(), IssueOutcome::Issued);                                      // 1 on p1
    // Issuing from the invoice list consumes number 2 and logs it, even though the preview was
    // closed without printing.
    EXPECT_EQ(listInvoice(true, PreviewOutcome::Closed), IssueOutcome::Issued);      // 2 logged, not printed
    EXPECT_EQ(listInvoice(false, PreviewOutcome::Printed), IssueOutcome::Unnumbered);
    EXPECT_EQ(listInvoice(std::nullopt, PreviewOutcome::Printed, "2"), IssueOutcome::Reused); // reprint of 2
    // Number 3 is consumed even though the scripted printer failed.
    EXPECT_EQ(listInvoice(true, PreviewOutcome::Failed), IssueOutcome::Issued);      // 3, printer failed
    in.page.date = QDate();
    // With no page date the list fails before any number is taken.
    EXPECT_EQ(listInvoice(std::nullopt, PreviewOutcome::Printed), IssueOutcome::Failed);
    in.page.date = QDate(2025, 2, 3);
    {
        // The failing insert trigger exists only within this block. The failed issue must give
        // back its number.
        invfx::FailingTrigger t(db(), QStringLiteral("pvm_logas"), QStringLiteral("INSERT"));
        EXPECT_EQ(listInvoice(true, PreviewOutcome::Printed), IssueOutcome::Failed);
    }
    open(orderId, p2, QDate(2025, 2, 1), QDate(2025, 2, 28));
    {
        invfx::FailingTrigger t(db(), QStringLiteral("imokos"), QStringLiteral("UPDATE"));
        dialogs.answerConfirm(true);
        EXPECT_EQ(invoice(), IssueOutcome::Failed);
    }
    // Only numbers 1 to 3 were consumed, so neither trigger failure used up a number.
    EXPECT_EQ(counter(), 4);
    dialogs.answerConfirm(true);
    EXPECT_EQ(invoice(), IssueOutcome::Issued); // 4 on p2

    // two workstations invoice the same payment at once: one gets it
    const qint64 order2 = orderOn(QDate(2025, 3, 1));
    const QList<qint64> ids{payment(order2, QDate(2025, 3, 2), 10), payment(order2, QDate(2025, 3, 3), 20)};
    const ConnectionString cs = m_scratch->connection();
    std::vector<IssueOutcome> outcomes(2);
    std::vector<QStringList> said(2);
    std::vector<std::thread> workers;
    std::latch ready(2);
    for (int w = 0; w < 2; ++w)
        workers.emplace_back([&, w] {
            auto conn = Database::open(cs);
            ScriptedDialogs d;
            d.answerConfirm(true);
            InvoiceIssueRequest req;
            req.series = QStringLiteral("AG");
            req.record = [&](Database& x, const InvoiceNumber& n) {
                // The record step stamps both payments with series AG and the padded number given
                // to the request.
                StampPayments(x, ids, {QStringLiteral("AG"), n.padded, QVariant(), 1, QDate(2025, 3, 1)});
            };
            ready.arrive_and_wait();
            outcomes[size_t(w)] = IssueInvoice(*conn, d, req).outcome;
            said[size_t(w)] = d.texts(Kind::Warning);
        });
    for (auto& t : workers)
        t.join();
    // Sorting makes the check independent of which thread won.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<IssueOutcome>{IssueOutcome::Issued, IssueOutcome::Failed}));
    // Only the loser warns, with `kInvoiceAlreadyIssued`.
    EXPECT_EQ(said[0] + said[1], QStringList{kInvoiceAlreadyIssued});

    // numbers 1 … 5: each on one invoice's payments or in the log, never both, never twice
    QMap<QString, QStringList> found;
    // Grouping by number and counting distinct orders shows whether a number was stamped on
    // payments of more than one order.
    auto onPayments = db().query(QStringLiteral("select saskaita, count(distinct uid) from imokos where saskaita is not null group by saskaita"));
    for (int i = 0; i < onPayments->rowCount(); ++i) {
        EXPECT_EQ(onPayments->value(i, 1).toInt(), 1);
        found[onPayments->value(i, 0).toString()] << QStringLiteral("imokos");
    }
    auto logged = db().query(QStringLiteral("select saskaita from pvm_logas"));
    for (int i = 0; i < logged->rowCount(); ++i)
        found[logged->value(i, 0).toString().mid(3)] << QStringLiteral("pvm_logas");
    QMap<QString, QStringList> expected{{"00001", {"imokos"}}, {"00002", {"pvm_logas"}}, {"00003", {"pvm_logas"}},
                                        {"00004", {"imokos"}}, {"00005", {"imokos"}}};
    EXPECT_EQ(found, expected);
    // Five numbers were consumed in total, and number 00005 sits on both payments of the second
    // order.
    EXPECT_EQ(counter(), 6);
    EXPECT_EQ(count("imokos", "saskaita='00005'"), 2);
}

TEST_F(OrderInvoiceDb, LockedOrderIsInvoicedAllTheSame)
{
    // A locked order still gets numbered and its remarks updated, with no error dialog.
    db().exec(QStringLiteral("update uzsakymas set locked=1 where id=:id"), {{QStringLiteral("id"), orderId}});
    open(orderId, p1);
    dialogs.answerConfirm(true);
    EXPECT_EQ(invoice(), IssueOutcome::Issued);
    EXPECT_EQ(stamp(p1), "AG 00012 2025-01-10 KV7 1");
    EXPECT_EQ(orderValue("pastabos").toString(), QStringLiteral("Serija AG  Nr.  00012, sąsk. data: 2025 m. sausio  mėn. 10 d. "));
    EXPECT_TRUE(dialogs.texts(Kind::Error).isEmpty());
}

TEST_F(OrderInvoiceDb, FormalisingsInvoiceStepRunsTheInvoice)
{
    // The hook is attached before the order is opened. Calling it must stamp p1 and show exactly
    // one preview.
    attachClientInvoice(*rules, preview.hook());
    open(orderId, p1);
    dialogs.answerConfirm(true);
    rules->hooks.issueClientInvoice();
    EXPECT_EQ(stamp(p1), "AG 00012 2025-01-10 KV7 1");
    EXPECT_EQ(preview.shown.size(), 1);
}
