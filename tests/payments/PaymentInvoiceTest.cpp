/*
 * Tests InvoiceChosenPayments, which turns chosen rows of a payment list into one invoice. SetUp
 * adds a second order o6 of gama through pa with payment p13, and a contract for pa. It also fills
 * a request (method 1, receipt "KV1") and loads all of 2024 into a prepared list. rows() maps
 * payment ids to list positions, and invoice() runs the call with a preview that lays out the
 * report and keeps its text. Tests check the outcome, the dialog messages and the counter in
 * db_info. They also check the number and fields written to imokos, the remark added to each
 * order, and the preview text or PDF. The counter starts at 41, with three numbered payments.
 */
#include "PaymentsFixture.h"
#include "common/ScriptedDialogs.h"
#include "data/Dataset.h"
#include "invoicing/OrderInvoice.h"
#include "invoicing/TqrSaskaitaNew.h"
#include "payments/PaymentInvoice.h"
#include "payments/PaymentSearch.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportPainter.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qav;
using namespace qav::test;
using Msg = ScriptedDialogs::Message;
using K = Dialogs::Kind;

class PaymentInvoiceDb : public PaymentsDb {
protected:
    void SetUp() override
    {
        PaymentsDb::SetUp();
        if (IsSkipped())
            return;
        // a second order of gama through pa
        o6 = order(gama, pa, day(2024, 3, 20), 1);
        p13 = pay(o6, day(2024, 3, 20), 200, 0, 1);
        // pa's contract valid through 2024: 10 for classified ads, 15 for advertising, 5 for
        // services.
        db().exec(QStringLiteral("insert into sut_su_partn (pid, sid, nuo, iki, skelbimas, reklama, paslauga) "
                                 "values (:p, 3, :a, :b, 10, 15, 5)"),
                  {{QStringLiteral("p"), pa}, {QStringLiteral("a"), day(2024, 1, 1)}, {QStringLiteral("b"), day(2024, 12, 31)}});
        // The request's date, method and receipt are what a new invoice stamps onto every chosen
        // payment.
        request.invoiceDate = QDate(2024, 4, 30);
        request.method = 1;
        request.receipt = QStringLiteral("KV1");
        list = std::make_unique<Dataset>(&db());
        PreparePaymentList(*list);
        searchAll();
    }
    void searchAll()
    {
        PaymentSearchCriteria c;
        c.from = QDate(2024, 1, 1);
        c.to = QDate(2024, 12, 31);
        c.invoiceKind = PaymentInvoiceKind::Any;
        // Any lists numbered and unnumbered payments alike, so every id a test names has a row;
        // the ASSERT here ends only this helper.
        ASSERT_TRUE(RunPaymentSearch(*list, BuildPaymentSearch(c, db().like()), dialogs));
    }
    // list positions of payment ids, in the order given
    QList<int> rows(std::initializer_list<qint64> ids) const
    {
        // Positions follow the order of the ids given, not list order; an id absent from the list
        // adds nothing.
        QList<int> out;
        for (qint64 id : ids)
            for (int r = 0; r < list->recordCount(); ++r)
                if (list->idAt(r) == id)
                    out << r;
        return out;
    }
    IssueOutcome invoice(std::initializer_list<qint64> ids)
    {
        // The preview lays the report out, keeps its text in previews and reports the preview as
        // closed.
        return InvoiceChosenPayments(db(), dialogs, *list, rows(ids), request, [this](const report::Report& r) {
            const report::ReportPages pages = report::layoutReport(r);
            previews << pages.text();
            return PreviewOutcome::Closed;
        });
    }
    QString number(qint64 id) { return db().scalar(QStringLiteral("select saskaita from imokos where id=:i"), {{QStringLiteral("i"), id}}).toString(); }
    QString remarks(qint64 order) { return db().scalar(QStringLiteral("select pastabos from uzsakymas where id=:i"), {{QStringLiteral("i"), order}}).toString(); }
    // db_info.sask_nr is the invoice counter read back after each run.
    int counter() { return scalar(QStringLiteral("select sask_nr from db_info")).toInt(); }
    // Blank numbers are not counted as numbered.
    int numbered() { return scalar(QStringLiteral("select count(*) from imokos where saskaita is not null and saskaita<>''")).toInt(); }

    qint64 o6 = 0, p13 = 0;
    PaymentInvoiceRequest request;
    std::unique_ptr<Dataset> list;
    ScriptedDialogs dialogs;
    QStringList previews;
};

