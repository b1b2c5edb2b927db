/*
 * Connects card controls to the columns of the dataset's current row in both directions. Each
 * binder call records a Binding (widget, column, a type code 0–4, kind and extra values) and
 * connects the widget's user-change signal to set(), which puts the row into editing and stores
 * the value. load() walks the same bindings to push the row back into the widgets. m_loading is
 * raised during load() so that signals fired while the widgets are filled do not write back into
 * the dataset.
 */
#include "reference/windows/FieldBinder.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Format.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qav {

void FieldBinder::set(const QString& column, const QVariant& value)
{
    // Guards against writing back while load() is filling the widgets.
    if (m_loading)
        return;
    try {
        // No write happens when the dataset is closed, or empty with no row being inserted; the
        // typed change is then simply not stored.
        if (!m_ds.isOpen() || (m_ds.isEmpty() && !m_ds.isEditing()))
            return;
        if (!m_ds.isEditing())
            m_ds.edit();
        m_ds.setValue(column, value);
        // changed runs only after a successful setValue; a DbError skips it and goes to failed.
        if (changed)
            changed();
    } catch (const DbError& e) {
        if (failed)
            failed(e.text());
    }
}

void FieldBinder::text(QLineEdit* edit, const QString& column, Kind kind)
{
    m_bindings.append({edit, column, 0, kind, {}, {}, {}});
    // textEdited fires only for user typing, not for setText, so load() and the upper-case rewrite
    // below do not re-enter this lambda.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, edit, column, kind](const QString& t) {
        switch (kind) {
        case Kind::Upper: {
            // The cursor position is saved and restored around setText, which would otherwise move
            // it to the end.
            const int pos = edit->cursorPosition();
            edit->setText(t.toUpper());
            edit->setCursorPosition(pos);
            set(column, t.toUpper());
            break;
        }
        case Kind::Number: {
            double v = 0;
            // An empty box stores null. Text that parseNumber rejects stores nothing, so the
            // column keeps its previous value.
            if (t.trimmed().isEmpty())
                set(column, QVariant());
            else if (parseNumber(t, v))
                set(column, v);
            break;
        }
        case Kind::Integer: {
            bool ok = false;
            // Integers follow the same rule: empty gives null, "12" gives 12, and "12a" changes
            // nothing.
            const int v = t.trimmed().toInt(&ok);
            if (t.trimmed().isEmpty())
                set(column, QVariant());
            else if (ok)
                set(column, v);
            break;
        }
        default:
            set(column, t);
        }
    });
}

void FieldBinder::memo(QPlainTextEdit* edit, const QString& column)
{
    m_bindings.append({edit, column, 1, Kind::Text, {}, {}, {}});
    // textChanged also fires from setPlainText in load(); the m_loading check in set() stops that
    // from writing back.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, edit, column] { set(column, edit->toPlainText()); });
}

void FieldBinder::check(QCheckBox* box, const QString& column, const QVariant& on, const QVariant& off)
{
    m_bindings.append({box, column, 2, Kind::Text, on, off, {}});
    // on and off are captured by value, so each box keeps its own pair.
    QObject::connect(box, &QCheckBox::toggled, box, [this, column, on, off](bool c) { set(column, c ? on : off); });
}

void FieldBinder::combo(QComboBox* box, const QString& column, std::function<QString(const QVariant&)> extra,
                        const QVariant& nullAs)
{
    m_bindings.append({box, column, 3, Kind::Text, {}, nullAs, extra});
    // activated fires only on the user's choice, and the item's data, not its text, is stored.
    QObject::connect(box, &QComboBox::activated, box, [this, box, column](int i) { set(column, box->itemData(i)); });
}

void FieldBinder::date(QDateEdit* edit, const QString& column)
{
    m_bindings.append({edit, column, 4, Kind::Text, {}, {}, {}});
    // The minimum date stands for no date, so picking it stores null; any other date is stored as
    // midnight of that day.
    QObject::connect(edit, &QDateEdit::userDateChanged, edit, [this, edit, column](const QDate& d) {
        set(column, d == edit->minimumDate() ? QVariant() : QVariant(QDateTime(d, QTime(0, 0))));
    });
}

void FieldBinder::load()
{
    m_loading = true;
    // has is true when there is a row to show, including a row being inserted; otherwise every
    // widget is cleared to its null state.
    const bool has = m_ds.isOpen() && (!m_ds.isEmpty() || m_ds.isEditing());
    for (const Binding& b : m_bindings) {
        const QVariant v = has ? m_ds.value(b.column) : QVariant();
        switch (b.type) {
        case 0: {
            auto* e = static_cast<QLineEdit*>(b.widget);
            if (v.isNull())
                e->clear();
            else if (b.kind == Kind::Number)
                e->setText(formatMask(v.toDouble(), QStringLiteral("0.##")));
            else
                e->setText(v.toString());
            break;
        }
        case 1: static_cast<QPlainTextEdit*>(b.widget)->setPlainText(v.toString()); break;
        // The box is checked only when the stored value's text equals the text of on, so a null or
        // any other value shows unchecked.
        case 2: static_cast<QCheckBox*>(b.widget)->setChecked(!v.isNull() && v.toString() == b.on.toString()); break;
        case 3: {
            const QVariant& value = v;
            auto* c = static_cast<QComboBox*>(b.widget);
            // A null stored value is looked up as nullAs when nullAs is given.
            const QVariant v = value.isNull() && !b.off.isNull() ? b.off : value;
            int i = -1;
            for (int k = 0; k < c->count(); ++k) {
                const QVariant d = c->itemData(k);
                // Items match by null-ness and string text, so 5 and "5" count as equal.
                if ((d.isNull() && v.isNull()) || (!d.isNull() && !v.isNull() && d.toString() == v.toString())) {
                    i = k;
                    break;
                }
            }
            // An unlisted non-null value gets an item built by extra, so it still shows. Without
            // extra, the index stays -1 and nothing is selected.
            if (i < 0 && !v.isNull() && b.extra) {
                c->addItem(b.extra(v), v);
                i = c->count() - 1;
            }
            c->setCurrentIndex(i);
            break;
        }
        case 4: {
            auto* d = static_cast<QDateEdit*>(b.widget);
            // Null shows the minimum date, the same sentinel that date() maps back to null.
            d->setDate(v.isNull() ? d->minimumDate() : v.toDateTime().date());
            break;
        }
        }
    }
    m_loading = false;
}

void FieldBinder::setEnabled(bool on)
{
    // Only the bound widgets are toggled; other widgets on the card are untouched.
    for (const Binding& b : m_bindings)
        b.widget->setEnabled(on);
}

} // namespace qav
