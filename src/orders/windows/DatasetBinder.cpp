/*
 * Ties Qt controls to the columns of one Dataset's current row, and a table view to that dataset's
 * record position. Each binding method connects the control's user-change signal to store, which
 * edits the row and then reloads the controls, and it registers a lambda that fills the control
 * from the row. sharedDatasetModel lets several models share one dataset's callbacks. DatasetGrid
 * keeps its current row and the dataset's record in step in both directions.
 */
#include "orders/windows/DatasetBinder.h"
#include "ui/windows/ColumnWidths.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/Dialogs.h"
#include "data/Format.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

namespace qav {

DatasetBinder::DatasetBinder(Dataset& ds, Dialogs& dialogs, QObject* parent) : QObject(parent), m_ds(ds), m_dialogs(dialogs) {}

bool DatasetBinder::hasRow() const
{
    // A row exists when the open dataset is on a record or is editing; without one, controls show
    // empty and writes are dropped.
    return m_ds.isOpen() && (m_ds.recNo() >= 0 || m_ds.isEditing());
}

void DatasetBinder::add(QObject* control, std::function<void()> load)
{
    m_bindings.append({control, std::move(load)});
}

bool DatasetBinder::write(const QString& field, const QVariant& value)
{
    if (!hasRow())
        return false;
    // The row enters editing only on the first write, and later writes go into the same edit; the
    // result is whatever guarded returns for this lambda.
    return guarded(m_dialogs, [&] {
        if (!m_ds.isEditing())
            m_ds.edit();
        m_ds.setValue(field, value);
    });
}

void DatasetBinder::store(QObject* control, const QString& field, const QVariant& value)
{
    // Loading sets controls, which fires the same signals as a user change (textChanged,
    // dateChanged); without this return the loaded value would be written back.
    if (m_loading || !hasRow())
        return;
    // m_writer only shields the writing control from loads that `changed` itself triggers; the
    // final load runs after it is cleared and refreshes every bound control.
    m_writer = control;
    const bool ok = write(field, value);
    if (ok && changed)
        changed(field);
    m_writer = nullptr;
    load(); // derived columns; the writing control keeps what the user typed
}

void DatasetBinder::load()
{
    // The flag stays set for the whole pass, so every signal fired by the setters returns early in
    // store.
    m_loading = true;
    for (const Binding& b : m_bindings)
        if (b.control && b.control != m_writer)
            b.load();
    m_loading = false;
}

QLineEdit* DatasetBinder::text(QLineEdit* edit, const QString& field)
{
    connect(edit, &QLineEdit::textEdited, this, [=, this](const QString& t) { store(edit, field, t); });
    add(edit, [=, this] {
        const bool row = hasRow() && m_ds.hasColumn(field);
        edit->setText(row && !m_ds.isNull(field) ? m_ds.value(field).toString() : QString());
    });
    return edit;
}

QLineEdit* DatasetBinder::number(QLineEdit* edit, const QString& field, const QString& mask, bool readOnly)
{
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setReadOnly(readOnly);
    // Read-only fields take the window colour as their background and get click-only focus, so Tab
    // passes over them.
    if (readOnly) {
        // calculated and totals: not for typing, and seen to be so
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        edit->setPalette(p);
        edit->setFocusPolicy(Qt::ClickFocus);
    }
    if (!readOnly) {
        connect(edit, &QLineEdit::editingFinished, this, [=, this] {
            // editingFinished can fire on Enter and again on leaving the field; clearing the
            // modified flag at once lets only the first of these store, and only after the user
            // typed.
            if (!edit->isModified())
                return;
            edit->setModified(false);
            const QString t = edit->text().trimmed();
            if (t.isEmpty()) {
                store(edit, field, QVariant());
                return;
            }
            bool ok = false;
            QString plain = t;
            // Group spaces are removed, then the locale reads the text, and failing that a comma
            // is read as a dot: "1 234,5" becomes "1234,5", else "1234.5". Text that neither
            // reading accepts is dropped by reloading from the row.
            plain.remove(QChar(0xa0)).remove(QLatin1Char(' '));
            double v = QLocale().toDouble(plain, &ok);
            if (!ok)
                v = QString(plain).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (ok)
                store(edit, field, v);
            else
                load();
        });
    }
    add(edit, [=, this] {
        const bool row = hasRow() && m_ds.hasColumn(field);
        edit->setText(row && !m_ds.isNull(field) ? formatMask(m_ds.value(field).toDouble(), mask) : QString());
        edit->setModified(false);
    });
    return edit;
}

QCheckBox* DatasetBinder::check(QCheckBox* box, const QString& field)
{
    // Stores 1 or 0; the box shows checked only for exactly 1, so null or 2 shows unchecked.
    connect(box, &QCheckBox::clicked, this, [=, this](bool on) { store(box, field, on ? 1 : 0); });
    add(box, [=, this] {
        const bool row = hasRow() && m_ds.hasColumn(field);
        box->setChecked(row && !m_ds.isNull(field) && m_ds.value(field).toDouble() == 1);
    });
    return box;
}

QDateEdit* DatasetBinder::date(QDateEdit* edit, const QString& field)
{
    edit->setCalendarPopup(true);
    // the lowest date stands for an empty value
    edit->setMinimumDate(QDate(1752, 9, 14));
    edit->setSpecialValueText(QStringLiteral(" "));
    connect(edit, &QDateEdit::dateChanged, this, [=, this](const QDate& d) {
        store(edit, field, d == edit->minimumDate() ? QVariant() : QVariant(QDateTime(d, QTime(0, 0))));
    });
    add(edit, [=, this] {
        const bool row = hasRow() && m_ds.hasColumn(field) && !m_ds.isNull(field);
        edit->setDate(row ? m_ds.value(field).toDateTime().date() : edit->minimumDate());
    });
    return edit;
}

QPlainTextEdit* DatasetBinder::memo(QPlainTextEdit* edit, const QString& field)
{
    connect(edit, &QPlainTextEdit::textChanged, this, [=, this] { store(edit, field, edit->toPlainText()); });
    add(edit, [=, this] {
        const bool row = hasRow() && m_ds.hasColumn(field);
        const QString t = row && !m_ds.isNull(field) ? m_ds.value(field).toString() : QString();
        // setPlainText fires textChanged and resets the cursor, so it is called only when the
        // row's text differs.
        if (edit->toPlainText() != t)
            edit->setPlainText(t);
    });
    return edit;
}

QButtonGroup* DatasetBinder::radio(QButtonGroup* group, const QString& field)
{
    connect(group, &QButtonGroup::idClicked, this, [=, this](int id) { store(group, field, id); });
    add(group, [=, this] {
        const bool row = hasRow() && m_ds.hasColumn(field) && !m_ds.isNull(field);
        QAbstractButton* b = row ? group->button(m_ds.value(field).toInt()) : nullptr;
        if (b) {
            b->setChecked(true);
        } else if (QAbstractButton* c = group->checkedButton()) {
            // An exclusive group will not uncheck its checked button, so exclusivity is lifted
            // briefly to show no choice for a null or unknown id.
            group->setExclusive(false);
            c->setChecked(false);
            group->setExclusive(true);
        }
    });
    return group;
}

QComboBox* DatasetBinder::combo(QComboBox* box, const QString& field)
{
    connect(box, &QComboBox::activated, this, [=, this](int index) { store(box, field, box->itemData(index)); });
    add(box, [=, this] {
        const bool row = hasRow() && m_ds.hasColumn(field) && !m_ds.isNull(field);
        // A value with no matching item gives index -1, so the box shows nothing chosen; the
        // item's data, not its text, is what gets stored.
        const int i = row ? box->findData(m_ds.value(field)) : -1;
        box->setCurrentIndex(i);
    });
    return box;
}

DatasetModel* sharedDatasetModel(Dataset& ds, QObject* parent)
{
    // The callbacks are read before and after the model is made, because its constructor may
    // replace them. The combined callbacks call the earlier ones (other models') first and then
    // this model's, so every model over the dataset hears each change.
    const std::function<void()> otherData = ds.onDataChanged;
    const std::function<void(int)> otherRow = ds.onRowChanged;
    auto* model = new DatasetModel(ds, parent);
    const std::function<void()> ownData = ds.onDataChanged;
    const std::function<void(int)> ownRow = ds.onRowChanged;
    ds.onDataChanged = [otherData, ownData] {
        if (otherData)
            otherData();
        if (ownData)
            ownData();
    };
    ds.onRowChanged = [otherRow, ownRow](int row) {
        if (otherRow)
            otherRow(row);
        if (ownRow)
            ownRow(row);
    };
    return model;
}

// ---- grid ----

DatasetGrid::DatasetGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit rowActivated(); });
}

