#pragma once
#include "orders/OrdersList.h"
#include "reports/ReportInput.h"

namespace qav {

// The turnover and partner reports' input from what the orders list's "&Spausdinti"
// hands over: the first tab's boxes as they stand and the reports tab's controls.
ReportInput ReportInputFor(const OrdersListReportRequest& r);

} // namespace qav
