/*
 * Exercises IssueInvoice. It takes an invoice number from the db_info counter or from a typed
 * number, asks for confirmation when needed, and runs the caller's record step. The table test
 * resets the log, the payments and the counter for each case. It then checks the outcome, both
 * number texts, the counter, the dialogs and whether the record's row survived. The second test
 * has another connection stamp a payment before StampPayments runs inside the record step.
 */
#include "InvoiceFixture.h"
#include "TestTriggers.h"
#include "data/Error.h"
#include "invoicing/InvoiceIssue.h"

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

namespace {

class IssueInvoiceDb : public invfx::InvoiceFixture {
protected:
    // Inserts a payment of 10 on a new January order, optionally with an invoice number, so that
    // number counts as already used on a payment.
    qint64 pay(const QVariant& number = {})
    {
        const qint64 order = orderOn(QDate(2025, 1, 10));
        return insert("imokos", {{"uid", order}, {"data", QDateTime(QDate(2025, 1, 15), QTime(0, 0))}, {"suma", 10}, {"saskaita", number}});
    }
};

} // namespace

TEST_F(IssueInvoiceDb, OneTransactionTakesTheNumberAndRecordsTheInvoice)
{
    // Ok lets the record finish, DbFails throws a database error and Refuses throws
    // InvoiceRefused. Both throws come after the record has written its log row.
    enum class Record { Ok, DbFails, Refuses };
    // A null counter is taken as 1: the number is 00001, padded to five digits, and the counter
    // moves to 2. A typed 7 below the counter 8 is reused without a question and padded to four
    // digits. A typed 8, equal to the counter, is refused as not yet given.
    const struct {
        const char* name;
        QVariant counter;
        int digits;
        QString typed;
        std::optional<bool> answer;
        Record record;
        QString usedInLog, usedOnPayment;
        IssueOutcome outcome;
        QString line, text;
        int counterAfter;
        std::vector<Msg> messages;
        bool recorded;
    } cases[] = {
        {"null counter gives 1", QVariant(), 5, "", true, Record::Ok, "", "", IssueOutcome::Issued, "Serija AG  Nr.  00001", "AG 00001", 2,
         {{Kind::Confirm, kAskUseInvoiceNumber}}, true},
        {"declined", 8, 5, "", false, Record::Ok, "", "", IssueOutcome::Unnumbered, "", "B/N", 8, {{Kind::Confirm, kAskUseInvoiceNumber}}, false},
        {"typed below the counter", 8, 4, " 7 ", std::nullopt, Record::Ok, "", "", IssueOutcome::Reused, "Serija AG  Nr.  0007", "AG 0007", 8, {}, false},
        {"typed not given yet", 8, 4, "8", std::nullopt, Record::Ok, "", "", IssueOutcome::Failed, "", "B/N", 8,
         {{Kind::Error, TypedNumberNotGivenText(8, 8)}}, false},
        {"typed not a number", 8, 4, "7a", std::nullopt, Record::Ok, "", "", IssueOutcome::Failed, "", "B/N", 8,
         {{Kind::Error, QStringLiteral("Sąskaitos Nr. \"7a\" turi būti teigiamas sveikasis skaičius.")}}, false},
        {"record fails", 8, 5, "", true, Record::DbFails, "", "", IssueOutcome::Failed, "", "B/N", 8,
         {{Kind::Confirm, kAskUseInvoiceNumber}, {Kind::Error, generalErrorText(QStringLiteral("diskas pilnas"))}}, false},
        {"record refuses", 8, 5, "", true, Record::Refuses, "", "", IssueOutcome::Failed, "", "B/N", 8,
         {{Kind::Confirm, kAskUseInvoiceNumber}, {Kind::Warning, kInvoiceAlreadyIssued}}, false},
        {"counter set back: logged", 8, 5, "", true, Record::Ok, "XY 00008", "", IssueOutcome::Failed, "", "B/N", 8,
         {{Kind::Confirm, kAskUseInvoiceNumber}, {Kind::Warning, InvoiceNumberUsedText("00008")}}, false},
        {"counter set back: on a payment", 8, 5, "", true, Record::Ok, "", "00008", IssueOutcome::Failed, "", "B/N", 8,
         {{Kind::Confirm, kAskUseInvoiceNumber}, {Kind::Warning, InvoiceNumberUsedText("00008")}}, false},
        {"other numbers are no obstacle", 8, 5, "", true, Record::Ok, "AG 00080", "000080", IssueOutcome::Issued, "Serija AG  Nr.  00008",
         "AG 00008", 9, {{Kind::Confirm, kAskUseInvoiceNumber}}, true},
        {"typed, digit count outside 4 to 8", 8, 3, "7", std::nullopt, Record::Ok, "", "", IssueOutcome::Failed, "", "B/N", 8,
         {{Kind::Error, generalErrorText(QStringLiteral("Sąskaitos numerio ženklų skaičius nustatymuose turi būti nuo 4 iki 8 (dabar 3)."))}},
         false},
        {"digit count outside 4 to 8", 8, 9, "", true, Record::Ok, "", "", IssueOutcome::Failed, "", "B/N", 8,
         {{Kind::Confirm, kAskUseInvoiceNumber},
          {Kind::Error, generalErrorText(QStringLiteral("Sąskaitos numerio ženklų skaičius nustatymuose turi būti nuo 4 iki 8 (dabar 9)."))}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("delete from pvm_logas"));
        db().exec(QStringLiteral("delete from imokos"));
        // Digit counts of 3 and 9 both fail. With a typed number the check comes before any
        // question; with the counter it comes after the confirmation.
        db().exec(QStringLiteral("update db_info set sask_nr=:n, sask_sud_sk=:d"), {{QStringLiteral("n"), c.counter}, {QStringLiteral("d"), c.digits}});
        // A number already in use blocks only when its digits match. XY 00008 in the log or 00008
        // on a payment stops 00008 whatever the series, while AG 00080 and 000080 do not.
        if (!c.usedInLog.isEmpty())
            db().exec(QStringLiteral("insert into pvm_logas (saskaita) values (:s)"), {{QStringLiteral("s"), c.usedInLog}});
        if (!c.usedOnPayment.isEmpty())
            pay(c.usedOnPayment);
        dialogs.clear();
        if (c.answer)
            dialogs.answerConfirm(*c.answer);
        InvoiceIssueRequest req;
        req.series = QStringLiteral("AG");
        req.typedNumber = c.typed;
        bool recorded = false;
        // The log row is written first, so a later throw shows the rollback: the row is gone and
        // the counter is unchanged.
        req.record = [&](Database& d, const InvoiceNumber& n) {
            d.exec(QStringLiteral("insert into pvm_logas (saskaita, komentaras) values (:s, 'įrašas')"), {{QStringLiteral("s"), n.text}});
            if (c.record == Record::DbFails)
                throw DbError(QStringLiteral("diskas pilnas"));
            if (c.record == Record::Refuses)
                throw InvoiceRefused(kInvoiceAlreadyIssued);
            recorded = true;
        };
        const IssuedInvoice r = IssueInvoice(db(), dialogs, req);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.number.line, c.line);
        EXPECT_EQ(r.number.text, c.text);
        // The counter advances only when a counter number is issued: 1 goes to 2 and 8 goes to 9.
        EXPECT_EQ(counter(), c.counterAfter);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(recorded, c.recorded);
        // what the record wrote stays only when the invoice was issued
        EXPECT_EQ(count("pvm_logas", "komentaras='įrašas'"), c.recorded ? 1 : 0);
    }
}

