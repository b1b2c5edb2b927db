#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qav {

class Database;
class Dataset;
class Dialogs;
class TDM;

// The rules of the shared clients dataset KlientaiTB and of the partner contracts
// TarptSutTB, for every window that uses them: new-row defaults, the checks before a
// client is saved, the calculated type text, the code check of the card, the partner
// contract checks and the list's statement. Attach once per data module.
class ClientRules {
public:
    ClientRules(TDM& dm, Dialogs& dialogs);
    ~ClientRules();
    ClientRules(const ClientRules&) = delete;
    ClientRules& operator=(const ClientRules&) = delete;

    // Installs the handlers; KlientaiTB must be closed (its calculated column is declared).
    void attach();
    void detach();
    // The rules attached to a data module's clients dataset, if any (windows that open
    // the client card from elsewhere find them here).
    static ClientRules* attachedTo(const TDM& dm);
    TDM& dm() { return m_dm; }
    Dialogs& dialogs() { return m_dialogs; }

    // ---- the clients list ----
    enum class PersonFilter { Natural, Legal, All };
    struct ListFilter {
        PersonFilter person = PersonFilter::All;
        bool partners = false; // " Tipas ": "Tarpininkas" instead of "Klientas"
        bool vipOnly = false;
        QString search;        // "Paieška pagal pavad. dalį"; trimmed, bound as a parameter
    };
    // Re-opens the clients dataset with the list's statement.
    void openList(const ListFilter& filter);

    // ---- the card ----
    // Code check when the user leaves the code field. Returns true when the focus must go
    // back to the code field with its text selected (the code is already used).
    bool checkCode(bool codeBoxTicked);

    // Pages of the card, in order.
    enum Page { GeneralPage = 0, RepresentativePage = 1, PartnerContractsPage = 2, ClientContractPage = 3 };
    // The page the card may show when the user asks for `wanted` (the first page when refused).
    int allowedPage(int wanted, int accessLevel, int userId);
    // Whether the partner-contracts page is enabled for the current client.
    bool partnerPageEnabled();
    // Re-reads the current client's partner contracts (nothing for an unsaved client).
    void readPartnerContracts();

    // The client handed back to the order window that created it.
    struct SavedClient {
        qint64 id = 0;
        QString name;
        QString code;
        double discount = 0;
    };
    // Closing the card: pending changes ask "Išsaugoti pakeitimus?" first (Yes saves,
    // subject to the checks; No discards). Returns false when the card must stay open
    // (the save was refused). When the card was opened to create a client for an order,
    // the saved client is read back into `saved` (id 0 when none was saved).
    bool closeCard(bool forOrder, SavedClient* saved);
    // "Į&rašyti": posts when editing or inserting. False when the save was refused.
    bool saveCard();

    // "Nustatyti skelb. nuolaidos tarifą": the discount rate of the partner's ads in
    // [from, to) for the chosen media outlet (0: none chosen), written to the selected
    // contract's `skelbimas`. `info` is the card's information line. False when stopped.
    bool setAdDiscountRate(qint64 mediaId, const QDate& from, const QDate& to, QString& info);

    // The first and last day of the previous month (the card's two dates).
    static void previousMonth(const QDate& today, QDate& first, QDate& last);

    // Columns of the spreadsheet export, in order (the first 49 of the list's dataset).
    static QStringList exportColumns();

    // "Eksportuoti": writes the list's rows as they stand (filter, order) to an .xlsx
    // file, the 49 columns headed by their names, sums under the numeric ones.
    static void exportList(const Dataset& clients, const QString& path);
    // A new file name for an export in the given folder ("Klientai_20250314_101500.xlsx").
    static QString exportFileName(const QString& folder, const QDateTime& now);

    static QString typeText(const QVariant& tipas);

private:
    void afterInsert(Dataset& ds);
    void beforePost(Dataset& ds);
    void calcFields(Dataset& ds);
    void contractBeforePost(Dataset& ds);

    TDM& m_dm;
    Dialogs& m_dialogs;
    bool m_attached = false;
};

} // namespace qav
