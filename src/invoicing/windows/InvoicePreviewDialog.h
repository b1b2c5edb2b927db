#pragma once
#include "invoicing/InvoicePreview.h"

class QWidget;

namespace qav {

// The invoices' modal print preview: Printed when the pages went to a printer, Closed
// when the preview was closed without printing, Failed when it could not be shown or the
// printer reported an error.
InvoicePreview modalInvoicePreview(QWidget* parent = nullptr);

} // namespace qav
