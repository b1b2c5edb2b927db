/*
 * Writes a grid cell into the dataset: the dataset moves to the edited row, enters editing if
 * needed and takes the value. A DbError goes to the failed callback instead of escaping.
 */
#include "reference/windows/EditingDatasetModel.h"
#include "data/Error.h"

namespace qav {

EditingDatasetModel::EditingDatasetModel(Dataset& ds, QObject* parent) : DatasetModel(ds, parent) {}

EditingDatasetModel::~EditingDatasetModel() = default;

bool EditingDatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    Dataset& ds = dataset();
    try {
        if (ds.recNo() != index.row())
            ds.moveTo(index.row());
        if (!ds.isEditing())
            ds.edit();
        QVariant v = value;
        // An empty string is stored as null, so clearing a cell empties the column.
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
            v = QVariant();
        ds.setValue(fieldAt(index.column()), v);
        // Only the edited cell is reported as changed; the row stays in editing for further cells.
        emit dataChanged(index, index);
        return true;
    } catch (const DbError& e) {
        if (failed)
            failed(e.text());
    } catch (const Abort&) {
    }
    return false;
}

} // namespace qav