TEST_F(PaymentInvoiceDb, YesStampsExactlyTheChosenRowsAndEachOrdersRemarks)
{
    dialogs.answerConfirm(true);
    // p6 and p7 belong to o3 and p13 to o6, both through pa.
    EXPECT_EQ(invoice({p[6], p[7], p13}), IssueOutcome::Issued);
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{K::Confirm, kAskUseInvoiceNumber}}));
    // The invoice takes the counter's value 41 as number 0041 and the counter moves to 42.
    EXPECT_EQ(counter(), 42);
    auto r = db().query(QStringLiteral("select id, serija, saskaita, sask_data, mok_budas, kvitas from imokos where saskaita='0041' order by id"));
    ASSERT_EQ(r->rowCount(), 3);
    EXPECT_EQ(r->value(0, 0).toLongLong(), p[6]);
    EXPECT_EQ(r->value(1, 0).toLongLong(), p[7]);
    EXPECT_EQ(r->value(2, 0).toLongLong(), p13);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r->value(i, 1).toString(), QStringLiteral("AA"));
        EXPECT_EQ(r->value(i, 3).toDateTime(), day(2024, 4, 30));
        EXPECT_EQ(r->value(i, 4).toInt(), 1);
        EXPECT_EQ(r->value(i, 5).toString(), QStringLiteral("KV1"));
    }
    EXPECT_EQ(numbered(), 3 + 3); // 0005, 0006, 0007 and 0041 three times
    const QString line = QStringLiteral("Serija AA  Nr.  0041, sąsk. data: 2024 m. balandžio  mėn. 30 d. ");
    // Each order on the invoice gets the same remark; o1 is not on it and stays empty.
    EXPECT_EQ(remarks(o3), line);
    EXPECT_EQ(remarks(o6), line);
    EXPECT_EQ(remarks(o1), QString());
    // One preview per issued invoice, naming the series and number, the partner, the payment terms
    // and the receipt.
    ASSERT_EQ(previews.size(), 1);
    const QString t = previews.first();
    for (const char* s : {"Serija AA  Nr.  0041", "Tarpininkas A", "Mokėjimo sąlygos: PAVEDIMU", "Kvitas: KV1", "Vadybininkė Ona Onaitė"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s;
}

TEST_F(PaymentInvoiceDb, RefusalsTakeNoNumber)
{
    struct Case {
        const char* name;
        std::vector<qint64> ids;
        qint64 partnerChoice;
        bool repeat;
        std::vector<Msg> messages;
    };
    const Case cases[] = {
        {"already invoiced", {p[1], p[2]}, 0, false, {{K::Warning, QStringLiteral("Sąskaita jau buvo išrašyta...")}}},
        {"two clients", {p[1], p[4]}, 0, false, {{K::Error, kMixedBuyers}}},
        {"two partners", {p[6], p[9]}, 0, false, {{K::Error, kMixedBuyers}}},
        {"client's own order under a partner", {p[1]}, pa, false, {{K::Error, kMixedBuyers}}},
        {"partner's order without one", {p[4], p[6]}, 0, false, {{K::Error, kMixedBuyers}}},
        {"repeat of two numbers", {p[1], p[2]}, 0, true, {{K::Warning, kRepeatNeedsOneInvoice}}},
        {"repeat without a number", {p[2], p[1]}, 0, true, {{K::Warning, QStringLiteral("Nebėra ką spausdinti....")}}},
        {"nothing chosen", {}, 0, false, {{K::Warning, QStringLiteral("Nebėra ką spausdinti....")}}},
    };
    // Every refusal must take no number and show exactly its message; the checks after the loop
    // cover all cases together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are cleared per case so each case is compared on its own.
        dialogs.clear();
        // partnerChoice and repeat would carry over between cases, so both are set each time.
        request.partnerChoice = c.partnerChoice;
        request.repeat = c.repeat;
        QList<int> chosen;
        for (qint64 id : c.ids)
            chosen << rows({id});
        // No preview callback is given; no refusal reaches a preview.
        EXPECT_EQ(InvoiceChosenPayments(db(), dialogs, *list, chosen, request, {}), IssueOutcome::Failed);
        EXPECT_EQ(dialogs.messages, c.messages);
    }
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(numbered(), 3);
    EXPECT_EQ(remarks(o1), QString());

    // a closed list does nothing
    list->close();
    dialogs.clear();
    // A closed list fails silently even with a row index passed.
    EXPECT_EQ(InvoiceChosenPayments(db(), dialogs, *list, {0}, request, {}), IssueOutcome::Failed);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PaymentInvoiceDb, BlankNumberIsInvoiceableAndNoWritesNothing)
{
    // Answering no gives an invoice without a number: a preview only, with nothing written.
    dialogs.answerConfirm(false);
    EXPECT_EQ(invoice({p[1], p[3]}), IssueOutcome::Unnumbered);
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(numbered(), 3);
    EXPECT_EQ(remarks(o1), QString());
    ASSERT_EQ(previews.size(), 1);
    // Without a number the preview has nothing after "Nr.".
    EXPECT_FALSE(previews.first().contains(QStringLiteral("Nr.  ")));

    dialogs.answerConfirm(true);
    // The earlier run left the counter at 41, so this invoice again takes 0041 for both payments.
    EXPECT_EQ(invoice({p[1], p[3]}), IssueOutcome::Issued);
    EXPECT_EQ(number(p[1]), QStringLiteral("0041"));
    EXPECT_EQ(number(p[3]), QStringLiteral("0041"));
    EXPECT_EQ(remarks(o1), QStringLiteral("Serija AA  Nr.  0041, sąsk. data: 2024 m. balandžio  mėn. 30 d. "));
}

