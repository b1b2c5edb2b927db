#pragma once
#include "orders/OrderListCriteria.h"
#include "orders/OrderSeams.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qav {

class Dataset;
class Dialogs;
class OrderRules;
class TDM;

// The orders list ("Užsakymų sąrašas") without its window: the search over uzsakymai_view
// into the data module's PaieskaTB (and the current order's details into
// PaieskaDetalesTB), the client lookup, deleting and restoring, locking, the invoice and
// payment state review, the row colours and the report tab's enabling rules. It works on
// the shared datasets and asks the user through Dialogs; the window only binds controls.
// One instance lives for the whole run (it declares PaieskaTB's calculated columns once).
class OrdersList {
public:
    // What the list asks of the rest of the program; any may stay empty.
    struct Hooks {
        // Whether the typed text opens the lock password (db_info.lock_passwd).
        std::function<bool(const QString& typed)> checkLockPassword;
        // The client selection dialog over several clients: the chosen row, or none.
        std::function<std::optional<int>(const QList<OrderSeams::ClientRow>&)> selectClient;
        std::function<void(bool busy)> setBusy;
        std::function<void()> showListTab;                  // after a search opened the list
        std::function<void(const QString&)> showStatement;  // the first tab's hidden memo
        std::function<void()> afterSearch;                  // AtaTipasClick, in every case
        // The state review's progress: returns false when the user asked to stop.
        std::function<bool(int done, int total)> progress;
        // The order window on an order (OpenOrder).
        std::function<void(qint64 orderId)> openOrder;
    };

    // `rules` are the order windows' rules (ReloadOrder of the state review).
    OrdersList(TDM& dm, Dialogs& dialogs, OrderRules* rules = nullptr);
    ~OrdersList();
    OrdersList(const OrdersList&) = delete;
    OrdersList& operator=(const OrdersList&) = delete;

    Hooks hooks;
    // The controls of the first tab.
    OrderListCriteria criteria;

    // ---- the search ----
    // "I&eškoti": builds the filter, keeps it as the last filter and opens PaieskaTB.
    // On failure "Blogai nurodyti užklausos parametrai...." and the list stays closed.
    bool search();
    // The condition of the last search (or bulk lock); none before the first one.
    const std::optional<OrderListFilter>& lastFilter() const { return m_lastFilter; }
    // "select * from uzsakymai_view " + the last filter; empty before the first search.
    const QString& baseQuery() const { return m_baseQuery; }
    // The last search statement, as the hidden memo shows it.
    const QString& statement() const { return m_statement; }
    Dataset& orders();
    Dataset& details();
    // The order ids of the list, in its order; the current order's id.
    QList<qint64> listOrderIds() const;
    std::optional<qint64> currentOrderId() const;

    // ---- the criteria boxes ----
    enum class Check { OnlyUnformalised, IncludeDeleted, OnlyDeleted, OnlyUninvoiced, OnlyBarter };
    // Ticks or unticks a check box with its exclusions.
    void setCheck(Check which, bool on);
    // The free-text clear button is enabled while the trimmed text is not empty.
    bool freeTextClearEnabled() const { return !criteria.freeText.trimmed().isEmpty(); }

    enum class ClientBox { Name, Code };
    struct ClientLookup {
        bool clearEnabled = false; // the client clear button
        bool taken = false;        // a client was taken: name and code into the boxes
        QString name, code;
        bool focusFreeText = false;
    };
    // Enter in a client box. The name box first forgets the chosen client. One match is
    // taken at once, several go to the client selection, none changes nothing.
    ClientLookup lookupClient(ClientBox box, const QString& typed);
    // The client clear button.
    void clearClient() { criteria.clientId = 0; }

    // ---- the context menu ----
    struct MenuState {
        bool restore = false, remove = false, unlock = false, lock = false;
    };
    MenuState menuState() const;
    // "Pašalinti užsakymą", "Atstatyti iš ištrinto". True when the order changed.
    bool deleteCurrent();
    bool restoreCurrent();
    // "Užrakinti užsakymą" / "Atrakinti užsakymą".
    bool lockCurrent(bool lock);
    // "Užrakinti" / "Atrakinti": every order the same search lists. True when done.
    bool lockAll(bool lock);
    // "Sąsk. statuso peržiūra": ReloadOrder from the current row to the end. Returns the
    // number of orders reloaded.
    int reviewStates();
    // Double-click: the order window on the current order (no refresh).
    void openCurrent();

