#pragma once
#include <functional>

class QWidget;

namespace qav {

class Dialogs;
class TDM;

// Opens the invoice history ("Sąskaitų istorija") and the debt corrections
// ("Skolu padengimas") modally; both entries are hidden in the main menu.
void openInvoiceHistory(TDM& dm, Dialogs& dialogs, QWidget* parent);
void openDebtCorrections(TDM& dm, Dialogs& dialogs, QWidget* parent);

} // namespace qav
