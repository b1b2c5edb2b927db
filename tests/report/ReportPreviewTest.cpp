/*
 * Checks that a report's afterPrint callback fires only when pages really go to a printer. Drawing
 * the preview dialog leaves the counter at zero, while printing from the preview widget or through
 * printReport raises it to one. Both tests build the same two-page report and print it into a
 * temporary PDF file.
 */
#include "ui/report/Report.h"
#include "ui/windows/ReportPreview.h"
#include <QApplication>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qav::report;

namespace {
// Eighty one-field rows in a detail band 6 high fill exactly two pages, which the first test
// asserts before anything else. The callback captures printed by reference, so the caller's
// counter must outlive the returned report.
Report twoPageReport(int& printed)
{
    Report r;
    r.title = QStringLiteral("Peržiūros bandymas");
    auto t = std::make_shared<TableSource>(QStringList{QStringLiteral("n")});
    for (int i = 0; i < 80; ++i)
        t->addRow({i});
    r.setSource(t);
    r.addBand(BandKind::Detail, 6).field(QRectF(0, 0, 30, 5), QStringLiteral("n"));
    r.afterPrint = [&printed] { ++printed; };
    return r;
}
} // namespace

TEST(ReportPreview, DrawingThePreviewIsNotPrintingButPrintingFromItIs)
{
    int printed = 0;
    const Report r = twoPageReport(printed);
    ReportPreview preview(r);
    ASSERT_EQ(preview.pages().pageCount(), 2);
    preview.dialog()->open();
    QApplication::processEvents();
    auto* widget = preview.dialog()->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    // updatePreview makes the widget paint its pages, so the zero count afterwards shows that
    // painting alone does not count as printing.
    widget->updatePreview();
    QApplication::processEvents();
    EXPECT_EQ(widget->pageCount(), 2);
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(preview.timesPrinted(), 0);

    // what the dialog's print button does once the print dialog is accepted
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("spausdinta.pdf"));
    preview.printer()->setOutputFormat(QPrinter::PdfFormat);
    preview.printer()->setOutputFileName(file);
    widget->print();
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(preview.timesPrinted(), 1);
    EXPECT_TRUE(QFile(file).size() > 0);
    preview.dialog()->reject();
}

TEST(ReportPreview, PrintingWithoutPreviewNotifies)
{
    int printed = 0;
    const Report r = twoPageReport(printed);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    ASSERT_TRUE(printReport(r, printer));
    EXPECT_EQ(printed, 1);
}