TEST_F(IssueInvoiceDb, StampRefusesPaymentsInvoicedMeanwhile)
{
    // The counter is 3. a and b have no number, and blank has only spaces.
    db().exec(QStringLiteral("update db_info set sask_nr=3"));
    const qint64 a = pay(), b = pay(), blank = pay(QStringLiteral("  "));
    // another workstation stamps b after this one read its lines
    auto other = m_scratch->openAnother();
    // The other connection stamps b in its own session, so when StampPayments runs, b already
    // carries a number.
    other->exec(QStringLiteral("update imokos set serija='XX', saskaita='00002' where id=:id"), {{QStringLiteral("id"), b}});
    InvoiceIssueRequest req;
    req.series = QStringLiteral("AG");
    req.ask = false;
    req.record = [&](Database& d, const InvoiceNumber& n) {
        StampPayments(d, {a, b}, {QStringLiteral("AG"), n.padded, QStringLiteral("K"), 1, QDate(2025, 2, 1)});
    };
    // The Failed outcome leaves the counter at 3 and a unstamped; only b carries a number.
    EXPECT_EQ(IssueInvoice(db(), dialogs, req).outcome, IssueOutcome::Failed);
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Warning, kInvoiceAlreadyIssued}}));
    EXPECT_EQ(counter(), 3);
    EXPECT_EQ(count("imokos", "saskaita is not null and trim(saskaita) <> ''"), 1);

    // a blank number counts as none
    req.record = [&](Database& d, const InvoiceNumber& n) {
        // Stamping a and the blank payment succeeds. Both get 00003 with series AG, receipt K and
        // payment method 1, and the counter goes to 4.
        StampPayments(d, {a, blank}, {QStringLiteral("AG"), n.padded, QStringLiteral("K"), 1, QDate(2025, 2, 1)});
    };
    EXPECT_EQ(IssueInvoice(db(), dialogs, req).outcome, IssueOutcome::Issued);
    EXPECT_EQ(count("imokos", "saskaita='00003' and serija='AG' and kvitas='K' and mok_budas=1"), 2);
    EXPECT_EQ(counter(), 4);
}
