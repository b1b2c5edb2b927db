#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace qav {

class Dataset;
class DatasetModel;
class Dialogs;

// Binds the controls of a window to the columns of the current row of one dataset: a
// control shows its column, and a change typed or clicked by the user puts the row into
// editing and sets the column. Nothing is saved here; the window's buttons save.
class DatasetBinder : public QObject {
    Q_OBJECT
public:
    DatasetBinder(Dataset& ds, Dialogs& dialogs, QObject* parent = nullptr);

    // Text column.
    QLineEdit* text(QLineEdit* edit, const QString& field);
    // Number column shown by `mask`; read-only ones show calculated columns too.
    QLineEdit* number(QLineEdit* edit, const QString& field, const QString& mask = QStringLiteral("0.##"), bool readOnly = false);
    // 0/1 column.
    QCheckBox* check(QCheckBox* box, const QString& field);
    // Date column (date part).
    QDateEdit* date(QDateEdit* edit, const QString& field);
    QPlainTextEdit* memo(QPlainTextEdit* edit, const QString& field);
    // Integer column chosen by the group's button ids.
    QButtonGroup* radio(QButtonGroup* group, const QString& field);
    // Key column chosen from a combo box whose items carry the key as their data.
    QComboBox* combo(QComboBox* box, const QString& field);

    // Every control from the current row (nothing is written while loading).
    void load();
    bool loading() const { return m_loading; }
    // Called after a control wrote its column (field name).
    std::function<void(const QString& field)> changed;

    // Writes a value as a control does (puts the row into editing); false on failure.
    bool write(const QString& field, const QVariant& value);

private:
    struct Binding {
        QPointer<QObject> control;
        std::function<void()> load;
    };
    void add(QObject* control, std::function<void()> load);
    void store(QObject* control, const QString& field, const QVariant& value);
    bool hasRow() const;

    Dataset& m_ds;
    Dialogs& m_dialogs;
    QList<Binding> m_bindings;
    bool m_loading = false;
    QObject* m_writer = nullptr;
};

// A model over a dataset that other models may show too: each model of the dataset is
// told of its changes (a plain DatasetModel takes the dataset's notifications for itself).
DatasetModel* sharedDatasetModel(Dataset& ds, QObject* parent);

// A grid over a DatasetModel whose current row follows the dataset and moves it.
class DatasetGrid : public QTableView {
    Q_OBJECT
public:
    explicit DatasetGrid(QWidget* parent = nullptr);
    void setDatasetModel(DatasetModel* model);
    DatasetModel* datasetModel() const { return m_model; }
    // Selects the dataset's current row.
    void followDataset();

signals:
    void rowActivated(); // double-click or Enter
    void rowChanged();   // the user moved to another row

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    DatasetModel* m_model = nullptr;
    bool m_following = false;
};

} // namespace qav
