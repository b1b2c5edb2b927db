/*
 * Carries out the order window's order-level steps on the shared datasets of OrderRules: the
 * client credit check, recalculating the totals from the details, numbering, formalising and
 * closing. recalculateOrder sums the detail columns into the order and saves it. It then reloads
 * the payments, builds a plan through PaymentPlan when there is none and numbers the details.
 * formalise calls recalculateOrder, and closeWindow calls it and may also call formalise. The
 * shared cashOnly flag is written by creditCheck and read by recalculateOrder and formalise, so
 * the check must run first for a client to be let off cash payment.
 */
#include "orders/OrderSteps.h"
#include "data/Counters.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include "orders/PaymentPlan.h"
#include <QDateTime>
#include <cmath>

namespace qav {

using namespace ordval;

namespace {

bool hasRow(const Dataset& ds)
{
    return ds.isOpen() && ds.recNo() >= 0;
}

// Sum of a column over all rows; values that cannot be read are skipped.
double columnSum(const Dataset& ds, const QString& column)
{
    // A closed dataset or an unknown column sums to 0 rather than failing.
    if (!ds.isOpen())
        return 0;
    const int c = ds.columnIndex(column);
    if (c < 0)
        return 0;
    double s = 0;
    for (int r = 0; r < ds.recordCount(); ++r)
        s += number(ds.valueAt(r, c)).value_or(0);
    return s;
}

// Amounts compared to the cent, ignoring the binary noise of the sums.
bool differBeyondCent(double a, double b)
{
    // 10.00 − 9.99 is not exactly 0.01 in binary, but it stays within 0.01 + 1e-9, so a one-cent
    // gap passes and a two-cent gap does not.
    return std::fabs(a - b) > 0.01 + 1e-9;
}

} // namespace

// ---- credit check ----

void OrderSteps::creditCheck()
{
    TDM& dm = m_rules.dm();
    Dataset& order = dm.UzsakymasTB;
    // An order still being inserted has no positioned row, but it is checked too.
    if (!hasRow(order) && !order.isEditing())
        return;
    Dialogs& dialogs = m_rules.dialogs();

    // Only a partner id of exactly 0 clears the flag; under the empty-value rule an empty id is
    // not equal to 0.
    if (eq(number(order, QStringLiteral("partnerisid")), 0)) {
        order.edit();
        order.setValue(QStringLiteral("sask_tarp_klientui"), 0);
    }
    // These orders, and those whose current payment has mok_budas 3, skip the check and leave
    // cashOnly as it was.
    if (eq(number(order, QStringLiteral("sask_tarp_klientui")), 1) || eq(number(order, QStringLiteral("barteris")), 1))
        return;
    if (hasRow(dm.ImokosTB) && eq(number(dm.ImokosTB, QStringLiteral("mok_budas")), 3))
        return;
    const auto clientId = number(order, QStringLiteral("klientasid"));
    // An empty client id also returns here, because an empty value is below any number.
    if (lt(clientId, 1))
        return;

    // From here cashOnly stays false unless one of the two debt warnings sets it again, so an
    // empty or zero i1 ends the check with the client on credit.
    m_rules.state.cashOnly = false;
    Dataset& info = m_rules.settings();
    auto client = m_rules.db().query(
        QStringLiteral("select sutartis_data, skola,sutartis_yra,kterminas,sutartis_kredito_suma from klientai where id=:id"),
        {{QStringLiteral("id"), order.value(QStringLiteral("klientasid"))}});
    // With no client row, every client value is empty, and the limit and contract tests below see
    // empty values.
    auto clientValue = [&](const char* column) -> std::optional<double> {
        if (client->rowCount() == 0)
            return std::nullopt;
        return number(client->value(0, client->columnIndex(QString::fromLatin1(column))));
    };

    const auto clientTerm = clientValue("kterminas");
    // A client term of 0 or empty falls back to the settings term. For example, kterminas 0 and
    // terminas 30 put the limit date 30 days before now, and only older unpaid invoices count in
    // the query branch.
    const double term = clientTerm && *clientTerm != 0 ? *clientTerm : numberOr(info, QStringLiteral("terminas"), 0);
    const QDateTime limitDate = QDateTime::currentDateTime().addDays(-qint64(term));

    double debt = 0;
    // With settings i3 non-zero, the client's stored debt is used. Otherwise the debt is summed
    // from the unpaid invoice payments dated before the limit date.
    if (numberOr(info, QStringLiteral("i3"), 0) != 0) {
        debt = clientValue("skola").value_or(0);
    } else {
        auto rows = m_rules.db().query(
            QStringLiteral("select sum(suma-suman) as skola from imokos_view_sask where uid>0 and statusas<9 and sumoketa=0 "
                           "and klientasid=:kid\nand data<:d1 \ngroup by klientasid "),
            {{QStringLiteral("kid"), order.value(QStringLiteral("klientasid"))}, {QStringLiteral("d1"), limitDate}});
        if (rows->rowCount() > 0)
            debt = number(rows->value(0, 0)).value_or(0);
    }
    const double vat = m_rules.vatRate().value_or(0);
    // A debt of 100 at a rate of 21 gives 121. An unreadable rate counts as 0 and leaves 100.
    const double debtWithVat = debt + debt * vat / 100;

    const auto strict = number(info, QStringLiteral("i1"));
    // An empty i1 is stored as 0 and ends the check. An i1 of 0 ends it the same way without
    // writing.
    if (!strict) {
        info.edit();
        info.setValue(QStringLiteral("i1"), 0);
        info.post();
        return;
    }
    if (*strict == 0)
        return;

    const auto contract = clientValue("sutartis_yra");
    const QString date = formatShortDate(limitDate.date());
    const QString amount = formatMask(debtWithVat, QStringLiteral("#,##0.00"));
    const QString cashOnlyLine = QStringLiteral("Klientas gali atsiskaityti tik grynais arba sumokėti iš anksto.");
    bool warned = false;
    if (debtWithVat > 0) {
        const auto limit = clientValue("sutartis_kredito_suma");
        // With a contract, a missing limit counts as exceeded. A debt of 121 warns against a limit
        // of 100 but not against 150.
        if (eq(contract, 1) && (!limit || debtWithVat > *limit)) {
            dialogs.warning(QStringLiteral("Klientas yra skolingas daugiau nei jam suteiktas kredito limitas... \nSkola su PVM ") + date
                            + QStringLiteral(" -ai yra ") + amount + QLatin1Char('\n') + cashOnlyLine);
            m_rules.state.cashOnly = true;
            warned = true;
        } else if (eq(contract, 0)) {
            dialogs.warning(QStringLiteral("Klientas yra skolingas ir neturi sutarties dėl atidėtų mokėjimų. Skola su PVM ") + date
                            + QStringLiteral(" -ai yra ") + amount + QLatin1Char('\n') + cashOnlyLine);
            m_rules.state.cashOnly = true;
            warned = true;
        }
    }
    // A client without a contract and without debt still gets this shorter warning, but cashOnly
    // stays false.
    if (!warned && eq(contract, 0))
        dialogs.warning(QStringLiteral("Klientas neturi sutarties dėl atidėtų mokėjimų..."));
}

// ---- recalculation ----

void OrderSteps::recalculateOrder()
{
    TDM& dm = m_rules.dm();
    Dataset& order = dm.UzsakymasTB;
    Dataset& details = dm.UdetaleTB;
    // A locked order or one without details is left untouched, with no message.
    if (m_rules.orderLockedForUser() || !details.isOpen() || details.isEmpty())
        return;
    OrderRules::Busy busy(m_rules);

    // The details are re-read first, so the sums include the rows as stored now.
    m_rules.reloadDetails();
    double agencyDiscount = 0;
    const auto partner = number(order, QStringLiteral("partnerisid"));
    // The agency discount is the partner's taikytiAN. It is 0 without a partner or when the
    // partner row is missing.
    if (gt(partner, 0)) {
        auto p = m_rules.db().query(QStringLiteral("select * from klientai where id=:id"),
                                    {{QStringLiteral("id"), order.value(QStringLiteral("partnerisid"))}});
        if (p->rowCount() > 0)
            agencyDiscount = number(p->value(0, p->columnIndex(QStringLiteral("taikytiAN")))).value_or(0);
    }

    const double media = columnSum(details, QStringLiteral("media_kaina"));
    const double profit = columnSum(details, QStringLiteral("pelnas"));
    const double amount = columnSum(details, QStringLiteral("suma"));
    const double discount = columnSum(details, QStringLiteral("nuolaidaLT"));
    const double charges = columnSum(details, QStringLiteral("MokesciaiLT"));
    const double commission = columnSum(details, QStringLiteral("komisasLT"));

    order.edit();
    // suma_total is built from the rounded parts. suma 100.0004, discount 10 and charges 21 store
    // suma 100 and a total of 111.
    const double suma = RoundHalfUp(amount, 3);
    const double nuolaidaLT = RoundHalfUp(discount, 3);
    const double mokesciaiLT = RoundHalfUp(charges, 3);
    order.setValue(QStringLiteral("suma"), suma);
    order.setValue(QStringLiteral("nuolaida_is_agenturines_sutarties"), agencyDiscount);
    order.setValue(QStringLiteral("nuolaidaLT"), nuolaidaLT);
    order.setValue(QStringLiteral("mokesciaiLT"), mokesciaiLT);
    order.setValue(QStringLiteral("komisasLT"), commission);
    order.setValue(QStringLiteral("suma_total"), suma - nuolaidaLT + mokesciaiLT);
    order.setValue(QStringLiteral("media_kaina"), media);
    order.setValue(QStringLiteral("pelnas"), profit);
    // An empty partner id is stored as 0. Both empty and 0 clear the inter-client invoice flag.
    if (!partner) {
        order.setValue(QStringLiteral("partnerisid"), 0);
        order.setValue(QStringLiteral("sask_tarp_klientui"), 0);
    } else if (*partner == 0) {
        order.setValue(QStringLiteral("sask_tarp_klientui"), 0);
    }
    order.post();

    if (m_rules.hooks.showPaymentsPage)
        m_rules.hooks.showPaymentsPage();

    PaymentPlan plan(m_rules);
    m_rules.reloadPayments(m_rules.orderId());
    Dataset& payments = dm.ImokosTB;
    // A plan is built only when there are no payments or the first payment has no date; a dated
    // plan is kept as it is.
    if (payments.isEmpty() || payments.valueAt(0, payments.columnIndex(QStringLiteral("data"))).isNull())
        plan.CalcImokosClick();

    // For a cash-only client, paidTotal is refreshed from the reloaded payments, and
    // setMethodOnAll(0) is applied.
    if (m_rules.state.cashOnly) {
        m_rules.state.paidTotal = columnSum(payments, QStringLiteral("sumoketa_suma"));
        plan.setMethodOnAll(0);
    }
    // Only details that still lack a media order number take one, so repeated recalculations
    // number only new details.
    giveMediaOrderNumbers();
}

void OrderSteps::giveMediaOrderNumber(Database& db, Dataset& details)
{
    // The number is taken inside the transaction. If the post throws, the edit is cancelled and
    // the exception leaves before any commit.
    Transaction tx(db);
    const int number = takeMediaOrderNumber(db, details.asInt64(QStringLiteral("skelbikasid")));
    try {
        details.edit();
        details.setValue(QStringLiteral("uzs_nr"), number);
        details.post();
    } catch (...) {
        details.cancel();
        throw;
    }
    // A before-post check that refuses the save without throwing leaves uzs_nr null, and the
    // transaction is then not committed.
    if (!details.isNull(QStringLiteral("uzs_nr")))
        tx.commit();
}

void OrderSteps::giveMediaOrderNumbers()
{
    Dataset& details = m_rules.dm().UdetaleTB;
    if (!details.isOpen())
        return;
    Database& db = m_rules.db();
    const int cNumber = details.columnIndex(QStringLiteral("uzs_nr"));
    // The current row is remembered and restored, because numbering moves the cursor onto each
    // unnumbered row.
    const int keep = details.recNo();
    for (int r = 0; r < details.recordCount(); ++r) {
        // Rows that already have a number are skipped, so running this twice takes no further
        // numbers for them.
        if (!details.valueAt(r, cNumber).isNull())
            continue;
        details.moveTo(r);
        giveMediaOrderNumber(db, details);
    }
    if (keep >= 0 && keep < details.recordCount())
        details.moveTo(keep);
}

// ---- formalising ----

bool OrderSteps::formalise()
{
    TDM& dm = m_rules.dm();
    Dataset& order = dm.UzsakymasTB;
    if (!hasRow(order) && !order.isEditing())
        return false;
    OrderWindowState& st = m_rules.state;
    OrderWindowHooks& hooks = m_rules.hooks;
    PaymentPlan plan(m_rules);

    // Only a total of exactly 0 triggers recalculation here; an empty total does not.
    if (eq(number(order, QStringLiteral("suma_total")), 0))
        recalculateOrder();

    // An order with an inter-client invoice is never held to cash payment.
    if (eq(number(order, QStringLiteral("sask_tarp_klientui")), 1))
        st.cashOnly = false;
    if (st.cashOnly) {
        st.paidTotal = columnSum(dm.ImokosTB, QStringLiteral("sumoketa_suma"));
        plan.setMethodOnAll(0);
        // Payments may fall short of the total by up to 1. With a total of 500, 499.50 paid passes
        // and 498 paid is refused.
        if (st.paidTotal < numberOr(order, QStringLiteral("suma_total"), 0) - 1) {
            m_rules.dialogs().warning(
                QStringLiteral("Reikia įvesti apmokėjimo dokumento numerį ir sumą. Kitaip apiforminti negalima...."));
            return false;
        }
    }

    if (order.isNull(QStringLiteral("numeris"))) {
        // The number is taken in the save's own transaction: a save that fails gives it
        // back instead of burning it.
        Database& db = m_rules.db();
        bool saved = false;
        {
            Transaction tx(db);
            const int n = takeOrderNumber(db);
            order.edit();
            order.setValue(QStringLiteral("numeris"), QString::number(n));
            try {
                order.post();
                // a save the order's own checks cancelled stored nothing either
                saved = !order.isEditing() && !order.isNull(QStringLiteral("numeris"));
            } catch (const DbError&) {
            } catch (const Abort&) {
            }
            if (saved)
                tx.commit();
            else if (!saved && order.isEditing())
                order.setNull(QStringLiteral("numeris")); // the number went back with the rollback
        }
        // The settings row is refreshed unless it is being edited, so a pending settings edit is
        // not thrown away.
        Dataset& info = m_rules.settings();
        if (!info.isEditing())
            info.refresh();
    } else {
        // An already numbered order is saved with failures ignored. Formalising continues either
        // way, as it also does after a failed numbered save.
        try {
            order.post();
        } catch (const DbError&) {
        } catch (const Abort&) {
        }
    }
    // Level 0 users always take the quick path, with no printouts or confirmation. The flag stays
    // set in the shared state afterwards.
    if (CurrentUser().accessLevel == 0)
        st.quickFormalise = true;

    if (st.quickFormalise) {
        giveMediaOrderNumbers();
    } else {
        if (hooks.printOrder)
            hooks.printOrder();
        // Declining here returns after the order sheet has been printed. busena is not set, and
        // the number stays with the order.
        if (!m_rules.dialogs().confirm(QStringLiteral("Ar tęsti forminimą?")))
            return false;
        if (hooks.issueClientInvoice)
            hooks.issueClientInvoice();
        if (hooks.showFirstPage)
            hooks.showFirstPage();
        if (hooks.printMediaOrders)
            hooks.printMediaOrders();
    }

    order.edit();
    order.setValue(QStringLiteral("busena"), 1);
    order.post();
    const bool formalised = eq(number(order, QStringLiteral("busena")), 1);

    // Ready for the next order.
    order.insert();
    if (hooks.prepareOrderWindow)
        hooks.prepareOrderWindow();
    dm.UdetaleTB.close();
    dm.UdataTB.close();
    dm.ImokosTB.close();
    if (dm.SKgrupeTB.isOpen())
        dm.SKgrupeTB.refresh();
    st.clientName.clear();
    return formalised;
}

// ---- closing ----

bool OrderSteps::closeWindow()
{
    TDM& dm = m_rules.dm();
    Dataset& order = dm.UzsakymasTB;
    Dataset& payments = dm.ImokosTB;
    Dialogs& dialogs = m_rules.dialogs();

    if (payments.isOpen()) {
        const int cNo = payments.columnIndex(QStringLiteral("saskaita"));
        const int cDate = payments.columnIndex(QStringLiteral("sask_data"));
        for (int r = 0; r < payments.recordCount(); ++r) {
            const QVariant no = payments.valueAt(r, cNo);
            // A payment lacks its date only when its invoice number is non-blank and sask_data is
            // empty.
            if (no.isNull() || trimmed(no.toString()).isEmpty() || !payments.valueAt(r, cDate).isNull())
                continue;
            dialogs.info(QStringLiteral("Nurodykite sąskaitos išrašymo datą!"));
            // the focus goes to this payment's invoice date; a pending edit stays where it is
            if (!payments.isEditing())
                payments.moveTo(r);
            if (m_rules.hooks.showPaymentsPage)
                m_rules.hooks.showPaymentsPage();
            if (m_rules.hooks.focusInvoiceDate)
                m_rules.hooks.focusInvoiceDate();
        }
    }

    try {
        // Recalculation failures are ignored, so the sum checks below still run on the values as
        // they are.
        recalculateOrder();
    } catch (const DbError&) {
    } catch (const Abort&) {
    }

    if (payments.isOpen()) {
        // Both sides are rounded to 3 places first. An order suma of 1000 against payments
        // totalling 999.98 differs by 0.02 and keeps the window open.
        const double orderSum = RoundHalfUp(numberOr(order, QStringLiteral("suma"), 0), 3);
        const double paymentSum = RoundHalfUp(columnSum(payments, QStringLiteral("suma")), 3);
        if (differBeyondCent(orderSum, paymentSum)) {
            dialogs.error(QStringLiteral("Neatitinka bendra įmokų suma ir užsakymo suma. \nPerkurkite įmokas. Skirtumas (")
                          + formatMask(orderSum - paymentSum, QStringLiteral("0.###")) + QLatin1Char(')'));
            return false;
        }
        const double discountSum = RoundHalfUp(columnSum(payments, QStringLiteral("suman")), 3);
        if (differBeyondCent(discountSum, RoundHalfUp(numberOr(order, QStringLiteral("nuolaidaLT"), 0), 3))) {
            dialogs.error(QStringLiteral("Neatitinka bendra įmokų nuolaidos suma ir užsakymo nuolaida. \nPerkurkite įmokas."));
            return false;
        }
    }

    // The status step runs only once both sums agree or there are no payments open.
    PaymentPlan(m_rules).Keiciam_uzsakymo_statusa(false);

    // An unformalised order (busena exactly 0) with details is formalised on close through the
    // quick path. Its failures are ignored, and the new row that formalise inserts is cancelled,
    // so no blank order stays in insert state.
    if (eq(number(order, QStringLiteral("busena")), 0) && dm.UdetaleTB.isOpen() && !dm.UdetaleTB.isEmpty()) {
        m_rules.state.quickFormalise = true;
        try {
            formalise();
        } catch (const DbError&) {
        } catch (const Abort&) {
        }
        if (order.state() == Dataset::State::Insert)
            order.cancel();
    }
    return true;
}

} // namespace qav
