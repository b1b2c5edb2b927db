/*
 * Registers one callback per list report type into the orders list's byType table; each callback
 * turns the request into report input and runs the report on whatever connection `db()` returns at
 * that moment.
 */
#include "reports/windows/ListReportSlots.h"
#include "data/CurrentUser.h"
#include "orders/OrdersList.h"
#include "reports/ListReportInput.h"
#include "reports/windows/ListReports.h"

namespace qav {

void fillListReportSlots(OrdersListReports& reports, std::function<Database&()> db, Dialogs& dialogs, QWidget* parent,
                         std::function<void(const QString&)> showStatement)
{
    // Only types 0 to 8 that isListReport accepts get a slot; the other entries are left as they
    // were.
    for (int type = 0; type < 9; ++type) {
        if (!isListReport(type))
            continue;
        // `dialogs` is captured by reference and must outlive `reports`; `db` is called on every
        // run.
        reports.byType[type] = [type, db, &dialogs, parent, showStatement](const OrdersListReportRequest& r) {
            runListReport(type, ReportInputFor(r), db(), dialogs, CurrentUser(), parent, showStatement);
        };
    }
}

} // namespace qav
