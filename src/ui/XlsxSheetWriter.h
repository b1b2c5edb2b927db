#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace qav {

class Dataset;

// Writes a dataset to one sheet of a new .xlsx workbook: a bold header row, one row per
// visible dataset row (in the dataset's current filter and order), and under the numeric
// columns a row of sums (SUM formulas with their values). Numbers stay numbers, dates
// are written as dates, column widths follow the contents.
//
//   XlsxSheetWriter w;
//   w.setSheetName("Klientai");
//   w.setColumns(ClientRules::exportColumns());        // default: every column
//   w.write(dataset, "/path/Klientai.xlsx");           // throws DbError on failure
class XlsxSheetWriter {
public:
    struct Column {
        QString name;         // dataset column
        QString header;       // empty: the column name
        QString numberFormat; // Excel format; empty: by the column's type
        bool sum = true;      // numeric columns only
    };

    void setSheetName(const QString& name) { m_sheet = name; }
    // Columns by name, headed by their names.
    void setColumns(const QStringList& names);
    void setColumns(std::vector<Column> columns) { m_columns = std::move(columns); }
    // A sums row under the numeric columns (on by default).
    void setSumsRow(bool on) { m_sums = on; }

    // Writes the file; throws DbError (with the reason) when it cannot be written or a
    // column is missing.
    void write(const Dataset& ds, const QString& path) const;

    // Default number formats by type.
    static QString integerFormat() { return QStringLiteral("0"); }
    static QString moneyFormat() { return QStringLiteral("#,##0.00"); }
    static QString floatFormat() { return QStringLiteral("#,##0.####"); }
    static QString dateFormat() { return QStringLiteral("yyyy-mm-dd"); }
    static QString dateTimeFormat() { return QStringLiteral("yyyy-mm-dd hh:mm"); }

private:
    QString m_sheet = QStringLiteral("Sheet1");
    std::vector<Column> m_columns;
    bool m_sums = true;
};

} // namespace qav
