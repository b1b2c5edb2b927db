/*
 * Exports a Dataset to one worksheet through libxlsxwriter. write first resolves the chosen
 * columns, or every dataset column, to dataset indexes and types, so a wrong name throws before
 * workbook_new is called. It then writes a bold header row, one sheet row per record with cells
 * typed by the column's FieldType, an optional sums row, and column widths taken from the widest
 * content seen. Number formats are created on first use and cached per format string and boldness.
 * The workbook is closed once: by the Workbook guard when an exception leaves write, or explicitly
 * at the end, where a close error is reported.
 */
#include "ui/XlsxSheetWriter.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace qav {

// Replaces any earlier list; each name becomes a column headed by its own name, with the type's
// default format and its sum enabled.
void XlsxSheetWriter::setColumns(const QStringList& names)
{
    m_columns.clear();
    for (const QString& n : names)
        m_columns.push_back(Column{n, {}, {}, true});
}

namespace {
// The FieldTypes that may get a total in the sums row; write also writes these three as numbers.
bool numeric(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Money;
}

// Excel's column letters: 0 -> A, 26 -> AA.
QString columnLetters(int c)
{
    QString s;
    // Bijective base 26 on c+1: each step takes (c-1)%26 as the next letter from the right.
    // Example: c=27 becomes 28, giving 'B' and then 1, giving 'A', so "AB".
    for (++c; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// Closes the workbook only if wb is still set; write clears it before its own close, so the handle
// is never closed twice.
struct Workbook {
    lxw_workbook* wb = nullptr;
    ~Workbook()
    {
        if (wb)
            workbook_close(wb); // only on a failure path; the normal path closes it itself
    }
};
} // namespace

void XlsxSheetWriter::write(const Dataset& ds, const QString& path) const
{
    // A copy, so an empty list can fall back to every dataset column without changing the writer's
    // settings.
    std::vector<Column> cols = m_columns;
    if (cols.empty())
        for (int c = 0; c < ds.columnCount(); ++c)
            cols.push_back(Column{ds.columnName(c), {}, {}, true});
    std::vector<int> index;
    std::vector<FieldType> types;
    for (const Column& col : cols) {
        const int c = ds.columnIndex(col.name);
        if (c < 0)
            throw DbError(QStringLiteral("Stulpelio %1 nėra.").arg(col.name));
        index.push_back(c);
        types.push_back(ds.columnType(c));
    }

    // The UTF-8 bytes are held in a named array so the pointer stays valid during workbook_new.
    const QByteArray file = path.toUtf8();
    Workbook book;
    book.wb = workbook_new(file.constData());
    if (!book.wb)
        throw DbError(QStringLiteral("Nepavyko sukurti failo %1.").arg(path));
    // Excel allows sheet names of at most 31 characters; the cut counts UTF-16 units before
    // encoding.
    const QByteArray sheetName = m_sheet.left(31).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(book.wb, sheetName.constData());
    lxw_format* bold = workbook_add_format(book.wb);
    format_set_bold(bold);

    QHash<QString, lxw_format*> formats;
    // The key is the format string plus "|b" for bold, so data cells and the bold sums row get
    // separate cached formats, e.g. "#,##0.00" and "#,##0.00|b".
    auto formatFor = [&](const QString& f, bool isBold) {
        const QString key = f + (isBold ? QStringLiteral("|b") : QString());
        if (lxw_format* x = formats.value(key))
            return x;
        lxw_format* x = workbook_add_format(book.wb);
        const QByteArray fb = f.toUtf8();
        format_set_num_format(x, fb.constData());
        if (isBold)
            format_set_bold(x);
        formats.insert(key, x);
        return x;
    };
    // An explicit numberFormat on the column wins; otherwise the type's default.
    auto defaultFormat = [&](size_t i) -> QString {
        if (!cols[i].numberFormat.isEmpty())
            return cols[i].numberFormat;
        switch (types[i]) {
        case FieldType::Integer: return integerFormat();
        case FieldType::Money: return moneyFormat();
        case FieldType::Float: return floatFormat();
        case FieldType::DateTime: return dateTimeFormat();
        default: return {};
        }
    };

    // Widths start at header length plus 2 and only grow; sums collect the raw doubles of the
    // written cells.
    std::vector<double> widths(cols.size(), 0);
    std::vector<double> sums(cols.size(), 0);
    for (size_t i = 0; i < cols.size(); ++i) {
        const QString header = cols[i].header.isEmpty() ? cols[i].name : cols[i].header;
        worksheet_write_string(ws, 0, lxw_col_t(i), header.toUtf8().constData(), bold);
        widths[i] = header.size() + 2;
    }

    const int rows = ds.recordCount();
    for (int r = 0; r < rows; ++r) {
        // Row 0 holds the headers, so record r goes to sheet row r+1.
        const lxw_row_t xr = lxw_row_t(r + 1);
        for (size_t i = 0; i < cols.size(); ++i) {
            const lxw_col_t xc = lxw_col_t(i);
            // Null cells stay empty and add nothing to the sum or the width.
            if (ds.isNullAt(r, index[i]))
                continue;
            const QVariant v = ds.valueAt(r, index[i]);
            double width = 0;
            switch (types[i]) {
            case FieldType::Integer:
            case FieldType::Float:
            case FieldType::Money: {
                const double d = v.toDouble();
                sums[i] += d;
                worksheet_write_number(ws, xr, xc, d, formatFor(defaultFormat(i), false));
                // Width estimate: the value printed with 0 decimals for Integer and 2 otherwise,
                // plus 2; separators added by the format are not counted. Example: 1234.5 gives
                // "1234.50", width 9.
                width = QString::number(d, 'f', types[i] == FieldType::Integer ? 0 : 2).size() + 2;
                break;
            }
            case FieldType::DateTime: {
                const QDateTime dt = v.toDateTime();
                lxw_datetime x{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                               double(dt.time().second())};
                // A midnight time with no explicit format is taken as a plain date; an explicit
                // format is always kept.
                const bool dateOnly = dt.time() == QTime(0, 0) && cols[i].numberFormat.isEmpty();
                worksheet_write_datetime(ws, xr, xc, &x, formatFor(dateOnly ? dateFormat() : defaultFormat(i), false));
                width = dateOnly ? 12 : 17;
                break;
            }
            // Bytes columns are left empty and keep the header width.
            case FieldType::Bytes:
                break;
            default: {
                const QString s = v.toString();
                worksheet_write_string(ws, xr, xc, s.toUtf8().constData(), nullptr);
                // Text widths stop at 60 so one long value cannot make a very wide column.
                width = std::min<double>(s.size() + 2, 60);
                break;
            }
            }
            widths[i] = std::max(widths[i], width);
        }
    }

    if (m_sums) {
        const lxw_row_t xr = lxw_row_t(rows + 1);
        for (size_t i = 0; i < cols.size(); ++i) {
            if (!numeric(types[i]) || !cols[i].sum)
                continue;
            const QString letters = columnLetters(int(i));
            // The formula covers Excel rows 2 to rows+1, the data rows: 3 records in column C give
            // "=SUM(C2:C4)"; with no records it is "=0". The stored value, rounded to 4 decimals,
            // is shown until the sheet is recalculated.
            const QString formula = rows > 0 ? QStringLiteral("=SUM(%1%2:%1%3)").arg(letters).arg(2).arg(rows + 1)
                                             : QStringLiteral("=0");
            const double value = std::round(sums[i] * 10000.0) / 10000.0;
            worksheet_write_formula_num(ws, xr, lxw_col_t(i), formula.toUtf8().constData(),
                                        formatFor(defaultFormat(i), true), value);
        }
    }
    for (size_t i = 0; i < cols.size(); ++i)
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), widths[i], nullptr);
    // Keeps the header row visible while scrolling.
    worksheet_freeze_panes(ws, 1, 0);

    // Cleared before closing so the guard cannot close again when the throw below runs.
    lxw_workbook* wb = book.wb;
    book.wb = nullptr;
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw DbError(QStringLiteral("Nepavyko įrašyti failo %1: %2").arg(path, QString::fromUtf8(lxw_strerror(err))));
}

} // namespace qav
