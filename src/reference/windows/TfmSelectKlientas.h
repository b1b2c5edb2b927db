#pragma once
#include <QDialog>
#include <memory>

class QMenu;

namespace qav {

class Dataset;
class DatasetHooksGuard;
class DatasetModel;
class Dialogs;
class TDM;
class TFilterGrid;

// The client selection dialog ("Klientai..."). Callers that searched for clients use
// the one entry point:
//
//   if (TfmSelectKlientas::choose(rows, dm, dialogs, this)) {
//       // rows is on the chosen client: read rows.value("id"), "pavadinimas", "kodas"
//   }
//
// `rows` is the caller's own open dataset with at least `id`, `pavadinimas` and `kodas`.
// No row: false, nothing shown. One row: true without the dialog. More: the dialog;
// Enter or "Įkelti"/double-click on a client with a code gives true, Escape false.
// "Redaguoti" opens the client card and re-reads the caller's rows on the same client;
// it needs the client rules attached to the data module (the main window does that).
class TfmSelectKlientas : public QDialog {
    Q_OBJECT
public:
    static bool choose(Dataset& rows, TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);

    TfmSelectKlientas(Dataset& rows, TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfmSelectKlientas() override;
    // 1 = a client was chosen, 0 = not.
    int tag() const { return m_tag; }
    TFilterGrid* grid() const { return m_grid; }

    void take();     // "Įkelti" / double-click
    void editClient(); // "Redaguoti"

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    Dataset& m_rows;
    TDM& m_dm;
    Dialogs& m_dialogs;
    std::unique_ptr<DatasetHooksGuard> m_hooks;
    TFilterGrid* m_grid;
    DatasetModel* m_model;
    int m_tag = 0;
};

} // namespace qav
