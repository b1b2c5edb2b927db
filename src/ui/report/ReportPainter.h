#pragma once
#include "ui/report/ReportLayout.h"
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace qav::report {

// Paints laid-out pages on a paged device (QPdfWriter, QPrinter, the preview's printer).
// The device gets the report's page size and orientation; positions are taken from the
// paper's corner whatever margins the device keeps. Pages are 1-based; toPage 0 = last.
// Returns false when the device cannot be painted on.
bool paintReport(const ReportPages& pages, QPagedPaintDevice& device, int fromPage = 1, int toPage = 0);

// Paints one page with a painter already open on a device of the given resolution,
// offset (in mm) from the paper's corner to the painter's origin.
void paintPage(QPainter& painter, const LaidOutPage& page, double dpiX, double dpiY, const QPointF& originMm = {});

// Writes the pages to a PDF file (fonts embedded). Returns false when the file cannot be written.
bool writePdf(const ReportPages& pages, const QString& path);

} // namespace qav::report
