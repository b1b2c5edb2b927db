#pragma once
#include "invoicing/InvoiceNumbers.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <exception>
#include <functional>

// Issuing an invoice number: the one entry point every invoice that may use a new
// number goes through (the order window's invoice, the orders list's invoices, the
// payments window's invoice).
//
//   InvoiceIssueRequest req;
//   req.series = CurrentUser().invoiceSeries;
//   req.record = [&](Database& db, const InvoiceNumber& n) {   // e.g. a payments invoice
//       StampPayments(db, shownPaymentIds, {req.series, n.padded, receipt, method, invoiceDate});
//       AppendInvoiceRemark(db, orderId, n.line, invoiceDate);
//   };
//   IssuedInvoice r = IssueInvoice(db, dialogs, req);
//   if (r.outcome != IssueOutcome::Failed) { labels.numberLine = r.number.line; preview(report); }
//
// Call it after every check has passed and every line is known, right before the
// preview. It decides the number and, for a fresh number, records the invoice in the
// same transaction that takes the number:
//   - a typed number (request.typedNumber not blank) is reused: no question, the counter
//     is untouched; it must be a whole number below the counter (db_info.sask_nr), else
//     an error and nothing happens (the counter would give it again later). Nothing is
//     recorded: the caller logs a reused number when it is printed.
//   - otherwise kAskUseInvoiceNumber is asked (unless request.ask is false, e.g. a
//     payments window that asked already). No: no number (empty line, "B/N"), nothing
//     written. Yes: ONE transaction takes the number, formats it with sask_sud_sk read
//     inside it, checks that no payment and no log row carries that number already
//     (a counter set back by hand), and runs request.record (the stamp on the payments,
//     or the log row); then commits.
// Any failure inside rolls the whole transaction back (the counter too) and is shown to
// the user: InvoiceRefused as a warning with its own text, any other failure as the
// general error. The result is then Failed: the caller shows no preview. An issued
// invoice stays issued whatever the preview does afterwards; numbers are never given back.
namespace qav {

class Database;
class Dialogs;

// Thrown by a record step to refuse the invoice with a warning (the issue rolls back).
class InvoiceRefused : public std::exception {
public:
    explicit InvoiceRefused(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The warning when a payment shown on the invoice got a number meanwhile.
inline const QString kInvoiceAlreadyIssued = QStringLiteral("Sąskaita jau buvo išrašyta...");
// The warning when the counter gives a number that is already on a payment or logged.
QString InvoiceNumberUsedText(const QString& padded);
// The error when a typed number is not below the counter.
QString TypedNumberNotGivenText(qint64 typed, qint64 counter);

struct InvoiceIssueRequest {
    QString series;          // CurrentUser.invoiceSeries
    QString typedNumber;     // "Spausdinamos/ spausdintos sąskaitos Nr.:"; blank = none
    bool ask = true;         // ask kAskUseInvoiceNumber before taking a number
    // Runs inside the issue transaction with the fresh number (line, text, padded, N
    // filled). Throw InvoiceRefused or DbError to refuse: everything rolls back.
    std::function<void(Database&, const InvoiceNumber&)> record;
};

enum class IssueOutcome {
    Issued,     // a fresh number taken and recorded
    Reused,     // the typed number
    Unnumbered, // the user declined: "B/N"
    Failed,     // nothing issued; the user was told why; show no preview
};

struct IssuedInvoice {
    IssueOutcome outcome = IssueOutcome::Failed;
    InvoiceNumber number;
    bool hasNumber() const { return outcome == IssueOutcome::Issued || outcome == IssueOutcome::Reused; }
};

IssuedInvoice IssueInvoice(Database& db, Dialogs& dialogs, const InvoiceIssueRequest& request);

// ---- record steps ----

// What an invoice stamps on its payments.
struct PaymentStamp {
    QString series;
    QString number;      // the padded number
    QVariant receipt;    // kvitas
    QVariant method;     // mok_budas
    QDate invoiceDate;   // sask_data
};
// Stamps exactly these payments, each of which must still be without a number (null or
// blank); otherwise throws InvoiceRefused(kInvoiceAlreadyIssued).
void StampPayments(Database& db, const QList<qint64>& paymentIds, const PaymentStamp& stamp);

// Appends the invoice to the order's remarks: number line + ", sąsk. data: " + the long
// date line, after the remarks and a line feed + carriage return (alone when the remarks
// are blank). One bound update of the stored remarks.
void AppendInvoiceRemark(Database& db, qint64 orderId, const QString& numberLine, const QDate& invoiceDate);

// The VAT invoice log row of a list invoice.
struct ListInvoiceLogEntry {
    qint64 orderId = 0;          // the list's current row; 0 without one
    qint64 buyerId = 0;          // the invoice's buyer
    double amount = 0;           // Σ suma of the lines
    QDate date;                  // the invoice date
    QList<qint64> listOrderIds;  // the list's rows in order: the first fifteen are logged
};
// Writes the log row under the number text; true when written, false when that number
// text is logged already.
bool LogListInvoice(Database& db, const ListInvoiceLogEntry& e, const QString& numberText);

} // namespace qav
