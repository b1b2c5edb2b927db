#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace qav {
class RowStore;
class Dataset;
}

namespace qav::report {

// The rows a report runs over. Field names are case-insensitive.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual int columnIndex(const QString& field) const = 0; // -1 when absent
    virtual QVariant value(int row, int column) const = 0;   // null QVariant for null

    QVariant value(int row, const QString& field) const
    {
        const int c = columnIndex(field);
        return c >= 0 && row >= 0 && row < rowCount() ? value(row, c) : QVariant();
    }
};

// Rows held as variants: computed lines, tests.
class TableSource : public RowSource {
public:
    explicit TableSource(const QStringList& columns);
    int addRow(const QVariantList& values = {});
    void set(int row, const QString& field, const QVariant& v);

    int rowCount() const override { return int(m_rows.size()); }
    int columnIndex(const QString& field) const override;
    QVariant value(int row, int column) const override;
    using RowSource::value;
    const QStringList& columns() const { return m_columns; }

private:
    QStringList m_columns;
    QHash<QString, int> m_index; // lower-case name -> column
    std::vector<QVariantList> m_rows;
};

// The rows of a statement's result.
class RowStoreSource : public RowSource {
public:
    explicit RowStoreSource(std::shared_ptr<const RowStore> store) : m_store(std::move(store)) {}
    int rowCount() const override;
    int columnIndex(const QString& field) const override;
    QVariant value(int row, int column) const override;
    using RowSource::value;

private:
    std::shared_ptr<const RowStore> m_store;
};

// The visible rows of an open dataset, calculated columns included. The dataset must
// outlive the report's layout.
class DatasetSource : public RowSource {
public:
    explicit DatasetSource(const Dataset& ds) : m_ds(ds) {}
    int rowCount() const override;
    int columnIndex(const QString& field) const override;
    QVariant value(int row, int column) const override;
    using RowSource::value;

private:
    const Dataset& m_ds;
};

} // namespace qav::report
