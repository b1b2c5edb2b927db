/*
 * Sets each column with a positive width to the larger of its width in digits plus 12 pixels and
 * its caption's width plus 18 pixels.
 */
#include "ui/windows/ColumnWidths.h"
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace qav {

void applyColumnWidths(QTableView& view, const QList<DatasetModel::Column>& columns)
{
    const int digit = view.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics header(view.horizontalHeader()->font());
    for (int c = 0; c < columns.size(); ++c) {
        const DatasetModel::Column& col = columns.at(c);
        // With a digit 7 pixels wide, width 10 gives 82; a caption 70 pixels wide raises it to 88.
        if (col.width > 0)
            view.setColumnWidth(c, std::max(col.width * digit + 12, header.horizontalAdvance(col.caption) + 18));
    }
}

} // namespace qav
