/*
 * Produces the partner (agency) report for one of three detail groups. compute queries the
 * partner's order details day by day, folds equal days of a detail into one line with a showing
 * count, and applies the commission from the partner's contract for each outlet. headers reads the
 * customer and signer texts, and totals sums the lines with 21% VAT. source turns the lines into a
 * table source, and layout builds the printed report over it. The summary band of layout
 * recomputes its figures from the table rows it covers rather than taking them from totals.
 */
#include "reports/PartnerReport.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Format.h"
#include "reports/TurnoverReport.h"
#include <QHash>
#include <map>

namespace qav::PartnerReport {

using report::BandKind;
using report::Context;

namespace {

// long double keeps the later arithmetic in extended precision; a null value stays empty, so
// callers can skip the sum.
std::optional<long double> dbl(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// Equal when both are null or both hold the same number.
bool same(const QVariant& a, const QVariant& b)
{
    // Numbers compare exactly as doubles, so a null never equals zero.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toDouble() == b.toDouble();
}

} // namespace

bool isPartnerType(int t)
{
    // Report types 2, 3 and 8 are the partner reports; compute maps 2 and 3 to detail types and
    // treats every other type as detail type 3.
    return t == 2 || t == 3 || t == 8;
}

QString noPartnerText()
{
    return QStringLiteral("Nurodykite tarpininką-agentūrą...");
}

std::optional<Result> compute(Database& db, int type, const ReportInput& in, const CurrentUserInfo& user,
                              Dialogs& dialogs)
{
    const qint64 partner = in.list.partnerId;
    // Without a positive partner id nothing is queried; the user sees noPartnerText and the caller
    // gets nullopt.
    if (partner <= 0) {
        dialogs.error(noPartnerText());
        return std::nullopt;
    }
    Result res;
    const QVariant an = db.scalar(QStringLiteral("select taikytiAN from klientai where id=:id"), {{QStringLiteral("id"), partner}});
    // A null or zero taikytiAN switches commission off, and every line then gets komisas 0.
    res.agencyDiscount = !an.isNull() && an.toInt() != 0;

    Params p;
    QString sql = QStringLiteral(
        "SELECT v.id, v.data, v.detales_tipas, v.plotas, v.kaina, v.nuolaidap, v.mokesciaip, v.reklama, v.skelbimas,\n"
        "  v.skelbikasid\n"
        "FROM detale_su_transliacija_ir_uzsak_view v\n");
    sql += reports::listConditions(in, user, p);
    if (type == 2)
        sql += QStringLiteral(" and v.detales_tipas=1");
    else if (type == 3)
        sql += QStringLiteral(" and (v.detales_tipas=0 or v.detales_tipas=2)");
    else
        sql += QStringLiteral(" and v.detales_tipas=3");
    // details by id, the days of each by date
    sql += QStringLiteral("\nORDER BY v.id, v.data, v.datos_id");
    auto days = db.query(sql, p);
    // An empty result shows the turnover report's nothing-found text and returns nullopt.
    if (days->rowCount() == 0) {
        dialogs.info(TurnoverReport::nothingFoundText());
        return std::nullopt;
    }
    const int cId = days->columnIndex(QStringLiteral("id")), cData = days->columnIndex(QStringLiteral("data")),
              cTipas = days->columnIndex(QStringLiteral("detales_tipas")),
              cPlotas = days->columnIndex(QStringLiteral("plotas")), cKaina = days->columnIndex(QStringLiteral("kaina")),
              cNuol = days->columnIndex(QStringLiteral("nuolaidap")),
              cMok = days->columnIndex(QStringLiteral("mokesciaip")),
              cReklama = days->columnIndex(QStringLiteral("reklama")),
              cSkelbimas = days->columnIndex(QStringLiteral("skelbimas")),
              cSid = days->columnIndex(QStringLiteral("skelbikasid"));

    QHash<qint64, QString> datos;
    for (int r = 0; r < days->rowCount(); ++r) {
        const qint64 id = days->value(r, cId).toLongLong();
        const QVariant d = days->value(r, cData);
        const QDate date = d.toDateTime().date();
        // Each valid day appends "month.day, " to its detail's list, e.g. 5 March gives "3.5, ";
        // the trailing separator is kept.
        if (date.isValid())
            datos[id] += QStringLiteral("%1.%2, ").arg(date.month()).arg(date.day());
        Row line;
        line.id = id;
        line.detalesTipas = days->value(r, cTipas).toInt();
        line.plotas = days->value(r, cPlotas);
        const auto kaina = dbl(days->value(r, cKaina));
        const auto nuol = dbl(days->value(r, cNuol));
        // The day amount is the price less the client's percentage, e.g. kaina 100 and nuolaidap
        // 10 give 90; a null in either leaves suma null.
        if (kaina && nuol)
            line.suma = RoundHalfUp(*kaina - *kaina * *nuol / 100, 4);
        line.nuolaida = days->value(r, cNuol); // the client's percentage, replaced below
        line.mokesciai = days->value(r, cMok);
        line.skelbikasid = days->value(r, cSid).toLongLong();
        line.maketas = days->value(r, cReklama).toString();
        line.skelbimas = days->value(r, cSkelbimas).toString();
        line.parodymuSk = 1;
        // one line per detail and day amount (and the rest of the grouping key)
        bool merged = false;
        // Rows arrive ordered by id, so only the trailing lines of the same id are searched,
        // walking backward until another id appears.
        for (auto it = res.rows.rbegin(); it != res.rows.rend() && it->id == id; ++it) {
            if (it->detalesTipas == line.detalesTipas && same(it->plotas, line.plotas) && same(it->suma, line.suma) &&
                same(it->nuolaida, line.nuolaida) && same(it->mokesciai, line.mokesciai) &&
                it->skelbikasid == line.skelbikasid) {
                // A matching line counts one more showing instead of adding a new line.
                it->parodymuSk += 1;
                merged = true;
                break;
            }
        }
        if (!merged)
            res.rows.push_back(line);
        // contractDate ends as the date of the last row that has one, in id-then-date order.
        if (d.isValid() && !d.isNull())
            res.contractDate = date;
    }
    // the sum of the day amounts of each line
    for (Row& row : res.rows) {
        // Each line's amount becomes the day amount times the showings, e.g. 90 over 3 equal days
        // gives 270.
        if (!row.suma.isNull())
            row.suma = RoundHalfUp(static_cast<long double>(row.suma.toDouble()) * row.parodymuSk, 4);
        // Every line of a detail gets all of that detail's dates, including days folded into its
        // other lines.
        row.datos = datos.value(row.id);
    }

    // The partner's contract per outlet, valid on the one date (several: the first made).
    struct Contract {
        QVariant skelbimas, reklama, paslauga;
    };
    std::map<qint64, Contract> contracts;
    // Without any dated row no contract is looked up, and every commission is 0.
    if (res.contractDate.isValid()) {
        const QDateTime d(res.contractDate, QTime(0, 0));
        auto c = db.query(QStringLiteral("select sid, skelbimas, reklama, paslauga from sut_su_partn "
                                         "where pid=:pid and nuo<=:d and iki>=:d order by id"),
                          {{QStringLiteral("pid"), partner}, {QStringLiteral("d"), d}});
        for (int r = 0; r < c->rowCount(); ++r) {
            const qint64 sid = c->value(r, 0).toLongLong();
            // Rows come ordered by id, so the first contract for an outlet wins when several are
            // valid on the date.
            if (!contracts.count(sid))
                contracts[sid] = {c->value(r, 1), c->value(r, 2), c->value(r, 3)};
        }
    }
    QHash<qint64, QString> outletNames;
    for (Row& row : res.rows) {
        QVariant k;
        auto it = contracts.find(row.skelbikasid);
        if (it != contracts.end()) {
            // Detail types 0 and 2 use the ad rate, 1 the advertising rate and 3 the service rate;
            // other types leave k null.
            switch (row.detalesTipas) {
            case 0:
            case 2: k = it->second.skelbimas; break;
            case 1: k = it->second.reklama; break;
            case 3: k = it->second.paslauga; break;
            default: break;
            }
        }
        row.komisas = (!res.agencyDiscount || k.isNull()) ? 0.0 : RoundHalfUp(k.toDouble(), 4);
        if (row.suma.isNull())
            row.nuolaida = QVariant();
        else
            row.nuolaida = RoundHalfUp(static_cast<long double>(row.suma.toDouble()) * row.komisas / 100, 4);
        // Outlet names are cached, so each outlet is queried once per report.
        if (!outletNames.contains(row.skelbikasid))
            outletNames.insert(row.skelbikasid,
                               db.scalar(QStringLiteral("select pavadinimas2 from skelbikai where id=:id"),
                                         {{QStringLiteral("id"), row.skelbikasid}})
                                   .toString());
        row.skelbikas = outletNames.value(row.skelbikasid);
    }
    return res;
}

Headers headers(Database& db, int type, const ReportInput& in, const CurrentUserInfo& user)
{
    Headers h;
    h.title = type == 2 ? QStringLiteral("Reklamos ataskaita")
              : type == 3 ? QStringLiteral("Skelbimų ataskaita")
                          : QStringLiteral("Kitos paslaugos. Ataskaita");
    if (in.periodOn())
        h.period = QStringLiteral("Laikotarpis: ") + formatShortDate(in.list.from) + QStringLiteral(" - ") +
                   formatShortDate(in.list.to);

    auto k = db.query(QStringLiteral("select pavadinimas, kodas, nadresas, nmiestas from klientai where id=:id"),
                      {{QStringLiteral("id"), in.list.partnerId}});
    QString name = in.partnerText;
    if (k->rowCount() > 0) {
        // A typed partner text takes precedence over the stored name.
        if (name.trimmed().isEmpty())
            name = k->value(0, 0).toString();
        h.customer << QStringLiteral("Užsakovas: ") + name;
        // Empty strings keep their places, so there are always three customer lines when the
        // partner row exists.
        h.customer << (k->isNull(0, 1) ? QString() : QStringLiteral("Įmonės kodas: ") + k->value(0, 1).toString());
        h.customer << ((k->isNull(0, 2) || k->isNull(0, 3))
                           ? QString()
                           : QStringLiteral("Adresas: ") + k->value(0, 2).toString() + QStringLiteral(", ") +
                                 k->value(0, 3).toString());
    } else if (!name.isEmpty()) {
        h.customer << QStringLiteral("Užsakovas: ") + name;
    }

    auto d = db.query(QStringLiteral("select vardas, pavarde, pareigos from darbuotojai where id=:id"),
                      {{QStringLiteral("id"), user.userId}});
    if (d->rowCount() > 0) {
        // The signer is the current user from darbuotojai; with no such row both sign texts stay
        // empty.
        h.signName = d->value(0, 0).toString() + QStringLiteral(" ") + d->value(0, 1).toString();
        h.signPosition = d->isNull(0, 2) ? QString() : d->value(0, 2).toString();
    }
    return h;
}

Totals totals(const std::vector<Row>& rows)
{
    long double s = 0, n = 0;
    for (const Row& r : rows) {
        // Null amounts add as 0 here.
        s += r.suma.toDouble();
        n += r.nuolaida.toDouble();
    }
    Totals t;
    t.suma = RoundHalfUp(s, 4);
    t.nuolaida = RoundHalfUp(n, 4);
    t.beforeVat = RoundHalfUp(s - n, 4);
    // Example: sums of 270 and 40.5 give 229.5 before VAT, 48.195 VAT and 277.695 in total; VAT is
    // taken from the unrounded difference.
    t.vat = RoundHalfUp((s - n) * 21 / 100, 4);
    t.total = RoundHalfUp(t.beforeVat + static_cast<long double>(t.vat), 4);
    return t;
}

std::shared_ptr<report::TableSource> source(const std::vector<Row>& rows)
{
    auto t = std::make_shared<report::TableSource>(QStringList{
        QStringLiteral("id"), QStringLiteral("detales_tipas"), QStringLiteral("parodymu_sk"), QStringLiteral("plotas"),
        QStringLiteral("suma"), QStringLiteral("komisas"), QStringLiteral("nuolaida"), QStringLiteral("mokesciai"),
        QStringLiteral("maketas"), QStringLiteral("skelbikas"), QStringLiteral("skelbimas"), QStringLiteral("datos"),
        QStringLiteral("skelbikasid"), QStringLiteral("1cmkaina"), QStringLiteral("kaina")});
    for (const Row& r : rows) {
        // kaina is the amount per showing and 1cmkaina the amount per unit of area, e.g. 270 over
        // 3 showings with area 10 gives 90 and 9.
        const double kaina = reports::safeDiv(r.suma, r.parodymuSk);
        const double cm = r.plotas.isNull() ? 0.0 : reports::safeDiv(kaina, r.plotas);
        t->addRow({r.id, r.detalesTipas, r.parodymuSk, r.plotas, r.suma, r.komisas, r.nuolaida, r.mokesciai, r.maketas,
                   r.skelbikas, r.skelbimas, r.datos, r.skelbikasid, RoundHalfUp(cm, 4), RoundHalfUp(kaina, 4)});
    }
    return t;
}

std::unique_ptr<report::Report> layout(std::shared_ptr<report::TableSource> src, int type, const Headers& h,
                                       const ReportCompany& company)
{
    // "Suma" above "nuolaida", as the two amounts stand in the detail lines; on one line
    // the caption ran into "Kaina" beside it
    const QString kSumDiscount = QStringLiteral("Suma\nnuolaida");
    auto r = std::make_unique<report::Report>();
    r->title = QStringLiteral("Apyvartos ataskaita");
    r->orientation = QPageLayout::Portrait;
    r->fontSize = 8;
    r->setSource(src);
    const double w = r->bodyWidthMm();
    const QString money = QStringLiteral("#,##0.00");

    report::Band& t = r->addBand(BandKind::Title, 42);
    reports::addLogoAndDate(t, *r, company);
    t.text(QRectF(0, 16, w, 7), h.title).alignCenter().bold().size(13);
    t.text(QRectF(0, 25, w / 2, 5), h.period).bold().size(9);
    t.text(QRectF(w / 2, 25, w / 2, 15), h.customer.join(u'\n')).wrapped().size(8.5);

    report::Band& ch = r->addBand(BandKind::ColumnHeader, 9);
    ch.line(0, 0, w, 0);
    ch.text(QRectF(0, 0.5, 10, 8), QStringLiteral("Eil. Nr.:")).bold().wrapped();
    ch.text(QRectF(10, 0.5, 52, 8), QStringLiteral("Spausdinimo data/os")).bold();
    ch.text(QRectF(62, 0.5, 18, 8), QStringLiteral("Kartotinumas")).bold().size(7);
    report::Band& d = r->addBand(BandKind::Detail, 9);
    d.expr(QRectF(0, 0.3, 10, 4), [](const Context& c) { return QVariant(c.rowNumber()); });
    d.field(QRectF(10, 0.3, 52, 4), QStringLiteral("datos")).stretching();
    d.field(QRectF(62, 0.3, 16, 4), QStringLiteral("parodymu_sk")).alignRight();
    // Type 2 shows the area, the unit price and the layout name; other types show the per-showing
    // price and the ad text, with the second-line fields shifted left.
    if (type == 2) {
        ch.text(QRectF(80, 0.5, 14, 8), QStringLiteral("Plotas")).bold().alignRight();
        ch.text(QRectF(96, 0.5, 18, 8), QStringLiteral("1 cm2 kaina")).bold().alignRight().wrapped();
        ch.text(QRectF(114, 0.5, 24, 8), kSumDiscount).bold().alignRight().wrapped();
        ch.text(QRectF(140, 0.5, w - 140, 8), QStringLiteral("Reklamos pavadinimas")).bold();
        d.field(QRectF(80, 0.3, 16, 4), QStringLiteral("plotas")).withMask(QStringLiteral("##0.##")).alignRight();
        d.field(QRectF(96, 0.3, 18, 4), QStringLiteral("1cmkaina")).withMask(money).alignRight();
        d.field(QRectF(114, 0.3, 24, 4), QStringLiteral("suma")).withMask(money).alignRight();
        d.field(QRectF(140, 0.3, w - 140, 4), QStringLiteral("maketas")).stretching();
        d.field(QRectF(10, 4.6, 70, 4), QStringLiteral("skelbikas")).shrinking();
        d.text(QRectF(80, 4.6, 20, 4), QStringLiteral("Nuolaida %:")).alignRight();
        d.field(QRectF(100, 4.6, 14, 4), QStringLiteral("komisas")).withMask(QStringLiteral("##0.##")).alignRight();
        d.field(QRectF(114, 4.6, 24, 4), QStringLiteral("nuolaida")).withMask(money).alignRight();
    } else {
        ch.text(QRectF(80, 0.5, 20, 8), QStringLiteral("Kaina")).bold().alignRight();
        ch.text(QRectF(100, 0.5, 24, 8), kSumDiscount).bold().alignRight().wrapped();
        ch.text(QRectF(126, 0.5, w - 126, 8), QStringLiteral("Skelbimo tekstas")).bold();
        d.field(QRectF(80, 0.3, 20, 4), QStringLiteral("kaina")).withMask(QStringLiteral("#,##0.0000")).alignRight();
        d.field(QRectF(100, 0.3, 24, 4), QStringLiteral("suma")).withMask(money).alignRight();
        d.field(QRectF(126, 0.3, w - 126, 4), QStringLiteral("skelbimas")).stretching();
        d.field(QRectF(10, 4.6, 56, 4), QStringLiteral("skelbikas")).shrinking();
        d.text(QRectF(66, 4.6, 16, 4), QStringLiteral("Nuol.%:")).alignRight();
        d.field(QRectF(82, 4.6, 14, 4), QStringLiteral("komisas")).withMask(QStringLiteral("##0.##")).alignRight();
        d.field(QRectF(100, 4.6, 24, 4), QStringLiteral("nuolaida")).withMask(money).alignRight();
    }
    ch.line(0, 8.8, w, 8.8);
    d.line(0, 8.8, w, 8.8, 0.1).toBandBottom();

    report::Band& s = r->addBand(BandKind::Summary, 60);
    s.keepWithPrevious = true;
    const double lx = w - 100, vx = w - 40;
    auto sumOf = [](const Context& c, bool net) {
        long double a = 0;
        // The sums run over the context's row range, rangeFirst to rangeLast inclusive, in long
        // double.
        for (int i = c.rangeFirst; i <= c.rangeLast; ++i) {
            const Context row = c.atRow(i);
            a += row.value(QStringLiteral("suma")).toDouble();
            if (net)
                a -= row.value(QStringLiteral("nuolaida")).toDouble();
        }
        return a;
    };
    // Each label is paired with a function evaluated when the band is printed; the pairs are laid
    // out 5 apart down the band.
    const struct {
        const char* label;
        std::function<QVariant(const Context&)> fn;
    } lines[] = {
        {"Iš viso:", [](const Context& c) { return QVariant(c.sum(QStringLiteral("suma"))); }},
        {"Nuolaida, EUR: ", [](const Context& c) { return QVariant(c.sum(QStringLiteral("nuolaida"))); }},
        {"Suma be PVM:", [sumOf](const Context& c) { return QVariant(double(sumOf(c, true))); }},
        {"PVM, 21%:", [sumOf](const Context& c) { return QVariant(double(sumOf(c, true) * 21 / 100)); }},
        {"Galutinė suma, EUR:", [sumOf](const Context& c) {
             // The grand total adds 21% to the net sum without rounding the VAT first, unlike
             // totals(), which rounds each part.
             const long double b = sumOf(c, true);
             return QVariant(double(b + b * 21 / 100));
         }},
    };
    double y = 2;
    for (const auto& l : lines) {
        s.text(QRectF(lx, y, 60, 4.5), QString::fromUtf8(l.label)).bold().alignRight();
        s.expr(QRectF(vx, y, 40, 4.5), l.fn).withMask(money).bold().alignRight();
        y += 5;
    }
    y += 4;
    s.text(QRectF(0, y, 80, 4.5), QStringLiteral("Pagarbiai,"));
    s.text(QRectF(0, y + 5, 80, 4.5), h.signName);
    s.text(QRectF(0, y + 10, 80, 4.5), h.signPosition);
    // The remark is HTML-escaped before newlines become <br>, so characters such as < in it print
    // as text rather than markup.
    if (!company.orderRemark.trimmed().isEmpty())
        s.richText(QRectF(0, y + 17, w, 5), QStringLiteral("<b>") + company.orderRemark.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</b>"))
            .stretching();
    reports::addPageFooter(*r, company);
    return r;
}

} // namespace qav::PartnerReport
