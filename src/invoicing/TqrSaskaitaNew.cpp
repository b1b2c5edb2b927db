/*
 * Builds the payments invoice: a per-line calculation turns each payment's amount, discount, day
 * count and area into the printed price, discount percentage, agency discount, net sum, VAT and
 * total. open runs the statement, copies its columns, adds the missing calculated columns and
 * fills them row by row, caching detail and partner lookups for the duration of the call. The two
 * public openers differ only in how a row finds its partner. build lays out the header, one detail
 * band per line with an optional remark band and a rule, and a summary of the money columns,
 * reading the lines filled by the last open.
 */
#include "invoicing/TqrSaskaitaNew.h"
#include "data/Format.h"
#include "invoicing/InvoiceLayout.h"
#include "orders/PartnerAgencyDiscount.h"
#include <QHash>

namespace qav {

using report::BandKind;
using report::Context;
namespace il = invoice_layout;

// A worked line with vatRate 21: suma 100, suman 10 and an agency percentage of 15 give nuolaidap
// 10, an (100-10)*15/100 = 13.5, sumaPoNuolaidIrAgent 76.5, mokesciailt 16.065 and total2 92.565.
// Each result stays nullopt when the inputs it needs are missing.
PaymentLineValues ComputePaymentInvoiceLine(const PaymentLineInput& in, double vatRate,
                                            const std::function<double()>& agencyPercent)
{
    using opt = std::optional<double>;
    PaymentLineValues out;
    // Every later step works from this rounded amount p rather than from the raw suma.
    const opt p = in.suma ? opt(RoundHalfUp(*in.suma, 3)) : std::nullopt;

    // A zero day count keeps the whole amount as the unit price instead of dividing by zero. For
    // example, 100 over 4 days gives 25.
    if (p && in.dienuSk)
        out.vntKaina = *in.dienuSk == 0 ? *p : *p / *in.dienuSk;

    // The input anpr and an reach the output only when the amount is exactly 0. The branch below
    // replaces both in every other case.
    out.anpr = in.anpr;
    out.an = in.an;
    out.mokesciai = vatRate;
    // A missing amount still enters this branch. The agency callback is then asked, but an and
    // everything derived from it stay nullopt because p is empty.
    if (!p || *p != 0) { // a null amount is not 0
        const opt s = in.suman ? opt(RoundHalfUp(*in.suman, 3)) : std::nullopt;
        if (in.suman && p)
            out.nuolaidap = RoundHalfUp(*in.suman * 100 / *p, 3);
        // Without a callback the agency percentage is 0, so an becomes 0 and the net sum equals
        // the amount less the discount.
        const double anpr = agencyPercent ? agencyPercent() : 0;
        out.anpr = anpr;
        out.an = p && s ? opt(RoundHalfUp((*p - *s) * anpr / 100, 3)) : std::nullopt;
        if (p && s && out.an)
            out.sumaPoNuolaidIrAgent = (*p - *s) - *out.an;
        // VAT and total are filled only when the net sum exists, that is, when both amounts were
        // given.
        if (out.sumaPoNuolaidIrAgent) {
            out.mokesciailt = RoundHalfUp(*out.sumaPoNuolaidIrAgent * vatRate / 100, 3);
            out.total2 = *out.sumaPoNuolaidIrAgent + *out.mokesciailt;
        }
    } else {
        // A zero amount prints zeros rather than empties. an and anpr keep the input values.
        out.nuolaidap = 0;
        out.mokesciailt = 0;
        out.sumaPoNuolaidIrAgent = 0;
        out.total2 = 0;
    }

    // The price per unit of area divides by the day count too when one is given. For example, 100
    // over area 50 and 4 days gives 0.5. A zero area or zero days gives 0.
    if (p && in.plotas) {
        if (!in.dienuSk)
            out.kvcmkaina = *in.plotas == 0 ? 0 : *p / *in.plotas;
        else
            out.kvcmkaina = (*in.plotas == 0 || *in.dienuSk == 0) ? 0 : *p / *in.plotas / *in.dienuSk;
    }
    return out;
}

namespace {

// A missing column and a null value both read as nullopt.
std::optional<double> optDouble(const RowStore& rs, int row, const char* col)
{
    const int c = rs.columnIndex(QLatin1String(col));
    if (c < 0 || rs.isNull(row, c))
        return std::nullopt;
    return rs.value(row, c).toDouble();
}

// nullopt becomes a null QVariant, which the report prints empty.
QVariant toVariant(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

// Every row takes the same partner, whatever its uid.
void TqrSaskaitaNew::openLines(Database& db, const QString& sql, const Params& params, int partnerId)
{
    open(db, sql, params, [partnerId](const QVariant&) { return partnerId; });
}

void TqrSaskaitaNew::openLinesOwnPartner(Database& db, const QString& sql, const Params& params)
{
    // The cache holds one entry per order uid, including the ones that resolved to 0, so each
    // order is queried at most once per open. It lives only during the synchronous open call that
    // uses the lambda.
    QHash<qint64, int> partners;
    open(db, sql, params, [&](const QVariant& uid) -> int {
        if (uid.isNull())
            return 0;
        const qint64 id = uid.toLongLong();
        auto it = partners.constFind(id);
        if (it != partners.cend())
            return *it;
        const QVariant p = db.scalar(QStringLiteral("select partnerisid from uzsakymas where id=:id"), {{QStringLiteral("id"), id}});
        // A missing order, a null partnerisid or a negative value all count as no partner (0).
        const int partner = p.isNull() || !p.isValid() ? 0 : qMax(0, p.toInt());
        partners.insert(id, partner);
        return partner;
    });
}

void TqrSaskaitaNew::open(Database& db, const QString& sql, const Params& params, const std::function<int(const QVariant& uid)>& partnerOf)
{
    auto rows = db.query(sql, params);
    // These columns are appended only when the statement does not already return them. The set
    // calls below overwrite them either way, so a statement's own anpr or an is replaced by the
    // computed values.
    static const QStringList calculated = {
        QStringLiteral("Plotas"),      QStringLiteral("PastabaDet"),  QStringLiteral("vnt_kaina"),
        QStringLiteral("nuolaidap"),   QStringLiteral("anpr"),        QStringLiteral("an"),
        QStringLiteral("mokesciai"),   QStringLiteral("Suma_po_nuolaid_ir agent"),
        QStringLiteral("mokesciailt"), QStringLiteral("total2"),      QStringLiteral("kvcmkaina"),
    };
    QStringList columns;
    for (int c = 0; c < rows->columnCount(); ++c)
        columns << rows->column(c).name;
    for (const QString& c : calculated)
        if (rows->columnIndex(c) < 0)
            columns << c;
    auto lines = std::make_shared<report::TableSource>(columns);

    struct Detail {
        QVariant plotas;
        QVariant pastaba;
    };
    // Each detid is queried once per open. A detid with no udetale row is cached as an empty
    // Detail, so its area and remark print empty.
    QHash<qint64, Detail> details;
    auto detail = [&](const QVariant& detid) -> Detail {
        if (detid.isNull())
            return {};
        const qint64 id = detid.toLongLong();
        auto it = details.find(id);
        if (it != details.end())
            return *it;
        Detail d;
        auto r = db.query(QStringLiteral("select plotas, pastaba from udetale where id=:id"), {{QStringLiteral("id"), id}});
        if (r->rowCount() > 0) {
            d.plotas = r->value(0, 0);
            if (!r->isNull(0, 1))
                d.pastaba = r->value(0, 1).toString().left(400);
        }
        details.insert(id, d);
        return d;
    };

    // The VAT rate is read once and used for every row.
    const double vat = company.vatRate;
    for (int row = 0; row < rows->rowCount(); ++row) {
        QVariantList values;
        for (int c = 0; c < rows->columnCount(); ++c)
            values << rows->value(row, c);
        // The row starts with the statement's values in statement order. The calculated columns
        // are then filled by name.
        const int line = lines->addRow(values);
        auto col = [&](const char* name) {
            const int c = rows->columnIndex(QLatin1String(name));
            return c < 0 ? QVariant() : rows->value(row, c);
        };
        const Detail d = detail(col("detid"));
        lines->set(line, QStringLiteral("Plotas"), d.plotas);
        lines->set(line, QStringLiteral("PastabaDet"), d.pastaba);

        PaymentLineInput in;
        in.suma = optDouble(*rows, row, "suma");
        in.suman = optDouble(*rows, row, "suman");
        in.anpr = optDouble(*rows, row, "anpr");
        in.an = optDouble(*rows, row, "an");
        const QVariant dienu = col("dienu_sk");
        if (!dienu.isNull())
            in.dienuSk = dienu.toInt();
        if (!d.plotas.isNull())
            in.plotas = d.plotas.toDouble();
        const QVariant sid = col("sid"), type = col("detales_tipas"), date = col("data");
        const int partnerId = partnerOf(col("uid"));
        // The agency percentage is 0 when the row lacks sid, detales_tipas or data. Otherwise it
        // is looked up for the date part of data and the row's partner.
        const PaymentLineValues v = ComputePaymentInvoiceLine(in, vat, [&]() -> double {
            if (sid.isNull() || type.isNull() || date.isNull())
                return 0;
            return PartnerAgencyDiscountPercent(db, sid.toInt(), type.toInt(), partnerId, date.toDateTime().date());
        });
        lines->set(line, QStringLiteral("vnt_kaina"), toVariant(v.vntKaina));
        lines->set(line, QStringLiteral("nuolaidap"), toVariant(v.nuolaidap));
        lines->set(line, QStringLiteral("anpr"), toVariant(v.anpr));
        lines->set(line, QStringLiteral("an"), toVariant(v.an));
        lines->set(line, QStringLiteral("mokesciai"), toVariant(v.mokesciai));
        lines->set(line, QStringLiteral("Suma_po_nuolaid_ir agent"), toVariant(v.sumaPoNuolaidIrAgent));
        lines->set(line, QStringLiteral("mokesciailt"), toVariant(v.mokesciailt));
        lines->set(line, QStringLiteral("total2"), toVariant(v.total2));
        lines->set(line, QStringLiteral("kvcmkaina"), toVariant(v.kvcmkaina));
    }
    // The lines are replaced only after every row is filled, so an exception midway leaves the
    // previously opened lines in place.
    m_lines = std::move(lines);
}

std::unique_ptr<report::Report> TqrSaskaitaNew::build() const
{
    auto r = std::make_unique<report::Report>();
    r->title = kTitle;
    r->fontSize = 8;
    // With nothing opened the report still builds, over an empty table.
    r->setSource(m_lines ? m_lines : std::make_shared<report::TableSource>(QStringList()));

    il::addTitle(*r, labels, company, true, il::SupplierBlock::WithAccountsList);

    // columns: x, width
    struct Col {
        double x, w;
    };
    // Widths run on from each x without gaps. For example, total ends at 170 + 20 = 190.
    const Col nr{0, 9}, name{9, 33}, area{42, 13}, cm2{55, 12}, qty{67, 9}, price{76, 15}, discP{91, 10.5}, disc{101.5, 13.5},
        anP{115, 10}, an{125, 13}, sum{138, 16}, vat{154, 16}, total{170, 20};
    const QString amount = QStringLiteral("#,##0.000");
    const QString percent = QStringLiteral("#,##0.00");
    const QString total2 = QStringLiteral("#,##0.00");
    // Area and price per cm² print empty when they format to zero, with either decimal separator.
    const QStringList zeroMeasure = {QStringLiteral("0,000"), QStringLiteral("0.000")};

    report::Band& head = r->addBand(BandKind::ColumnHeader, 10.5);
    head.line(0, 3, il::kWidth, 3, 0.3);
    head.line(0, 10.5, il::kWidth, 10.5, 0.3);
    auto caption = [&](const Col& c, const QString& text) {
        head.text(QRectF(c.x, 4, c.w, 6), text).alignCenter().alignVCenter().size(6.5).bold();
    };
    caption(nr, QStringLiteral("Eil.Nr.:"));
    caption(name, QStringLiteral("Pavadinimas"));
    caption(area, QStringLiteral("Plotas"));
    // This caption is rich text for the superscript, so it is placed by hand rather than through
    // caption.
    head.richText(QRectF(cm2.x, 5.8, cm2.w, 4), QStringLiteral("<p align=\"center\"><b>1cm<sup>2</sup></b></p>")).size(6.5);
    caption(qty, QStringLiteral("Kiekis"));
    caption(price, QStringLiteral("Kaina"));
    caption(discP, QStringLiteral("Nuol.%"));
    caption(disc, QStringLiteral("Nuol."));
    caption(anP, QStringLiteral("AN %"));
    caption(an, QStringLiteral("AN"));
    caption(sum, QStringLiteral("Suma"));
    caption(vat, QStringLiteral("PVM 21%"));
    caption(total, QStringLiteral("Iš viso"));

    report::Band& d = r->addBand(BandKind::Detail, 5);
    auto number = [&](const Col& c, const QString& field, const QString& mask) -> report::Element& {
        // Each value box is 0.8 narrower than its column to keep a gap before the next column's
        // right-aligned number.
        return d.field(QRectF(c.x, 1, c.w - 0.8, 4), field).withMask(mask).alignRight().size(7).shrinking();
    };
    // The line number is the report's running row number, not a column of the statement.
    d.expr(QRectF(nr.x, 1, nr.w - 1, 4), [](const Context& c) { return QVariant(c.rowNumber()); }).alignRight().size(7);
    d.field(QRectF(name.x, 1, name.w - 0.5, 4), QStringLiteral("turinys")).stretching().size(7);
    number(area, QStringLiteral("Plotas"), amount).blankWhen(zeroMeasure);
    number(cm2, QStringLiteral("kvcmkaina"), amount).blankWhen(zeroMeasure);
    number(qty, QStringLiteral("dienu_sk"), QStringLiteral("0"));
    number(price, QStringLiteral("vnt_kaina"), amount);
    number(discP, QStringLiteral("nuolaidap"), percent);
    number(disc, QStringLiteral("suman"), amount);
    number(anP, QStringLiteral("anpr"), percent);
    number(an, QStringLiteral("an"), amount);
    number(sum, QStringLiteral("Suma_po_nuolaid_ir agent"), amount);
    number(vat, QStringLiteral("mokesciailt"), amount);
    number(total, QStringLiteral("total2"), amount);

    report::Band& remark = r->addBand(BandKind::Detail, 0.8);
    // The remark band prints only when PastabaDet has text besides blanks. Its field stretches
    // from the band's 0.8 height to fit the text.
    remark.printIf = [](const Context& c) { return !c.value(QStringLiteral("PastabaDet")).toString().trimmed().isEmpty(); };
    remark.field(QRectF(name.x, 0, il::kWidth - name.x, 0), QStringLiteral("PastabaDet")).stretching().italic().size(7);
    // This thin line closes each line, after its remark if one printed.
    report::Band& rule = r->addBand(BandKind::Detail, 1);
    rule.line(0, 0.8, il::kWidth, 0.8, 0.1);

    // the totals never start a page without a line above them
    report::Band& totals = r->addBand(BandKind::Summary, 7);
    totals.keepWithPrevious = true;
    totals.keepWithNext = true;
    totals.line(0, 0.2, il::kWidth, 0.2, 0.3);
    totals.text(QRectF(name.x, 1.5, discP.x - name.x - 1, 4.5), QStringLiteral("Iš viso EUR:")).bold().alignRight();
    // a sum may use the empty percentage column on its left; boxes never overlap
    auto sumOf = [&](double left, const Col& c, const QString& field) -> report::Element& {
        // The box spans from left to the column's right edge less 0.8. For suman this is 91 to
        // 114.2, so the two-decimal total fits where one column would be too narrow.
        return totals.sum(QRectF(left, 1.5, c.x + c.w - 0.8 - left, 4.5), field).withMask(total2).alignRight().shrinking();
    };
    sumOf(discP.x, disc, QStringLiteral("suman"));
    sumOf(anP.x, an, QStringLiteral("an"));
    sumOf(sum.x, sum, QStringLiteral("Suma_po_nuolaid_ir agent"));
    sumOf(vat.x, vat, QStringLiteral("mokesciailt"));
    sumOf(total.x, total, QStringLiteral("total2")).bold();

    // The tail is given total2 as the field whose sum it uses.
    il::addTail(*r, labels, company, QStringLiteral("total2"), showNote);
    return r;
}

} // namespace qav
