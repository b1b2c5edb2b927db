/*
 * Makes a table view whose title row is twice a row's height: FilterHeader draws each caption
 * above a filter cell, and one shared line edit is laid over a cell's lower half when its title is
 * clicked. Typed text goes through applyFilterText into m_filters, keyed by field name. rebuild
 * turns that list into the dataset's filter expression. The grid's current row and the dataset's
 * record follow each other in both directions, with m_syncing stopping the echo. StripeDelegate
 * tints alternate rows.
 */
#include "ui/windows/TFilterGrid.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace qav {

// The title row: the caption in the upper half, the filter cell in the lower half.
class FilterHeader : public QHeaderView {
public:
    FilterHeader(TFilterGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The grid's row height, so each half of the title row is exactly one data row tall.
    int lineHeight() const { return m_grid->verticalHeader()->defaultSectionSize(); }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // With rows 22 pixels tall, the title row is 44 pixels.
        s.setHeight(2 * lineHeight());
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // A column without a filter cell keeps a plain caption over the whole height.
        if (!m_grid->filterEnabled(logicalIndex)) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // placeEditor splits the height the same way, so the editor covers exactly the painted
        // cell; an odd height such as 45 gives 22 to the caption and 23 to the cell.
        const int upper = rect.height() / 2;
        const QRect top(rect.left(), rect.top(), rect.width(), upper);
        const QRect bottom(rect.left(), rect.top() + upper, rect.width(), rect.height() - upper);
        painter->save();
        // The clip keeps the base class from drawing into the filter half.
        painter->setClipRect(top);
        QHeaderView::paintSection(painter, top, logicalIndex);
        painter->restore();

        painter->save();
        painter->fillRect(bottom, m_grid->filterEditQColor());
        const QColor line = palette().color(QPalette::Mid);
        painter->setPen(line);
        // Top, right and bottom borders only; the left edge is the neighbouring cell's right line.
        painter->drawLine(bottom.topLeft(), bottom.topRight());
        painter->drawLine(bottom.topRight(), bottom.bottomRight());
        painter->drawLine(bottom.bottomLeft(), bottom.bottomRight());
        painter->setPen(palette().color(QPalette::Text));
        const QRect textRect = bottom.adjusted(4, 0, -4, 0);
        // Text too long for the cell is cut with an ellipsis, 4 pixels in from each side.
        const QString text = fontMetrics().elidedText(m_grid->filterText(logicalIndex), Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

private:
    TFilterGrid* m_grid;
};

namespace {
// Paints every first, third, ... row in the grid's stripe colour; selection keeps its
// highlight.
class StripeDelegate : public QStyledItemDelegate {
public:
    StripeDelegate(TFilterGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor stripe = m_grid->stripeColor();
        // Rows 0, 2, 4, ... are the first, third, fifth rows; an invalid stripe colour leaves the
        // default background.
        if (stripe.isValid() && index.row() % 2 == 0)
            option->backgroundBrush = stripe;
    }

private:
    TFilterGrid* m_grid;
};
} // namespace

TFilterGrid::TFilterGrid(QWidget* parent) : QTableView(parent)
{
    // This row height is also the base of the title row's height, through lineHeight.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    // The header must exist before the editor, which is created inside the header's viewport.
    m_header = new FilterHeader(this);
    setHorizontalHeader(m_header);
    setItemDelegate(new StripeDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);

    // Because the editor is a child of the header's viewport, sectionViewportPosition gives its x
    // directly.
    m_editor = new QLineEdit(m_header->viewport());
    m_editor->setFrame(false);
    m_editor->hide();
    // The filter handles the editor's focus loss and Escape.
    m_editor->installEventFilter(this);
    // Applied only once m_editor and m_header exist, since it sets the editor's palette and
    // repaints the header.
    setFilterEditColor(m_filterEditColor);

    connect(m_header, &QHeaderView::sectionClicked, this, &TFilterGrid::onTitleClicked);
    // Moving, resizing or scrolling would leave the editor over the wrong cell, so it is hidden
    // rather than moved.
    connect(m_header, &QHeaderView::sectionMoved, this, [this] { hideEditor(); });
    connect(m_header, &QHeaderView::sectionResized, this, [this] { hideEditor(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideEditor(); });
    // textEdited fires only for the user's typing, not for setText, so opening the editor applies
    // nothing.
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_anyKey && m_editColumn >= 0)
            applyFilterText(m_editColumn, text);
    });
    // Enter applies the text in either mode.
    connect(m_editor, &QLineEdit::returnPressed, this, [this] {
        if (m_editColumn >= 0)
            applyFilterText(m_editColumn, m_editor->text());
    });
}

TFilterGrid::~TFilterGrid() = default;

