/*
 * Writes spreadsheet exports as xlsx files and opens them with the desktop's program. The payments
 * list and the grouped search are first turned into SheetRow values by makeRow, with amounts
 * rounded to three decimals. writeLayout then lays those rows out in one fixed twelve-column sheet
 * with column sums under it. Summary lists instead go column by column through XlsxSheetWriter.
 * When no path is given, every writer names a fresh file in a temporary folder and returns that
 * path, which open() hands to Dialogs.
 */
#include "exports/SpreadsheetExports.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Format.h"
#include "ui/OpenSheet.h"
#include "ui/XlsxSheetWriter.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <array>
#include <cmath>
#include <optional>
#include <xlsxwriter.h>

namespace qav::SpreadsheetExports {

double round3(double x)
{
    // Negative values are rounded as their magnitude and the sign restored, so -x always rounds to
    // the negative of x's result.
    return x >= 0 ? RoundHalfUp(x, 3) : -RoundHalfUp(-x, 3);
}

QString sheetName(const QString& name)
{
    // Drops the characters xlsx forbids in sheet names and keeps at most 31 characters; for
    // example "a/b:c" becomes "abc".
    QString s;
    for (QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            s += c;
    s = s.left(31);
    // A name left blank after the cleanup falls back to "Lapas1".
    return s.trimmed().isEmpty() ? QStringLiteral("Lapas1") : s;
}

QString newFilePath(const QString& stem)
{
    QDir dir(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    // Files go to a qav-lenteles folder under the system temporary folder, created on first use.
    dir.mkpath(QStringLiteral("qav-lenteles"));
    dir.cd(QStringLiteral("qav-lenteles"));
    QString safe;
    for (QChar c : stem)
        safe += (c.isLetterOrNumber() || c == u'-' || c == u'_') ? c : QChar(u'_');
    const QString base = (safe.isEmpty() ? QStringLiteral("lentele") : safe) + u'-' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = dir.filePath(base + QStringLiteral(".xlsx"));
    // The timestamp only has seconds, so two files in the same second get -2, -3 and so on after
    // the stem.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.xlsx").arg(base).arg(n));
    return path;
}

namespace {

// One row of the payments sheet; an empty optional leaves its cell empty.
struct SheetRow {
    QVariant date; // a QDate, or the from-date text
    QString serija, saskaita;
    std::optional<double> suma, suman, an, vatAmount, total;
    double paid = 0;
    QString client, partner;
};

SheetRow makeRow(const QVariant& date, const QVariant& serija, const QVariant& saskaita, const QVariant& suma,
                 const QVariant& suman, const QVariant& an, const QVariant& paid, const QVariant& client,
                 const QVariant& partner, const PaymentsSheetInput& in)
{
    SheetRow r;
    // A payment without an invoice date shows the from-date text in the date column.
    r.date = date.isNull() ? QVariant(in.fromDateText) : QVariant(date.toDateTime().date());
    r.serija = serija.isNull() ? QString() : serija.toString().trimmed();
    r.saskaita = saskaita.isNull() ? QString() : saskaita.toString().trimmed();
    if (!suma.isNull())
        r.suma = round3(suma.toDouble());
    if (!suman.isNull())
        r.suman = round3(suman.toDouble());
    if (!an.isNull())
        r.an = round3(an.toDouble());
    // VAT and total need all four values, and they are computed from the unrounded inputs.
    // Example: suma 100, suman 10, an 5, VAT 21 give base 85, VAT 17.85 and total 102.85.
    if (!suma.isNull() && !suman.isNull() && !an.isNull() && !in.vat.isNull()) {
        const double base = suma.toDouble() - suman.toDouble() - an.toDouble();
        const double b = base * in.vat.toDouble() / 100;
        r.vatAmount = round3(b);
        r.total = round3(b + base);
    }
    // An unknown paid amount is written as 0, not left blank.
    r.paid = paid.isNull() ? 0 : round3(paid.toDouble());
    r.client = client.isNull() ? QString() : client.toString().trimmed();
    r.partner = partner.isNull() ? QString() : partner.toString().trimmed();
    return r;
}

// Closes the workbook when writeLayout throws between creating it and its explicit close.
struct Book {
    lxw_workbook* wb = nullptr;
    ~Book()
    {
        if (wb)
            workbook_close(wb);
    }
};

void writeLayout(const std::vector<SheetRow>& rows, const PaymentsSheetInput& in, const QString& path)
{
    Book book;
    book.wb = workbook_new(path.toUtf8().constData());
    if (!book.wb)
        throw DbError(QStringLiteral("Nepavyko sukurti failo %1.").arg(path));
    lxw_worksheet* ws = workbook_add_worksheet(book.wb, nullptr);
    lxw_format* head = workbook_add_format(book.wb);
    format_set_bold(head);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format* cell = workbook_add_format(book.wb);
    format_set_border(cell, LXW_BORDER_THIN);
    lxw_format* date = workbook_add_format(book.wb);
    format_set_border(date, LXW_BORDER_THIN);
    format_set_num_format(date, "yyyy-mm-dd");

    // The headings go on the fourth row (index 3), leaving the first three rows empty; data starts
    // on sheet row 5.
    static const char* const headings[12] = {"Sąsk. data", "Serija", "Nr.", "Suma", "Nuolaida", "Agent. nuol.",
                                             "PVM", "PVM suma", "Mokėti", "Sumokėta", "Klientas", "Tarpininkas"};
    for (int c = 0; c < 12; ++c)
        worksheet_write_string(ws, 3, lxw_col_t(c), headings[c], head);

    // The VAT percentage is shown as a whole number, so 21.0 becomes "21"; a null VAT shows "0".
    const QString vatText = in.vat.isNull() ? QStringLiteral("0") : QString::number(in.vat.toLongLong());
    // The sums add the rounded values exactly as they are written, so the cached totals match the
    // cells.
    std::array<double, 12> sums{};
    auto number = [&](lxw_row_t r, int c, const std::optional<double>& v) {
        if (v) {
            worksheet_write_number(ws, r, lxw_col_t(c), *v, cell);
            sums[size_t(c)] += *v;
        } else {
            worksheet_write_blank(ws, r, lxw_col_t(c), cell);
        }
    };
    auto text = [&](lxw_row_t r, int c, const QString& s) {
        if (s.isEmpty())
            worksheet_write_blank(ws, r, lxw_col_t(c), cell);
        else
            worksheet_write_string(ws, r, lxw_col_t(c), s.toUtf8().constData(), cell);
    };
    lxw_row_t r = 4;
    for (const SheetRow& row : rows) {
        // Only a valid QDate becomes a date cell; the from-date text, or any other value, is
        // written as text.
        if (row.date.typeId() == QMetaType::QDate && row.date.toDate().isValid()) {
            const QDate d = row.date.toDate();
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
            worksheet_write_datetime(ws, r, 0, &dt, date);
        } else {
            text(r, 0, row.date.toString());
        }
        text(r, 1, row.serija);
        text(r, 2, row.saskaita);
        number(r, 3, row.suma);
        number(r, 4, row.suman);
        number(r, 5, row.an);
        text(r, 6, vatText);
        number(r, 7, row.vatAmount);
        number(r, 8, row.total);
        number(r, 9, row.paid);
        text(r, 10, row.client);
        text(r, 11, row.partner);
        ++r;
    }
    // the sums under the amounts, with their values for viewers that do not recalculate
    const int last = int(r); // the last data row, counted from 1
    for (int c : {3, 4, 5, 7, 8, 9}) {
        // The column letter is A plus the index; every summed column here is a single letter.
        const QChar letter(u'A' + c);
        // With three data rows, r ends at index 7, so the formula =SUM(D5:D7) is written on sheet
        // row 8, right under the data.
        const QString f = QStringLiteral("=SUM(%1%2:%1%3)").arg(letter).arg(5).arg(last);
        worksheet_write_formula_num(ws, r, lxw_col_t(c), f.toUtf8().constData(), nullptr,
                                    std::round(sums[size_t(c)] * 1000.0) / 1000.0);
    }
    static const double widths[12] = {10, 5, 7, 8, 8, 11, 5, 10, 8, 9, 27, 25};
    for (int c = 0; c < 12; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    worksheet_set_landscape(ws);
    // left 15 and right 10 points
    worksheet_set_margins(ws, 15.0 / 72.0, 10.0 / 72.0, -1, -1);

    lxw_workbook* wb = book.wb;
    // The pointer is taken out of Book first, so the destructor does not close the workbook a
    // second time and the close error can be reported here.
    book.wb = nullptr;
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw DbError(QStringLiteral("Nepavyko įrašyti failo %1: %2").arg(path, QString::fromUtf8(lxw_strerror(err))));
}

// Partner names by id, from the intermediaries' view.
class PartnerNames {
public:
    explicit PartnerNames(Database& db) : m_db(db) {}
    // A null or non-positive id gives no name. Each lookup result is cached per id, including a
    // null one, so an id is queried once per sheet.
    QVariant name(const QVariant& id)
    {
        if (id.isNull() || id.toLongLong() <= 0)
            return {};
        const qint64 k = id.toLongLong();
        if (!m_names.contains(k))
            m_names.insert(k, m_db.scalar(QStringLiteral("SELECT pavadinimas FROM Tarpininkai_view WHERE id = :id"),
                                          {{QStringLiteral("id"), k}}));
        return m_names.value(k);
    }

private:
    Database& m_db;
    QHash<qint64, QVariant> m_names;
};

} // namespace

QString writePaymentsSheet(Database& db, const Dataset& list, const PaymentsSheetInput& in, const QString& path)
{
    // Columns are found by name; a missing column has index -1 and reads as null through at().
    auto col = [&](const char* name) { return list.columnIndex(QString::fromLatin1(name)); };
    const int cDate = col("sask_data"), cSerija = col("serija"), cNr = col("saskaita"), cSuma = col("suma"),
              cSuman = col("suman"), cAn = col("an"), cPaid = col("sumoketa_suma"), cClient = col("Klientas"),
              cPartnerName = col("Tarpininkas"), cPartner = col("partnerisid");
    auto at = [&](int row, int c) { return (c < 0 || list.isNullAt(row, c)) ? QVariant() : list.valueAt(row, c); };
    PartnerNames partners(db);
    std::vector<SheetRow> rows;
    for (int r = 0; r < list.recordCount(); ++r) {
        // A list that already has the Tarpininkas column uses it; otherwise the name is looked up
        // from partnerisid.
        const QVariant partner = cPartnerName >= 0 ? at(r, cPartnerName) : partners.name(at(r, cPartner));
        rows.push_back(makeRow(at(r, cDate), at(r, cSerija), at(r, cNr), at(r, cSuma), at(r, cSuman), at(r, cAn),
                               at(r, cPaid), at(r, cClient), partner, in));
    }
    // An empty path means a new temporary file whose name starts with the stem.
    const QString file = path.isEmpty() ? newFilePath(QStringLiteral("imokos")) : path;
    writeLayout(rows, in, file);
    return file;
}

QString writeGroupedSheet(Database& db, const GroupedQuery& query, const PaymentsSheetInput& in, const QString& path)
{
    // An empty statement, as before the first search, writes nothing and returns an empty path.
    if (query.sql.isEmpty())
        return {};
    const auto q = db.query(query.sql, query.params);
    auto at = [&](int row, const char* name) {
        const int c = q->columnIndex(QString::fromLatin1(name));
        return (c < 0 || q->isNull(row, c)) ? QVariant() : q->value(row, c);
    };
    PartnerNames partners(db);
    std::vector<SheetRow> rows;
    // The grouped statement supplies the summed columns, which fill the same fields as the list's
    // single amounts.
    for (int r = 0; r < q->rowCount(); ++r)
        rows.push_back(makeRow(at(r, "sask_data"), at(r, "serija"), at(r, "saskaita"), at(r, "sumat"), at(r, "sumant"),
                               at(r, "ant"), at(r, "sumoketa_sumat"), at(r, "klientas"), partners.name(at(r, "partnerisid")), in));
    const QString file = path.isEmpty() ? newFilePath(QStringLiteral("saskaitos")) : path;
    writeLayout(rows, in, file);
    return file;
}

QString writeSummarySheet(const Dataset& list, const QString& sheet, const QStringList& leaveOut, const QString& path)
{
    std::vector<XlsxSheetWriter::Column> cols;
    for (int c = 0; c < list.columnCount(); ++c) {
        const QString name = list.columnName(c);
        // Left-out names are compared case-insensitively; a column without a caption is headed by
        // its name.
        if (leaveOut.contains(name, Qt::CaseInsensitive))
            continue;
        const FieldType t = list.columnType(c);
        // sums under the amounts, not under ids or counters
        const bool amount = t == FieldType::Float || t == FieldType::Money;
        QString caption = list.caption(name).trimmed();
        cols.push_back({name, caption.isEmpty() ? name : caption, list.displayFormat(name), amount});
    }
    XlsxSheetWriter w;
    w.setSheetName(sheetName(sheet));
    w.setColumns(std::move(cols));
    // The cleaned sheet name also serves as the file stem, which newFilePath cleans further.
    const QString file = path.isEmpty() ? newFilePath(sheetName(sheet)) : path;
    w.write(list, file);
    return file;
}

bool open(Dialogs& dialogs, const QString& path)
{
    // When no program takes the file, the user is told where it is and false is returned.
    if (dialogs.openWithProgram(path))
        return true;
    dialogs.plain(sheetNotOpenedText(path));
    return false;
}

bool exportPayments(Database& db, Dialogs& dialogs, const Dataset& list, const PaymentsSheetInput& in)
{
    // A write failure in writeLayout throws DbError out of this call; only a failed open returns
    // false.
    return open(dialogs, writePaymentsSheet(db, list, in));
}

bool exportGrouped(Database& db, Dialogs& dialogs, const GroupedQuery& query, const PaymentsSheetInput& in)
{
    const QString file = writeGroupedSheet(db, query, in);
    // No file means no grouped search yet, and nothing is opened.
    return !file.isEmpty() && open(dialogs, file);
}

bool exportSummary(Dialogs& dialogs, const Dataset& list, const QString& sheet, const QStringList& leaveOut)
{
    return open(dialogs, writeSummarySheet(list, sheet, leaveOut));
}

} // namespace qav::SpreadsheetExports
