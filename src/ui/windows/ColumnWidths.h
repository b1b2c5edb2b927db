#pragma once
#include "data/DatasetModel.h"
#include <QList>

class QTableView;

namespace qav {

// Sizes a grid's columns from their widths in characters (digits, as the datasets give
// them): a column never comes out narrower than its caption. Columns of width 0 keep the
// grid's default.
void applyColumnWidths(QTableView& view, const QList<DatasetModel::Column>& columns);

} // namespace qav