// Stored filters name the old model's fields, so they are dropped along with the editor.
void TFilterGrid::setModel(QAbstractItemModel* model)
{
    hideEditor();
    m_filters.clear();
    // Any other model still shows, but with it fieldOf is empty, and filtering and dataset
    // following do nothing.
    m_model = qobject_cast<DatasetModel*>(model);
    QTableView::setModel(model);
    if (!model)
        return;
    // setModel gives the view a new selection model, so this connection is made again for each
    // model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onCurrentRowChanged(current); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // Widths are refitted only when the column count changed, so a reset with the same columns
        // keeps widths the user set.
        if (m_model && m_model->columnCount() != m_fittedColumns)
            fitColumns();
        followDataset();
    });
    fitColumns();
    followDataset();
}

void TFilterGrid::setFilterEditColor(int tcolor)
{
    m_filterEditColor = tcolor;
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, filterEditQColor());
    m_editor->setPalette(pal);
    m_header->viewport()->update();
}

QColor TFilterGrid::filterEditQColor() const
{
    // clWindow resolves to the grid's base colour.
    return colorFromTColor(m_filterEditColor, palette().color(QPalette::Base));
}

void TFilterGrid::setLine2Color(int tcolor)
{
    m_line2Color = tcolor;
    viewport()->update();
}

QColor TFilterGrid::stripeColor() const
{
    const QColor window = palette().color(QPalette::Base);
    const QColor c = colorFromTColor(m_line2Color, window);
    // A stripe equal to the base colour would not show, so it turns striping off: clWindow gives
    // the base colour and therefore an invalid colour.
    return c == window ? QColor() : c;
}

void TFilterGrid::setFilterEnabled(int column, bool on)
{
    // Only columns turned off are stored, so any other index, even one past the model's columns,
    // counts as enabled.
    if (on)
        m_disabled.remove(column);
    else
        m_disabled.insert(column);
    // The open editor is closed when its own column loses its cell.
    if (!on && column == m_editColumn)
        hideEditor();
    m_header->viewport()->update();
}

bool TFilterGrid::filterEnabled(int column) const
{
    return !m_disabled.contains(column);
}

QString TFilterGrid::fieldOf(int column) const
{
    return m_model ? m_model->fieldAt(column) : QString();
}

FieldType TFilterGrid::typeOf(int column) const
{
    if (!m_model)
        return FieldType::Unknown;
    const Dataset& ds = m_model->dataset();
    // A closed dataset or a field it lacks gives Unknown, which filterCondition treats like a
    // number: = and no quotes.
    const int c = ds.isOpen() ? ds.columnIndex(fieldOf(column)) : -1;
    return c < 0 ? FieldType::Unknown : ds.columnType(c);
}

QString TFilterGrid::filterText(int column) const
{
    // Texts are found by field name, not by column index.
    const QString field = fieldOf(column);
    for (const GridFilterEntry& e : m_filters)
        if (e.field == field)
            return e.text;
    return {};
}

QString TFilterGrid::filterExpression() const
{
    return buildFilterExpression(m_filters);
}

// With Dialogs set, guarded reports the failure; without them, a std::exception is only logged and
// false returned, while other exceptions pass on to the caller.
bool TFilterGrid::reportError(const std::function<void()>& step)
{
    if (m_dialogs)
        return guarded(*m_dialogs, step);
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        qWarning("TFilterGrid: %s", e.what());
    }
    return false;
}

void TFilterGrid::rebuild()
{
    Dataset& ds = m_model->dataset();
    const QString expr = filterExpression();
    // May throw ConfigError or DbError, which applyFilterText catches; a blank expression leaves
    // filtering off.
    ds.setFilter(expr);
    ds.setFiltered(!expr.trimmed().isEmpty());
}

void TFilterGrid::applyFilterText(int column, const QString& text)
{
    if (!m_model || column < 0 || !filterEnabled(column))
        return;
    const QString field = fieldOf(column);
    if (field.isEmpty())
        return;
    Dataset& ds = m_model->dataset();
    // Filtering is turned off before anything is stored; if the dataset refuses, the stored texts
    // stay as they were.
    if (!reportError([&] { ds.setFiltered(false); }))
        return;
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const GridFilterEntry& e) { return e.field == field; });
    // A field is appended when it first gets a text, so this list's order is the order of the AND
    // conditions.
    if (it == m_filters.end()) {
        m_filters.append({field, typeOf(column), {}});
        it = std::prev(m_filters.end());
    }
    // The type is read again each time, since the dataset's columns may have changed since the
    // entry was made.
    it->type = typeOf(column);
    it->text = text.trimmed();
    try {
        rebuild();
    } catch (const ConfigError&) {
        // The dataset cannot use this text: the cell is emptied, the others still hold.
        it->text.clear();
        // Rebuilt from the other cells; if the dataset still rejects the filter, it is emptied and
        // filtering stays off.
        reportError([&] {
            try {
                rebuild();
            } catch (const ConfigError&) {
                ds.setFilter(QString());
            }
        });
    } catch (const DbError& e) {
        const QString text = e.text();
        // The message is thrown again inside reportError so it reaches the same dialogs; this cell
        // keeps its text.
        reportError([&text] { throw DbError(text); });
    }
    // Repainted so the cells show the stored texts.
    m_header->viewport()->update();
}

