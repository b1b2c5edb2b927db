#pragma once
#include "documents/AttachedDocuments.h"
#include "documents/Scanner.h"
#include <QDialog>
#include <QPointer>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace qav {

class DatasetModel;
class Dialogs;
class TDM;

// "Papildomi dokumentai": the documents of one owner (a detail, a client, the company).
// Made once and reused: each opening sets the owner, refreshes and shows it modally.
class TfmPriedai : public QDialog {
    Q_OBJECT
public:
    TfmPriedai(Database& db, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfmPriedai() override;

    // Sets the owner, refreshes the list, shows the window modally; the window's result.
    int open(int ownerKind, qint64 ownerId);
    // Registers OpenAttachedDocuments: the window is made on first use (after login),
    // on the data module's connection, and kept for the rest of the run.
    static void install(TDM& dm, Dialogs& dialogs, QWidget* parent);

    AttachedDocuments& logic() { return m_logic; }
    Scanner& scanner() { return m_scanner; }
    QTableView* grid() const { return m_grid; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* scanSettingsButton() const { return m_scanSettings; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* moveButton() const { return m_move; }
    QLabel* statisticsLabel() const { return m_stats; }
    QWidget* bottomPanel() const { return m_bottom; }
    QList<QAction*> menuActions() const;

    // The handlers, as the buttons and the menu run them.
    void addFileClick();
    void scanClick();
    void scanSettingsClick();
    void saveClick();
    void viewClick();
    void deleteClick();
    void moveClick();
    // Shows or hides the hidden button and label (a double-click on the bottom panel).
    void toggleHidden();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    class NameDelegate;
    template <typename F>
    void run(F&& f);
    void afterListChange();
    void scanProgress(int lines, int total);

    Dialogs& m_dialogs;
    AttachedDocuments m_logic;
    Scanner m_scanner;
    DatasetModel* m_model;
    NameDelegate* m_delegate;
    QTableView* m_grid;
    QPushButton* m_scan;
    QPushButton* m_scanSettings;
    QPushButton* m_add;
    QPushButton* m_close;
    QPushButton* m_move;
    QLabel* m_stats;
    QWidget* m_bottom;
    QProgressBar* m_progress;
    QAction* m_saveAction;
    QAction* m_viewAction;
    QAction* m_addAction;
    QAction* m_deleteAction;
};

} // namespace qav
