/*
 * Fills the payments window's hook slots with lambdas. Each lambda reads a PaymentsWindowView and
 * calls the accounting or spreadsheet export, so the window only calls the hooks and needs neither
 * module itself.
 */
#include "exports/PaymentsWindowExports.h"
#include "data/Dataset.h"
#include "exports/AccountingExport.h"
#include "exports/SpreadsheetExports.h"
#include "payments/PaymentSummaries.h"
#include "payments/PaymentsWindowState.h"

namespace qav {

namespace {

SpreadsheetExports::PaymentsSheetInput sheetInput(const PaymentsWindowView& v)
{
    // Every payments sheet gets the from-date text and the VAT percentage, which is i2 of the
    // first db_info row and may be null.
    return {v.fromText, v.db->scalar(QStringLiteral("SELECT i2 FROM db_info ORDER BY id"))};
}

// A summary's sheet; nothing before its first search.
void summarySheet(const PaymentsWindowView& v, const Dataset& list, const QString& sheet, const QStringList& leaveOut)
{
    if (list.isOpen())
        SpreadsheetExports::exportSummary(*v.dialogs, list, sheet, leaveOut);
}

} // namespace

void installPaymentsWindowExports()
{
    PaymentsWindowHooks& hooks = paymentsWindowHooks();
    hooks.exportToStekas = [](const PaymentsWindowView& v) {
        // The period, the invoice-date choice and the from-date text go to the export as one
        // argument.
        AccountingExport::exportPayments(*v.db, *v.dialogs, {v.from, v.to, v.exportByInvoiceDate, v.fromText});
    };
    hooks.paymentsSheet = [](const PaymentsWindowView& v) {
        // The collapsed choice runs the last search's grouped statement. The plain sheet needs the
        // payments list to exist and be open; otherwise the button does nothing.
        if (v.collapseExport) {
            // nothing before the first search: the grouped statement is empty
            SpreadsheetExports::exportGrouped(*v.db, *v.dialogs, {v.lastSearch.grouped, v.lastSearch.params}, sheetInput(v));
        } else if (v.payments && v.payments->isOpen()) {
            SpreadsheetExports::exportPayments(*v.db, *v.dialogs, *v.payments, sheetInput(v));
        }
    };
    hooks.clientDebtsSheet = [](const PaymentsWindowView& v) {
        summarySheet(v, v.summaries->clientDebts, SpreadsheetExports::clientDebtsSheet(),
                     SpreadsheetExports::clientDebtsLeaveOut());
    };
    hooks.partnerDebtsSheet = [](const PaymentsWindowView& v) {
        summarySheet(v, v.summaries->partnerDebts, SpreadsheetExports::partnerDebtsSheet(),
                     SpreadsheetExports::partnerDebtsLeaveOut());
    };
    hooks.turnoverSheet = [](const PaymentsWindowView& v) {
        // Which columns the turnover sheet leaves out depends on whether the partner column is
        // shown.
        summarySheet(v, v.summaries->turnover, SpreadsheetExports::turnoverSheet(),
                     SpreadsheetExports::turnoverLeaveOut(v.turnoverPartnerShown));
    };
}

} // namespace qav
