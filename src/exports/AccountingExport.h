#pragma once
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace qav {

class Database;
class Dialogs;
class RowStore;

// What the payments window holds when its "&Stekui" runs.
struct PaymentsExportInput {
    QDate from;                // the search period, as entered (no time added)
    QDate to;
    bool byInvoiceDate = true; // "Pagal sąsk. išr. datą": the period is of sask_data, else of data
    QString fromDateText;      // the from-date box's text: the date of a payment without one
};

// The two exports to the accounting program. The window calls export…(); the write…()
// steps take the file name and serve the tests.
namespace AccountingExport {

QString historyHeader();
QString paymentsHeader();
QString readyText();        // "Duomenys paruošti..."
QString settingsSection();  // "SF Logas": the history window's last file name

// The order numbers of a log row: trimmed p1, then "," and each of p2 … p15 whose
// trimmed value is not empty.
QString orderNumbers(const RowStore& rows, int row);

// The history export of the log entries from d1 to d2 (buyer did, 0 = all): writes the
// file and returns the number of data lines. Throws DbError on a file or database failure.
int writeHistory(Database& db, const QString& path, const QDate& d1, const QDate& d2, qint64 did,
                 const QLocale& locale = QLocale());

// The history window's "&Stekui": the save dialog (last name remembered), the file,
// "Duomenys paruošti...". False when cancelled or stopped (the reason shown).
bool exportHistory(Database& db, Dialogs& dialogs, const QDate& d1, const QDate& d2, qint64 did,
                   const QLocale& locale = QLocale());

enum class PaymentsOutcome { Done, NoContract };

// The payments export into a file: the header, the normalisations and the refreshed
// agency discounts in one transaction (rolled back when a partner has no contract: the
// error is shown and the file keeps the header only), then one line per invoice group
// ("Problema su sąskaita: " skips a group). Shows "Duomenys paruošti..." when done.
PaymentsOutcome writePayments(Database& db, Dialogs& dialogs, const QString& path, const PaymentsExportInput& in,
                              const QLocale& locale = QLocale());

// The payments window's "&Stekui": the save dialog, then writePayments(). False when
// cancelled or stopped.
bool exportPayments(Database& db, Dialogs& dialogs, const PaymentsExportInput& in, const QLocale& locale = QLocale());

} // namespace AccountingExport

} // namespace qav