TEST_F(PaymentInvoiceDb, BuyerIsTheChosenPartnerTheFirstRowsOrTheClient)
{
    struct Case {
        const char* name;
        qint64 choice;
        std::vector<qint64> ids;
        const char* buyer;
        const char* notBuyer;
    };
    const Case cases[] = {
        {"drop-down", pa, {p[6]}, "Tarpininkas A", "Gama"},
        {"first row's partner", 0, {p[7], p[6]}, "Tarpininkas A", "Gama"},
        {"no partner: the client", 0, {p[4]}, "Beta 50%_x", "Tarpininkas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        previews.clear();
        request.partnerChoice = c.choice;
        // Answering no keeps every case unnumbered, so p6 is not already invoiced when the next
        // case chooses it.
        dialogs.answerConfirm(false);
        QList<int> chosen;
        for (qint64 id : c.ids)
            chosen << rows({id});
        // The outcome is not checked; only the buyer named in the preview matters.
        InvoiceChosenPayments(db(), dialogs, *list, chosen, request, [this](const report::Report& r) {
            previews << report::layoutReport(r).text();
            return PreviewOutcome::Closed;
        });
        ASSERT_EQ(previews.size(), 1);
        // The buyer is the drop-down partner when one is chosen, else the first chosen row's
        // partner, else the client.
        EXPECT_TRUE(previews.first().contains(QString::fromUtf8(c.buyer)));
        EXPECT_FALSE(previews.first().contains(QString::fromUtf8(c.notBuyer)));
    }
}

TEST_F(PaymentInvoiceDb, ContractMessagesInformOnly)
{
    dialogs.answerConfirm(false);
    // With a valid contract only the confirm question is asked.
    invoice({p[6]});
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{K::Confirm, kAskUseInvoiceNumber}}));

    // Without an advertising rate a warning comes first, then the same question.
    db().exec(QStringLiteral("update sut_su_partn set reklama=null"));
    dialogs.clear();
    dialogs.answerConfirm(false);
    invoice({p[6]});
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{K::Warning, kNoAdvertisingRate}, {K::Confirm, kAskUseInvoiceNumber}}));

    // the partner's taikytiAN 0: no check
    db().exec(QStringLiteral("delete from sut_su_partn"));
    db().exec(QStringLiteral("update klientai set taikytiAN=0 where id=:i"), {{QStringLiteral("i"), pa}});
    dialogs.clear();
    dialogs.answerConfirm(false);
    invoice({p[6]});
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{K::Confirm, kAskUseInvoiceNumber}}));

    // Back at 1 with no contract there is an error, yet the invoice is still issued after yes.
    db().exec(QStringLiteral("update klientai set taikytiAN=1 where id=:i"), {{QStringLiteral("i"), pa}});
    dialogs.clear();
    dialogs.answerConfirm(true);
    EXPECT_EQ(invoice({p[6]}), IssueOutcome::Issued);
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{K::Error, kNoPartnerContract}, {K::Confirm, kAskUseInvoiceNumber}}));
    // Four calls, four previews: informing messages never stop the preview.
    EXPECT_EQ(previews.size(), 4);
}

