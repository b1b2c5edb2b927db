#include "orders/windows/OrdersListWindows.h"
#include "data/Dialogs.h"
#include "orders/OpenOrder.h"
#include "orders/windows/TfmPasswd.h"
#include "orders/windows/TfmUzsakymaiList.h"
#include "ui/windows/ReportPreview.h"

namespace qav {

OrdersListWindows::OrdersListWindows(TDM& dm, Dialogs& dialogs, OrderRules& rules, QWidget* parent) : m_dialogs(dialogs)
{
    m_listDialogs = std::make_unique<PasswdDialogs>(dialogs, parent);
    m_logic = std::make_unique<OrdersList>(dm, *m_listDialogs, &rules);
    m_logic->hooks.openOrder = [](qint64 id) { OpenOrder(id); };
    m_printouts = std::make_unique<OrderPrintouts>(dm, dialogs, [parent](const report::Report& r) { report::previewReport(r, parent); });
    Dialogs* d = &dialogs;
    exportList = [d](const Dataset&, const QStringList&) { d->info(OrderSeams::notAvailableText(QStringLiteral("Eksportas į XLS"))); };
}

OrdersListWindows::~OrdersListWindows()
{
    delete m_window.data();
}

TfmUzsakymaiList* OrdersListWindows::createWindow(QWidget* parent)
{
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
