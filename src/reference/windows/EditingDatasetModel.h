#pragma once
#include "data/DatasetModel.h"
#include <functional>

namespace qav {

// A DatasetModel for grids the user types into: a cell change puts the row into editing
// and the row is saved when the user leaves it (or the window posts it), so a row that
// needs several cells before it may be saved can be filled in.
class EditingDatasetModel : public DatasetModel {
    Q_OBJECT
public:
    explicit EditingDatasetModel(Dataset& ds, QObject* parent = nullptr);
    ~EditingDatasetModel() override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    std::function<void(const QString&)> failed;
};

// Gives a dataset's grid notifications back to their owner when a temporary model
// (a dialog's grid) that borrowed them goes; declare it before that model.
class DatasetHooksGuard {
public:
    explicit DatasetHooksGuard(Dataset& ds) : m_ds(ds), m_data(ds.onDataChanged), m_row(ds.onRowChanged) {}
    ~DatasetHooksGuard()
    {
        m_ds.onDataChanged = m_data;
        m_ds.onRowChanged = m_row;
    }

private:
    Dataset& m_ds;
    std::function<void()> m_data;
    std::function<void(int)> m_row;
};

} // namespace qav
