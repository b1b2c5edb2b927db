#pragma once
#include "invoicing/InvoiceLabels.h"
#include "ui/report/Report.h"

// Bands both invoice printouts share: the heading with the supplier and buyer blocks, and
// the part under the totals (terms, receipt, words, additional text, signatures).
namespace qav::invoice_layout {

enum class SupplierBlock {
    WithAccountsList, // name, address, code, VAT code, the accounts list
    WithBankAccount,  // name, address, bank account, bank, code, VAT code
};

// Body width of the portrait A4 invoice, mm.
constexpr double kWidth = 190;

report::Band& addTitle(report::Report& r, const InvoiceLabels& labels, const CompanyDetails& company, bool numberBold,
              SupplierBlock supplier);

// totalField: the line column whose sum is written in words.
void addTail(report::Report& r, const InvoiceLabels& labels, const CompanyDetails& company, const QString& totalField,
             bool showNote);

// The words of a total as printed: the total is formatted "#,##0.00" and read back.
QString totalInWords(double total);

} // namespace qav::invoice_layout
