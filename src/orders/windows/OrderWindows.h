#pragma once
#include "orders/OrderSeams.h"
#include <QList>
#include <QtGlobal>
#include <functional>
#include <utility>
#include <memory>

class QWidget;

namespace qav {

class DetailWindowLogic;
class Dialogs;
class OrderRules;
class OrderWindowLogic;
class TDM;
class TfmDetale;
class TfmUzsakymas;

// The order and detail windows of one run with the order rules they work through: created
// once, they stay for the whole run (the order window's cash-only flag carries over).
// Registers OpenOrder for the other windows of the program.
class OrderWindows {
public:
    // Create before the shared order datasets are first opened.
    OrderWindows(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~OrderWindows();
    OrderWindows(const OrderWindows&) = delete;
    OrderWindows& operator=(const OrderWindows&) = delete;

    // The windows of other parts; each starts as "not available yet".
    OrderSeams seams;

    OrderRules& rules() { return *m_rules; }
    OrderWindowLogic& orderLogic() { return *m_orderLogic; }
    DetailWindowLogic& detailLogic() { return *m_detailLogic; }
    TfmUzsakymas& orderWindow() { return *m_order; }
    TfmDetale& detailWindow() { return *m_detail; }

    // "Naujas užsakymas" of the main window.
    void newOrder();
    // An existing order in the order window.
    void openOrder(qint64 orderId);
    // The public holidays the detail window's calendar marks, as (month, day); by default
    // the rows of valst_sventes in the data module's SventeTB.
    void setHolidays(std::function<QList<std::pair<int, int>>()> holidays);

private:
    Dialogs& m_dialogs;
    std::unique_ptr<OrderRules> m_rules;
    std::unique_ptr<OrderWindowLogic> m_orderLogic;
    std::unique_ptr<DetailWindowLogic> m_detailLogic;
    std::unique_ptr<TfmUzsakymas> m_order;
    std::unique_ptr<TfmDetale> m_detail;
};

} // namespace qav
