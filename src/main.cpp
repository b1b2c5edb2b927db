/*
 * Starts the application. It builds the data module, dialogs, main form, order windows and orders
 * list, and wires their handlers and seams to each other before any database exists. It then shows
 * the splash, asks for a connection and runs the login. The main window is shown and the event
 * loop entered only when a connection opened and the login ended with tag 2. Every other path
 * returns 0.
 */
#include "app/Holidays.h"
#include "app/StartUp.h"
#include "app/windows/ApplicationSetup.h"
#include "app/windows/OrderSeamsWiring.h"
#include "app/windows/OrdersListOpener.h"
#include "app/windows/QtDialogs.h"
#include "app/windows/TMainForm.h"
#include "app/windows/TfmConnection.h"
#include "app/windows/TfmLogin.h"
#include "app/windows/TfmSplash.h"
#include "data/Database.h"
#include "data/TDM.h"
#include "exports/PaymentsWindowExports.h"
#include "exports/windows/ExportWindows.h"
#include "documents/OpenAttachedDocuments.h"
#include "orders/windows/OrderWindows.h"
#include "reports/windows/ListReportSlots.h"
#include "reports/windows/TfmVykdymas.h"
#include "app/LockPassword.h"
#include "invoicing/ListInvoices.h"
#include "invoicing/windows/InvoicePreviewDialog.h"
#include "orders/windows/OrdersListWindows.h"
#include "orders/windows/TfmUzsakymaiList.h"
#include <QTabWidget>
#include <QApplication>
#include <QPointer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qav::setUpApplication();
    qav::installPaymentsWindowExports();

    qav::QtDialogs dialogs;
    qav::TDM dm;
    qav::TMainForm mainForm(dm, dialogs);
    qav::OrderWindows orders(dm, dialogs, &mainForm);
    qav::wireOrderSeams(orders, dm, dialogs);
    // The holiday list is read from the Holidays instance each time the lambda is called, as month
    // and day pairs.
    orders.setHolidays([] {
        QList<std::pair<int, int>> days;
        for (const qav::Holidays::Day& d : qav::Holidays::instance().days())
            days.append({d.month, d.day});
        return days;
    });
    mainForm.setHandler(qav::MenuEntry::NewOrder, [&orders] { orders.newOrder(); });
    // hidden entries: showing them is all that is missing
    mainForm.setHandler(qav::MenuEntry::InvoiceHistory, [&] { qav::openInvoiceHistory(dm, dialogs, &mainForm); });
    mainForm.setHandler(qav::MenuEntry::DebtCorrections, [&] { qav::openDebtCorrections(dm, dialogs, &mainForm); });
    // Each use of this entry creates a new TfmVykdymas child. Its connection prompt returns the
    // typed text and password, or nullopt when the prompt was cancelled.
    mainForm.setHandler(qav::MenuEntry::Execution, [&] {
        qav::TfmVykdymas::Hooks hooks;
        hooks.seams = &orders.seams;
        hooks.chooseConnection = [&](const QString& current) -> std::optional<std::pair<QString, QString>> {
            qav::QtConnectionPrompt prompt(dialogs, &mainForm);
            const auto r = prompt.ask(current);
            if (!r)
                return std::nullopt;
            return std::make_pair(r->text, r->password);
        };
        mainForm.addChild(new qav::TfmVykdymas(dm.db(), dialogs, hooks), qav::MenuEntry::Execution);
    });

    // The orders list and the order window's printouts.
    qav::OrdersListWindows ordersList(dm, dialogs, orders.rules(), &mainForm);
    // The order window's print buttons run the orders list printouts.
    orders.seams.printOrder = [&ordersList] { ordersList.printouts().PrintBtnClick(); };
    orders.seams.printMediaOrders = [&ordersList] { ordersList.printouts().MediaPrintBtnClick(); };
    ordersList.logic().hooks.checkLockPassword = [&dm](const QString& typed) { return qav::LockPassword::check(dm.db(), typed); };
    // orders.seams.selectClient is read at call time, so a handler assigned later is still used.
    // Without one, no client is chosen.
    ordersList.logic().hooks.selectClient = [&orders](const QList<qav::OrderSeams::ClientRow>& rows) {
        return orders.seams.selectClient ? orders.seams.selectClient(rows) : std::nullopt;
    };
    // Each kind gets its own handler. A request is copied field by field into ListInvoiceInput,
    // and a new ListInvoices with a modal preview parented to the main form runs it.
    auto listInvoice = [&dm, &dialogs, &mainForm, &ordersList](qav::ListInvoiceKind kind) {
        return [&dm, &dialogs, &mainForm, &ordersList, kind](const qav::OrdersListReportRequest& r) {
            qav::ListInvoiceInput in;
            in.criteria = r.criteria;
            in.report = {r.mediaId, r.mediaText, r.skTipas};
            in.page = {r.invoiceDate, r.paymentMethod, r.receipt, r.typedNumber, r.overwriteOrderNumbers};
            in.lastFilter = r.lastFilter;
            in.listOrderIds = r.listOrderIds;
            in.currentOrderId = r.currentOrderId;
            qav::ListInvoiceHooks hooks;
            // The list window may not exist, so both hooks do nothing without one.
            hooks.showFirstTab = [&ordersList] {
                if (ordersList.window())
                    ordersList.window()->pages()->setCurrentIndex(0);
            };
            hooks.showStatement = [&ordersList](const QString& text) {
                if (ordersList.window())
                    ordersList.window()->showReportStatement(text);
            };
            qav::ListInvoices(dm.db(), dialogs, qav::modalInvoicePreview(&mainForm), hooks).run(kind, in);
        };
    };
    qav::fillListReportSlots(
        ordersList.reports, [&dm]() -> qav::Database& { return dm.db(); }, dialogs, &mainForm, [&ordersList](const QString& text) {
            if (ordersList.window())
                ordersList.window()->showReportStatement(text);
        });
    // These are assigned after fillListReportSlots, so they replace whatever it stored under these
    // keys.
    ordersList.reports.byType[5] = listInvoice(qav::ListInvoiceKind::Partner);
    ordersList.reports.byType[6] = listInvoice(qav::ListInvoiceKind::PartnerByFact);
    ordersList.reports.byType[7] = listInvoice(qav::ListInvoiceKind::Client);
    mainForm.setHandler(qav::MenuEntry::Orders, [&ordersList, &mainForm] {
        // A null window from createWindow adds nothing.
        if (qav::TfmUzsakymaiList* w = ordersList.createWindow(nullptr))
            mainForm.addChild(w, qav::MenuEntry::Orders);
    });
    qav::wireOrdersListOpener(ordersList, [&mainForm](QWidget* w) { mainForm.addChild(w, qav::MenuEntry::Orders); });
    orders.seams.attachedDocuments = [](int kind, qint64 id) -> std::optional<int> { return qav::OpenAttachedDocuments(kind, id); };

    // The guarded pointer turns null if the splash is deleted elsewhere, which makes the later
    // deletes harmless.
    QPointer<qav::TfmSplash> splash = new qav::TfmSplash;
    splash->show();
    splash->setProgress(5);

    std::unique_ptr<qav::Database> db;
    {
        // The prompt is destroyed as soon as the connection attempt is over.
        qav::QtConnectionPrompt prompt(dialogs);
        db = qav::StartUp::openConnection(dialogs, prompt);
    }
    // With no connection, the program exits with 0.
    if (!db) {
        delete splash;
        return 0;
    }
    dm.setDatabase(std::move(db));

    int tag = 0;
    {
        qav::TfmLogin login(dm, dialogs);
        login.exec();
        tag = login.tag();
    }
    if (tag != 2) {
        delete splash;
        return 0;
    }

    // The wait cursor and splash progress cover the time until the main form shows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    splash->setProgress(45);
    splash->setProgress(80);
    // From here on, the shared dialogs open over the main form.
    dialogs.setParent(&mainForm);
    mainForm.setSplash(splash);
    // The queued connection lets the finished signal's handlers return before the event loop
    // stops.
    QObject::connect(&mainForm, &qav::TMainForm::finished, &app, &QApplication::quit, Qt::QueuedConnection);
    // A window with a stored placement opens as placed. Otherwise it opens maximized.
    if (mainForm.placed())
        mainForm.show();
    else
        mainForm.showMaximized();
    const int rc = app.exec();
    delete splash; // still open when the start of the main window failed
    return rc;
}
