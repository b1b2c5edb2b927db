/*
 * Builds the VAT invoice for a whole orders list and issues it. run drives the flow: it loads the
 * buyer, refreshes partner agency discounts, and builds the grouped statement from the list
 * criteria. Each detales_tipas group becomes a rounded line with discount, VAT and gross. It then
 * issues a number whose record step writes the VAT log row, previews the printout, and for Partner
 * invoices may stamp the number on the orders of the last search. The statement text and the
 * search fragment can be shown through the showStatement hook.
 */
#include "invoicing/ListInvoices.h"
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Format.h"
#include "invoicing/InvoicePayer.h"
#include "invoicing/TqrSaskaitaP.h"
#include "ui/report/RowSource.h"
#include <cmath>

namespace qav {

namespace {

// A numeric(15,4) column of the old working table: every value stored in it was rounded
// to four decimals, half away from zero.
double r4(double x)
{
    // Multiplies in long double and rounds to whole ten-thousandths; e.g. 1.23456 → 12345.6 →
    // 12346 → 1.2346.
    return double(std::round(static_cast<long double>(x) * 10000.0L) / 10000.0L);
}

bool isPartnerKind(ListInvoiceKind k)
{
    return k == ListInvoiceKind::Partner || k == ListInvoiceKind::PartnerByFact;
}

QDateTime midnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

ListInvoiceStatement BuildListInvoiceStatement(ListInvoiceKind kind, const ListInvoiceInput& in, const CurrentUserInfo& user)
{
    const OrderListCriteria& c = in.criteria;
    ListInvoiceStatement st;
    QString& s = st.sql;
    // Every kind returns the same four columns in the same order (type, suma, nuolaidalt, anlt),
    // and ComputeListInvoiceLines reads them by position. Client sums the gross amount and the
    // discount money. Partner sums the amount after discount and the agency amount anlt.
    // PartnerByFact sums from another view using kaina, nuolaidap and uanlt.
    switch (kind) {
    case ListInvoiceKind::Client:
        s = QStringLiteral("SELECT detales_tipas, sum(suma) AS suma, sum(suma*coalesce(nuolaida,0)/100.0) AS nuolaidalt, 0 AS anlt\n"
                           "  FROM detales_view\n");
        break;
    case ListInvoiceKind::Partner:
        s = QStringLiteral("SELECT detales_tipas, sum(suma-suma*coalesce(nuolaida,0)/100.0) AS suma, 0 AS nuolaidalt,"
                           " sum(coalesce(anlt,0)) AS anlt\n"
                           "  FROM detales_view\n");
        break;
    case ListInvoiceKind::PartnerByFact:
        s = QStringLiteral("SELECT detales_tipas, sum(kaina-kaina*coalesce(nuolaidap,0)/100.0) AS suma, 0 AS nuolaidalt,"
                           " sum(coalesce(uanlt,0)) AS anlt\n"
                           "  FROM detale_su_transliacija_ir_uzsak_view\n");
        break;
    }
    // includeDeleted raises the status bound from below 9 to below 10.
    s += c.includeDeleted ? QStringLiteral("  WHERE statusas<10") : QStringLiteral("  WHERE statusas<9");
    // Both bounds are bound as midnight of their dates.
    if (c.interval) {
        s += QStringLiteral(" AND data>=:nuo AND data<=:iki");
        st.params.insert(QStringLiteral("nuo"), midnight(c.from));
        st.params.insert(QStringLiteral("iki"), midnight(c.to));
    }
    // Values 0 to 2 select one type through a parameter, 4 and 5 select fixed pairs of types, and
    // 3 or any other value adds no type filter.
    switch (in.report.skTipas) {
    case 0:
    case 1:
    case 2:
        s += QStringLiteral(" AND detales_tipas=:sktipas");
        st.params.insert(QStringLiteral("sktipas"), in.report.skTipas);
        break;
    case 4:
        s += QStringLiteral(" AND (detales_tipas=0 OR detales_tipas=2)");
        break;
    case 5:
        s += QStringLiteral(" AND (detales_tipas=1 OR detales_tipas=3)");
        break;
    default: // 3 "Bendrai": every type
        break;
    }
    // Appends a condition and binds its value under the given name; the name must match the
    // placeholder inside the condition.
    auto key = [&](const QString& condition, const char* name, qint64 value) {
        s += condition;
        st.params.insert(QString::fromLatin1(name), value);
    };
    if (c.responsibleId > 0)
        key(QStringLiteral(" AND darbuotojasid=:darbuotojasid"), "darbuotojasid", c.responsibleId);
    if (c.registrarId > 0)
        key(QStringLiteral(" AND registratoriusid=:registratoriusid"), "registratoriusid", c.registrarId);
    // a user of level 0 totals only the orders he registered, as the list shows him
    if (user.accessLevel <= 0)
        key(QStringLiteral(" AND registratoriusid=:naudotojas"), "naudotojas", user.userId);
    if (in.report.mediaId > 0)
        key(QStringLiteral(" AND skelbikasid=:skelbikasid"), "skelbikasid", in.report.mediaId);
    if (c.partnerId > 0)
        key(QStringLiteral(" AND partnerisid=:partnerisid"), "partnerisid", c.partnerId);
    if (c.clientId > 0)
        key(QStringLiteral(" AND klientasid=:klientasid"), "klientasid", c.clientId);
    // "Klientą atvedė": the clients that employee brought, as in the list's search
    if (c.broughtById > 0)
        key(QStringLiteral(" AND klientasid IN (SELECT id FROM klientai WHERE priklausoid=:atvede)"), "atvede", c.broughtById);
    // The result has one row per detales_tipas, in type order, and each row becomes one invoice
    // line.
    s += QStringLiteral("\n  GROUP BY detales_tipas ORDER BY detales_tipas");
    return st;
}

QString ListInvoiceLineText(ListInvoiceKind kind, int detalesTipas, const ListInvoiceInput& in)
{
    QString text;
    // A type with no case here gives an empty text, which also skips the media prefix; the period
    // is still appended.
    switch (detalesTipas) {
    case 0:
        text = QStringLiteral("Už skelbimus ");
        break;
    case 1:
        text = QStringLiteral("Už reklamą ");
        break;
    case 2:
        text = QStringLiteral("Už tekstinę reklamą ");
        break;
    case 3:
    case 55: // additional services priced apart
        text = QStringLiteral("Už papildomas paslaugas ");
        break;
    default:
        break;
    }
    const QString media = in.report.mediaText.trimmed();
    // The media is added only when a real choice was made. E.g. Partner, type 1, media "M", with
    // an interval gives "M. Už reklamą laikotarpiu nuo … iki …"; the other kinds join with "." and
    // no space.
    if (!text.isEmpty() && !media.isEmpty() && media != QStringLiteral("Pasirinkite media"))
        text = media + (kind == ListInvoiceKind::Partner ? QStringLiteral(". ") : QStringLiteral(".")) + text;
    if (in.criteria.interval)
        text += QStringLiteral("laikotarpiu nuo ") + formatShortDate(in.criteria.from) + QStringLiteral(" iki ")
            + formatShortDate(in.criteria.to);
    return text.left(300);
}

std::vector<ListInvoiceLine> ComputeListInvoiceLines(Database& db, ListInvoiceKind kind, const ListInvoiceInput& in,
                                                     const CurrentUserInfo& user, int taikytiAN, int vatRate)
{
    // Built from the same inputs as the statement run shows in the memo, so the text shown is the
    // one executed.
    const ListInvoiceStatement st = BuildListInvoiceStatement(kind, in, user);
    auto rows = db.query(st.sql, st.params);
    std::vector<ListInvoiceLine> lines;
    for (int i = 0; i < rows->rowCount(); ++i) {
        ListInvoiceLine l;
        l.detalesTipas = rows->value(i, 0).toInt();
        l.turinys = ListInvoiceLineText(kind, l.detalesTipas, in);
        // Each amount is rounded with r4 before the next one uses it, so sumat, the VAT and sumag
        // are computed from values already rounded.
        l.suma = r4(rows->value(i, 1).toDouble());
        switch (kind) {
        case ListInvoiceKind::Client: {
            // Client example: suma 200 and discount 20 give nuolaidap 10 and sumat 180. With
            // vatRate 21 that gives mokesciailt 37.8 and sumag 217.8.
            const double disc = r4(rows->value(i, 2).toDouble());
            l.nuolaidalt = disc;
            // a type summing to 0 has no percentage to show: 0
            l.nuolaidap = l.suma == 0 ? 0.0 : r4(disc * 100 / l.suma);
            l.sumat = r4(l.suma - disc);
            l.anlt = 0;
            break;
        }
        case ListInvoiceKind::Partner:
            l.anlt = r4(rows->value(i, 3).toDouble());
            // For Partner, anlt comes from the query. taikytiAN 0 only sets the percentage to 0;
            // anlt is still subtracted.
            if (taikytiAN == 0)
                l.nuolaidap = 0.0;
            l.sumat = r4(l.suma - l.anlt);
            break;
        case ListInvoiceKind::PartnerByFact:
            l.anlt = r4(rows->value(i, 3).toDouble());
            // For PartnerByFact, taikytiAN 0 also drops the agency amount, so sumat equals suma.
            if (taikytiAN == 0) {
                l.nuolaidap = 0.0;
                l.anlt = 0;
            }
            l.sumat = r4(l.suma - l.anlt);
            break;
        }
        // vatRate is a whole percent, applied to the discounted sumat.
        l.mokesciailt = r4(l.sumat * vatRate / 100);
        l.mokesciaip = vatRate;
        l.sumag = r4(l.sumat + l.mokesciailt);
        lines.push_back(l);
    }
    return lines;
}

void RefreshAgencyDiscounts(Database& db, ListInvoiceKind kind, qint64 partnerId, const QDate& from)
{
    // pOnly is used by the last statement of each branch, which has no :d1 placeholder.
    const Params p{{QStringLiteral("p"), partnerId}, {QStringLiteral("d1"), midnight(from)}};
    const Params pOnly{{QStringLiteral("p"), partnerId}};
    struct Rate {
        const char* column;
        const char* types;
    };
    const Rate rates[] = {{"skelbimas", "(0, 2)"}, {"reklama", "(1)"}, {"paslauga", "(3)"}};
    // Every update runs in one transaction, committed only after the last one.
    Transaction tx(db);
    if (kind == ListInvoiceKind::Partner) {
        const QString scope = QStringLiteral("uid IN (SELECT id FROM uzsakymas WHERE data >= :d1 AND partnerisid = :p)");
        const QString contract = QStringLiteral(
            "FROM sut_su_partn s, uzsakymas u WHERE u.id = udetale.uid AND s.pid = u.partnerisid "
            "AND s.sid = udetale.skelbikasid AND s.nuo <= u.data AND s.iki >= u.data");
        // The Partner branch works on details of the partner's orders dated from `from`. It zeroes
        // anlt, sets anp per category from the first matching contract (same partner and media,
        // with the order date inside the contract period), and then recomputes anlt from the
        // discounted amount.
        db.exec(QStringLiteral("UPDATE udetale SET anlt = 0 WHERE ") + scope, p);
        // The EXISTS guard leaves anp as it was on details with no matching contract, instead of
        // setting it to null.
        for (const Rate& r : rates)
            db.exec(QStringLiteral("UPDATE udetale SET anp = (SELECT s.%1 %2 ORDER BY s.id LIMIT 1) "
                                   "WHERE detales_tipas IN %3 AND %4 AND EXISTS (SELECT 1 %2)")
                        .arg(QLatin1String(r.column), contract, QLatin1String(r.types), scope),
                    p);
        // E.g. suma 100, nuolaidaLT 10 and anp 15 give anlt (100 - 10) * 15 / 100 = 13.5.
        db.exec(QStringLiteral("UPDATE udetale SET anlt = round(CAST((suma - nuolaidaLT) * anp / 100.0 AS NUMERIC), 4) WHERE ") + scope, p);
        // This reaches null anlt on any of the partner's orders, whatever their date.
        db.exec(QStringLiteral("UPDATE udetale SET anlt = 0 WHERE anlt IS NULL AND uid IN (SELECT id FROM uzsakymas WHERE partnerisid = :p)"),
                pOnly);
    } else if (kind == ListInvoiceKind::PartnerByFact) {
        // The PartnerByFact branch does the same on udatos rows. It matches the contract period
        // against each row's own date and computes uanlt from kaina less nuolaidap.
        const QString details = QStringLiteral("did IN (SELECT d.id FROM udetale d JOIN uzsakymas u ON u.id = d.uid WHERE u.partnerisid = :p)");
        const QString scope = QStringLiteral("data >= :d1 AND ") + details;
        const QString contract = QStringLiteral(
            "FROM sut_su_partn s, udetale d, uzsakymas u WHERE d.id = udatos.did AND u.id = d.uid "
            "AND s.pid = u.partnerisid AND s.sid = d.skelbikasid AND s.nuo <= udatos.data AND s.iki >= udatos.data");
        db.exec(QStringLiteral("UPDATE udatos SET uanlt = 0 WHERE ") + scope, p);
        for (const Rate& r : rates)
            db.exec(QStringLiteral("UPDATE udatos SET uanp = (SELECT s.%1 %2 ORDER BY s.id LIMIT 1) "
                                   "WHERE did IN (SELECT id FROM udetale WHERE detales_tipas IN %3) AND %4 AND EXISTS (SELECT 1 %2)")
                        .arg(QLatin1String(r.column), contract, QLatin1String(r.types), scope),
                    p);
        db.exec(QStringLiteral("UPDATE udatos SET uanlt = round(CAST((kaina - kaina * nuolaidap / 100.0) * uanp / 100.0 AS NUMERIC), 4) WHERE ") + scope,
                p);
        db.exec(QStringLiteral("UPDATE udatos SET uanlt = 0 WHERE uanlt IS NULL AND ") + details, pOnly);
    }
    tx.commit();
}

qint64 MarkInvoiceOnOrders(Database& db, const OrderListFilter& filter, const ListInvoicePage& page,
                           const QString& series, int number, bool overwrite)
{
    // The filter's own parameters go in first. The m_ names are added on top and would replace any
    // filter parameter with the same name.
    Params p = filter.values;
    p.insert(QStringLiteral("m_kvitas"), page.receipt);
    p.insert(QStringLiteral("m_mok_budas"), page.paymentMethod);
    p.insert(QStringLiteral("m_serija"), series);
    p.insert(QStringLiteral("m_saskaita"), number);
    p.insert(QStringLiteral("m_data"), midnight(page.date));
    QString sql = QStringLiteral("UPDATE uzsakymas SET kvitas=:m_kvitas, mok_budas=:m_mok_budas, serija=:m_serija, "
                                 "saskaita=:m_saskaita, saskaita_isspausdinta=1, saskaita_isspausdinta_kada=:m_data "
                                 "WHERE id IN (SELECT id FROM uzsakymai_view %1)")
                      .arg(filter.fragment);
    // This is appended after the subquery, so it limits the updated orders themselves: orders that
    // already carry a number are skipped unless overwrite is set.
    if (!overwrite)
        sql += QStringLiteral(" AND saskaita IS NULL");
    Transaction tx(db);
    const qint64 n = db.exec(sql, p);
    tx.commit();
    return n;
}

// ---- the operations ----

ListInvoices::ListInvoices(Database& db, Dialogs& dialogs, InvoicePreview preview, ListInvoiceHooks hooks)
    : m_db(db), m_dialogs(dialogs), m_preview(std::move(preview)), m_hooks(std::move(hooks))
{
}

void ListInvoices::memo(const QString& text)
{
    // Without a showStatement hook the text is dropped.
    if (m_hooks.showStatement)
        m_hooks.showStatement(text);
}

namespace {

QString statementText(const QString& sql, const Params& params)
{
    QString t = sql;
    // Adds one ":name = value" line per parameter. A null shows as NULL, and a date-time shows in
    // the database's canonical form.
    for (auto it = params.begin(); it != params.end(); ++it) {
        const QVariant& v = it.value();
        QString shown;
        if (v.isNull())
            shown = QStringLiteral("NULL");
        else if (v.typeId() == QMetaType::QDateTime)
            shown = Database::canonical(v.toDateTime());
        else
            shown = v.toString();
        t += QStringLiteral("\n  :%1 = %2").arg(it.key(), shown);
    }
    return t;
}

std::shared_ptr<report::TableSource> lineSource(const std::vector<ListInvoiceLine>& lines)
{
    auto src = std::make_shared<report::TableSource>(
        QStringList{QStringLiteral("turinys"), QStringLiteral("detales_tipas"), QStringLiteral("suma"), QStringLiteral("nuolaidap"),
                    QStringLiteral("nuolaidalt"), QStringLiteral("sumat"), QStringLiteral("anlt"), QStringLiteral("mokesciaip"),
                    QStringLiteral("mokesciailt"), QStringLiteral("sumag")});
    // Unset optional amounts become null cells. The values in addRow must follow the order of the
    // column list above.
    auto opt = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    for (const ListInvoiceLine& l : lines)
        src->addRow({l.turinys, l.detalesTipas, l.suma, opt(l.nuolaidap), opt(l.nuolaidalt), l.sumat, l.anlt, l.mokesciaip,
                     l.mokesciailt, l.sumag});
    return src;
}

} // namespace

IssueOutcome ListInvoices::run(ListInvoiceKind kind, const ListInvoiceInput& in)
{
    IssueOutcome outcome = IssueOutcome::Failed;
    guarded(m_dialogs, [&] {
        const CurrentUserInfo& user = CurrentUser();
        const bool partnerKind = isPartnerKind(kind);
        // Partner kinds bill the list's partner; Client bills the list's client.
        const qint64 buyerId = partnerKind ? in.criteria.partnerId : in.criteria.clientId;
        if (buyerId <= 0) {
            m_dialogs.error(partnerKind ? kChoosePartner : kChooseClient);
            if (m_hooks.showFirstTab)
                m_hooks.showFirstTab();
            return;
        }
        // Loaded before the date check and before any update, so a missing or incomplete client
        // stops the operation before anything is written.
        const InvoicePayer payer = InvoicePayer::load(m_db, buyerId);
        if (!in.page.date.isValid()) {
            m_dialogs.error(kNoInvoiceDate);
            return;
        }
        // Partner discounts are refreshed and committed before the lines are summed, so the lines
        // read the new anlt and uanlt values. This holds even when issuing the invoice fails
        // later.
        if (partnerKind)
            RefreshAgencyDiscounts(m_db, kind, buyerId, in.criteria.from);

        const ListInvoiceStatement st = BuildListInvoiceStatement(kind, in, user);
        memo(statementText(st.sql, st.params));
        CompanyDetails company = CompanyDetails::load(m_db);
        // The VAT rate comes from the settings row loaded just above.
        const std::vector<ListInvoiceLine> lines = ComputeListInvoiceLines(m_db, kind, in, user, payer.taikytiAN, company.vatRate);
        if (lines.empty()) {
            m_dialogs.warning(kNothingToPrint);
            return;
        }
        // The logged amount is the sum of the lines' suma, before the agency amount and VAT,
        // rounded with r4.
        double amount = 0;
        for (const ListInvoiceLine& l : lines)
            amount += l.suma;
        amount = r4(amount);

        TqrSaskaitaP printout;
        printout.company = company;
        payer.fill(printout.labels);
        printout.labels.setDate(in.page.date);
        printout.labels.paymentTermsLine = PaymentTermsLine(in.page.paymentMethod);
        printout.labels.setReceipt(in.page.receipt);
        printout.labels.issuerLine = user.position + u' ' + user.fullName;

        ListInvoiceLogEntry log;
        log.orderId = in.currentOrderId.value_or(0);
        log.buyerId = buyerId;
        log.amount = amount;
        log.date = in.page.date;
        log.listOrderIds = in.listOrderIds;

        InvoiceIssueRequest req;
        req.series = user.invoiceSeries;
        req.typedNumber = in.page.typedNumber;
        // A fresh number is logged inside the issue transaction, so the log row and the counter
        // commit or roll back together.
        req.record = [&log](Database& db, const InvoiceNumber& n) { LogListInvoice(db, log, n.text); };
        const IssuedInvoice issued = IssueInvoice(m_db, m_dialogs, req);
        if (issued.outcome == IssueOutcome::Failed)
            return;
        // Set before the preview, so nothing that happens in the preview or in the later marking
        // changes the returned outcome.
        outcome = issued.outcome;

        printout.labels.numberLine = issued.number.line;
        printout.numberText = issued.number.text;
        printout.setLines(lineSource(lines));
        std::unique_ptr<report::Report> report = printout.build();
        report->afterPrint = nullptr; // logged here, by the outcome
        // A missing preview callback counts as Closed, and an exception from it counts as Failed;
        // neither one logs a reused number.
        PreviewOutcome shown = PreviewOutcome::Closed;
        try {
            if (m_preview)
                shown = m_preview(*report);
        } catch (...) {
            shown = PreviewOutcome::Failed;
        }
        // a reused number is logged at its first printing
        if (shown == PreviewOutcome::Printed && issued.outcome == IssueOutcome::Reused) {
            try {
                LogListInvoice(m_db, log, issued.number.text);
            } catch (const DbError& e) {
                m_dialogs.error(generalErrorText(e.text()));
            }
        }

        // Only Partner invoices with a fresh or reused number go on to mark orders; PartnerByFact
        // and unnumbered invoices stop here.
        if (kind != ListInvoiceKind::Partner || !issued.hasNumber())
            return;
        if (!in.lastFilter || in.lastFilter->isEmpty()) {
            m_dialogs.warning(kNoLastSearch);
            return;
        }
        // If the user declines, the last search's fragment and values are shown through the hook
        // instead, and no order is updated.
        if (m_dialogs.confirm(kAskMarkOrders)) {
            try {
                // The orders get the integer number, not the padded text, together with the page's
                // series, receipt, payment method and invoice date.
                MarkInvoiceOnOrders(m_db, *in.lastFilter, in.page, user.invoiceSeries, issued.number.number,
                                    in.page.overwriteOrderNumbers);
            } catch (const DbError& e) {
                m_dialogs.error(generalErrorText(e.text()));
            }
        } else {
            memo(statementText(in.lastFilter->fragment, in.lastFilter->values));
        }
    });
    return outcome;
}

} // namespace qav
