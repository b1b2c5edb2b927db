#pragma once
#include "invoicing/InvoicePreview.h"

namespace qav {

class Dialogs;
class OrderWindows;
class TDM;

// Connects the order and detail windows to the windows of the other parts:
//   - several clients found in the order window: the client selection dialog;
//   - the client's or partner's card, and a new client for the order: the client card,
//     through the client rules attached to the data module (the main window attaches
//     them; without them the card reports itself unavailable);
//   - the detail window's outlet list button: the media list;
//   - "Sąskaita" and formalising's invoice step: the order invoice, shown in `preview`
//     (the modal invoice preview over the order window when none is given).
// Attached documents and the order printouts keep the seams they have.
void wireOrderSeams(OrderWindows& orders, TDM& dm, Dialogs& dialogs, InvoicePreview preview = {});

} // namespace qav
