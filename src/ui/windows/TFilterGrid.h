#pragma once
#include "ui/windows/TFilterGridFilter.h"
#include <QSet>
#include <QTableView>
#include <functional>

class QLineEdit;

namespace qav {

class Dataset;
class DatasetModel;
class Dialogs;
class FilterHeader;

// The list windows' grid: a QTableView over a DatasetModel whose title row has a
// second line of filter cells. A click on a column title opens the filter editor over
// the lower half of that title; the typed text narrows the rows already read through
// the dataset's in-memory filter (the database is not read again). Conditions of several
// columns combine with AND; every first, third, ... row is painted in Line2Color.
class TFilterGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int DefaultFilterEditColor = 13171451; // light yellow
    static constexpr int DefaultLine2Color = 16777164;      // light cyan

    explicit TFilterGrid(QWidget* parent = nullptr);
    ~TFilterGrid() override;

    // A DatasetModel gives the filter its dataset and the columns their fields.
    void setModel(QAbstractItemModel* model) override;
    DatasetModel* datasetModel() const { return m_model; }

    // Colours as Delphi TColor values (0x00BBGGRR); clWindow as Line2Color stops striping.
    void setFilterEditColor(int tcolor);
    int filterEditColor() const { return m_filterEditColor; }
    QColor filterEditQColor() const;
    void setLine2Color(int tcolor);
    int line2Color() const { return m_line2Color; }
    // The stripe colour, or an invalid colour when striping is off.
    QColor stripeColor() const;
    // true: the filter follows every change of the typed text; false: Enter applies it.
    void setAnyKeyFilter(bool on) { m_anyKey = on; }
    bool anyKeyFilter() const { return m_anyKey; }
    // Whether a column has a filter cell (default true).
    void setFilterEnabled(int column, bool on);
    bool filterEnabled(int column) const;
    // Where errors other than a rejected filter are shown (a pending row that fails to save).
    void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }

    // The stored filter text of a column (what its filter cell shows).
    QString filterText(int column) const;
    // Applies a typed text to a column as Enter in its filter editor does: a text the
    // dataset rejects empties the column's cell; the other columns' conditions stay.
    void applyFilterText(int column, const QString& text);
    // The expression currently built from the filter cells.
    QString filterExpression() const;
    void clearFilters();

    // The filter editor over the lower half of the column's title (the title click).
    void openFilterEditor(int column);
    QLineEdit* filterEditor() const { return m_editor; }
    int editedColumn() const { return m_editColumn; }

    // Marks every row selected and returns to the row that was current.
    void selectAllRows();
    // Moves the grid's current row to the dataset's current row.
    void followDataset();
    // Column widths: the model's width in characters where given, else the caption's.
    void fitColumns();

signals:
    void titleClicked(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FilterHeader;
    QString fieldOf(int column) const;
    FieldType typeOf(int column) const;
    void hideEditor();
    void placeEditor();
    void onTitleClicked(int column);
    void onCurrentRowChanged(const QModelIndex& current);
    bool reportError(const std::function<void()>& step);
    void rebuild();

    FilterHeader* m_header = nullptr;
    DatasetModel* m_model = nullptr;
    QLineEdit* m_editor = nullptr;
    int m_editColumn = -1;
    int m_filterEditColor = DefaultFilterEditColor;
    int m_line2Color = DefaultLine2Color;
    bool m_anyKey = false;
    bool m_syncing = false;
    int m_fittedColumns = -1;
    Dialogs* m_dialogs = nullptr;
    QSet<int> m_disabled; // columns without a filter cell
    QList<GridFilterEntry> m_filters; // in the order the columns first got a value
};

} // namespace qav
