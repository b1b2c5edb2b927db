#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace qav {

class Database;
class Dialogs;
struct OrdersListReports;

// Puts the turnover and partner reports (types 0, 1, 2, 3 and 8) into the orders list's
// "&Spausdinti". `db` gives the open connection at the time of printing; `showStatement`
// receives each report's statement for the list's hidden memo.
void fillListReportSlots(OrdersListReports& reports, std::function<Database&()> db, Dialogs& dialogs, QWidget* parent,
                         std::function<void(const QString&)> showStatement = {});

} // namespace qav
