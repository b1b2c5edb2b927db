#pragma once
#include "data/Database.h"
#include "reports/ReportCommon.h"
#include "reports/ReportInput.h"
#include "ui/report/Report.h"
#include <QStringList>
#include <memory>

namespace qav {

class Dataset;
struct CurrentUserInfo;

// The turnover reports of the orders list: by orders (every order detail, report type 0)
// and by fact (every publication or broadcast day, report type 1).
namespace TurnoverReport {

enum class Kind { ByOrders = 0, ByFact = 1 };

struct Query {
    QString sql;
    Params params;
};

// The one statement of a report: the rows, their names, `atvedeid` and (by fact) `anpr`,
// in the report's order (by fact: the client's name as `dialect` sorts names). Every value is bound.
Query build(Kind kind, const ReportInput& in, const CurrentUserInfo& user, const Dialect& dialect);

// Opens `ds` (a dataset of its own, fresh for each run) on the report's rows with its calculated columns (each 0 when its
// computation fails; `kvcm` empty). `anpr` is a calculated column too: the contract's
// percentage to two decimals, 0 when there is none. Returns the statement it ran.
Query open(Dataset& ds, Database& db, Kind kind, const ReportInput& in, const CurrentUserInfo& user);

// Lines under the report's title, each only when it applies.
QStringList titleLines(Kind kind, const ReportInput& in);

// The columns of the spreadsheet export, in order, and its sheet name.
QStringList sheetColumns(Kind kind);
QString sheetName(Kind kind);
// Writes the rows to an .xlsx file; throws DbError when it cannot be written.
void writeSheet(const Dataset& ds, Kind kind, const QString& path);

// The landscape printout over the open dataset (which must outlive it).
std::unique_ptr<report::Report> layout(const Dataset& ds, Kind kind, const ReportInput& in, const ReportCompany& company);

// Display mask of the amounts by the precision spinner (1..4).
QString precisionMask(int precision);

QString nothingFoundText(); // "Nieko nerasta...."

} // namespace TurnoverReport
} // namespace qav