void TFilterGrid::clearFilters()
{
    hideEditor();
    m_filters.clear();
    if (m_model)
        reportError([this] {
            // Filtering is turned off before the expression is emptied, as applyFilterText does.
            m_model->dataset().setFiltered(false);
            m_model->dataset().setFilter(QString());
        });
    m_header->viewport()->update();
}

void TFilterGrid::onTitleClicked(int column)
{
    // The signal goes out even for columns that open no editor.
    emit titleClicked(column);
    if (filterEnabled(column))
        openFilterEditor(column);
}

void TFilterGrid::openFilterEditor(int column)
{
    if (!m_model || column < 0 || column >= m_model->columnCount() || !filterEnabled(column))
        return;
    m_editColumn = column;
    // setText does not emit textEdited, so no filter is applied here.
    m_editor->setText(filterText(column));
    placeEditor();
    m_editor->show();
    m_editor->raise();
    // Focus is needed: losing it is what closes the editor again.
    m_editor->setFocus(Qt::MouseFocusReason);
    // Selected, so new typing replaces the old text.
    m_editor->selectAll();
}

void TFilterGrid::placeEditor()
{
    const int h = m_header->height();
    const int top = h / 2;
    m_editor->setGeometry(m_header->sectionViewportPosition(m_editColumn), top,
                          m_header->sectionSize(m_editColumn), h - top);
}

void TFilterGrid::hideEditor()
{
    // Many signals call this; when there is nothing open it skips the repaint.
    if (m_editColumn < 0 && !m_editor->isVisible())
        return;
    m_editColumn = -1;
    m_editor->hide();
    m_header->viewport()->update();
}

bool TFilterGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusOut) {
            // Focus loss closes without applying: in Enter mode an unentered text is lost, while
            // with AnyKeyFilter it was already applied.
            hideEditor();
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hideEditor();
            setFocus();
            // Escape is consumed, so it goes no further than the editor.
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TFilterGrid::onCurrentRowChanged(const QModelIndex& current)
{
    // m_syncing is set while followDataset moves the grid, so that move is not echoed back to the
    // dataset.
    if (m_syncing || !m_model || !current.isValid())
        return;
    Dataset& ds = m_model->dataset();
    if (!ds.isOpen() || ds.recNo() == current.row())
        return;
    // If the move fails, the grid's row and the dataset's record can differ.
    reportError([&] { ds.moveTo(current.row()); });
}

void TFilterGrid::followDataset()
{
    if (!m_model || !selectionModel())
        return;
    const Dataset& ds = m_model->dataset();
    if (!ds.isOpen() || ds.recNo() < 0)
        return;
    m_syncing = true;
    // The current column is kept, or 0 when there is no current index.
    const int col = std::max(currentIndex().column(), 0);
    selectionModel()->setCurrentIndex(m_model->index(ds.recNo(), col),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void TFilterGrid::fitColumns()
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    // Remembered for the reset check in setModel.
    m_fittedColumns = m->columnCount();
    const QFontMetrics fm(m_header->font());
    for (int c = 0; c < m->columnCount(); ++c) {
        const int chars = m_model ? m_model->columns().value(c).width : 0;
        // never narrower than the column's caption, so the caption is read whole
        const int caption = fm.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + 16;
        // With 10 characters of average width 7, the width is 78; a caption 40 pixels wide needs
        // 56, so 78 stays. A column without a width gets at least 60.
        const int width = chars > 0 ? std::max(chars * fontMetrics().averageCharWidth() + 8, caption) : std::max(60, caption);
        setColumnWidth(c, width);
    }
}

void TFilterGrid::selectAllRows()
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    // The row to return to is the grid's current one, else the dataset's record, never below 0.
    const int row = currentIndex().isValid() ? currentIndex().row() : std::max(m_model->dataset().recNo(), 0);
    const int col = std::max(currentIndex().column(), 0);
    const QItemSelection all(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection just made.
    selectionModel()->setCurrentIndex(m_model->index(row, col), QItemSelectionModel::NoUpdate);
    reportError([&] {
        // Moving the current index may already have moved the dataset through onCurrentRowChanged;
        // the check avoids a second move.
        if (m_model->dataset().recNo() != row)
            m_model->dataset().moveTo(row);
    });
}

} // namespace qav
