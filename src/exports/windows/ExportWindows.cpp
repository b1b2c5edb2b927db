/*
 * Opens the two windows kept off the main menu: each is built on the heap with the given parent
 * and run modally through exec().
 */
#include "exports/windows/ExportWindows.h"
#include "exports/windows/TfmSFLogas.h"
#include "exports/windows/TfmSkolos.h"

namespace qav {

void openInvoiceHistory(TDM& dm, Dialogs& dialogs, QWidget* parent)
{
    auto* w = new TfmSFLogas(dm, dialogs, parent); // deleted on close
    w->exec();
}

void openDebtCorrections(TDM& dm, Dialogs& dialogs, QWidget* parent)
{
    auto* w = new TfmSkolos(dm, dialogs, parent);
    w->exec();
}

} // namespace qav
