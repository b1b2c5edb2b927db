#pragma once
#include "exports/InvoiceHistory.h"
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class QMenu;

namespace qav {

class DatasetModel;
class Dialogs;
class TDM;

// "Atspausdintų sąskaitų  istorija": the VAT invoice log by period and client, with the
// export to the accounting program, the spreadsheet and deleting an entry.
class TfmSFLogas : public QDialog {
    Q_OBJECT
public:
    TfmSFLogas(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfmSFLogas() override;

    InvoiceHistory& history() { return m_history; }
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    QLineEdit* clientBox() const { return m_client; }
    QPushButton* showButton() const { return m_show; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* sheetButton() const { return m_sheet; }
    QPushButton* deleteButton() const { return m_delete; }
    QTableView* grid() const { return m_grid; }
    QTextEdit* contentBox() const { return m_content; }
    QMenu* gridMenu() const { return m_gridMenu; }

    void showList();     // "&Rodyti"
    void exportFile();   // "&Stekui"
    void exportSheet();  // the spreadsheet button
    void deleteEntry();  // "&Šalinti"
    void unfilter();     // "Nefiltruoti"
    void clientEnter();  // Enter in the client box

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readDates();
    void afterList();
    void followList();
    void showContent();

    TDM& m_dm;
    Dialogs& m_dialogs;
    InvoiceHistory m_history;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QLineEdit* m_client;
    QPushButton* m_show;
    QPushButton* m_export;
    QPushButton* m_sheet;
    QPushButton* m_delete;
    QTableView* m_grid;
    DatasetModel* m_model;
    QTextEdit* m_content;
    QMenu* m_gridMenu;
};

} // namespace qav
