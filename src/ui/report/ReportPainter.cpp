/*
 * Paints laid-out report pages onto Qt paged devices by turning millimetre positions into device
 * pixels. paintReport gives the device the report's page layout and opens one painter. It then
 * calls paintPage for each page in the requested 1-based range, starting a new device page between
 * them. writePdf wraps this around a 1200-dpi QPdfWriter. paintPage maps each item's rect by
 * subtracting the paintable area's offset and multiplying by dots per millimetre. It draws
 * rich-text documents by scaling them from the layout resolution to the device's.
 */
#include "ui/report/ReportPainter.h"
#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace qav::report {

void paintPage(QPainter& painter, const LaidOutPage& page, double dpiX, double dpiY, const QPointF& originMm)
{
    // Dots per millimetre: at 1200 dpi this is 1200 / 25.4 ≈ 47.24, so with a zero origin an item
    // 10 mm from the paper's left edge lands at about x = 472.
    const double sx = dpiX / 25.4;
    const double sy = dpiY / 25.4;
    auto toDevice = [&](const QRectF& mm) {
        return QRectF((mm.left() - originMm.x()) * sx, (mm.top() - originMm.y()) * sy, mm.width() * sx, mm.height() * sy);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PageItem& it : page.items) {
        switch (it.kind) {
        case PageItem::Kind::Text:
            painter.setFont(it.font);
            painter.setPen(it.color);
            // Lines were already broken during layout, so each one is drawn as a single unclipped
            // line whose top is the box's top.
            painter.drawText(toDevice(it.rect), int(it.align | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine), it.text);
            break;
        case PageItem::Kind::RichText: {
            if (!it.document)
                break;
            const QRectF r = toDevice(it.rect);
            painter.save();
            painter.translate(r.topLeft());
            // The document was laid out at layoutDpi(), so this scales it to the device; on the
            // 1200-dpi PDF writer the factor is 1.
            painter.scale(dpiX / layoutDpi(), dpiY / layoutDpi());
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.palette.setColor(QPalette::Text, Qt::black);
            it.document->documentLayout()->draw(&painter, ctx);
            painter.restore();
            break;
        }
        case PageItem::Kind::Image:
            painter.drawImage(toDevice(it.rect), it.image);
            break;
        case PageItem::Kind::Line: {
            // penWidth is in millimetres: 0.2 mm at 1200 dpi becomes about 9.4 device pixels. The
            // horizontal scale sx is used for both axes.
            painter.setPen(QPen(it.color, it.penWidth * sx, Qt::SolidLine, Qt::FlatCap));
            const QRectF r = toDevice(it.rect);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case PageItem::Kind::Frame:
            painter.setPen(QPen(it.color, it.penWidth * sx, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toDevice(it.rect));
            break;
        }
    }
    painter.restore();
}

bool paintReport(const ReportPages& pages, QPagedPaintDevice& device, int fromPage, int toPage)
{
    // If the device rejects the whole layout, at least its page size and orientation are set, and
    // the margins stay the device's own.
    if (!device.setPageLayout(pages.pageLayout)) {
        device.setPageSize(pages.pageLayout.pageSize());
        device.setPageOrientation(pages.pageLayout.orientation());
    }
    // Example: with 5 pages, toPage 0 or 9 gives last = 5, and fromPage 0 gives first = 1. If
    // first exceeds last, no page is painted, but the painter still opens and closes.
    const int last = toPage <= 0 || toPage > pages.pageCount() ? pages.pageCount() : toPage;
    const int first = std::max(1, fromPage);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // the painter's origin is the corner of the device's paintable area
    const QPageLayout pl = device.pageLayout();
    const QPointF origin = pl.mode() == QPageLayout::FullPageMode ? QPointF() : pl.paintRect(QPageLayout::Millimeter).topLeft();
    const double dpiX = device.logicalDpiX();
    const double dpiY = device.logicalDpiY();
    for (int p = first; p <= last; ++p) {
        // begin() already opened the first page, so a new page is started only between pages.
        if (p > first)
            device.newPage();
        paintPage(painter, pages.pages[size_t(p - 1)], dpiX, dpiY, origin);
    }
    return painter.end();
}

bool writePdf(const ReportPages& pages, const QString& path)
{
    QPdfWriter writer(path);
    // Matches layoutDpi(), so rich text is painted without rescaling.
    writer.setResolution(1200);
    writer.setTitle(pages.title);
    writer.setCreator(QStringLiteral("QAV"));
    if (!paintReport(pages, writer))
        return false;
    return true;
}

} // namespace qav::report
