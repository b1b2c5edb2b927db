#pragma once
#include "ui/report/Report.h"
#include "ui/report/ReportLayout.h"
#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <memory>

class QPrinter;
class QWidget;

namespace qav::report {

// The modal preview of a report, from which the user prints. The report is laid out
// once; the preview and the printer paint the same pages. When the pages are sent to a
// printer (not when they are drawn for the preview) the report's afterPrint runs and
// sentToPrinter() is emitted. The report must outlive the preview.
class ReportPreview : public QObject {
    Q_OBJECT
public:
    ReportPreview(const Report& report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int exec();
    QPrintPreviewDialog* dialog() const { return m_dialog; }
    QPrinter* printer() const { return m_printer.get(); }
    const ReportPages& pages() const { return m_pages; }
    int timesPrinted() const { return m_printed; }

signals:
    void sentToPrinter();

private slots:
    void paint(QPrinter* printer);

private:
    const Report& m_report;
    ReportPages m_pages;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QPrintPreviewDialog> m_dialog;
    int m_printed = 0;
};

// Shows the preview modally; true when the report was sent to a printer from it.
bool previewReport(const Report& report, QWidget* parent = nullptr);

// Prints the report on a printer without a preview and runs its afterPrint.
bool printReport(const Report& report, QPrinter& printer);

// Prepares a printer for a report: full page (positions from the paper's corner), A4 in
// the report's orientation, the report's title as the document name.
void setupPrinter(QPrinter& printer, const Report& report);

} // namespace qav::report
