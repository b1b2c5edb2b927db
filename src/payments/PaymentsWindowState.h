#pragma once
#include "orders/OrderListCriteria.h"
#include "payments/PaymentSearch.h"
#include <QDate>
#include <QString>
#include <functional>

namespace qav {

class Dataset;
class Dialogs;
class PaymentSummaries;

// What the payments window ("Įmokos, sąskaitos, statistikos") holds, for the operations
// that act on it from outside its own logic (the accounting export, the spreadsheets).
// Valid while the window lives; the window fills it before calling a hook.
struct PaymentsWindowView {
    Database* db = nullptr;
    Dialogs* dialogs = nullptr;
    // tab "Įmokų ataskaitos"
    QDate from, to;                  // the search period
    QString fromText;                // the from-date box's text
    bool collapseExport = false;     // "Sutraukti sąsk. eksport."
    bool exportByInvoiceDate = true; // "Pagal sąsk. išr. datą"
    Dataset* payments = nullptr;     // the payments list (closed before the first search)
    PaymentQueries lastSearch;       // the list and grouped statements of the last search, with their values
    // the summaries (tabs "Skolininkai" and "Apyvartos suvestinės")
    PaymentSummaries* summaries = nullptr;
    bool turnoverPartnerShown = false; // the turnover grid shows its "Partneris" column
};

// The window's export buttons; each is enabled only while its hook is set. The export
// code sets them once at start-up.
struct PaymentsWindowHooks {
    std::function<void(const PaymentsWindowView&)> exportToStekas;     // "&Stekui"
    std::function<void(const PaymentsWindowView&)> paymentsSheet;      // spreadsheet of the payments list
    std::function<void(const PaymentsWindowView&)> clientDebtsSheet;   // "Klientų skolos"
    std::function<void(const PaymentsWindowView&)> partnerDebtsSheet;  // "Tarpininkų skolos"
    std::function<void(const PaymentsWindowView&)> turnoverSheet;      // "Apyvartos suvestinės"
};
PaymentsWindowHooks& paymentsWindowHooks();

// What the debt summaries hand to the orders list on a double-click: the list opened as
// its menu entry does, with the client (or partner), the period checked with the tab's
// dates, "Tik skolos" checked, and its search run.
struct OrdersListRequest {
    OrderListCriteria criteria;
    QString clientName, clientCode; // the list's client boxes
};
// The client row's request: the client looked up by its id (name and code).
OrdersListRequest ClientDebtDrillDown(Database& db, qint64 clientId, const QDate& from, const QDate& to);
OrdersListRequest PartnerDebtDrillDown(qint64 partnerId, const QDate& from, const QDate& to);
// Set by whoever builds the orders list; false when none is set.
bool OpenOrdersList(const OrdersListRequest& request);
void setOrdersListOpener(std::function<void(const OrdersListRequest&)> opener);

} // namespace qav
