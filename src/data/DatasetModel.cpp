/*
 * Adapts a Dataset to Qt's table model: rows are its records while it is open, and columns are
 * either all dataset columns or a configured list matched to them by field name. The constructor
 * installs the dataset's change callbacks and the destructor removes them. Edits run the dataset's
 * move, edit, set and post cycle.
 */
#include "data/DatasetModel.h"
#include "data/Error.h"

namespace qav {

DatasetModel::DatasetModel(Dataset& ds, QObject* parent) : QAbstractTableModel(parent), m_ds(ds), m_dsLifetime(ds.lifetime())
{
    // Any whole-data change becomes a full model reset, so views re-read both the row and column
    // counts.
    m_ds.onDataChanged = [this] { reset(); };
    // A row index outside the current row count is ignored; a valid one repaints every column of
    // that row.
    m_ds.onRowChanged = [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    };
}

DatasetModel::~DatasetModel()
{
    // The callbacks capture this, so they must be cleared before the model goes; when the dataset
    // is already gone there is nothing left to clear.
    if (m_dsLifetime.expired()) // the dataset went first (it belonged to the window's logic)
        return;
    m_ds.onDataChanged = nullptr;
    m_ds.onRowChanged = nullptr;
}

void DatasetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void DatasetModel::reset()
{
    beginResetModel();
    endResetModel();
}

QString DatasetModel::fieldAt(int column) const
{
    if (!m_columns.isEmpty())
        return m_columns.value(column).field;
    return m_ds.columnName(column);
}

// Maps a view column to a dataset column index by field name; with no configured columns the two
// indices coincide.
int DatasetModel::datasetColumn(int column) const
{
    if (m_columns.isEmpty())
        return column;
    return m_ds.columnIndex(m_columns.value(column).field);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_ds.isOpen() ? 0 : m_ds.recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_columns.isEmpty() ? (m_ds.isOpen() ? m_ds.columnCount() : 0) : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_ds.isOpen())
        return {};
    const int c = datasetColumn(index.column());
    if (c < 0)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: {
        // The display format is looked up by the dataset column's name, so configured captions
        // never affect formatting.
        return formatCell(m_ds.valueAt(row, c), m_ds.columnType(c), m_ds.displayFormat(m_ds.columnName(c)));
    }
    case Qt::EditRole:
        return m_ds.valueAt(row, c);
    case Qt::TextAlignmentRole: {
        const FieldType t = m_ds.columnType(c);
        if (t == FieldType::Integer || t == FieldType::Float || t == FieldType::Money)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (!m_columns.isEmpty())
        return m_columns.value(section).caption.isEmpty() ? m_columns.value(section).field : m_columns.value(section).caption;
    return m_ds.caption(m_ds.columnName(section));
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without a configured column list every cell stays read-only.
    if (!m_columns.isEmpty() && m_columns.value(index.column()).editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    try {
        m_ds.moveTo(index.row());
        m_ds.edit();
        m_ds.setValue(fieldAt(index.column()), value);
        m_ds.post();
        m_lastError.clear();
        return true;
    } catch (const DbError& e) {
        // Only a DbError cancels the pending edit; after Abort the error text is cleared and the
        // dataset's edit state is left as it stands.
        m_lastError = e.text();
        m_ds.cancel();
    } catch (const Abort&) {
        m_lastError.clear();
    }
    return false;
}

} // namespace qav
