/*
 * Provides three RowSource implementations. TableSource owns its rows as variant lists.
 * RowStoreSource reads a shared RowStore and answers as an empty source while it holds none.
 * DatasetSource reads through a reference to a dataset and counts no rows while that dataset is
 * closed.
 */
#include "ui/report/RowSource.h"
#include "data/Dataset.h"
#include "data/RowStore.h"

namespace qav::report {

TableSource::TableSource(const QStringList& columns) : m_columns(columns)
{
    // The keys are lower-cased and columnIndex lower-cases the name it is given, which makes
    // lookups case-insensitive; of two names that differ only in case, the later column wins.
    for (int i = 0; i < columns.size(); ++i)
        m_index.insert(columns[i].toLower(), i);
}

int TableSource::addRow(const QVariantList& values)
{
    QVariantList row = values;
    // Short rows are padded with nulls so every column index is valid for each row: with 3
    // columns, addRow({1}) stores {1, null, null}.
    while (row.size() < m_columns.size())
        row.append(QVariant());
    m_rows.push_back(row);
    // The new row's index, for later set() calls.
    return int(m_rows.size()) - 1;
}

void TableSource::set(int row, const QString& field, const QVariant& v)
{
    const int c = columnIndex(field);
    // An unknown field or an out-of-range row leaves the rows unchanged, with no error.
    if (c >= 0 && row >= 0 && row < rowCount())
        m_rows[size_t(row)][c] = v;
}

int TableSource::columnIndex(const QString& field) const
{
    return m_index.value(field.toLower(), -1);
}

QVariant TableSource::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows[size_t(row)][column];
}

int RowStoreSource::rowCount() const
{
    // Without a store the source is empty.
    return m_store ? m_store->rowCount() : 0;
}

int RowStoreSource::columnIndex(const QString& field) const
{
    return m_store ? m_store->columnIndex(field) : -1;
}

QVariant RowStoreSource::value(int row, int column) const
{
    if (!m_store || row < 0 || row >= m_store->rowCount() || column < 0 || column >= m_store->columnCount())
        return {};
    return m_store->value(row, column);
}

int DatasetSource::rowCount() const
{
    // A closed dataset counts as having no rows.
    return m_ds.isOpen() ? m_ds.recordCount() : 0;
}

int DatasetSource::columnIndex(const QString& field) const
{
    return m_ds.columnIndex(field);
}

QVariant DatasetSource::value(int row, int column) const
{
    if (column < 0 || column >= m_ds.columnCount())
        return {};
    return m_ds.valueAt(row, column);
}

} // namespace qav::report
