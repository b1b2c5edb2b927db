#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace qav {

class Database;
class Dialogs;

// "Recovery": copies orders' invoice data from the backup database (its connection
// string is a setting, see Recovery) into the working one, counting as it goes.
class TfmRecovery : public QDialog {
    Q_OBJECT
public:
    TfmRecovery(Database& db, Dialogs& dialogs, QWidget* parent = nullptr);

    QLabel* totalLabel() const { return m_total; }
    QLabel* rowLabel() const { return m_row; }

public slots:
    void start(); // "Start"

private:
    Database& m_db;
    Dialogs& m_dialogs;
    QLabel* m_total;
    QLabel* m_row;
    QPushButton* m_start;
};

} // namespace qav
