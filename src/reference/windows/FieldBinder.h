#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace qav {

class Dataset;

// Binds a card's controls to the columns of the current row of a dataset: load() shows
// the row; a change typed by the user puts the row into editing and sets the value.
class FieldBinder {
public:
    enum class Kind { Text, Upper, Number, Integer };

    explicit FieldBinder(Dataset& ds) : m_ds(ds) {}
    void text(QLineEdit* edit, const QString& column, Kind kind = Kind::Text);
    void memo(QPlainTextEdit* edit, const QString& column);
    // Checked stores `on`, unchecked `off`.
    void check(QCheckBox* box, const QString& column, const QVariant& on = 1, const QVariant& off = 0);
    // Item data are the stored values; a stored value without an item is added as `extra(value)`;
    // a null shows the item of `nullAs` when given.
    void combo(QComboBox* box, const QString& column, std::function<QString(const QVariant&)> extra = {},
               const QVariant& nullAs = {});
    // A date; an empty date is shown as the minimum date ("nėra").
    void date(QDateEdit* edit, const QString& column);

    void load();
    void setEnabled(bool on);
    // Called after every change the user made (not after load()).
    std::function<void()> changed;
    // Called when a change could not be applied (the dataset refused to edit).
    std::function<void(const QString&)> failed;

private:
    struct Binding {
        QWidget* widget;
        QString column;
        int type; // 0 line, 1 memo, 2 check, 3 combo, 4 date
        Kind kind = Kind::Text;
        QVariant on, off; // check box values; off is the combo's nullAs
        std::function<QString(const QVariant&)> extra;
    };
    void set(const QString& column, const QVariant& value);
    Dataset& m_ds;
    QList<Binding> m_bindings;
    bool m_loading = false;
};

} // namespace qav
