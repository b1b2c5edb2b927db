#pragma once
#include "data/Database.h"
#include "reports/ReportInput.h"
#include "ui/report/Report.h"
#include <QImage>
#include <QString>

namespace qav {

struct CurrentUserInfo;

// What every report prints about the agency: the logo of the settings row, the report
// footer line of the main window, the company's web address and the order remark.
struct ReportCompany {
    QImage logo;
    QString footer;
    QString web;          // settings store "Ataskaitos"/"Svetaine"; empty when not set
    QString orderRemark;  // db_info.uzsakymas_pastaba (rich text)

    static ReportCompany load(Database& db);
};

namespace reports {

// The list's conditions the turnover and partner reports share, over a view with the
// order's columns (alias v): status, state flags, period (:nuo, :iki), the chosen boxes,
// and the access rule of the orders list (level 0 sees only the orders it registered).
// Appends " and …" conditions to `where` (which starts with the status condition) and
// their values to `params`. The detail type is left to the caller.
QString listConditions(const ReportInput& in, const CurrentUserInfo& user, Params& params);

// The text a statement and its values make in the list's hidden memo.
QString statementText(const QString& sql, const Params& params);

// The page footer every report prints: the footer line, the web address, the page.
void addPageFooter(report::Report& r, const ReportCompany& company);
// Logo and print date and time at the top of a title band.
void addLogoAndDate(report::Band& title, const report::Report& r, const ReportCompany& company);

// x / y, 0 when it cannot be computed (a null operand or a zero divisor).
inline double safeDiv(const QVariant& x, const QVariant& y)
{
    if (x.isNull() || y.isNull() || y.toDouble() == 0)
        return 0;
    return x.toDouble() / y.toDouble();
}

} // namespace reports
} // namespace qav