// Each line takes the agency discount of its own order's partner, whatever order the
// order window has open.
TEST_F(PaymentInvoiceDb, LinesTakeTheirOwnOrdersPartner)
{
    // pb's contract: 4 for classified ads, 6 for advertising.
    db().exec(QStringLiteral("insert into sut_su_partn (pid, sid, nuo, iki, skelbimas, reklama) values (:p, 3, :a, :b, 4, 6)"),
              {{QStringLiteral("p"), pb}, {QStringLiteral("a"), day(2024, 1, 1)}, {QStringLiteral("b"), day(2024, 12, 31)}});
    TqrSaskaitaNew t;
    t.company = CompanyDetails::load(db());
    // Each line's percentage comes from its own order's partner and that partner's contract.
    t.openLinesOwnPartner(db(), QStringLiteral("select * from imokos where id in (:a, :b, :c, :d) order by id"),
                          {{QStringLiteral("a"), p[6]}, {QStringLiteral("b"), p[7]}, {QStringLiteral("c"), p[8]}, {QStringLiteral("d"), p[1]}});
    auto lines = t.lines();
    ASSERT_EQ(lines->rowCount(), 4);
    const int cAnpr = lines->columnIndex(QStringLiteral("anpr"));
    const int cAn = lines->columnIndex(QStringLiteral("an"));
    // p1 (no partner), p6 (pa, advertising), p7 (pa, ads), p8 (pb, advertising)
    EXPECT_DOUBLE_EQ(lines->value(0, cAnpr).toDouble(), 0);
    EXPECT_DOUBLE_EQ(lines->value(1, cAnpr).toDouble(), 15);
    EXPECT_DOUBLE_EQ(lines->value(1, cAn).toDouble(), 60);
    EXPECT_DOUBLE_EQ(lines->value(2, cAnpr).toDouble(), 10);
    EXPECT_DOUBLE_EQ(lines->value(2, cAn).toDouble(), 9);
    // p8 is advertising through pb: 6 % of 80 is 4.8.
    EXPECT_DOUBLE_EQ(lines->value(3, cAnpr).toDouble(), 6);
    EXPECT_DOUBLE_EQ(lines->value(3, cAn).toDouble(), 4.8);
}

TEST_F(PaymentInvoiceDb, RepeatShowsTheInvoiceAsIssued)
{
    // The stored series, method and receipt differ from the request, so the preview shows which
    // set is used.
    db().exec(QStringLiteral("update imokos set serija='ZZ', mok_budas=0, kvitas='R-7' where id=:i"), {{QStringLiteral("i"), p[8]}});
    // The list is searched again so its rows carry the new values.
    searchAll();
    request.repeat = true;
    // Repeat reuses the stored number 0007 without asking, and leaves the counter and the order's
    // remarks untouched.
    EXPECT_EQ(invoice({p[8]}), IssueOutcome::Reused);
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(previews.size(), 1);
    const QString t = previews.first();
    // The date shown is the stored invoice date, not the request's.
    for (const char* s : {"Serija ZZ  Nr.  0007", "2024 m. kovo  mėn. 6 d.", "GRYNAIS", "Kvitas: R-7", "Tarpininkas B"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("balandžio")));
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(remarks(o4), QString());
}

// Two workstations with the same rows on their lists: one invoice, the other refused,
// and the counter moves once.
TEST_F(PaymentInvoiceDb, TwoProcessesOnTheSameRowsGiveOneInvoice)
{
    // A second connection with its own list, as another workstation would have.
    auto other = m_scratch->openAnother();
    Dataset otherList(other.get());
    PreparePaymentList(otherList);
    PaymentSearchCriteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 12, 31);
    ScriptedDialogs otherDialogs;
    ASSERT_TRUE(RunPaymentSearch(otherList, BuildPaymentSearch(c, other->like()), otherDialogs));
    QList<int> otherRows;
    // Row positions are looked up in the other list itself.
    for (int r = 0; r < otherList.recordCount(); ++r)
        if (otherList.idAt(r) == p[6] || otherList.idAt(r) == p[7])
            otherRows << r;
    ASSERT_EQ(otherRows.size(), 2);

    dialogs.answerConfirm(true);
    // The first process issues 0041 and moves the counter to 42.
    EXPECT_EQ(invoice({p[6], p[7]}), IssueOutcome::Issued);
    otherDialogs.answerConfirm(true);
    // The second finds the rows numbered meanwhile and is refused with a warning, taking no
    // number.
    EXPECT_EQ(InvoiceChosenPayments(*other, otherDialogs, otherList, otherRows, request, {}), IssueOutcome::Failed);
    EXPECT_TRUE(otherDialogs.contains(K::Warning, kInvoiceAlreadyIssued));
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(number(p[6]), QStringLiteral("0041"));
    EXPECT_EQ(number(p[7]), QStringLiteral("0041"));
    EXPECT_EQ(remarks(o3), QStringLiteral("Serija AA  Nr.  0041, sąsk. data: 2024 m. balandžio  mėn. 30 d. "));
    // the next invoice takes the next number: no gap
    dialogs.answerConfirm(true);
    // The refused run took no number, so this one gets 0042.
    EXPECT_EQ(invoice({p[9]}), IssueOutcome::Issued);
    EXPECT_EQ(number(p[9]), QStringLiteral("0042"));
}

