#pragma once
#include "reports/ReportInput.h"
#include <QString>
#include <functional>

class QWidget;

namespace qav {

class Database;
class Dialogs;
struct CurrentUserInfo;

// "&Spausdinti" of the orders list's reports tab for the reports of this subsystem:
// 0 turnover by orders, 1 turnover by fact (both also as a spreadsheet with "XLS"),
// 2, 3 and 8 the partner reports. `showStatement` receives the statement for the list's
// hidden memo. Errors are shown; returns false when nothing was shown.
bool runListReport(int reportType, const ReportInput& in, Database& db, Dialogs& dialogs, const CurrentUserInfo& user,
                   QWidget* parent, const std::function<void(const QString&)>& showStatement = {});

// Whether a report type of the list is one of these.
bool isListReport(int reportType);

} // namespace qav
