/*
 * Numbers and records invoices. IssueInvoice either accepts a typed number that the counter has
 * already passed, or takes the counter's next number inside a transaction, refuses it when a
 * payment or log row already carries it, lets the caller record the invoice and commits. Every
 * failure is shown through dialogs and returns a default result. StampPayments writes an invoice's
 * series, number and dates onto payments that have no number yet. AppendInvoiceRemark adds the
 * number line to an order's remarks, and LogListInvoice passes a list invoice to the VAT log.
 */
#include "invoicing/InvoiceIssue.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "invoicing/InvoiceLabels.h"
#include <limits>

namespace qav {

QString InvoiceNumberUsedText(const QString& padded)
{
    return QStringLiteral("Sąskaitos numeris %1 jau panaudotas: sąskaitų skaitiklis atsuktas atgal. "
                          "Sąskaita neišrašyta; pataisykite skaitiklį nustatymuose.")
        .arg(padded);
}

QString TypedNumberNotGivenText(qint64 typed, qint64 counter)
{
    return QStringLiteral("Sąskaitos Nr. %1 dar neišduotas (kitas numeris bus %2): tokį numerį vėliau gautų kita sąskaita. "
                          "Nurodykite jau išrašytos sąskaitos numerį arba palikite laukelį tuščią.")
        .arg(typed)
        .arg(counter);
}

namespace {

// The counter's next number (a null counter counts as 1).
qint64 nextInvoiceNumber(Database& db)
{
    // Reads the db_info row with the smallest id, so a single row serves as the counter even when
    // the table holds more than one.
    const QVariant v = db.scalar(QStringLiteral("SELECT sask_nr FROM db_info WHERE id = (SELECT min(id) FROM db_info)"));
    return v.isNull() || !v.isValid() ? 1 : v.toLongLong();
}

// A number is used when a payment carries it (any series) or a log row ends in it.
bool numberUsed(Database& db, const QString& padded)
{
    // the padded number holds digits only: no LIKE wildcard but the leading one
    const Params p{{QStringLiteral("p"), padded}, {QStringLiteral("tail"), QStringLiteral("% ") + padded}};
    // A payment matches on its trimmed number. A log row matches either exactly or by ending in a
    // space followed by the padded number, as when a series comes first.
    return db.scalar(QStringLiteral("SELECT count(*) FROM imokos WHERE trim(saskaita) = :p"), p).toLongLong() > 0
        || db.scalar(QStringLiteral("SELECT count(*) FROM pvm_logas WHERE saskaita = :p OR saskaita LIKE :tail"), p).toLongLong() > 0;
}

// sask_sud_sk; outside 4 to 8 the number would print empty and a stamped payment would
// look as if it had none.
int checkedDigits(Database& db)
{
    const int digits = InvoiceNumberDigits(db);
    if (digits < 4 || digits > 8)
        throw DbError(QStringLiteral("Sąskaitos numerio ženklų skaičius nustatymuose turi būti nuo 4 iki 8 (dabar %1).").arg(digits));
    return digits;
}

} // namespace

IssuedInvoice IssueInvoice(Database& db, Dialogs& dialogs, const InvoiceIssueRequest& request)
{
    IssuedInvoice r;
    InvoiceNumber& n = r.number;
    const QString typed = request.typedNumber.trimmed();
    try {
        if (!typed.isEmpty()) {
            bool ok = false;
            const qint64 value = typed.toLongLong(&ok);
            // The upper bound is int's maximum because the number is stored in an int field.
            if (!ok || value < 1 || value > std::numeric_limits<int>::max()) {
                dialogs.error(QStringLiteral("Sąskaitos Nr. \"%1\" turi būti teigiamas sveikasis skaičius.").arg(typed));
                return r;
            }
            const qint64 counter = nextInvoiceNumber(db);
            // A typed number must be below the counter. With the counter at 5, typing 5 is
            // refused, since the counter would later hand 5 to another invoice.
            if (value >= counter) {
                dialogs.error(TypedNumberNotGivenText(value, counter));
                return r;
            }
            // A reused number is only formatted. No transaction, no used-number check and no
            // record callback run, and the counter is left as it is.
            const int digits = checkedDigits(db);
            n.number = int(value);
            n.padded = FormatInvoiceNumber(digits, value);
            n.line = InvoiceNumberLine(request.series, n.padded);
            n.text = InvoiceNumberText(request.series, n.padded);
            r.outcome = IssueOutcome::Reused;
            return r;
        }
        // Declining the question gives an Unnumbered outcome before any transaction starts.
        if (request.ask && !dialogs.confirm(kAskUseInvoiceNumber)) {
            r.outcome = IssueOutcome::Unnumbered;
            return r;
        }
        // Taking the number, checking it and recording the invoice all happen before commit(),
        // which any throw skips.
        Transaction tx(db);
        n.number = TakeInvoiceNumber(db);
        n.taken = true;
        const int digits = checkedDigits(db);
        n.padded = FormatInvoiceNumber(digits, n.number);
        n.line = InvoiceNumberLine(request.series, n.padded);
        n.text = InvoiceNumberText(request.series, n.padded);
        // A number already in use means the counter was set back. It is reported as a warning
        // through InvoiceRefused, not as an error.
        if (numberUsed(db, n.padded))
            throw InvoiceRefused(InvoiceNumberUsedText(n.padded));
        if (request.record)
            request.record(db, n);
        tx.commit();
        r.outcome = IssueOutcome::Issued;
        return r;
    } catch (const InvoiceRefused& e) {
        dialogs.warning(e.text());
    } catch (const DbError& e) {
        dialogs.error(generalErrorText(e.text()));
    } catch (const std::exception& e) {
        dialogs.error(generalErrorText(QString::fromUtf8(e.what())));
    }
    // Every caught failure discards the partly filled number, so the caller gets a default result
    // even when a number was already taken.
    r = IssuedInvoice{};
    return r;
}

// Only payments whose saskaita is null or blank are updated. An empty id list, or an update count
// differing from the list size, refuses the whole stamp before commit().
void StampPayments(Database& db, const QList<qint64>& paymentIds, const PaymentStamp& stamp)
{
    if (paymentIds.isEmpty())
        throw InvoiceRefused(kInvoiceAlreadyIssued);
    Transaction tx(db);
    // The invoice date is stored as a date-time at midnight.
    Params p{{QStringLiteral("s"), stamp.series},
             {QStringLiteral("n"), stamp.number},
             {QStringLiteral("kv"), stamp.receipt},
             {QStringLiteral("mb"), stamp.method},
             {QStringLiteral("sd"), QDateTime(stamp.invoiceDate, QTime(0, 0))}};
    QStringList marks;
    // Each id gets its own bound parameter (:id0, :id1, ...), and these are joined into the IN
    // list, so no id text is written into the SQL.
    for (int i = 0; i < paymentIds.size(); ++i) {
        const QString name = QStringLiteral("id%1").arg(i);
        marks << QStringLiteral(":") + name;
        p.insert(name, paymentIds[i]);
    }
    const qint64 changed = db.exec(
        QStringLiteral("UPDATE imokos SET serija=:s, saskaita=:n, kvitas=:kv, mok_budas=:mb, sask_data=:sd "
                       "WHERE id IN (%1) AND (saskaita IS NULL OR trim(saskaita) = '')")
            .arg(marks.join(QStringLiteral(", "))),
        p);
    if (changed != paymentIds.size())
        throw InvoiceRefused(kInvoiceAlreadyIssued);
    tx.commit();
}

void AppendInvoiceRemark(Database& db, qint64 orderId, const QString& numberLine, const QDate& invoiceDate)
{
    const QString remark = numberLine + QStringLiteral(", sąsk. data: ") + LongDateLine(invoiceDate);
    // An empty or blank remark is replaced outright; otherwise the new line is appended after a
    // "\n\r" separator.
    db.exec(QStringLiteral("UPDATE uzsakymas SET pastabos = CASE WHEN pastabos IS NULL OR trim(pastabos) = '' THEN :r "
                           "ELSE pastabos || :sep || :r END WHERE id = :id"),
            {{QStringLiteral("r"), remark}, {QStringLiteral("sep"), QStringLiteral("\n\r")}, {QStringLiteral("id"), orderId}});
}

bool LogListInvoice(Database& db, const ListInvoiceLogEntry& e, const QString& numberText)
{
    // The entry's date goes to the VAT log as midnight of that day, with an empty text in the
    // argument after the number text.
    return LogVatInvoice(db, e.orderId, e.buyerId, e.amount, QDateTime(e.date, QTime(0, 0)), numberText, QString(),
                         e.listOrderIds);
}

} // namespace qav
