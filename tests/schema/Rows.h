#pragma once
// Small helpers for building rows in the schema tests.
#include "data/Database.h"
#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace qav::test {

// INSERT INTO table (keys…) VALUES (:keys…) RETURNING id.
inline qint64 insertRow(Database& db, const QString& table, const Params& values)
{
    QStringList cols, marks;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        cols << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    return db.insertReturningId(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        values);
}

inline QDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// The values of one column over all rows, in row order.
inline QVariantList columnValues(const RowStore& rows, const QString& column)
{
    QVariantList out;
    const int c = rows.columnIndex(column);
    for (int r = 0; r < rows.rowCount(); ++r)
        out << (c < 0 ? QVariant() : rows.value(r, c));
    return out;
}

inline QString fourDecimalsOf(const QVariant& v)
{
    return QString::number(v.toDouble(), 'f', 4);
}

inline QVariant cell(const RowStore& rows, int row, const QString& column)
{
    const int c = rows.columnIndex(column);
    return c < 0 || row >= rows.rowCount() ? QVariant() : rows.value(row, c);
}

} // namespace qav::test
