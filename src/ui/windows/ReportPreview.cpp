/*
 * Lays a report out once into pages, then paints those same pages both in the preview dialog and
 * on the printer. Paints made for the preview are told apart by their paint engine type, and only
 * real prints count, run afterPrint and emit sentToPrinter. printReport skips the dialog and
 * paints a fresh layout directly.
 */
#include "ui/windows/ReportPreview.h"
#include "ui/report/ReportPainter.h"
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

namespace qav::report {

namespace {

// The preview draws the pages through a recording engine of the printer; a real print
// paints through the printer's own engine.
bool isPreviewPaint(QPrinter* printer)
{
    // The preview's recording engine reports itself as a Picture engine; a printer's own engine
    // does not.
    QPaintEngine* engine = printer->paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

void notifyPrinted(const Report& report)
{
    if (report.afterPrint)
        report.afterPrint();
}

} // namespace

void setupPrinter(QPrinter& printer, const Report& report)
{
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(report.orientation);
    printer.setDocName(report.title);
}

ReportPreview::ReportPreview(const Report& report, QWidget* parent)
    : QObject(parent), m_report(report), m_pages(layoutReport(report)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setupPrinter(*m_printer, report);
    m_dialog = new QPrintPreviewDialog(m_printer.get(), parent);
    // An empty report title falls back to a fixed dialog title.
    m_dialog->setWindowTitle(report.title.isEmpty() ? QStringLiteral("Peržiūra") : report.title);
    // a page's height where the screen has it, never taller than the screen
    QSize size(900, 1000);
    // The size is capped at 95% of the available screen: with 1366x728 available, the bound is
    // 1298x692, so the dialog becomes 900x692.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    m_dialog->resize(size);
    connect(m_dialog, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::paint);
}

ReportPreview::~ReportPreview()
{
    // The dialog draws through m_printer, which is destroyed after this body runs, so the dialog
    // goes first; if its parent has already deleted it, the QPointer is null and the delete does
    // nothing.
    delete m_dialog;
}

int ReportPreview::exec()
{
    return m_dialog->exec();
}

void ReportPreview::paint(QPrinter* printer)
{
    const bool preview = isPreviewPaint(printer);
    int from = printer->fromPage();
    int to = printer->toPage();
    // Preview paints and prints without a chosen page range pass 0 for both limits, the same pair
    // QPrinter gives when no range is set.
    if (preview || printer->printRange() != QPrinter::PageRange)
        from = to = 0;
    // A failed paint, or any preview paint, neither counts as a print nor runs afterPrint.
    if (!paintReport(m_pages, *printer, from, to) || preview)
        return;
    ++m_printed;
    notifyPrinted(m_report);
    emit sentToPrinter();
}

bool previewReport(const Report& report, QWidget* parent)
{
    ReportPreview preview(report, parent);
    preview.exec();
    // Only paints that reached a printer raise the count, so merely viewing the report returns
    // false.
    return preview.timesPrinted() > 0;
}

bool printReport(const Report& report, QPrinter& printer)
{
    // The caller's page settings are replaced by the report's own.
    setupPrinter(printer, report);
    const ReportPages pages = layoutReport(report);
    if (!paintReport(pages, printer))
        return false;
    notifyPrinted(report);
    return true;
}

} // namespace qav::report
