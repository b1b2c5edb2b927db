/*
 * Holds the payments window's hook table and the orders-list opener in function-local statics, so
 * every caller shares one instance of each. It also builds the requests a debt summary's
 * double-click hands to the orders list. Both drill-down builders tick the period and "Tik
 * skolos"; the client one also reads the client's name and code from klientai. OpenOrdersList
 * forwards to whatever setOrdersListOpener last stored.
 */
#include "payments/PaymentsWindowState.h"
#include "data/Database.h"

namespace qav {

namespace {
std::function<void(const OrdersListRequest&)>& opener()
{
    static std::function<void(const OrdersListRequest&)> f;
    return f;
}
} // namespace

PaymentsWindowHooks& paymentsWindowHooks()
{
    static PaymentsWindowHooks hooks;
    return hooks;
}

OrdersListRequest ClientDebtDrillDown(Database& db, qint64 clientId, const QDate& from, const QDate& to)
{
    OrdersListRequest r;
    auto rows = db.query(QStringLiteral("select id,pavadinimas, kodas, tipas from klientai where id=:id"),
                         {{QStringLiteral("id"), clientId}});
    // An id with no klientai row leaves the criteria's client at its default and both name boxes
    // empty, while the period and only-debts flags are still set below.
    if (rows->rowCount() > 0) {
        r.criteria.clientId = rows->value(0, 0).toLongLong();
        r.clientName = rows->isNull(0, 1) ? QString() : rows->textAt(0, 1);
        r.clientCode = rows->isNull(0, 2) ? QString() : rows->textAt(0, 2);
    }
    r.criteria.interval = true;
    r.criteria.from = from;
    r.criteria.to = to;
    r.criteria.onlyDebts = true;
    return r;
}

OrdersListRequest PartnerDebtDrillDown(qint64 partnerId, const QDate& from, const QDate& to)
{
    OrdersListRequest r;
    r.criteria.partnerId = partnerId;
    r.criteria.interval = true;
    r.criteria.from = from;
    r.criteria.to = to;
    r.criteria.onlyDebts = true;
    return r;
}

bool OpenOrdersList(const OrdersListRequest& request)
{
    // With no opener set, nothing is opened and the caller gets false.
    if (!opener())
        return false;
    opener()(request);
    return true;
}

void setOrdersListOpener(std::function<void(const OrdersListRequest&)> f)
{
    opener() = std::move(f);
}

} // namespace qav
