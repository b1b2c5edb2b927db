/*
 * Provides a table view over one dataset, text-field binders and dialog placement helpers for the
 * media and tariff windows. MediaGrid installs MediaGridModel, then wraps the dataset's
 * onRowChanged and onDataChanged hooks, which the model already holds. Every dataset move
 * therefore also moves the grid selection, while a selection change by the user moves the dataset;
 * m_syncing keeps the two directions from feeding each other. MediaFields converts typed text by
 * the column's FieldType and stores it in the current row. restorePlacement and savePlacement keep
 * a dialog's geometry as base64 text in the settings store.
 */
#include "reference/windows/MediaGrid.h"
#include "ui/windows/ColumnWidths.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Settings.h"
#include "reference/ContractRollover.h"
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

namespace qav {

namespace {
// The dataset model with bold rows and refused edits shown to the user.
class MediaGridModel : public DatasetModel {
public:
    MediaGridModel(Dataset& ds, MediaGrid* grid, Dialogs& dialogs) : DatasetModel(ds, grid), m_grid(grid), m_dialogs(dialogs) {}
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Bold is decided per row by the grid's boldRow callback; with no callback set, rows use
        // the normal font.
        if (role == Qt::FontRole && m_grid->boldRow && m_grid->boldRow(index.row())) {
            QFont f = m_grid->font();
            f.setBold(true);
            return f;
        }
        if (role == Qt::EditRole) // edited as text in the user's format, not in a spin box
            return DatasetModel::data(index, Qt::DisplayRole);
        return DatasetModel::data(index, role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        QVariant v = value;
        // numbers typed in the user's regional format
        const int c = dataset().columnIndex(fieldAt(index.column()));
        if (c >= 0 && value.typeId() == QMetaType::QString) {
            const FieldType t = dataset().columnType(c);
            const QString text = value.toString().trimmed();
            // Clearing a cell stores null for any column type.
            if (text.isEmpty()) {
                v = QVariant();
            } else if (t == FieldType::Integer || t == FieldType::Float || t == FieldType::Money) {
                bool ok = false;
                // Numbers are read in the user's locale; an unreadable number is reported here and
                // not stored.
                const double d = QLocale().toDouble(text, &ok);
                if (!ok) {
                    m_dialogs.error(QStringLiteral("'%1' nėra skaičius.").arg(text));
                    return false;
                }
                // Integer columns keep the truncated whole part: under a comma-decimal locale,
                // "3,7" gives 3. Float and Money keep the double.
                v = t == FieldType::Integer ? QVariant(qint64(d)) : QVariant(d);
            }
        }
        if (DatasetModel::setData(index, v, role))
            return true;
        // A refusal by the base model is shown with its lastError text; an empty lastError shows
        // no message.
        if (!lastError().isEmpty())
            m_dialogs.error(generalErrorText(lastError()));
        return false;
    }

private:
    MediaGrid* m_grid;
    Dialogs& m_dialogs;
};
} // namespace

MediaGrid::MediaGrid(Dataset& ds, const QList<DatasetModel::Column>& columns, Dialogs& dialogs, QWidget* parent)
    : QTableView(parent), m_ds(ds), m_dialogs(dialogs)
{
    // The model must exist before the hooks below are read, since they chain after whatever the
    // dataset holds at that moment.
    m_model = new MediaGridModel(ds, this, dialogs);
    m_model->setColumns(columns);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key starts editing; setActivateOnDoubleClick narrows this set.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Row height follows the font plus 6 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setStretchLastSection(true);
    applyColumnWidths(*this, columns);

    // the model owns the dataset's notifications: chain ours after its own
    auto rowChanged = ds.onRowChanged;
    // The previous hook runs first, so the model updates before the selection moves to the
    // dataset's row.
    ds.onRowChanged = [this, rowChanged](int row) {
        if (rowChanged)
            rowChanged(row);
        syncSelection();
    };
    auto dataChanged = ds.onDataChanged;
    ds.onDataChanged = [this, dataChanged] {
        if (dataChanged)
            dataChanged();
        syncSelection();
    };
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        // m_syncing is set while syncSelection moves the selection, so that move does not call
        // moveTo again.
        if (m_syncing || !cur.isValid())
            return;
        if (m_ds.isOpen() && cur.row() != m_ds.recNo())
            guarded(m_dialogs, [&] { m_ds.moveTo(cur.row()); });
        // Listeners are told even when the dataset was already on that row.
        emit currentRowChanged();
    });
}

