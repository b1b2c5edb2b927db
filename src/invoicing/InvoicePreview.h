#pragma once
#include <functional>

namespace qav {

namespace report {
class Report;
}

// What became of an invoice shown in the modal preview.
enum class PreviewOutcome {
    Printed, // sent to a printer
    Closed,  // closed without printing
    Failed,  // the preview or the printer failed
};

// Shows an invoice printout modally and tells what became of it. The windows give the
// real preview; tests give a scripted one. An invoice operation never relies on the
// report's afterPrint: it acts on the outcome itself.
using InvoicePreview = std::function<PreviewOutcome(const report::Report&)>;

} // namespace qav
