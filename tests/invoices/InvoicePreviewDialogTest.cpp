/*
 * Runs the real modal invoice preview and closes it from a timer, to check that a preview closed
 * without printing reports Closed.
 */
#include "invoicing/windows/InvoicePreviewDialog.h"
#include "ui/report/Report.h"
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qav;

// The real preview closed without printing reports Closed and runs no afterPrint.
TEST(InvoicePreviewDialog, ClosedWithoutPrintingIsClosed)
{
    report::Report r;
    r.title = QStringLiteral("Sąskaita partneriui");
    bool printed = false;
    r.afterPrint = [&] { printed = true; };
    QTimer closer;
    closer.setInterval(50);
    // Every 50 ms, rejects the active modal dialog once one is shown, which ends the preview
    // without printing.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    closer.start();
    EXPECT_EQ(modalInvoicePreview()(r), PreviewOutcome::Closed);
    EXPECT_FALSE(printed);
}
