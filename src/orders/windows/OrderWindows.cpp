/*
 * Builds the order rules, the order and detail window logic and both windows in dependency order.
 * It wires the order logic's detail-window hook and the program-wide order opener, and tears
 * everything down in reverse. newOrder and openOrder run their work through guarded with the
 * shared dialogs.
 */
#include "orders/windows/OrderWindows.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "orders/DetailWindowLogic.h"
#include "orders/OpenOrder.h"
#include "orders/OrderRules.h"
#include "orders/OrderWindowLogic.h"
#include "orders/windows/TfmDetale.h"
#include "orders/windows/TfmUzsakymas.h"

namespace qav {

OrderWindows::OrderWindows(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : seams(OrderSeams::unavailable(dialogs)), m_dialogs(dialogs)
{
    m_rules = std::make_unique<OrderRules>(dm, dialogs);
    m_rules->attach(); // the shared order datasets are still closed here
    m_orderLogic = std::make_unique<OrderWindowLogic>(*m_rules, seams);
    m_detailLogic = std::make_unique<DetailWindowLogic>(*m_rules, seams);
    m_order = std::make_unique<TfmUzsakymas>(*m_rules, *m_orderLogic, seams, parent);
    m_detail = std::make_unique<TfmDetale>(*m_rules, *m_detailLogic, seams, m_order.get());
    m_orderLogic->hooks.showDetailWindow = [this] {
        m_detail->FormShow();
        m_detail->exec();
    };
    setOrderOpener([this](qint64 id) { openOrder(id); });
}

OrderWindows::~OrderWindows()
{
    // The opener is cleared first so that other windows cannot reach this object while it is being
    // torn down.
    setOrderOpener(nullptr);
    // The detail window goes first because it is a child of the order window, which would
    // otherwise delete it as well.
    m_detail.reset();
    m_order.reset();
    if (m_rules)
        m_rules->detach();
}

void OrderWindows::newOrder()
{
    guarded(m_dialogs, [this] { m_orderLogic->newOrder(); });
}

void OrderWindows::openOrder(qint64 orderId)
{
    guarded(m_dialogs, [this, orderId] { m_rules->OpenOrder(orderId); });
}

void OrderWindows::setHolidays(std::function<QList<std::pair<int, int>>()> holidays)
{
    m_detail->holidays = std::move(holidays);
}

} // namespace qav
