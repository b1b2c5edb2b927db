/*
 * Declares the "Korekcija" dialog. Accessors expose its buttons, its log box, its grid and the
 * Suvestine dataset, and four public actions match the four buttons.
 */
#pragma once
#include "data/Dataset.h"
#include "exports/DebtCorrection.h"
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qav {

class DatasetModel;
class Dialogs;
class TDM;
class TFilterGrid;

// "Korekcija": the accounting program's balances into the client cards and the
// reconciliation of unpaid payments with them.
class TfmSkolos : public QDialog {
    Q_OBJECT
public:
    TfmSkolos(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfmSkolos() override;

    QPushButton* clientsButton() const { return m_clients; }
    QPushButton* agenciesButton() const { return m_agencies; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* balancesButton() const { return m_balances; }
    QPlainTextEdit* logBox() const { return m_logBox; }
    TFilterGrid* grid() const { return m_grid; }
    Dataset& suvestine() { return m_suvestine; }

    void reconcileClients();
    void reconcileAgencies();
    void openBalances(); // "Atidaryti"
    void writeBalances();

private:
    void showLog();

    Dialogs& m_dialogs;
    // Runs the two reconciliations and the balance writing, and keeps the log lines that showLog()
    // displays.
    DebtCorrection m_correction;
    // The Suvestine rows shown in the grid; only openBalances() opens them. It is initialised
    // after m_correction, following the declaration order.
    Dataset m_suvestine;
    QPushButton* m_clients;
    QPushButton* m_agencies;
    QPushButton* m_open;
    QPushButton* m_balances;
    QPlainTextEdit* m_logBox;
    TFilterGrid* m_grid;
    DatasetModel* m_model;
};

} // namespace qav
