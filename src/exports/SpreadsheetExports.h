#pragma once
#include "data/Database.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qav {

class Dataset;
class Dialogs;

// The payments window's spreadsheet exports and the summaries' "dataset to sheet". Each
// writes an .xlsx file named by the program in a folder of ours under the user's
// temporary location and opens it with the desktop's spreadsheet program; when none
// takes it the user is told so and the file stays.
namespace SpreadsheetExports {

// R: rounded to three decimals with a half going up; a negative amount as -R(-x).
double round3(double x);

// A sheet name without the characters a workbook forbids ([ ] : * ? / \), at most 31 long.
QString sheetName(const QString& name);

// A new file name in our folder under the temporary location.
QString newFilePath(const QString& stem);

// What the payments window holds for its spreadsheet button.
struct PaymentsSheetInput {
    QString fromDateText; // the search from-date box: the date of a payment without an invoice date
    QVariant vat;         // i2 of db_info; null when it cannot be read
};

// The payments list, one row per payment in the list's order (the dataset's visible rows;
// it needs sask_data, serija, saskaita, suma, suman, an, sumoketa_suma, Klientas and the
// partner name `Tarpininkas` or `partnerisid`). Returns the file written; throws DbError.
QString writePaymentsSheet(Database& db, const Dataset& list, const PaymentsSheetInput& in, const QString& path = {});

// The grouped query of the last search (one row per invoice series, number, date, client
// and partner with sumat, sumant, ant, sumoketa_sumat), opened for the export only.
struct GroupedQuery {
    QString sql;   // empty before the first search: nothing to export
    Params params; // d1, d2
};
QString writeGroupedSheet(Database& db, const GroupedQuery& query, const PaymentsSheetInput& in, const QString& path = {});

// A summary list through the dataset-to-sheet writer: every column but those left out,
// titled by its caption, with a sums row under the amount columns.
QString writeSummarySheet(const Dataset& list, const QString& sheet, const QStringList& leaveOut, const QString& path = {});

// The sheet names of the summaries.
inline QString clientDebtsSheet() { return QStringLiteral("Skolos"); }
inline QString partnerDebtsSheet() { return QStringLiteral("Tarp. skolos"); }
inline QString turnoverSheet() { return QStringLiteral("Apyvarta"); }
// The columns each summary leaves out of its sheet.
inline QStringList clientDebtsLeaveOut() { return {QStringLiteral("klientasid")}; }
inline QStringList partnerDebtsLeaveOut() { return {QStringLiteral("partnerisid")}; }
inline QStringList turnoverLeaveOut(bool partnerColumnShown)
{
    return partnerColumnShown ? QStringList{QStringLiteral("klientasid")}
                              : QStringList{QStringLiteral("klientasid"), QStringLiteral("Partneris")};
}

// Opens a written file; when no program takes it says so and where the file stays
// (sheetNotOpenedText, as a plain message).
bool open(Dialogs& dialogs, const QString& path);

// The payments window's buttons in one call each: write, then open. A database or file
// failure propagates to the window's guard.
bool exportPayments(Database& db, Dialogs& dialogs, const Dataset& list, const PaymentsSheetInput& in);
bool exportGrouped(Database& db, Dialogs& dialogs, const GroupedQuery& query, const PaymentsSheetInput& in);
// "Skolos" (leave out klientasid), "Tarp. skolos" (partnerisid), "Apyvarta" (klientasid,
// and Partneris unless its grid column shows).
bool exportSummary(Dialogs& dialogs, const Dataset& list, const QString& sheet, const QStringList& leaveOut);

} // namespace SpreadsheetExports

} // namespace qav