MediaGrid::~MediaGrid()
{
    // The hooks installed above capture this, so they are cleared before the grid goes; this also
    // drops the chained model hooks.
    m_ds.onRowChanged = nullptr;
    m_ds.onDataChanged = nullptr;
}

void MediaGrid::resync()
{
    // The model re-reads its rows before the selection is placed on the dataset's current row.
    m_model->reset();
    syncSelection();
}

void MediaGrid::syncSelection()
{
    // Re-entry guard: setCurrentIndex below makes the selection model emit currentRowChanged,
    // which must not move the dataset back.
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_ds.isOpen() ? m_ds.recNo() : -1;
    // The current column is kept across row changes. A row the model lacks, such as -1 on a closed
    // dataset, leaves the selection as it is.
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex cur = currentIndex();
        const QModelIndex idx = m_model->index(row, cur.isValid() ? cur.column() : 0);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_syncing = false;
    // The signal fires even when no row was selected, so listeners can refresh on a closed or
    // empty dataset.
    emit currentRowChanged();
}

void MediaGrid::appendRow()
{
    guarded(m_dialogs, [&] {
        // The new row is posted right away, so it is stored with its defaults before the user
        // types into it.
        m_ds.append();
        m_ds.post();
    });
    // The model is reset so the appended row appears and the selection follows recNo.
    resync();
}

void MediaGrid::keyPressEvent(QKeyEvent* e)
{
    // Ctrl+Del is consumed even when no onDelete handler is set, so the base view never sees it.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        if (onDelete)
            onDelete();
        return;
    }
    // Appending needs canAppend and no open cell editor. Down appends only on the last row or in
    // an empty grid: with 5 rows, only from row 4.
    if (canAppend && state() != QAbstractItemView::EditingState
        && (e->key() == Qt::Key_Insert
            || (e->key() == Qt::Key_Down && (m_model->rowCount() == 0 || currentIndex().row() == m_model->rowCount() - 1)))) {
        appendRow();
        return;
    }
    QTableView::keyPressEvent(e);
}

void MediaGrid::setActivateOnDoubleClick(bool on)
{
    m_activateAlways = on;
    // With always-activate on, DoubleClicked is removed from the edit triggers, so a double-click
    // reaches mouseDoubleClickEvent as an activation.
    setEditTriggers(on ? (QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed)
                       : (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed));
}

void MediaGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex idx = indexAt(e->position().toPoint());
    // A double-click activates the row when always-activate is on or the cell is not editable;
    // otherwise it starts editing as usual.
    if (idx.isValid() && (m_activateAlways || !(m_model->flags(idx) & Qt::ItemIsEditable))) {
        emit rowActivated();
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

// ---- fields ----

MediaFields::MediaFields(Dataset& ds, Dialogs& dialogs, QObject* parent) : QObject(parent), m_ds(ds), m_dialogs(dialogs) {}

QLineEdit* MediaFields::edit(const QString& column, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(column);
    // Each lambda gets its own copy of the Field; the list entry serves load().
    Field f{column, e, nullptr};
    m_fields << f;
    // textEdited fires only on typing, not when load() calls setText.
    connect(e, &QLineEdit::textEdited, this, [this, f] { store(f); });
    // a date or number left unreadable is not silently dropped
    connect(e, &QLineEdit::editingFinished, this, [this, f] {
        // This runs when the user leaves the box; an empty box or a readable value is accepted
        // without a message.
        if (m_loading || !m_ds.isOpen() || m_ds.recNo() < 0)
            return;
        const int c = m_ds.columnIndex(f.column);
        const QString text = f.line->text().trimmed();
        if (c < 0 || text.isEmpty())
            return;
        const FieldType t = m_ds.columnType(c);
        bool ok = true;
        if (t == FieldType::DateTime)
            ok = ContractRollover::parseDate(text).has_value();
        else if (t == FieldType::Integer || t == FieldType::Float || t == FieldType::Money)
            QLocale().toDouble(text, &ok);
        if (ok)
            return;
        m_dialogs.error(t == FieldType::DateTime ? QStringLiteral("Blogai nurodyta data...")
                                                 : QStringLiteral("'%1' nėra skaičius.").arg(text));
        // Reloading replaces the unreadable text with the stored value, so the box shows what the
        // row really holds.
        load();
    });
    return e;
}

QPlainTextEdit* MediaFields::memo(const QString& column, QWidget* parent)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(column);
    Field f{column, nullptr, e};
    m_fields << f;
    // textChanged also fires from setPlainText in load(); m_loading makes store() ignore it.
    connect(e, &QPlainTextEdit::textChanged, this, [this, f] { store(f); });
    return e;
}

