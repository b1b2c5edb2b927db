/*
 * Owns the orders list logic, its dialogs and the order printouts, and makes the list window on
 * demand. Orders opened from the list go through the program-wide OpenOrder, and printouts are
 * shown in a report preview. The spreadsheet export writes a file named by time and then opens it.
 */
#include "orders/windows/OrdersListWindows.h"
#include "data/Dialogs.h"
#include "orders/OpenOrder.h"
#include "orders/windows/TfmPasswd.h"
#include "orders/windows/TfmUzsakymaiList.h"
#include "ui/windows/ReportPreview.h"
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace qav {

OrdersListWindows::OrdersListWindows(TDM& dm, Dialogs& dialogs, OrderRules& rules, QWidget* parent) : m_dialogs(dialogs)
{
    m_listDialogs = std::make_unique<PasswdDialogs>(dialogs, parent);
    m_logic = std::make_unique<OrdersList>(dm, *m_listDialogs, &rules);
    m_logic->hooks.openOrder = [](qint64 id) { OpenOrder(id); };
    m_printouts = std::make_unique<OrderPrintouts>(dm, dialogs, [parent](const report::Report& r) { report::previewReport(r, parent); });
    Dialogs* d = &dialogs;
    // The program names the file in its own folder and opens it with the desktop's
    // spreadsheet program (no shell involved).
    exportList = [d](const Dataset& ds, const QStringList&) {
        // The file goes to an eksportas folder under the application data location and is named by
        // the current time to the second.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/eksportas");
        if (!QDir().mkpath(dir)) {
            d->error(QStringLiteral("Nepavyko sukurti aplanko ") + dir);
            return;
        }
        const QString path =
            dir + QStringLiteral("/Uzsakymai_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx");
        OrdersList::exportList(ds, path);
        // If no program opens the file, its saved path is shown instead.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            d->info(QStringLiteral("Failas išsaugotas: ") + path);
    };
}

OrdersListWindows::~OrdersListWindows()
{
    // m_window is a QPointer, so it is null once the window is gone, and deleting it then does
    // nothing.
    delete m_window.data();
}

TfmUzsakymaiList* OrdersListWindows::createWindow(QWidget* parent)
{
    // Only one window exists at a time; the QPointer clears when that window is destroyed, which
    // allows a new one.
    if (m_window)
        return nullptr;
    m_window = new TfmUzsakymaiList(*m_logic, reports, *m_listDialogs,
                                    [this](const Dataset& ds, const QStringList& hidden) {
                                        if (exportList)
                                            exportList(ds, hidden);
                                    },
                                    parent);
    return m_window;
}

} // namespace qav