void DatasetGrid::setDatasetModel(DatasetModel* model)
{
    m_model = model;
    setModel(model);
    applyColumnWidths(*this, model->columns());
    // Connected after setModel, which gives the view a new selection model. A user move changes
    // the record only for an open, non-editing dataset that has the row and is not already on it,
    // and a move that throws is swallowed. rowChanged is emitted whenever the grid is not
    // following.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (m_following || !m_model || !current.isValid())
            return;
        Dataset& ds = m_model->dataset();
        try {
            if (ds.isOpen() && !ds.isEditing() && current.row() != ds.recNo() && current.row() < ds.recordCount())
                ds.moveTo(current.row());
        } catch (...) {
            // the row stays where the dataset is
        }
        emit rowChanged();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { followDataset(); });
}

void DatasetGrid::followDataset()
{
    if (!m_model || !selectionModel())
        return;
    const Dataset& ds = m_model->dataset();
    // While following, the selection change below is not taken as a user move. The column is kept;
    // with no current index it is -1, which qMax turns into 0.
    m_following = true;
    if (ds.isOpen() && ds.recNo() >= 0 && ds.recNo() < m_model->rowCount())
        selectionModel()->setCurrentIndex(m_model->index(ds.recNo(), qMax(0, currentIndex().column())),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_following = false;
}

void DatasetGrid::keyPressEvent(QKeyEvent* e)
{
    // Enter is taken as activation and is not passed on to the table.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit rowActivated();
        return;
    }
    QTableView::keyPressEvent(e);
}

} // namespace qav