TEST_F(PaymentInvoiceDb, FailureRollsEverythingBackWithoutPreview)
{
    // the remark cannot be written
    db().exec(QStringLiteral("drop view uzsakymai_view"));
    // Without pastabos the remark write fails after a number has been taken.
    db().exec(QStringLiteral("alter table uzsakymas drop column pastabos"));
    dialogs.answerConfirm(true);
    // Every write, the counter included, is undone, no preview is shown, and one error is
    // reported.
    EXPECT_EQ(invoice({p[6], p[7]}), IssueOutcome::Failed);
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(numbered(), 3);
    EXPECT_TRUE(previews.isEmpty());
    ASSERT_EQ(dialogs.texts(K::Error).size(), 1);
}

TEST_F(PaymentInvoiceDb, FiveThousandChosenPayments)
{
    // A recursive CTE inserts 5000 unnumbered payments of o1, each of sum 1, all on one day.
    db().exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<5000) "
                             "insert into imokos (uid, data, suma, suman, anpr, an, detales_tipas, sid, dienu_sk, sumoketa, sumoketa_suma, mok_budas) "
                             "select :u, :d, 1, 0, 0, 0, 0, 3, 1, 0, 0, 1 from n"),
              {{QStringLiteral("u"), o1}, {QStringLiteral("d"), day(2024, 6, 1)}});
    PaymentSearchCriteria c;
    c.from = QDate(2024, 6, 1);
    c.to = QDate(2024, 6, 1);
    // Searching that single day lists exactly the 5000 new rows.
    ASSERT_TRUE(RunPaymentSearch(*list, BuildPaymentSearch(c, db().like()), dialogs));
    ASSERT_EQ(list->recordCount(), 5000);
    QList<int> all;
    for (int r = 0; r < 5000; ++r)
        all << r;
    dialogs.answerConfirm(true);
    // All 5000 rows go into one call; each gets 0041 and o1 gets a single remark.
    EXPECT_EQ(InvoiceChosenPayments(db(), dialogs, *list, all, request, {}), IssueOutcome::Issued);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from imokos where saskaita='0041'")).toInt(), 5000);
    EXPECT_EQ(remarks(o1), QStringLiteral("Serija AA  Nr.  0041, sąsk. data: 2024 m. balandžio  mėn. 30 d. "));
}

// The invoice of three chosen payments of two orders through a partner, as a PDF
// (kept in $QAV_KEEP_PDF when set, to look at).
TEST_F(PaymentInvoiceDb, PdfOfThreePaymentsOfTwoOrders)
{
    QTemporaryDir dir;
    QString path;
    dialogs.answerConfirm(true);
    InvoiceChosenPayments(db(), dialogs, *list, rows({p[6], p[7], p13}), request, [&](const report::Report& r) {
        const report::ReportPages pages = report::layoutReport(r);
        // clippedTexts lists texts that did not fit their boxes in the layout; it must be empty.
        EXPECT_TRUE(pages.clippedTexts.isEmpty()) << pages.clippedTexts.join(u'|').toStdString();
        path = dir.filePath(QStringLiteral("saskaita_is_imoku.pdf"));
        EXPECT_TRUE(report::writePdf(pages, path));
        return PreviewOutcome::Closed;
    });
    ASSERT_FALSE(path.isEmpty());
    QProcess p;
    // pdftotext -layout writes the PDF's text to standard output; simplified() then collapses runs
    // of spaces, so the expected strings use single spaces.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    // The totals line is matched whole, so every column's sum is checked in order.
    for (const char* s : {"Serija AA Nr. 0041", "Tarpininkas A", "Iš viso EUR: 10,00 99,00 591,00 124,11 715,11"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    const QString keep = qEnvironmentVariable("QAV_KEEP_PDF");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        // Any earlier copy is removed first because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(keep + QStringLiteral("/saskaita_is_imoku.pdf"));
        QFile::copy(path, keep + QStringLiteral("/saskaita_is_imoku.pdf"));
    }
}
