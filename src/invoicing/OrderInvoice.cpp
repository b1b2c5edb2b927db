/*
 * Issues or reprints the order window's invoice for the current order's payments, then stores it
 * and refreshes the order's payment state. issueClientInvoice runs inside guarded: it saves an
 * open payment edit, recalculates an order whose total is zero, selects the period's payments into
 * a TqrSaskaitaNew printout and fills the payer and header. It then either reuses the stored
 * number or takes a new one through IssueInvoice, whose record callback stamps the printed
 * payments and appends the remark. attachClientInvoice binds this to OrderRules' hook, and
 * tellPartnerContractGaps only warns.
 */
#include "invoicing/OrderInvoice.h"
#include "data/CurrentUser.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/TDM.h"
#include "invoicing/InvoicePayer.h"
#include "invoicing/ListInvoices.h"
#include "invoicing/TqrSaskaitaNew.h"
#include "orders/OrderRules.h"
#include "orders/OrderSteps.h"
#include "orders/PaymentPlan.h"

namespace qav {

namespace {

// Dates are bound and stored as date-times, so a day becomes its 00:00.
QDateTime midnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

// A null column gives a null QVariant, so "not set" stays distinct from zero; for example, a null
// mok_budas becomes methodValue -1 below.
QVariant orNull(const Dataset& ds, const QString& column)
{
    return ds.isNull(column) ? QVariant() : ds.value(column);
}

} // namespace

IssueOutcome issueClientInvoice(OrderRules& rules, const InvoicePreview& preview, const OrderInvoiceHooks& hooks)
{
    Dialogs& dialogs = rules.dialogs();
    // Stays Failed on every early return inside the lambda, including no current payment and
    // nothing to print.
    IssueOutcome outcome = IssueOutcome::Failed;
    guarded(dialogs, [&] {
        TDM& dm = rules.dm();
        Database& db = rules.db();
        Dataset& order = dm.UzsakymasTB;
        Dataset& pay = dm.ImokosTB;
        if (rules.hooks.showPaymentsPage)
            rules.hooks.showPaymentsPage();
        if (hooks.focusPaymentContent)
            hooks.focusPaymentContent();
        // A payment still being edited is saved first, so the statement below reads it from the
        // database.
        if (pay.isOpen() && pay.isEditing())
            PaymentPlan(rules).savePayment();
        if (rules.orderId() > 0 && ordval::eq(ordval::number(order, QStringLiteral("suma_total")), 0))
            OrderSteps(rules).recalculateOrder();
        // A current, dated payment is required; its saskaita, sask_data, mok_budas, kvitas and
        // serija feed the selection and the header.
        if (!pay.isOpen() || pay.recNo() < 0 || pay.isNull(QStringLiteral("data")))
            return;
        const qint64 orderId = rules.orderId();
        if (orderId <= 0)
            return;

        const qint64 partnerId = qint64(ordval::numberOr(order, QStringLiteral("partnerisid"), 0));
        // Goes to the partner only when the flag is exactly 1 and the partner id is positive;
        // otherwise the client, with id 0 when klientasid is null.
        const bool toPartner = ordval::eq(ordval::number(order, QStringLiteral("sask_tarp_klientui")), 1) && partnerId > 0;
        const qint64 payerId = toPartner ? partnerId : qint64(ordval::numberOr(order, QStringLiteral("klientasid"), 0));
        const OrderWindowState& st = rules.state;
        const bool repeat = st.repeatInvoice;
        const QString storedNumber = pay.isNull(QStringLiteral("saskaita")) ? QString() : pay.asString(QStringLiteral("saskaita"));

        // the lines
        Params lp{{QStringLiteral("d1"), st.invoiceFrom.isValid() ? QVariant(midnight(st.invoiceFrom)) : QVariant()},
                  {QStringLiteral("d2"), st.invoiceTo.isValid() ? QVariant(midnight(st.invoiceTo)) : QVariant()},
                  {QStringLiteral("uid"), orderId}};
        QString sql;
        if (repeat) {
            // the payments of the period that carry the current payment's number
            sql = QStringLiteral("SELECT * FROM imokos WHERE data>=:d1 AND data<=:d2 AND uid=:uid AND trim(saskaita)=:n ORDER BY data, id");
            // Both sides are trimmed, so " 12" stored matches "12" typed.
            lp.insert(QStringLiteral("n"), storedNumber.trimmed());
        } else {
            // Only payments without a number are selected, so a payment that already has a number
            // never gets a second one.
            sql = QStringLiteral("SELECT * FROM imokos WHERE (saskaita IS NULL OR trim(saskaita)='') AND data>=:d1 AND data<=:d2 "
                                 "AND uid=:uid ORDER BY data, id");
        }
        if (hooks.showStatement)
            hooks.showStatement(sql);
        TqrSaskaitaNew printout;
        printout.company = CompanyDetails::load(db);
        printout.openLines(db, sql, lp, int(partnerId));
        // A repeat with a blank stored number would select the unnumbered payments, so it is
        // treated as nothing to print.
        if (printout.isEmpty() || (repeat && storedNumber.trimmed().isEmpty())) {
            dialogs.warning(kNothingToPrint);
            return;
        }
        // The ids are collected before issuing, so the record step stamps exactly the printed
        // lines.
        QList<qint64> paymentIds;
        {
            const auto lines = printout.lines();
            const int c = lines->columnIndex(QStringLiteral("id"));
            for (int r = 0; r < lines->rowCount(); ++r)
                paymentIds << lines->value(r, c).toLongLong();
        }

        // the payer and the header
        const InvoicePayer payer = InvoicePayer::load(db, payerId);
        const int agencyFlag = toPartner ? payer.taikytiAN : 0;
        payer.fill(printout.labels);

        QDate date;
        // A missing invoice date takes the order date and is saved at once, before the number
        // question. A failed save is cancelled and ignored, but the date is still printed.
        if (pay.isNull(QStringLiteral("sask_data"))) {
            date = order.isNull(QStringLiteral("data")) ? QDate() : order.asDate(QStringLiteral("data"));
            try {
                pay.edit();
                pay.setValue(QStringLiteral("sask_data"), midnight(date));
                pay.post();
            } catch (const DbError&) {
                if (pay.isEditing())
                    pay.cancel();
            } catch (const Abort&) {
                if (pay.isEditing())
                    pay.cancel();
            }
        } else {
            date = pay.asDate(QStringLiteral("sask_data"));
        }
        // Stops before any number is taken when neither the payment nor the order gives a date.
        if (!date.isValid())
            throw DbError(QStringLiteral("Užsakymo data nenurodyta: sąskaitos data negali būti nustatyta."));
        printout.labels.setDate(date);
        const QVariant method = orNull(pay, QStringLiteral("mok_budas"));
        const int methodValue = method.isNull() ? -1 : method.toInt();
        printout.labels.paymentTermsLine = PaymentTermsLine(methodValue);
        printout.showNote = methodValue == 1;
        const QVariant receipt = orNull(pay, QStringLiteral("kvitas"));
        printout.labels.setReceipt(receipt.isNull() ? QString() : receipt.toString());
        const CurrentUserInfo& user = CurrentUser();
        printout.labels.issuerLine = user.position + u' ' + user.fullName;

        // the partner's contract: informs only
        if (toPartner && agencyFlag == 1) {
            const QDateTime d = order.isNull(QStringLiteral("data")) ? QDateTime() : order.asDateTime(QStringLiteral("data"));
            tellPartnerContractGaps(db, QStringLiteral("SELECT reklama, skelbimas FROM sut_su_partn WHERE nuo<=:d1 AND iki>=:d2 AND pid=:p ORDER BY id"),
                                    {{QStringLiteral("d1"), d}, {QStringLiteral("d2"), d}, {QStringLiteral("p"), partnerId}}, dialogs);
        }

        // the number
        if (repeat) {
            const QString storedSeries = pay.isNull(QStringLiteral("serija")) ? QString() : pay.asString(QStringLiteral("serija"));
            // A blank stored series falls back to the current user's series.
            const QString series = storedSeries.trimmed().isEmpty() ? user.invoiceSeries : storedSeries;
            printout.labels.numberLine = InvoiceNumberLine(series, storedNumber);
            outcome = IssueOutcome::Reused;
        } else {
            // The order is posted first because the remark is written to its stored row, which the
            // refresh below re-reads.
            if (order.isEditing())
                order.post(); // the remark is written beside it: nothing typed is lost by the re-read
            PaymentStamp stamp;
            stamp.series = user.invoiceSeries;
            stamp.receipt = receipt;
            stamp.method = method;
            stamp.invoiceDate = date;
            InvoiceIssueRequest req;
            req.series = user.invoiceSeries;
            // Runs inside IssueInvoice's numbering transaction. The payments get the padded number
            // and the remark gets the printed number line.
            req.record = [&](Database& d, const InvoiceNumber& n) {
                stamp.number = n.padded;
                StampPayments(d, paymentIds, stamp);
                AppendInvoiceRemark(d, orderId, n.line, date);
            };
            const IssuedInvoice issued = IssueInvoice(db, dialogs, req);
            outcome = issued.outcome;
            if (issued.outcome == IssueOutcome::Failed)
                return;
            printout.labels.numberLine = issued.number.line;
            // Only a newly issued number has written a remark, so only then is the order re-read.
            if (issued.outcome == IssueOutcome::Issued)
                rules.dm().refresh(order); // the remark as stored: a later save keeps it
        }

        std::unique_ptr<report::Report> report = printout.build();
        // The number is already stored, so any preview error is swallowed.
        try {
            if (preview)
                preview(*report);
        } catch (...) {
            // a failed preview leaves the invoice as issued
        }

        // The current payment's id is kept across the reload so the cursor returns to it; 0 means
        // there was none.
        const qint64 currentPayment = pay.isOpen() && pay.recNo() >= 0 ? pay.asInt64(QStringLiteral("id")) : 0;
        rules.reloadPayments(orderId);
        if (currentPayment > 0)
            pay.locate(QStringLiteral("id"), currentPayment);
        PaymentPlan(rules).Keiciam_uzsakymo_statusa(true);
    });
    return outcome;
}

void attachClientInvoice(OrderRules& rules, InvoicePreview preview, OrderInvoiceHooks hooks)
{
    // The hook captures rules by reference, so rules must outlive it.
    rules.hooks.issueClientInvoice = [&rules, preview = std::move(preview), hooks = std::move(hooks)] {
        issueClientInvoice(rules, preview, hooks);
    };
}

void tellPartnerContractGaps(Database& db, const QString& sql, const QVariantMap& params, Dialogs& dialogs)
{
    auto c = db.query(sql, params);
    // With no contract row this is an error and the check ends. Otherwise only the first row is
    // checked: column 0 is reklama and column 1 is skelbimas, and each null gives its own warning.
    if (c->rowCount() == 0) {
        dialogs.error(kNoPartnerContract);
        return;
    }
    if (c->isNull(0, 0))
        dialogs.warning(kNoAdvertisingRate);
    if (c->isNull(0, 1))
        dialogs.warning(kNoAdsRate);
}

} // namespace qav