    // ---- the lookup boxes: (key, text) ----
    using Choices = QList<std::pair<qint64, QString>>;
    Choices partners();  // active partners by name
    Choices employees(); // active employees as "pavarde vardas"
    Choices media();     // every outlet by name
    // A client's name by id (a partner no longer active is not among partners()).
    QString clientName(qint64 id);

    // ---- colours ----
    enum class RowColour { None, Red, LightRed };
    static RowColour rowColour(const QVariant& invoicePrinted, const QVariant& paid);
    static bool rowBold(const QVariant& locked);

    // ---- remembered settings (section "Uzsakymas") ----
    struct Remembered {
        QDate from, to;
        bool interval = false;
        bool markLocked = false; // "Išskirti užrakintus"
        int precision = 3;       // "ženklų po kabl. tikslumas"
    };
    static Remembered restoreSettings();
    static void saveSettings(const Remembered& r);

    // Columns of PaieskaTB the export leaves out.
    static QStringList exportHiddenColumns();
    // "Eksportuoti": the rows the list shows, every column but the hidden ones, to sheet
    // "Uzsakymai" of a new workbook at `path`, with a sums row (amounts "#,##0.00").
    // Throws DbError when it cannot be written.
    static void exportList(const Dataset& orders, const QString& path);

    // Messages.
    static const QString kBadParameters;
    static const QString kPasswordCaption, kPasswordPrompt;

private:
    void attach();
    void loadDetails();
    bool passwordOpens(bool locking);
    bool lockedForUser(qint64 orderId);
    // The current order, when the menu allows the change, the user may change the order
    // and says Yes to `question`; nothing otherwise.
    std::optional<qint64> confirmedChange(bool allowed, const QString& question);
    void searchAndReturnTo(qint64 id, int row);
    void busy(bool on)
    {
        if (hooks.setBusy)
            hooks.setBusy(on);
    }

    TDM& m_dm;
    Dialogs& m_dialogs;
    OrderRules* m_rules;
    std::optional<OrderListFilter> m_lastFilter;
    QString m_baseQuery, m_statement;
};

// What a report or invoice of the reports tab reads from the list ("&Spausdinti").
struct OrdersListReportRequest {
    int type = -1; // "Ataskaitos tipas"; -1 = none chosen
    OrderListCriteria criteria;
    // page "Bendra informacija"
    qint64 mediaId = 0;
    QString mediaText;
    int skTipas = 3;
    bool minusPartnerDiscounts = false, noBarter = true, summarised = false;
    int precision = 3;
    bool xls = false; // "XLS", enabled and ticked
    // the texts the first tab's lookup boxes show
    QString partnerText, responsibleText, registrarText, broughtByText;
    // page "Sąsk. partneriui"
    QDate invoiceDate;
    int paymentMethod = 1;
    QString receipt, typedNumber;
    bool overwriteOrderNumbers = false;
    // the list
    std::optional<OrderListFilter> lastFilter;
    QList<qint64> listOrderIds;
    std::optional<qint64> currentOrderId;
};

// The reports and invoices the reports tab runs, by report type; a type without one tells
// the user it is not available yet.
struct OrdersListReports {
    std::function<void(const OrdersListReportRequest&)> byType[9];
    // "&Spausdinti": "Pasirinkite ataskaitos tipą!!!" with none, "Dar nerealizuota..." for 4.
    void printBtnClick(const OrdersListReportRequest& request, Dialogs& dialogs) const;
    static QString name(int type);
};

// The reports tab ("Ataskaitų spausdinimas"): which options the chosen report type opens.
struct ReportTabState {
    bool invoiceDateEnabled = false; // "Sąskaitos data:"
    bool invoicePage = false;        // page "Sąsk. partneriui" shown (else "Bendra informacija")
    bool detailTypeEnabled = true;   // SkTipas
    bool minusPartnerDiscounts = false; // "Iš karto minusuoti tarpininkų nuolaidas"
    bool summarised = false;         // "Sutrauktinė ataskaita"
    bool precision = false;          // the spinner and its label
    bool xls = false;                // "XLS"
    bool noBarter = false;           // "Netraukti barterio, savireklamos"
};
// AtaTipasClick for a report type (-1: none chosen); partnerChosen = the partner's clear
// button is enabled.
ReportTabState ReportTabFor(int reportType, bool partnerChosen);

} // namespace qav
