#pragma once
#include "data/DatasetModel.h"
#include <QDialog>
#include <QList>
#include <QTableView>
#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace qav {

class Dataset;
class Dialogs;

// A grid on one dataset of the media and tariff windows: the current row follows the
// dataset both ways, a refused edit is shown (the row then stays as the database has
// it), rows may be drawn bold, Insert (or Down on the last row) adds a saved row when
// the grid allows it, and Ctrl+Del asks for removal through the given handler.
class MediaGrid : public QTableView {
    Q_OBJECT
public:
    MediaGrid(Dataset& ds, const QList<DatasetModel::Column>& columns, Dialogs& dialogs, QWidget* parent = nullptr);
    ~MediaGrid() override;

    Dataset& dataset() const { return m_ds; }
    DatasetModel* datasetModel() const { return m_model; }
    std::function<bool(int row)> boldRow;
    // Insert / Down on the last row: a new row, saved at once with its defaults.
    bool canAppend = false;
    // Double-click always activates the row (editing then starts by typing).
    void setActivateOnDoubleClick(bool on);
    // Ctrl+Del; empty = not offered.
    std::function<void()> onDelete;
    // Re-reads rows and the current row (after the dataset was re-opened elsewhere).
    void resync();

signals:
    void rowActivated(); // double-click
    void currentRowChanged();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void syncSelection();
    void appendRow();
    Dataset& m_ds;
    Dialogs& m_dialogs;
    DatasetModel* m_model;
    bool m_syncing = false;
    bool m_activateAlways = false;
};

// Line edits and memos bound to columns of one dataset's current row: load() fills
// them, typing puts the dataset into editing and stores the value by the column type.
class MediaFields : public QObject {
    Q_OBJECT
public:
    MediaFields(Dataset& ds, Dialogs& dialogs, QObject* parent = nullptr);
    QLineEdit* edit(const QString& column, QWidget* parent = nullptr);
    QPlainTextEdit* memo(const QString& column, QWidget* parent = nullptr);
    void load();

signals:
    void edited();

private:
    struct Field {
        QString column;
        QLineEdit* line = nullptr;
        QPlainTextEdit* memo = nullptr;
    };
    void store(const Field& f);
    Dataset& m_ds;
    Dialogs& m_dialogs;
    QList<Field> m_fields;
    bool m_loading = false;
};

// Placement of a modal window kept in the settings store under its own name.
void restorePlacement(QDialog* w, const QString& group, const QSize& fallback);
void savePlacement(QDialog* w, const QString& group);

} // namespace qav
