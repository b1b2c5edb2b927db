#pragma once
#include <memory>
#include "data/Dataset.h"
#include <QAbstractTableModel>
#include <QStringList>

namespace qav {

// Shows a dataset in a grid: one row per visible dataset row, the columns chosen by
// field name with their captions, display formats and whether the user may edit them.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
        bool editable = false;
        int width = 0; // in characters, 0 = grid default
    };

    explicit DatasetModel(Dataset& ds, QObject* parent = nullptr);
    ~DatasetModel() override;

    // Columns to show; empty = every column of the dataset, read-only.
    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }
    QString fieldAt(int column) const;
    Dataset& dataset() const { return m_ds; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The text of the last failed edit (a rejected value, a database error).
    QString lastError() const { return m_lastError; }
    // Re-reads the shape after the dataset was reopened or filtered.
    void reset();

private:
    int datasetColumn(int column) const;
    Dataset& m_ds;
    std::weak_ptr<const void> m_dsLifetime;
    QList<Column> m_columns;
    QString m_lastError;
};

} // namespace qav
