/*
 * Registers an opener that reuses the open orders list window, bringing its MDI subwindow forward.
 * When no window is open it creates one and passes it to show. Either way it then runs the
 * request's search in that window. The lambda holds the list by reference, so the list must
 * outlive it.
 */
#include "app/windows/OrdersListOpener.h"
#include "orders/windows/OrdersListWindows.h"
#include "orders/windows/TfmUzsakymaiList.h"
#include "payments/PaymentsWindowState.h"
#include <QMdiArea>
#include <QMdiSubWindow>

namespace qav {

void wireOrdersListOpener(OrdersListWindows& list, std::function<void(QWidget*)> show)
{
    setOrdersListOpener([&list, show](const OrdersListRequest& r) {
        TfmUzsakymaiList* w = list.window();
        if (!w) {
            w = list.createWindow(nullptr);
            // If no window can be created, the request is dropped.
            if (!w)
                return;
            if (show)
                show(w);
        } else if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->mdiArea()) {
            sub->mdiArea()->setActiveSubWindow(sub);
        }
        w->searchFor(r.criteria, r.clientName, r.clientCode);
    });
}

} // namespace qav
