/*
 * Builds the advertising-order spreadsheet with libxlsxwriter. It writes a title in A1, bold
 * bordered headings in row 3 and one bordered row per dataset record from row 4, then a signature
 * block below the data. Cell values come from named dataset columns through two local helpers, so
 * a column missing from the dataset gives a blank cell rather than an error.
 */
#include "reports/AdvertisementSheet.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Format.h"
#include "reports/ExecutionList.h"
#include "reports/Typesetting.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

namespace qav::AdvertisementSheet {

namespace {

// Looks the column up by name on each call; an unknown name yields a null QVariant, which callers
// treat as an empty value.
QVariant cell(const Dataset& ds, int row, const char* column)
{
    const int c = ds.columnIndex(QLatin1String(column));
    return c < 0 ? QVariant() : ds.valueAt(row, c);
}

QString text(const Dataset& ds, int row, const char* column)
{
    return cell(ds, row, column).toString().trimmed();
}

} // namespace

QString title(const QString& outletName, const QDate& to, const QLocale& locale)
{
    const QString date = formatShortDate(to, locale);
    // An outlet name of only spaces counts as absent, giving the title without an outlet.
    if (!outletName.trimmed().isEmpty())
        return outletName.trimmed() + QStringLiteral(" reklamos užsakymai, ") + date;
    return QStringLiteral("Reklamos užsakymai, ") + date;
}

QString freeFileName(const QString& folder, const QDate& from)
{
    const QString base = QStringLiteral("reklama_") + from.toString(Qt::ISODate);
    QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".xlsx"));
    // Counting starts at 2: if reklama_<date>.xlsx and reklama_<date> (2).xlsx are present, the
    // result is reklama_<date> (3).xlsx.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).xlsx").arg(base).arg(n));
    return path;
}

void write(const Dataset& ds, const QString& outletName, const QDate& to, const QString& path, const QLocale& locale)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        throw DbError(QStringLiteral("Nepavyko sukurti failo %1.").arg(path));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);

    lxw_format* titleFmt = workbook_add_format(wb);
    format_set_bold(titleFmt);
    format_set_font_size(titleFmt, 12);
    lxw_format* headBold = workbook_add_format(wb);
    format_set_bold(headBold);
    format_set_border(headBold, LXW_BORDER_THIN);
    lxw_format* headPlain = workbook_add_format(wb);
    format_set_border(headPlain, LXW_BORDER_THIN);
    lxw_format* body = workbook_add_format(wb);
    format_set_border(body, LXW_BORDER_THIN);
    lxw_format* bodyNumber = workbook_add_format(wb);
    format_set_border(bodyNumber, LXW_BORDER_THIN);
    format_set_num_format(bodyNumber, "0");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);

    auto str = [&](int row, int col, const QString& s, lxw_format* f) {
        // Empty texts become formatted blank cells, so the border still shows on them.
        if (s.isEmpty())
            worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), f);
        else
            worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), s.toUtf8().constData(), f);
    };

    str(0, 0, title(outletName, to, locale), titleFmt);
    const char* heads[] = {"Klientas", "Puslapiai/vieta", "Pozicija", "Plotis/aukštis", "Maketas", "Spalvotumas",
                           "Užsak. Nr.", "Registravo/tarpininkas"};
    // The eighth heading (column H) gets the plain bordered format; the other seven are bold.
    for (int c = 0; c < 8; ++c)
        str(2, c, QString::fromUtf8(heads[c]), c < 7 ? headBold : headPlain);

    const QString money = QStringLiteral("#,##0.00");
    int row = 3; // 0-based: sheet row 4
    // A closed dataset writes no data rows, only the title, the headings and the signature block.
    const int n = ds.isOpen() ? ds.recordCount() : 0;
    for (int r = 0; r < n; ++r, ++row) {
        str(row, 0, text(ds, r, "Klientas"), body);
        str(row, 1, Typesetting::rubric(cell(ds, r, "vieta").toString()).trimmed(), body);
        str(row, 2, text(ds, r, "pastaba2"), body);
        const QVariant w = cell(ds, r, "plotis"), h = cell(ds, r, "aukstis");
        // Left blank unless both width and height are present; otherwise two money-masked numbers
        // joined by "x".
        str(row, 3,
            (w.isNull() || h.isNull())
                ? QString()
                : formatMask(w.toDouble(), money, locale) + QStringLiteral("x") + formatMask(h.toDouble(), money, locale),
            body);
        str(row, 4, text(ds, r, "reklama"), body);
        const QVariant sp = cell(ds, r, "spalvota");
        const QVariant par = cell(ds, r, "paryskintas");
        // Only a value of 1 counts as coloured; the highlight text from Execution::highlightText
        // is appended and may be empty.
        str(row, 5,
            ((!sp.isNull() && sp.toInt() == 1) ? QStringLiteral("Spalvota; ") : QStringLiteral("Nespalvota; ")) +
                Execution::highlightText(par.isNull() ? 0 : par.toInt()),
            body);
        const QVariant nr = cell(ds, r, "uzs_nr");
        bool ok = false;
        // The order number is written as a real number only when its trimmed text parses as an
        // integer; null or non-numeric values give a blank bordered cell.
        const qint64 number = nr.isNull() ? 0 : nr.toString().trimmed().toLongLong(&ok);
        if (ok)
            worksheet_write_number(ws, lxw_row_t(row), 6, double(number), bodyNumber);
        else
            str(row, 6, QString(), body);
        const QVariant pid = cell(ds, r, "partnerisid");
        QString who = text(ds, r, "Registratorius");
        // A positive partner id replaces the registrar with the partner's name.
        if (!pid.isNull() && pid.toLongLong() > 0)
            who = text(ds, r, "partneris");
        str(row, 7, who, body);
    }
    // Because row was incremented past the last data row, its 0-based value equals that row's
    // 1-based sheet number. With two records, last is 5 and the labels go to 0-based rows 8 and
    // 10.
    const int last = row; // sheet row number of the last data row (3 when empty)
    str(last + 3, 0, QStringLiteral("Reklamos sąrašą paruošė:"), nullptr);
    str(last + 5, 0, QStringLiteral("Reklamos sąrašą priėmė:"), nullptr);
    for (int r = last + 3; r <= last + 7; ++r)
        worksheet_write_blank(ws, lxw_row_t(r), 2, bold);

    const double widths[] = {17, 20, 18, 12, 30, 20, 15, 25};
    for (int c = 0; c < 8; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    worksheet_set_landscape(ws);
    // 15 and 10 points, in inches; top and bottom stay the default
    worksheet_set_margins(ws, 15.0 / 72.0, 10.0 / 72.0, -1, -1);

    // workbook_close is where the file is actually written; any error it reports becomes a DbError
    // carrying libxlsxwriter's message.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw DbError(QStringLiteral("Nepavyko įrašyti failo %1: %2").arg(path, QString::fromUtf8(lxw_strerror(err))));
}

} // namespace qav::AdvertisementSheet
