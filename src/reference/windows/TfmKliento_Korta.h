#pragma once
#include "reference/ClientRules.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qav {

class Dialogs;
class EditingDatasetModel;
class FieldBinder;
class TDM;
class TFilterGrid;

// Where the card's "Priedai" opens a client's attached documents (owner kind 2). The
// documents window installs it; until then the card says it is not available yet.
using ClientDocumentsOpener = std::function<void(qint64 clientId, QWidget* parent)>;
void setClientDocumentsOpener(ClientDocumentsOpener opener);

// The client card ("Kliento kortelė" / "Tarpininko kortelė") on the current row of
// KlientaiTB, with the partner's contracts in TarptSutTB.
class TfmKliento_Korta : public QDialog {
    Q_OBJECT
public:
    TfmKliento_Korta(ClientRules& rules, QWidget* parent = nullptr);
    ~TfmKliento_Korta() override;

    // Opens the card on one client (TDM::OpenClientCard), first page.
    static void openClient(ClientRules& rules, qint64 clientId, QWidget* parent);
    // The order window's new client: a new row with the proposed name; the saved client
    // comes back (id 0 when none was saved).
    static ClientRules::SavedClient newClientForOrder(ClientRules& rules, const QString& proposedName, QWidget* parent);

    void setPartnerCaption(bool partner);
    void setForOrder(bool on) { m_forOrder = on; }
    const ClientRules::SavedClient& savedClient() const { return m_saved; }
    QTabWidget* pages() const { return m_pages; }

    void save();      // "Į&rašyti"
    void documents(); // "Priedai"
    void setRate();   // "Nustatyti skelb. nuolaidos tarifą"

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override; // "&Uždaryti", Escape
    void closeEvent(QCloseEvent* e) override;

private:
    bool tryClose();
    void reload();
    void updatePartnerTab();
    void onPageChanged(int page);
    void onCodeLeft();

    ClientRules& m_rules;
    TDM& m_dm;
    Dialogs& m_dialogs;
    FieldBinder* m_binder;
    QTabWidget* m_pages;
    QWidget* m_partnerPage = nullptr;
    QCheckBox* m_codeBox;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QComboBox* m_media;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QLabel* m_info;
    TFilterGrid* m_contracts;
    EditingDatasetModel* m_contractModel;
    bool m_forOrder = false;
    bool m_closing = false;
    bool m_pageGuard = false;
    ClientRules::SavedClient m_saved;
};

} // namespace qav
