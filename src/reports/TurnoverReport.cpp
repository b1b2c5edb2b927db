/*
 * Builds, runs, prints and exports the turnover report in two kinds. By orders reads
 * detale_su_uzsak_view with stored sums and percentages; by fact reads
 * detale_su_transliacija_ir_uzsak_view with price, percentages and, optionally, the partner's
 * contract percentage. build assembles the SQL and its parameters. open runs the statement, adds
 * the calculated money columns row by row and hands the rows to the Dataset. layout then draws
 * bands over that Dataset, and writeSheet exports chosen columns from it. The calculated column
 * names the layouts, formats and sheet lists use must match those calcByOrders and calcByFact add.
 */
#include "reports/TurnoverReport.h"
#include "data/CurrentUser.h"
#include "data/Dataset.h"
#include "data/Format.h"
#include "ui/XlsxSheetWriter.h"
#include <optional>

namespace qav::TurnoverReport {

using report::BandKind;
using report::Context;

namespace {

// Shared by both kinds. The name columns come from the left joins in kJoins, so an order without a
// client, partner, outlet or employee still yields a row, with nulls there.
const char* const kNames =
    "  p.pavadinimas AS partneris, v.klientasid, k.pavadinimas AS klientas, s.pavadinimas AS skelbikas,\n"
    "  a.vardas || ' ' || a.pavarde AS atsakingas, r.vardas || ' ' || r.pavarde AS registravo,\n"
    "  v.saskaita, v.saskaita_isspausdinta, k.priklausoid AS atvedeid, v.uzs_nr, v.numeris AS uzs_nr_pagr";

// The aliases k, p, s, a and r must match kNames, the k.priklausoid condition in build and the
// fact kind's ORDER BY on k.pavadinimas.
const char* const kJoins =
    "  LEFT JOIN klientai k ON k.id=v.klientasid\n"
    "  LEFT JOIN klientai p ON p.id=v.partnerisid\n"
    "  LEFT JOIN skelbikai s ON s.id=v.skelbikasid\n"
    "  LEFT JOIN darbuotojai a ON a.id=v.darbuotojasid\n"
    "  LEFT JOIN darbuotojai r ON r.id=v.registratoriusid";

// A number of the result; nullopt for null (or a missing column).
std::optional<double> num(const RowStore& s, int row, int c)
{
    if (c < 0 || s.isNull(row, c))
        return std::nullopt;
    // Reads by the stored field type, so integer and float columns skip the QVariant conversion
    // that other types fall back to.
    switch (s.column(c).type) {
    case FieldType::Integer: return double(s.intAt(row, c));
    case FieldType::Float:
    case FieldType::Money: return s.doubleAt(row, c);
    default: return s.value(row, c).toDouble();
    }
}

// Every calculated money value passes through here with 4 places, so the printed masks (up to 4
// decimals) round again from that.
double amount(long double v)
{
    return RoundHalfUp(v, 4);
}

// The calculated columns, added to the rows once they are read. Each is 0 when its own
// computation fails (a null operand); a column computed before it counts with the value
// it got.
void calcByOrders(RowStore& s)
{
    // Source indexes are looked up once before any column is added, so adding the output columns
    // cannot shift them.
    const int cSuma = s.columnIndex(QStringLiteral("suma")), cNuol = s.columnIndex(QStringLiteral("nuolaida")),
              cMok = s.columnIndex(QStringLiteral("mokesciai")), cKom = s.columnIndex(QStringLiteral("komisas"));
    const int oNl = s.addColumn(QStringLiteral("nuolaidaLT"), FieldType::Float);
    const int oMl = s.addColumn(QStringLiteral("mokesciaiLT"), FieldType::Float);
    const int oSt = s.addColumn(QStringLiteral("suma_tarpine"), FieldType::Float);
    const int oKl = s.addColumn(QStringLiteral("komisasLT"), FieldType::Float);
    const int oTot = s.addColumn(QStringLiteral("suma_total"), FieldType::Float);
    for (int r = 0; r < s.rowCount(); ++r) {
        const auto suma = num(s, r, cSuma), nuolaida = num(s, r, cNuol), mokesciai = num(s, r, cMok),
                   komisas = num(s, r, cKom);
        // Example: suma 1000, nuolaida 10, mokesciai 21, komisas 15 gives nuolaidaLT 100,
        // suma_tarpine 900, mokesciaiLT 189, komisasLT 135 and suma_total 1089. A null sum makes
        // every output 0; a null discount leaves the tax on the full sum.
        const long double v = suma ? *suma : 0;
        const long double nLt = suma && nuolaida ? v * *nuolaida / 100 : 0;
        const long double tarp = suma ? v - nLt : 0;
        const long double mLt = suma && mokesciai ? (v - nLt) * *mokesciai / 100 : 0;
        s.setDouble(r, oNl, amount(nLt));
        s.setDouble(r, oMl, amount(mLt));
        s.setDouble(r, oSt, amount(tarp));
        s.setDouble(r, oKl, amount(komisas ? tarp * *komisas / 100 : 0));
        s.setDouble(r, oTot, amount(suma ? v - nLt + mLt : 0));
    }
}

void calcByFact(RowStore& s, bool subtract)
{
    const int cSuma = s.columnIndex(QStringLiteral("suma")), cNuol = s.columnIndex(QStringLiteral("nuolaida")),
              cMok = s.columnIndex(QStringLiteral("mokesciai")), cPlotas = s.columnIndex(QStringLiteral("plotas")),
              cSrc = s.columnIndex(QStringLiteral("anpr_sutartis"));
    const int oAnpr = s.addColumn(QStringLiteral("anpr"), FieldType::Float);
    const int oNl = s.addColumn(QStringLiteral("nuolaidalt"), FieldType::Float);
    const int oAn = s.addColumn(QStringLiteral("an"), FieldType::Float);
    const int oMl = s.addColumn(QStringLiteral("mokesciailt"), FieldType::Float);
    const int oSt = s.addColumn(QStringLiteral("suma_tarpine"), FieldType::Float);
    const int oTot = s.addColumn(QStringLiteral("suma_total"), FieldType::Float);
    const int oKv = s.addColumn(QStringLiteral("kvcm"), FieldType::Float);
    s.addColumn(QStringLiteral("komisaslt"), FieldType::Float); // carried, not computed
    for (int r = 0; r < s.rowCount(); ++r) {
        const auto suma = num(s, r, cSuma), nuolaida = num(s, r, cNuol), mokesciai = num(s, r, cMok),
                   plotas = num(s, r, cPlotas), src = num(s, r, cSrc);
        // anpr is rounded to 2 places before use. It is 0 when the query gave null, which happens
        // when no contract covers the day or when subtracting is off and the column is a typed
        // null.
        const double anpr = src ? RoundHalfUp(*src, 2) : 0.0;
        const long double v = suma ? *suma : 0;
        const long double nLt = suma && nuolaida ? v * *nuolaida / 100 : 0;
        // The agency discount applies after the client discount, and tax applies after both.
        // Example: suma 1000, nuolaida 10, anpr 15, mokesciai 21 gives nuolaidalt 100, an 135,
        // mokesciailt 160.65, suma_tarpine 765 and suma_total 925.65. With subtract off, an is 0
        // and the result matches the by-orders formula.
        const long double an = subtract && suma ? (v - nLt) * anpr / 100 : 0;
        const long double mLt = suma && mokesciai ? (v - nLt - an) * *mokesciai / 100 : 0;
        s.setDouble(r, oAnpr, anpr);
        s.setDouble(r, oNl, amount(nLt));
        s.setDouble(r, oAn, amount(an));
        s.setDouble(r, oMl, amount(mLt));
        s.setDouble(r, oSt, amount(suma ? v - nLt - an : 0));
        s.setDouble(r, oTot, amount(suma ? v - an - nLt + mLt : 0));
        // kvcm is written only when both sum and area are present and the area is nonzero;
        // otherwise the column is left as addColumn made it.
        if (suma && plotas && *plotas != 0)
            s.setDouble(r, oKv, amount(v / *plotas));
    }
}

} // namespace

QString nothingFoundText()
{
    return QStringLiteral("Nieko nerasta....");
}

Query build(Kind kind, const ReportInput& in, const CurrentUserInfo& user, const Dialect& dialect)
{
    Query q;
    const bool fact = kind == Kind::ByFact;
    QString sql = QStringLiteral(
        "SELECT v.id, v.data, v.uid, v.vieta, v.skelbikasid, v.detales_tipas, v.parodymu_sk, v.plotas,\n");
    if (fact) {
        // By fact, the price and percentages are renamed to the by-orders names so that num
        // lookups and layouts read one set of names. komisas is a typed null there, so the fact
        // kind never has a commission value.
        sql += QStringLiteral("  v.kaina AS suma, CAST(NULL AS NUMERIC) AS komisas, v.nuolaidap AS nuolaida, "
                              "v.mokesciaip AS mokesciai,\n");
    } else {
        sql += QStringLiteral("  v.suma, v.komisas, v.nuolaida, v.mokesciai,\n");
    }
    sql += QStringLiteral("  v.skyrius, v.skyrius2, v.media_kaina, v.partnerisid, v.darbuotojasid AS atsakingasid,\n"
                          "  v.registratoriusid AS registravoid,\n");
    sql += QLatin1String(kNames);
    if (fact) {
        sql += QStringLiteral(",\n  v.reklama AS maketas, v.skelbimas,\n");
        // The partner's contract valid on the day (whatever the outlet): advertising
        // takes its advertising percentage, every other type its ads percentage.
        if (in.subtractAgency())
            sql += QStringLiteral(
                "  (SELECT CASE WHEN v.detales_tipas=1 THEN c.reklama ELSE c.skelbimas END FROM sut_su_partn c\n"
                "    WHERE c.pid=v.partnerisid AND c.nuo<=v.data AND c.iki>=v.data ORDER BY c.id LIMIT 1) AS anpr_sutartis\n");
        else
            sql += QStringLiteral("  CAST(NULL AS NUMERIC) AS anpr_sutartis\n");
        // The fact branch's preceding piece already ends with a newline; the by-orders branch adds
        // its own because kNames ends without one.
        sql += QStringLiteral("FROM detale_su_transliacija_ir_uzsak_view v\n");
    } else {
        sql += QStringLiteral("\nFROM detale_su_uzsak_view v\n");
    }
    sql += QLatin1String(kJoins) + QStringLiteral("\n");

    // Fills q.params with the list's values. The detail-type and brought-by parameters below are
    // added to the same map.
    QString where = reports::listConditions(in, user, q.params);
    // Barter is left out here only in the fact kind, and only while agency discounts are
    // subtracted; otherwise noBarter adds no condition.
    if (fact && in.subtractAgency() && in.noBarter)
        where += QStringLiteral(" and v.barteris=0");
    // Types 0–2 select one type through :tipas. Type 4 selects types 0 and 2, and type 5 selects
    // types 1 and 3. Type 3 (all) and any other value add no condition.
    switch (in.detailType) {
    case 0:
    case 1:
    case 2:
        where += QStringLiteral(" and v.detales_tipas=:tipas");
        q.params.insert(QStringLiteral("tipas"), in.detailType);
        break;
    case 4:
        where += QStringLiteral(" and (v.detales_tipas=0 or v.detales_tipas=2)");
        break;
    case 5:
        where += QStringLiteral(" and (v.detales_tipas=1 or v.detales_tipas=3)");
        break;
    default:
        break;
    }
    // Filters on the joined client's priklausoid, so a row with no matching client never passes
    // this condition.
    if (in.list.broughtById > 0) {
        where += QStringLiteral(" and k.priklausoid=:atvedeid");
        q.params.insert(QStringLiteral("atvedeid"), in.list.broughtById);
    }
    sql += where;
    // The fact kind sorts by client name first because byFactLayout groups on klientas and needs
    // each client's rows to be adjacent. COALESCE keeps rows without a client together under an
    // empty name.
    sql += fact ? QStringLiteral("\nORDER BY %1, v.data, COALESCE(v.vieta, ''), v.id, v.datos_id")
                      .arg(dialect.orderText(QStringLiteral("COALESCE(k.pavadinimas, '')")))
                : QStringLiteral("\nORDER BY v.data, COALESCE(v.vieta, ''), v.id");
    q.sql = sql;
    return q;
}

Query open(Dataset& ds, Database& db, Kind kind, const ReportInput& in, const CurrentUserInfo& user)
{
    Query q = build(kind, in, user, db.dialect());
    // The dataset is first given the statement and its parameters. The rows themselves are fetched
    // separately through db.query, extended with the calculated columns, and only then moved in by
    // openRows.
    ds.close();
    ds.setDatabase(&db);
    ds.setSql(q.sql);
    ds.clearParams();
    for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
        ds.setParam(it.key(), it.value());
    std::unique_ptr<RowStore> rows = db.query(q.sql, q.params);
    // The calculated columns must be added before openRows, since the rows are moved into the
    // dataset after this.
    if (kind == Kind::ByOrders)
        calcByOrders(*rows);
    else
        calcByFact(*rows, in.subtractAgency());
    ds.openRows(std::move(rows));
    // hasColumn skips names this kind lacks. For example, an exists only by fact and komisasLT
    // only by orders.
    for (const char* m : {"suma", "nuolaidaLT", "suma_tarpine", "mokesciaiLT", "suma_total", "an", "komisasLT"})
        if (ds.hasColumn(QLatin1String(m)))
            ds.setDisplayFormat(QLatin1String(m), QStringLiteral("#,##0.00"));
    return q;
}

QStringList titleLines(Kind kind, const ReportInput& in)
{
    QStringList l;
    // The period line appears only under the same rule listConditions uses to filter by date, so
    // the title and the rows agree.
    if (in.periodOn())
        l << QStringLiteral("Laikotarpis: ") + formatShortDate(in.list.from) + QStringLiteral(" - ") +
                 formatShortDate(in.list.to);
    switch (in.detailType) {
    case 0: l << QStringLiteral("Skelbimų ataskaita"); break;
    case 1: l << QStringLiteral("Reklamos ataskaita"); break;
    // Detail type 2 is titled differently in the two kinds.
    case 2:
        l << (kind == Kind::ByFact ? QStringLiteral("Tekstinės reklamos ataskaita")
                                   : QStringLiteral("Modulinės reklamos ataskaita"));
        break;
    case 3: l << QStringLiteral("Bendra ataskaita"); break;
    case 4: l << QStringLiteral("Skelbimų ir mod. reklamos ataskaita"); break;
    case 5: l << QStringLiteral("Reklamos ir paslaugų ataskaita"); break;
    default: break;
    }
    // Each box line appears only for a positive id and prints the text the list window captured
    // for that box.
    if (in.list.partnerId > 0)
        l << QStringLiteral("Tarpininkas: ") + in.partnerText;
    if (in.list.responsibleId > 0)
        l << QStringLiteral("Atsakingas darbuotojas: ") + in.responsibleText;
    if (in.list.registrarId > 0)
        l << QStringLiteral("Registravo: ") + in.registrarText;
    if (in.list.broughtById > 0)
        l << QStringLiteral("Klientą surado: ") + in.broughtByText;
    return l;
}

QStringList sheetColumns(Kind kind)
{
    // The order of these names is the column order of the sheet. Every name must exist in the
    // dataset of its kind, including the calculated ones.
    if (kind == Kind::ByOrders)
        return {QStringLiteral("klientas"), QStringLiteral("partneris"), QStringLiteral("vieta"), QStringLiteral("suma"),
                QStringLiteral("nuolaida"), QStringLiteral("nuolaidaLT"), QStringLiteral("suma_tarpine"),
                QStringLiteral("mokesciai"), QStringLiteral("mokesciaiLT"), QStringLiteral("suma_total"),
                QStringLiteral("data"), QStringLiteral("uzs_nr_pagr"), QStringLiteral("uzs_nr"),
                QStringLiteral("parodymu_sk"), QStringLiteral("plotas"), QStringLiteral("skelbikas"),
                QStringLiteral("registravo"), QStringLiteral("atsakingas")};
    return {QStringLiteral("klientas"), QStringLiteral("partneris"), QStringLiteral("vieta"), QStringLiteral("plotas"),
            QStringLiteral("suma"), QStringLiteral("kvcm"), QStringLiteral("nuolaida"), QStringLiteral("anpr"),
            QStringLiteral("nuolaidalt"), QStringLiteral("an"), QStringLiteral("suma_tarpine"),
            QStringLiteral("mokesciai"), QStringLiteral("mokesciailt"), QStringLiteral("suma_total"),
            QStringLiteral("data"), QStringLiteral("uzs_nr_pagr"), QStringLiteral("uzs_nr"),
            QStringLiteral("parodymu_sk"), QStringLiteral("saskaita"), QStringLiteral("maketas"),
            QStringLiteral("skelbimas"), QStringLiteral("registravo"), QStringLiteral("atsakingas"),
            QStringLiteral("skelbikas"), QStringLiteral("saskaita_isspausdinta"), QStringLiteral("komisas"),
            QStringLiteral("komisaslt")};
}

QString sheetName(Kind kind)
{
    return kind == Kind::ByOrders ? QStringLiteral("Apyv. ataskaita") : QStringLiteral("Fakt. apyv. ataskaita");
}

void writeSheet(const Dataset& ds, Kind kind, const QString& path)
{
    XlsxSheetWriter w;
    w.setSheetName(sheetName(kind));
    w.setColumns(sheetColumns(kind));
    w.write(ds, path);
}

QString precisionMask(int precision)
{
    // Precision 2 and any value outside 1..4 fall to two decimals.
    switch (precision) {
    case 1: return QStringLiteral("##0.0");
    case 3: return QStringLiteral("##0.000");
    case 4: return QStringLiteral("##0.0000");
    default: return QStringLiteral("##0.00");
    }
}

namespace {

// A value that prints empty when it is 0.
report::ValueFn blankZero(const QString& field)
{
    return [field](const Context& ctx) -> QVariant {
        const QVariant v = ctx.value(field);
        // A null value is blanked as well as 0.
        if (v.isNull() || v.toDouble() == 0)
            return {};
        return v;
    };
}

report::ValueFn dateOf(const QString& field)
{
    return [field](const Context& ctx) -> QVariant {
        const QVariant v = ctx.value(field);
        // Only the date part is printed; the time of the value is dropped.
        return v.isNull() ? QVariant() : QVariant(formatShortDate(v.toDateTime().date()));
    };
}

struct Col {
    double x, w;
};

void titleBand(report::Report& r, const QString& heading, const QStringList& lines, const ReportCompany& company)
{
    const double w = r.bodyWidthMm();
    // The band grows by 4.2 mm per title line, starting at 16 mm. With 3 lines it is 30.6 mm tall,
    // and the last line spans 24.4–28.6 mm.
    report::Band& t = r.addBand(BandKind::Title, 18 + 4.2 * lines.size());
    reports::addLogoAndDate(t, r, company);
    t.text(QRectF(0, 9, w, 6), heading).alignCenter().bold().size(12);
    for (int i = 0; i < lines.size(); ++i)
        t.text(QRectF(0, 16 + 4.2 * i, w, 4.2), lines[i]).alignCenter().bold().size(9);
}

void byOrdersLayout(report::Report& r, const ReportInput& in, const ReportCompany& company)
{
    titleBand(r, QStringLiteral("Apyvartos ataskaita pagal užsakymus"), titleLines(Kind::ByOrders, in), company);
    const double w = r.bodyWidthMm();
    // Positions and widths are in millimetres from the body's left edge. The last column takes
    // whatever width remains of the body.
    const Col nr{0, 10}, kl{10, 52}, vt{62, 42}, su{104, 20}, np{124, 12}, nl{136, 18}, st{154, 20}, pv{174, 18},
        gk{192, 21}, sk{213, 17}, dt{230, 18}, un{248, 14}, kt{262, w - 262};
    auto rc = [](const Col& c, double y, double h) { return QRectF(c.x, y, c.w, h); };
    const QString money = QStringLiteral("#,##0.00");

    report::Band& h = r.addBand(BandKind::ColumnHeader, 9);
    h.line(0, 0, w, 0);
    h.text(rc(nr, 0.5, 8), QStringLiteral("Eil. Nr.:")).wrapped().bold();
    h.text(rc(kl, 0.5, 4), QStringLiteral("Klientas")).bold();
    h.text(rc(kl, 4.5, 4), QStringLiteral("Partneris")).bold();
    h.text(rc(vt, 0.5, 4), QStringLiteral("Paslauga")).bold();
    h.text(rc(su, 0.5, 4), QStringLiteral("Suma")).bold().alignRight();
    // One header covers both discount columns, the percentage and the amount.
    h.text(QRectF(np.x, 0.5, np.w + nl.w, 8), QStringLiteral("Nuolaida, %, EUR")).bold().alignRight().wrapped();
    h.text(rc(st, 0.5, 4), QStringLiteral("Suma")).bold().alignRight();
    h.text(rc(pv, 0.5, 4), QStringLiteral("PVM, EUR")).bold().alignRight();
    h.text(rc(gk, 0.5, 4), QStringLiteral("Galut. kaina")).bold().alignRight();
    h.text(QRectF(sk.x + 3, 0.5, sk.w - 3, 4), QStringLiteral("Sąskaita")).bold();
    h.text(rc(dt, 0.5, 4), QStringLiteral("Data")).bold();
    h.text(rc(un, 0.5, 8), QStringLiteral("Užsak.Nr./ Laikr. nr.")).bold().wrapped().size(6.5);
    h.text(rc(kt, 0.5, 8), QStringLiteral("Kartojimai")).bold().wrapped().size(6.5);
    h.line(0, 8.8, w, 8.8);

    report::Band& d = r.addBand(BandKind::Detail, 8.4);
    d.expr(rc(nr, 0.2, 4), [](const Context& c) { return QVariant(c.rowNumber()); });
    d.field(rc(kl, 0.2, 4), QStringLiteral("klientas")).shrinking();
    d.field(rc(kl, 4.2, 4), QStringLiteral("partneris")).shrinking();
    d.field(QRectF(vt.x, 0.2, vt.w, 8), QStringLiteral("vieta")).wrapped();
    d.field(rc(su, 0.2, 4), QStringLiteral("suma")).withMask(money).alignRight();
    d.field(rc(np, 0.2, 4), QStringLiteral("nuolaida")).withMask(QStringLiteral("##0.##")).alignRight();
    d.field(rc(nl, 0.2, 4), QStringLiteral("nuolaidaLT")).withMask(money).alignRight();
    d.field(rc(st, 0.2, 4), QStringLiteral("suma_tarpine")).withMask(money).alignRight();
    d.field(rc(pv, 0.2, 4), QStringLiteral("mokesciaiLT")).withMask(money).alignRight();
    d.field(rc(gk, 0.2, 4), QStringLiteral("suma_total")).withMask(money).alignRight();
    d.field(QRectF(sk.x + 3, 0.2, sk.w - 3, 4), QStringLiteral("saskaita"));
    d.expr(rc(dt, 0.2, 4), dateOf(QStringLiteral("data")));
    d.field(rc(un, 0.2, 4), QStringLiteral("uzs_nr_pagr")).shrinking();
    d.field(rc(un, 4.2, 4), QStringLiteral("uzs_nr"));
    d.field(rc(kt, 0.2, 4), QStringLiteral("parodymu_sk")).alignRight();

    report::Band& s = r.addBand(BandKind::Summary, 7);
    // Keeps the totals from starting a page on their own.
    s.keepWithPrevious = true;
    s.line(0, 0.5, w, 0.5);
    s.text(QRectF(vt.x, 1.5, vt.w, 4.5), QStringLiteral("Iš viso:")).bold().alignRight();
    s.sum(rc(su, 1.5, 4.5), QStringLiteral("suma")).withMask(money).alignRight().bold();
    s.sum(rc(nl, 1.5, 4.5), QStringLiteral("nuolaidaLT")).withMask(money).alignRight().bold();
    s.sum(rc(st, 1.5, 4.5), QStringLiteral("suma_tarpine")).withMask(money).alignRight().bold();
    s.sum(rc(pv, 1.5, 4.5), QStringLiteral("mokesciaiLT")).withMask(money).alignRight().bold();
    s.sum(rc(gk, 1.5, 4.5), QStringLiteral("suma_total")).withMask(money).alignRight().bold();
}

void byFactLayout(report::Report& r, const ReportInput& in, const ReportCompany& company)
{
    titleBand(r, QStringLiteral("Ataskaita pagal faktą"), titleLines(Kind::ByFact, in), company);
    const double w = r.bodyWidthMm();
    const Col nr{0, 9}, kl{9, 45}, vt{54, 62}, pl{116, 14}, vk{130, 20}, np{150, 10}, nl{160, 18}, st{178, 20},
        pv{198, 17}, gk{215, 21}, dt{237, 18}, un{255, w - 255};
    auto rc = [](const Col& c, double y, double h) { return QRectF(c.x, y, c.w, h); };
    const QString mask = precisionMask(in.precision);
    const QString money = QStringLiteral("#,##0.00");

    report::Band& h = r.addBand(BandKind::ColumnHeader, 9);
    h.line(0, 0, w, 0);
    h.text(rc(nr, 0.5, 8), QStringLiteral("Eil. Nr.:")).wrapped().bold();
    h.text(rc(kl, 0.5, 4), QStringLiteral("Klientas")).bold();
    h.text(rc(kl, 4.5, 4), QStringLiteral("Partneris")).bold();
    h.text(rc(vt, 0.5, 8), QStringLiteral("Vieta/reklamos pavadinimas/skelbimas")).bold().wrapped();
    h.text(rc(pl, 0.5, 4), QStringLiteral("Plotas")).bold().alignRight();
    h.text(QRectF(vk.x, 0.5, vk.w - 4, 4), QStringLiteral("Visa kaina")).bold().alignRight().size(6.5);
    h.text(QRectF(vk.x, 4.5, vk.w - 4, 4), QStringLiteral("kv.cm kaina")).bold().alignRight().size(6.5);
    h.text(QRectF(np.x - 4, 0.5, np.w + nl.w + 4, 8), QStringLiteral("Nuolaida, %      EUR")).bold().alignRight().size(6.5);
    h.text(rc(st, 0.5, 4), QStringLiteral("Suma")).bold().alignRight();
    h.text(rc(pv, 0.5, 4), QStringLiteral("PVM, €")).bold().alignRight();
    h.text(rc(gk, 0.5, 4), QStringLiteral("Galut. kaina")).bold().alignRight();
    h.text(QRectF(dt.x + 1, 0.5, dt.w - 1, 4), QStringLiteral("Data")).bold();
    h.text(rc(un, 0.5, 8), QStringLiteral("Užsak.Nr./ Laikr. nr.")).bold().wrapped().size(6.5);
    h.line(0, 8.8, w, 8.8);

    // The group relies on the ORDER BY in build putting each client's rows together.
    const int g = r.addGroup(QStringLiteral("klientas"));

    // A collapsed report suppresses the detail band, leaving the per-client footers and the
    // summary.
    const bool detail = !in.collapsed;
    report::Band& d = r.addBand(BandKind::Detail, 8.4);
    d.printIf = [detail](const Context&) { return detail; };
    d.expr(rc(nr, 0.2, 4), [](const Context& c) { return QVariant(c.rowNumber()); });
    d.field(rc(kl, 0.2, 4), QStringLiteral("klientas")).shrinking();
    d.field(rc(vt, 0.2, 4), QStringLiteral("vieta")).shrinking();
    d.expr(rc(pl, 0.2, 4), blankZero(QStringLiteral("plotas"))).withMask(QStringLiteral("##0.##")).alignRight();
    d.field(rc(vk, 0.2, 4), QStringLiteral("suma")).withMask(mask).alignRight();
    d.expr(rc(np, 0.2, 4), blankZero(QStringLiteral("nuolaida"))).withMask(QStringLiteral("##0.##")).alignRight();
    d.expr(rc(nl, 0.2, 4), blankZero(QStringLiteral("nuolaidaLT"))).withMask(mask).alignRight();
    d.field(rc(st, 0.2, 4), QStringLiteral("suma_tarpine")).withMask(mask).alignRight();
    d.field(rc(pv, 0.2, 4), QStringLiteral("mokesciaiLT")).withMask(mask).alignRight();
    d.field(rc(gk, 0.2, 4), QStringLiteral("suma_total")).withMask(mask).alignRight();
    d.expr(QRectF(dt.x + 1, 0.2, dt.w - 1, 4), dateOf(QStringLiteral("data")));
    d.field(rc(un, 0.2, 4), QStringLiteral("uzs_nr_pagr")).shrinking();
    // second line
    d.field(rc(kl, 4.2, 4), QStringLiteral("partneris")).shrinking();
    // The second line shows skelbimas for detail type 0 and maketas for any other or null type.
    // Line breaks are turned into spaces so the text fits one line.
    d.expr(rc(vt, 4.2, 4), [](const Context& c) -> QVariant {
         const QVariant t = c.value(QStringLiteral("detales_tipas"));
         QString s = (!t.isNull() && t.toInt() == 0) ? c.value(QStringLiteral("skelbimas")).toString()
                                                    : c.value(QStringLiteral("maketas")).toString();
         s.replace(u'\r', u' ').replace(u'\n', u' ');
         return s.simplified();
     }).shrinking();
    d.field(rc(vk, 4.2, 4), QStringLiteral("kvcm")).withMask(money).alignRight();
    d.expr(rc(np, 4.2, 4), blankZero(QStringLiteral("anpr"))).withMask(QStringLiteral("##0.##")).alignRight();
    d.expr(rc(nl, 4.2, 4), blankZero(QStringLiteral("an"))).withMask(mask).alignRight();
    d.field(rc(un, 4.2, 4), QStringLiteral("uzs_nr"));

    report::Band& f = r.addBand(BandKind::GroupFooter, 6, g);
    f.keepWithPrevious = true;
    // The footer line starts at the client column, so the row-number column stays clear.
    f.line(kl.x, 0.3, w, 0.3, 0.1);
    f.field(QRectF(kl.x, 1, kl.w + 30, 4.5), QStringLiteral("klientas")).bold().shrinking();
    f.expr(QRectF(vt.x + 30, 1, 40, 4.5), [](const Context& c) {
         return QVariant(QStringLiteral("Įrašų sk.: %1").arg(c.count()));
     });
    // The per-client totals use the chosen precision mask, unlike the by-orders layout's fixed
    // money mask.
    for (const auto& [col, field] : {std::pair{vk, "suma"}, std::pair{nl, "nuolaidaLT"}, std::pair{st, "suma_tarpine"},
                                    std::pair{pv, "mokesciaiLT"}, std::pair{gk, "suma_total"}})
        f.sum(rc(col, 1, 4.5), QLatin1String(field)).withMask(mask).alignRight();

    report::Band& s = r.addBand(BandKind::Summary, 13);
    s.keepWithPrevious = true;
    s.line(0, 0.5, w, 0.5);
    s.text(QRectF(vt.x, 1.5, vt.w + 10, 4.5), QStringLiteral("Iš viso EUR:")).bold().alignRight();
    for (const auto& [col, field] : {std::pair{vk, "suma"}, std::pair{nl, "nuolaidaLT"}, std::pair{st, "suma_tarpine"},
                                    std::pair{pv, "mokesciaiLT"}, std::pair{gk, "suma_total"}})
        s.sum(rc(col, 1.5, 4.5), QLatin1String(field)).withMask(mask).alignRight().bold();
    s.text(QRectF(vt.x, 7, vt.w + 10, 4.5), QStringLiteral("AN:")).bold().alignRight();
    // The agency discount total prints "Neskaičiuota." whenever it sums to 0. That is always the
    // case when subtracting is off, since calcByFact then sets an to 0 on every row.
    s.expr(QRectF(vk.x - 10, 7, vk.w + 40, 4.5), [mask](const Context& c) -> QVariant {
         const double an = c.sum(QStringLiteral("an"));
         if (an == 0)
             return QStringLiteral("Neskaičiuota.");
         return formatMask(an, mask);
     }).alignRight().bold();
}

} // namespace

std::unique_ptr<report::Report> layout(const Dataset& ds, Kind kind, const ReportInput& in, const ReportCompany& company)
{
    auto r = std::make_unique<report::Report>();
    r->title = QStringLiteral("Apyvartos ataskaita");
    r->orientation = QPageLayout::Landscape;
    r->fontSize = 7.5;
    // The report reads its rows from the dataset that open filled, so open must have run before
    // printing.
    r->setSource(std::make_shared<report::DatasetSource>(ds));
    if (kind == Kind::ByOrders)
        byOrdersLayout(*r, in, company);
    else
        byFactLayout(*r, in, company);
    // The shared page footer is added after the kind's bands, for both kinds.
    reports::addPageFooter(*r, company);
    return r;
}

} // namespace qav::TurnoverReport