void MediaFields::load()
{
    m_loading = true;
    // Without a current row, every field is emptied and disabled.
    const bool has = m_ds.isOpen() && m_ds.recNo() >= 0;
    for (const Field& f : m_fields) {
        QString text;
        if (has && m_ds.hasColumn(f.column) && !m_ds.isNull(f.column)) {
            const int c = m_ds.columnIndex(f.column);
            const QVariant v = m_ds.value(f.column);
            if (m_ds.columnType(c) == FieldType::DateTime)
                text = QLocale().toString(v.toDateTime().date(), QLocale::ShortFormat);
            else if (m_ds.columnType(c) == FieldType::Float || m_ds.columnType(c) == FieldType::Money)
                text = QLocale().toString(v.toDouble(), 'g', 15);
            else
                text = v.toString();
        }
        if (f.line) {
            f.line->setText(text);
            f.line->setEnabled(has);
        } else {
            f.memo->setPlainText(text);
            f.memo->setEnabled(has);
        }
    }
    m_loading = false;
}

void MediaFields::store(const Field& f)
{
    // Typing before a row exists, or during load(), is ignored.
    if (m_loading || !m_ds.isOpen() || m_ds.recNo() < 0)
        return;
    guarded(m_dialogs, [&] {
        const QString text = (f.line ? f.line->text() : f.memo->toPlainText());
        const int c = m_ds.columnIndex(f.column);
        if (c < 0)
            return;
        QVariant v;
        const FieldType t = m_ds.columnType(c);
        const QString trimmed = text.trimmed();
        // An emptied box stores null, except in text columns, where the empty text is kept.
        if (trimmed.isEmpty() && t != FieldType::Text) {
            v = QVariant();
        } else if (t == FieldType::DateTime) {
            const std::optional<QDate> d = ContractRollover::parseDate(trimmed);
            if (!d)
                return; // typing is not finished yet
            v = QDateTime(*d, QTime(0, 0));
        } else if (t == FieldType::Integer || t == FieldType::Float || t == FieldType::Money) {
            bool ok = false;
            const double d = QLocale().toDouble(trimmed, &ok);
            // A half-typed number is skipped in the same way until it parses; editingFinished
            // reports it if it never does.
            if (!ok)
                return;
            // Integer columns take the truncated value: "12,9" gives 12 under a comma-decimal
            // locale.
            v = t == FieldType::Integer ? QVariant(qint64(d)) : QVariant(d);
        } else {
            v = text;
        }
        if (!m_ds.isEditing())
            m_ds.edit();
        m_ds.setValue(f.column, v);
        // edited is emitted only once a value was actually set.
        emit edited();
    });
}

// ---- placement ----

void restorePlacement(QDialog* w, const QString& group, const QSize& fallback)
{
    // The stored text is the base64 of saveGeometry; an empty or rejected blob falls back to the
    // given size.
    const QByteArray geometry = QByteArray::fromBase64(Settings::read(group, QStringLiteral("Geometry")).toLatin1());
    if (geometry.isEmpty() || !w->restoreGeometry(geometry))
        w->resize(fallback);
}

void savePlacement(QDialog* w, const QString& group)
{
    // The geometry is kept as base64 text, so the settings store holds a plain string.
    Settings::write(group, QStringLiteral("Geometry"), QString::fromLatin1(w->saveGeometry().toBase64()));
}

} // namespace qav
