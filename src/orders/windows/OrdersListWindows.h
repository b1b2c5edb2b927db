#pragma once
#include "orders/OrderPrintouts.h"
#include "orders/OrdersList.h"
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace qav {

class Dialogs;
class OrderRules;
class TDM;
class TfmUzsakymaiList;
class PasswdDialogs;

// The orders list and the order printouts of one run: the list's logic lives as long as
// the run (it owns PaieskaTB's calculated columns); its window is made on each opening.
class OrdersListWindows {
public:
    // `rules` are the order windows' rules (the state review reloads orders through them).
    OrdersListWindows(TDM& dm, Dialogs& dialogs, OrderRules& rules, QWidget* parent = nullptr);
    ~OrdersListWindows();
    OrdersListWindows(const OrdersListWindows&) = delete;
    OrdersListWindows& operator=(const OrdersListWindows&) = delete;

    OrdersList& logic() { return *m_logic; }
    OrderPrintouts& printouts() { return *m_printouts; }
    // The reports tab's reports and invoices, by type.
    OrdersListReports reports;
    // The spreadsheet export of the list: a new workbook in the program's folder, opened.
    std::function<void(const Dataset&, const QStringList& hidden)> exportList;

    // A new list window (the caller shows it); null while one is open.
    TfmUzsakymaiList* createWindow(QWidget* parent);
    TfmUzsakymaiList* window() const { return m_window; }

private:
    Dialogs& m_dialogs;
    std::unique_ptr<PasswdDialogs> m_listDialogs;
    std::unique_ptr<OrdersList> m_logic;
    std::unique_ptr<OrderPrintouts> m_printouts;
    QPointer<TfmUzsakymaiList> m_window;
};

} // namespace qav
