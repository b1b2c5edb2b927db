/*
 * Builds one invoice from chosen rows of the payments list. It reads each row's keys and stored
 * invoice fields, checks that the rows share one buyer and a consistent number state, and loads
 * the payer and the payment lines. A repeat reuses the stored number; otherwise a new number is
 * taken through IssueInvoice, whose record callback stamps the payments and appends remarks to
 * their orders. Everything runs inside guarded, and every rejected case shows a dialog and leaves
 * early, so the outcome stays Failed.
 */
#include "payments/PaymentInvoice.h"
#include "data/CurrentUser.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "invoicing/InvoicePayer.h"
#include "invoicing/OrderInvoice.h"
#include "invoicing/TqrSaskaitaNew.h"
#include <QSet>

namespace qav {

namespace {

// One chosen row of the list, as the invoice reads it.
struct Chosen {
    qint64 id = 0, uid = 0, partner = 0, client = 0;
    QString number; // trimmed; empty = none
    QVariant data, sid, serija, saskData, mokBudas, kvitas, rawNumber;
};

// Reads one cell by column name. A missing column and a null cell both give a null QVariant, so
// callers need not check that the column exists.
QVariant cell(const Dataset& ds, int row, const char* column)
{
    const int c = ds.columnIndex(QLatin1String(column));
    return c < 0 || ds.isNullAt(row, c) ? QVariant() : ds.valueAt(row, c);
}

// Null, non-numeric and negative values all become 0 (for example -5 gives 0), so 0 means "no key"
// in every comparison below.
qint64 key(const QVariant& v)
{
    return v.isNull() ? 0 : qMax<qint64>(0, v.toLongLong());
}

} // namespace

IssueOutcome InvoiceChosenPayments(Database& db, Dialogs& dialogs, const Dataset& list, const QList<int>& chosenRows,
                                   const PaymentInvoiceRequest& request, const InvoicePreview& preview)
{
    // This is changed only by a reused number or an issue attempt; any early return before those
    // leaves Failed.
    IssueOutcome outcome = IssueOutcome::Failed;
    if (!list.isOpen())
        return outcome;
    guarded(dialogs, [&] {
        QList<Chosen> rows;
        for (int r : chosenRows) {
            if (r < 0 || r >= list.recordCount())
                continue;
            Chosen c;
            c.id = key(cell(list, r, "id"));
            c.uid = key(cell(list, r, "uid"));
            c.partner = key(cell(list, r, "partnerisid"));
            c.client = key(cell(list, r, "klientasid"));
            c.rawNumber = cell(list, r, "saskaita");
            c.number = c.rawNumber.toString().trimmed();
            c.data = cell(list, r, "data");
            c.sid = cell(list, r, "sid");
            c.serija = cell(list, r, "serija");
            c.saskData = cell(list, r, "sask_data");
            c.mokBudas = cell(list, r, "mok_budas");
            c.kvitas = cell(list, r, "kvitas");
            rows << c;
        }
        if (rows.isEmpty()) {
            dialogs.warning(kNothingLeftToPrint);
            return;
        }

        // 1. partner
        const qint64 partner = request.partnerChoice > 0 ? request.partnerChoice : rows.first().partner;
        // 2. numbers
        if (!request.repeat) {
            // Checked before the buyer rule, so an already invoiced row is reported even when the
            // rows also mix buyers.
            for (const Chosen& c : rows)
                if (!c.number.isEmpty()) {
                    dialogs.warning(kInvoiceAlreadyIssued);
                    return;
                }
        }
        // The last chosen row is the current one; its client and its stored invoice fields stand
        // for the whole invoice.
        const Chosen& current = rows.last();
        // one buyer per invoice
        for (const Chosen& c : rows)
            if (c.partner != partner || (partner == 0 && c.client != current.client)) {
                // Reached when a row has another partner (a row without a partner has key 0) or,
                // when there is no partner, another client than the current row; for example, rows
                // of clients 5 and 7 with no partner stop here.
                dialogs.error(kMixedBuyers);
                return;
            }
        if (request.repeat) {
            if (current.number.isEmpty()) {
                dialogs.warning(kNothingLeftToPrint);
                return;
            }
            for (const Chosen& c : rows)
                if (c.number != current.number) {
                    dialogs.warning(kRepeatNeedsOneInvoice);
                    return;
                }
        }

        // 3. buyer
        const InvoicePayer payer = InvoicePayer::load(db, partner > 0 ? partner : current.client);

        // 4. lines
        QList<qint64> ids;
        // Duplicate payment ids are dropped so each id is bound once. Names run i0, i1, … in order
        // of first appearance; for example, ids 12, 12, 30 give :i0 and :i1 bound to 12 and 30.
        QSet<qint64> seen;
        Params lp;
        QStringList marks;
        for (const Chosen& c : rows) {
            if (seen.contains(c.id))
                continue;
            seen.insert(c.id);
            const QString name = QStringLiteral("i%1").arg(ids.size());
            marks << QStringLiteral(":") + name;
            lp.insert(name, c.id);
            ids << c.id;
        }
        TqrSaskaitaNew printout;
        printout.company = CompanyDetails::load(db);
        printout.openLinesOwnPartner(
            db, QStringLiteral("select * from imokos where id in (%1) order by data, id").arg(marks.join(u',')), lp);
        // The lines are read back from imokos by id, so ids no longer found there give no line.
        if (printout.isEmpty()) {
            dialogs.warning(kNothingLeftToPrint);
            return;
        }

        // 5. labels: a repeat shows the invoice as it was issued
        payer.fill(printout.labels);
        // A repeat falls back to the panel's date only when the current row has no stored invoice
        // date.
        const QDate date = request.repeat
            ? (current.saskData.isNull() ? request.invoiceDate : current.saskData.toDateTime().date())
            : request.invoiceDate;
        const int method = request.repeat ? (current.mokBudas.isNull() ? -1 : current.mokBudas.toInt()) : request.method;
        const QString receipt = request.repeat ? current.kvitas.toString() : request.receipt;
        printout.labels.setDate(date);
        printout.labels.paymentTermsLine = PaymentTermsLine(method);
        printout.labels.setReceipt(receipt);
        const CurrentUserInfo& user = CurrentUser();
        printout.labels.issuerLine = user.position + u' ' + user.fullName;
        // Only method 1 turns the note on, so a repeat whose row has no stored method (-1 above)
        // shows no note.
        printout.showNote = method == 1;

        // 6. the partner's contract: informs only
        if (partner > 0 && payer.taikytiAN == 1) {
            // Its result is not used; it can only inform through dialogs. The statement looks for
            // the partner's contracts valid on the current row's payment date.
            tellPartnerContractGaps(db,
                                    QStringLiteral("select reklama, skelbimas from sut_su_partn where  nuo<=:d1 and iki>=:d2 "
                                                   "and sid=:sid and pid=:pid order by id"),
                                    {{QStringLiteral("d1"), current.data}, {QStringLiteral("d2"), current.data},
                                     {QStringLiteral("sid"), current.sid}, {QStringLiteral("pid"), partner}},
                                    dialogs);
        }

        // 7. the number
        if (request.repeat) {
            const QString stored = current.serija.toString();
            printout.labels.numberLine =
                InvoiceNumberLine(stored.trimmed().isEmpty() ? user.invoiceSeries : stored, current.rawNumber.toString());
            outcome = IssueOutcome::Reused;
        } else {
            // Order ids are collected once each, so each order gets one remark even when several
            // chosen payments belong to it.
            QList<qint64> orders;
            for (const Chosen& c : rows)
                if (!orders.contains(c.uid))
                    orders << c.uid;
            PaymentStamp stamp;
            stamp.series = user.invoiceSeries;
            stamp.receipt = request.receipt;
            stamp.method = request.method;
            stamp.invoiceDate = request.invoiceDate;
            InvoiceIssueRequest req;
            req.series = user.invoiceSeries;
            // IssueInvoice calls this with the database it writes through and the number it took.
            // The callback stamps every chosen payment id with the padded number and appends the
            // number line to each order's remarks.
            req.record = [&](Database& d, const InvoiceNumber& n) {
                stamp.number = n.padded;
                StampPayments(d, ids, stamp);
                for (qint64 order : orders)
                    AppendInvoiceRemark(d, order, n.line, request.invoiceDate);
            };
            const IssuedInvoice issued = IssueInvoice(db, dialogs, req);
            outcome = issued.outcome;
            if (issued.outcome == IssueOutcome::Failed)
                return;
            printout.labels.numberLine = issued.number.line;
        }

        // 8. preview: what it does leaves the invoice as issued
        std::unique_ptr<report::Report> report = printout.build();
        // Exceptions from the preview are swallowed so they cannot change the outcome already
        // settled by the issue.
        try {
            if (preview)
                preview(*report);
        } catch (...) {
        }
    });
    return outcome;
}

} // namespace qav
