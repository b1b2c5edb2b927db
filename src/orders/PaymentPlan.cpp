/*
 * Builds, stores and maintains an order's payments in ImokosTB, and derives the order's payment
 * state from them. attachEvents wires ImokosTB's insert, post and calculated-field handlers; each
 * handler creates a short-lived PaymentPlan over the same OrderRules, which holds all shared state
 * (datasets, database, dialogs, window state). CalcImokosClick reads udatos_view, hands the rows
 * to the database-free plan() and rewrites the imokos rows in one transaction before reloading
 * them. The page operations edit ImokosTB rows directly, and markPaid ends in
 * Keiciam_uzsakymo_statusa, which recomputes Sumoketa, saskaita_isspausdinta and kvitas on
 * UzsakymasTB.
 */
#include "orders/PaymentPlan.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include <QDateTime>
#include <vector>

namespace qav {

using namespace ordval;

namespace {

const QString kInvoiceDateMissing = QStringLiteral("Nurodykite sąskaitos išrašymo datą!");

bool hasRow(const Dataset& ds)
{
    // True only when the payments are open and positioned on a record; this guards the operations
    // that read or edit the current payment.
    return ds.isOpen() && ds.recNo() >= 0;
}

// The columns a new payment row starts with (the after-insert defaults).
Params paymentDefaults()
{
    // Read anew on each call, so serija follows the current user's invoice series; CalcImokosClick
    // may override it with the order manager's series.
    return {{QStringLiteral("an"), 0.0},         {QStringLiteral("anpr"), 0.0},
            {QStringLiteral("suma"), 0.0},       {QStringLiteral("suman"), 0.0},
            {QStringLiteral("sumoketa"), 0},     {QStringLiteral("sumoketa_suma"), 0.0},
            {QStringLiteral("mok_budas"), 1},    {QStringLiteral("serija"), CurrentUser().invoiceSeries}};
}

using PlannedPayment = PaymentPlan::PlannedPayment;

} // namespace

// ---- ImokosTB events ----

void PaymentPlan::attachEvents(OrderRules& rules)
{
    Dataset& p = rules.dm().ImokosTB;
    // nuolaidap is computed, not stored: ImokosTBCalcFields fills it with the discount's share of
    // the amount.
    p.addCalculatedColumn(QStringLiteral("nuolaidap"), FieldType::Float);
    p.setDisplayFormat(QStringLiteral("suma"), QStringLiteral("#,##0.000"));
    p.setDisplayFormat(QStringLiteral("suman"), QStringLiteral("#,##0.000"));
    p.setDisplayFormat(QStringLiteral("sumoketa_suma"), QStringLiteral("#,##0.00"));
    p.setDisplayFormat(QStringLiteral("nuolaidap"), QStringLiteral("#,##0.00"));
    for (const char* c : {"data", "sask_data", "sumok_data"})
        p.setDisplayFormat(QString::fromLatin1(c), QStringLiteral("yyyy.MM.dd"));
    // The handlers keep the address of rules, so it must outlive ImokosTB's handlers; each event
    // builds a throwaway PaymentPlan that holds nothing else.
    OrderRules* r = &rules;
    p.afterInsert = [r](Dataset& ds) { PaymentPlan(*r).ImokosTBAfterInsert(ds); };
    p.beforePost = [r](Dataset& ds) { PaymentPlan(*r).ImokosTBBeforePost(ds); };
    p.onCalcFields = [r](Dataset& ds) { PaymentPlan(*r).ImokosTBCalcFields(ds); };
}

void PaymentPlan::ImokosTBAfterInsert(Dataset& ds)
{
    const Params d = paymentDefaults();
    for (auto it = d.cbegin(); it != d.cend(); ++it)
        ds.setValue(it.key(), it.value());
}

void PaymentPlan::ImokosTBBeforePost(Dataset& ds)
{
    // An invoice number needs an invoice date: the user is told, and Abort stops the post.
    // savePayment swallows that Abort.
    if (!text(ds, QStringLiteral("saskaita")).isEmpty() && ds.isNull(QStringLiteral("sask_data"))) {
        m_rules.dialogs().info(kInvoiceDateMissing);
        throw Abort();
    }
}

void PaymentPlan::ImokosTBCalcFields(Dataset& ds)
{
    const auto suma = number(ds, QStringLiteral("suma"));
    const auto suman = number(ds, QStringLiteral("suman"));
    double p = 0;
    // Empty amounts or a zero amount give 0. Example: suma 200 and suman 30 give 30*100/200 =
    // 15.000; long double carries the product into the three-decimal half-up rounding.
    if (suma && suman && *suma != 0)
        p = RoundHalfUp(static_cast<long double>(*suman) * 100 / *suma, 3);
    ds.setValue(QStringLiteral("nuolaidap"), p);
}

// ---- A. the plan ----

void PaymentPlan::rebuildPlan()
{
    // This is only a notice: CalcImokosClick still asks for confirmation itself when payments
    // already exist.
    m_rules.dialogs().info(QStringLiteral("Ar tikrai perkurti įmokas? Visa su jomis susijusi informacija bus prarasta..."));
    CalcImokosClick();
}

std::vector<PlannedPayment> PaymentPlan::plan(const std::vector<PlacementDate>& dates, double orderSum, double orderDiscount,
                                              bool otherManager)
{
    std::vector<PlannedPayment> plan;
    double sumTotal = 0, discountTotal = 0;
    PlannedPayment group;
    bool open = false;
    int month = 0;
    // finish adds the group's sums to the totals before a discount under 0.1 is zeroed, so the
    // last payment's remainder is computed from the unzeroed discounts.
    auto finish = [&]() {
        plan.push_back(group);
        PlannedPayment& p = plan.back();
        sumTotal += p.suma;
        discountTotal += p.suman;
        if (p.suman < 0.1)
            p.suman = 0;
        p.managerSeries = otherManager;
    };
    for (const PlacementDate& d : dates) {
        const QDateTime& day = d.data;
        const double price = d.kaina.value_or(0);
        // The discount in money per date is price times percent over 100, rounded to three
        // decimals: 120 at 12.5% gives 15.000. An empty price or percent gives 0.
        const double discount = d.kaina && d.nuolaidap ? RoundHalfUp(static_cast<long double>(*d.kaina) * *d.nuolaidap / 100, 3) : 0;
        // A date extends the open group only while its detail and month number match the group's.
        // This relies on the dates arriving sorted by detail and date, as CalcImokosClick's query
        // orders them.
        if (open && d.detid == group.detid && day.date().month() == month) {
            group.suma += price;
            group.suman += discount;
            group.text += QStringLiteral(", ") + day.toString(QStringLiteral("MM.dd"));
            ++group.days;
            continue;
        }
        if (open)
            finish();
        group = PlannedPayment();
        group.data = day;
        group.suma = price;
        group.suman = discount;
        // The text starts with the place and the first date; each later date of the group adds its
        // MM.dd.
        group.text = (d.place.isNull() ? QString() : d.place.toString()) + QStringLiteral(", ") + formatShortDate(day.date());
        group.days = 1;
        group.detid = d.detid;
        group.sid = d.sid;
        group.type = d.type;
        month = day.date().month();
        open = true;
    }

    // The last payment takes what remains of the order's amounts.
    if (!open) {
        // Without dates, the single payment carries the whole order, dated on the database's zero
        // date, with detail, outlet and type set to 0.
        group = PlannedPayment();
        group.data = QDateTime(Database::zeroDate(), QTime(0, 0));
        group.detid = group.sid = group.type = 0;
    }
    // The last group's own priced sums are replaced by the remainder. Example: order sum 300 with
    // earlier groups of 100 and 120 gives the last payment 80, whatever its dates priced.
    group.suma = orderSum - sumTotal;
    group.suman = orderDiscount - discountTotal;
    if (group.suman < 0.1)
        group.suman = 0;
    // Only payments before the last take the manager's series; the last keeps the defaults'
    // series.
    group.managerSeries = false;
    plan.push_back(group);
    return plan;
}

void PaymentPlan::CalcImokosClick()
{
    Database& db = m_rules.db();
    Dataset& order = m_rules.dm().UzsakymasTB;
    const qint64 uid = m_rules.orderId();
    // Orders without a positive id (not yet saved) get no plan.
    if (uid <= 0)
        return;

    // Reloaded first so the existence check below sees the stored payments.
    m_rules.reloadPayments(uid);
    const bool replace = !m_rules.dm().ImokosTB.isEmpty();
    if (replace && !m_rules.dialogs().confirm(QStringLiteral("Įmokos jau sukurtos. Perkurti?")))
        return;

    // True when the order's manager differs from the current user; an empty manager counts as
    // different. Payments other than the last then get that manager's series, which is empty when
    // the lookup returns null.
    const bool otherManager = !eq(number(order, QStringLiteral("darbuotojasid")), CurrentUser().userId);
    QString managerSeries;
    if (otherManager) {
        const QVariant s = db.scalar(QStringLiteral("SELECT serija FROM darbuotojai WHERE id=:id"),
                                     {{QStringLiteral("id"), order.value(QStringLiteral("darbuotojasid"))}});
        managerSeries = s.isNull() ? QString() : s.toString();
    }

    // The ordering by detail type, detail and date is what plan() needs to group consecutive
    // dates.
    auto dates = db.query(QStringLiteral("select * from udatos_view where id=:id order by detales_tipas,detid, data"),
                          {{QStringLiteral("id"), uid}});
    const int cData = dates->columnIndex(QStringLiteral("data"));
    const int cKaina = dates->columnIndex(QStringLiteral("kaina"));
    const int cPercent = dates->columnIndex(QStringLiteral("nuolaidap"));
    const int cDetail = dates->columnIndex(QStringLiteral("detid"));
    const int cMedia = dates->columnIndex(QStringLiteral("skelbikasid"));
    const int cType = dates->columnIndex(QStringLiteral("detales_tipas"));
    const int cPlace = dates->columnIndex(QStringLiteral("vieta"));
    std::vector<PlacementDate> rows;
    rows.reserve(size_t(dates->rowCount()));
    for (int r = 0; r < dates->rowCount(); ++r)
        rows.push_back({dates->value(r, cData).toDateTime(), number(dates->value(r, cKaina)), number(dates->value(r, cPercent)),
                        dates->value(r, cDetail), dates->value(r, cMedia), dates->value(r, cType), dates->value(r, cPlace)});
    // An empty order sum or discount counts as 0.
    const std::vector<PlannedPayment> plan = PaymentPlan::plan(rows, numberOr(order, QStringLiteral("suma"), 0),
                                                               numberOr(order, QStringLiteral("nuolaidaLT"), 0), otherManager);

    {
        // The delete and every insert belong to this transaction and are committed only at
        // commit(), after the last insert.
        Transaction tx(db);
        if (replace)
            db.exec(QStringLiteral("delete from imokos where uid=:uid"), {{QStringLiteral("uid"), uid}});
        for (const PlannedPayment& p : plan) {
            // Each row starts from the defaults; the inserts below give suma, suman and, for
            // managerSeries payments, serija their plan values.
            Params v = paymentDefaults();
            v.insert(QStringLiteral("uid"), uid);
            v.insert(QStringLiteral("data"), p.data);
            v.insert(QStringLiteral("suma"), p.suma);
            v.insert(QStringLiteral("suman"), p.suman);
            v.insert(QStringLiteral("dienu_sk"), p.days);
            v.insert(QStringLiteral("detid"), p.detid);
            v.insert(QStringLiteral("sid"), p.sid);
            v.insert(QStringLiteral("detales_tipas"), p.type);
            v.insert(QStringLiteral("turinys"), p.text.left(250)); // the column's width
            if (p.managerSeries)
                v.insert(QStringLiteral("serija"), managerSeries);
            // The column list and the named placeholders come from the same keys, so each column
            // binds the parameter of its own name.
            QStringList cols, marks;
            for (auto it = v.cbegin(); it != v.cend(); ++it) {
                cols << it.key();
                marks << QLatin1Char(':') + it.key();
            }
            db.exec(QStringLiteral("INSERT INTO imokos (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), v);
        }
        tx.commit();
    }
    // Reloaded so ImokosTB shows the new rows and their ids.
    m_rules.reloadPayments(uid);
}

// ---- B. operations of the payments page ----

void PaymentPlan::setMethodOnAll(int method)
{
    Dataset& p = m_rules.dm().ImokosTB;
    if (!p.isOpen())
        return;
    // The loop moves the cursor; the user's row is restored afterwards if it still exists.
    const int keep = p.recNo();
    // every payment or none: a failure half-way leaves the stored rows as they were
    // and the list shows them again
    try {
        Transaction tx(m_rules.db());
        for (int r = 0; r < p.recordCount(); ++r) {
            p.moveTo(r);
            p.edit();
            p.setValue(QStringLiteral("mok_budas"), method);
            p.post();
        }
        tx.commit();
    } catch (...) {
        if (p.isEditing())
            p.cancel();
        p.refresh();
        throw;
    }
    if (keep >= 0 && keep < p.recordCount())
        p.moveTo(keep);
}

void PaymentPlan::changePaymentMethod(int method)
{
    Dataset& p = m_rules.dm().ImokosTB;
    // The current payment is changed here but not posted; setMethodOnAll posts it along with the
    // rest.
    if (hasRow(p)) {
        p.edit();
        p.setValue(QStringLiteral("mok_budas"), method);
    }
    OrderWindowState& st = m_rules.state;
    // Invoices sent through the client's intermediary lift the cash-only rule, and no method
    // spreads to the other payments.
    if (eq(number(m_rules.dm().UzsakymasTB, QStringLiteral("sask_tarp_klientui")), 1)) {
        st.cashOnly = false;
        return;
    }
    // Method 3 spreads to every payment and ends cash-only. Choosing 1 while cash-only resets
    // every payment to method 0 and warns.
    if (method == 3) {
        st.cashOnly = false;
        setMethodOnAll(3);
    } else if (st.cashOnly && method == 1) {
        setMethodOnAll(0);
        m_rules.dialogs().warning(QStringLiteral("Klientas negali mokėti pavedimu - tik grynais arba iš anksto."));
    }
}

void PaymentPlan::markCurrentPaid(double vat)
{
    Dataset& p = m_rules.dm().ImokosTB;
    // Only a payment whose paid amount is exactly 0 is marked; an empty or nonzero amount is left
    // alone, so marking twice changes nothing.
    if (!eq(number(p, QStringLiteral("sumoketa_suma")), 0))
        return;
    p.edit();
    const double net = numberOr(p, QStringLiteral("suma"), 0) - numberOr(p, QStringLiteral("suman"), 0);
    p.setValue(QStringLiteral("sumoketa"), 1);
    // This is the net amount plus VAT: suma 100, suman 10 and VAT 21 give 90 + 18.9 = 108.9. An
    // existing payment date is kept.
    p.setValue(QStringLiteral("sumoketa_suma"), net + net * vat / 100);
    if (p.isNull(QStringLiteral("sumok_data")))
        p.setValue(QStringLiteral("sumok_data"), QDateTime::currentDateTime());
    p.post();
}

void PaymentPlan::markPaid()
{
    Dataset& p = m_rules.dm().ImokosTB;
    if (!hasRow(p))
        return;
    // The VAT percentage comes from setting i2 and is read once for all rows.
    const double vat = m_rules.settings().asFloat(QStringLiteral("i2"));
    const int keep = p.recNo();
    Dataset& order = m_rules.dm().UzsakymasTB;
    // the payments and the order's state together, or nothing
    try {
        Transaction tx(m_rules.db());
        if (m_rules.state.invoiceAllPayments) {
            for (int r = 0; r < p.recordCount(); ++r) {
                p.moveTo(r);
                markCurrentPaid(vat);
            }
            // Restores the row the user was on, which Keiciam_uzsakymo_statusa(true) then keeps.
            p.moveTo(keep);
        } else {
            markCurrentPaid(vat);
        }
        // Recomputed inside the same transaction so the order's state matches the marked payments.
        Keiciam_uzsakymo_statusa(true);
        tx.commit();
    } catch (...) {
        if (p.isEditing())
            p.cancel();
        p.refresh();
        if (order.isEditing())
            order.cancel();
        order.refresh();
        if (keep >= 0 && keep < p.recordCount())
            p.moveTo(keep);
        throw;
    }
}

bool PaymentPlan::canMarkUnpaid()
{
    const Dataset& p = m_rules.dm().ImokosTB;
    // Any paid amount other than exactly 0 enables it, an empty one included.
    return hasRow(p) && !eq(number(p, QStringLiteral("sumoketa_suma")), 0);
}

void PaymentPlan::markUnpaid()
{
    if (!canMarkUnpaid())
        return;
    Dataset& p = m_rules.dm().ImokosTB;
    // Undoes what markCurrentPaid set, the payment date included.
    p.edit();
    p.setValue(QStringLiteral("sumoketa"), 0);
    p.setValue(QStringLiteral("sumoketa_suma"), 0);
    p.setNull(QStringLiteral("sumok_data"));
    p.post();
}

void PaymentPlan::deletePayments()
{
    Dialogs& dialogs = m_rules.dialogs();
    // A locked order refuses deletion before the user is asked anything.
    if (m_rules.orderLockedForUser()) {
        dialogs.warning(OrderRules::kLockedMessage);
        return;
    }
    if (!dialogs.confirm(QStringLiteral("Ar tikrai ištrinti įmokas?")))
        return;
    const qint64 uid = m_rules.orderId();
    if (uid <= 0)
        return;
    Dataset& p = m_rules.dm().ImokosTB;
    Dataset& order = m_rules.dm().UzsakymasTB;
    QString lines;
    // Only invoiced payments (those with a non-blank number) leave a line in the notes; a missing
    // invoice date leaves that line's date part empty.
    if (p.isOpen()) {
        const int cNo = p.columnIndex(QStringLiteral("saskaita"));
        const int cDate = p.columnIndex(QStringLiteral("sask_data"));
        for (int r = 0; r < p.recordCount(); ++r) {
            const QVariant no = p.valueAt(r, cNo);
            if (no.isNull() || trimmed(no.toString()).isEmpty())
                continue;
            const QVariant date = p.valueAt(r, cDate);
            lines += QStringLiteral("\r Sąsk. ") + no.toString() + QStringLiteral(", data ")
                + (date.isNull() ? QString() : formatShortDate(date.toDateTime().date()));
        }
    }
    Database& db = m_rules.db();
    try {
        Transaction tx(db);
        // The notes and the delete commit together; the order is edited only when there is
        // something to record.
        if (!lines.isEmpty()) {
            order.edit();
            const QString notes = order.isNull(QStringLiteral("pastabos")) ? QString() : order.value(QStringLiteral("pastabos")).toString();
            order.setValue(QStringLiteral("pastabos"), notes + lines);
            order.post();
        }
        db.exec(QStringLiteral("delete from imokos where uid=:uid"), {{QStringLiteral("uid"), uid}});
        tx.commit();
    } catch (...) {
        // Only an order that was edited needs its edit cancelled and its values reloaded.
        if (!lines.isEmpty()) {
            order.cancel();
            order.refresh();
        }
        throw;
    }
    m_rules.reloadPayments(uid);
}

void PaymentPlan::savePayment()
{
    Dataset& p = m_rules.dm().ImokosTB;
    try {
        // Refusals from ImokosTBBeforePost (Abort) and database errors are both swallowed here.
        p.post();
    } catch (const DbError&) {
    } catch (const Abort&) {
    }
}

bool PaymentPlan::repeatInvoiceToggled(bool checked)
{
    OrderWindowState& st = m_rules.state;
    st.repeatInvoice = checked;
    // The box cannot stay ticked while the current payment has no invoice number; the caller shows
    // the returned state.
    if (checked && text(m_rules.dm().ImokosTB, QStringLiteral("saskaita")).isEmpty())
        st.repeatInvoice = false;
    return st.repeatInvoice;
}

void PaymentPlan::invoiceAllToggled(bool checked)
{
    OrderWindowState& st = m_rules.state;
    st.invoiceAllPayments = checked;
    if (!checked)
        return;
    Dataset& p = m_rules.dm().ImokosTB;
    if (!p.isOpen())
        return;
    // A pending edit is posted first so its date counts in the period.
    p.post();
    if (p.isEmpty())
        return;
    // The period spans every payment: the rows come in plan order (detail by detail), so
    // the first and the last row are not the earliest and the latest payment.
    const int c = p.columnIndex(QStringLiteral("data"));
    QDate earliest, latest;
    for (int r = 0; r < p.recordCount(); ++r) {
        const QVariant v = p.valueAt(r, c);
        if (v.isNull())
            continue;
        const QDate d = v.toDateTime().date();
        if (!earliest.isValid() || d < earliest)
            earliest = d;
        if (!latest.isValid() || d > latest)
            latest = d;
    }
    if (earliest.isValid()) {
        // One day of margin is added on each side: dates 01.20 and 03.05 give a period from 01.19
        // to 03.06. With no dated row, the period stays as it was.
        st.invoiceFrom = earliest.addDays(-1);
        st.invoiceTo = latest.addDays(1);
    }
}

// ---- C. payment state ----

void PaymentPlan::Keiciam_uzsakymo_statusa(bool keepCurrentRow)
{
    Dataset& order = m_rules.dm().UzsakymasTB;
    Dataset& p = m_rules.dm().ImokosTB;
    // Nothing is derived for an order without an id or one still being inserted.
    if (m_rules.orderId() <= 0 || order.state() == Dataset::State::Insert)
        return;

    double paid = 0;
    int n = 0, invoiced = 0;
    QString receipt;
    if (p.isOpen()) {
        // A pending payment edit is posted first so the totals read stored values.
        p.post();
        const int cPaid = p.columnIndex(QStringLiteral("sumoketa_suma"));
        const int cDate = p.columnIndex(QStringLiteral("sask_data"));
        const int cReceipt = p.columnIndex(QStringLiteral("kvitas"));
        n = p.recordCount();
        for (int r = 0; r < n; ++r) {
            paid += number(p.valueAt(r, cPaid)).value_or(0);
            const QVariant d = p.valueAt(r, cDate);
            // A payment counts as invoiced when its invoice date has a year after 2000.
            if (!d.isNull() && d.toDateTime().date().year() > 2000)
                ++invoiced;
            const QVariant k = p.valueAt(r, cReceipt);
            // Keeps the first non-blank receipt number in row order.
            if (receipt.isEmpty() && !k.isNull() && !trimmed(k.toString()).isEmpty())
                receipt = k.toString();
        }
        // Without keepCurrentRow, the cursor ends on the last payment.
        if (!keepCurrentRow)
            p.last();
    }
    // u is the number of payments not yet invoiced.
    const int u = n - invoiced;

    const auto currentState = number(order, QStringLiteral("Sumoketa"));
    const double S = numberOr(order, QStringLiteral("suma_total"), 0);
    // The checks run in order and later ones win; when none matches, the current state is kept.
    // With S 100: paid 0 gives 0, 50 gives 1, 100.05 gives 2, 100.5 gives 3 (set to 1, then 2,
    // then 3), and 0.5 leaves the state unchanged.
    std::optional<double> paidState = currentState;
    if (paid == 0)
        paidState = 0;
    if (paid > 1 && paid < S + 1)
        paidState = 1;
    if (std::abs(paid - S) < 1)
        paidState = 2;
    if (paid > S + 0.1)
        paidState = 3;

    const auto currentPrinted = number(order, QStringLiteral("saskaita_isspausdinta"));
    std::optional<double> printed = currentPrinted;
    // Printed is 1 when some but not all payments are invoiced, 0 when none are and 2 when all
    // are. With no payments, u and n are both 0 and 2 wins.
    if (u > 0 && u < n)
        printed = 1;
    if (u == n)
        printed = 0;
    if (u == 0)
        printed = 2;

    // kvitas is copied only into an order that has none.
    const bool copyReceipt = !receipt.isEmpty() && text(order, QStringLiteral("kvitas")).isEmpty();
    const bool stateChanged = paidState != currentState;
    const bool printedChanged = printed != currentPrinted;
    // The order is edited only when something differs, so an unchanged order is never re-saved.
    if (!copyReceipt && !stateChanged && !printedChanged)
        return;
    order.edit();
    if (copyReceipt)
        order.setValue(QStringLiteral("kvitas"), receipt);
    if (stateChanged)
        order.setValue(QStringLiteral("Sumoketa"), *paidState);
    if (printedChanged)
        order.setValue(QStringLiteral("saskaita_isspausdinta"), *printed);
    order.post();
}

} // namespace qav
