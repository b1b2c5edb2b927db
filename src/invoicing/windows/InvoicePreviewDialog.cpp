/*
 * Returns a callable that shows a report in a modal preview and reports whether it was printed,
 * closed or failed. A printer error takes precedence over the print count, and any exception
 * counts as a failure.
 */
#include "invoicing/windows/InvoicePreviewDialog.h"
#include "ui/windows/ReportPreview.h"
#include <QPointer>
#include <QPrinter>
#include <QWidget>

namespace qav {

InvoicePreview modalInvoicePreview(QWidget* parent)
{
    // The guarded pointer becomes null if the parent is destroyed before the preview is asked for,
    // and the preview then opens without a parent.
    QPointer<QWidget> owner(parent);
    return [owner](const report::Report& report) {
        try {
            report::ReportPreview preview(report, owner.data());
            preview.exec();
            if (preview.printer() && preview.printer()->printerState() == QPrinter::Error)
                return PreviewOutcome::Failed;
            return preview.timesPrinted() > 0 ? PreviewOutcome::Printed : PreviewOutcome::Closed;
        } catch (...) {
            return PreviewOutcome::Failed;
        }
    };
}

} // namespace qav
