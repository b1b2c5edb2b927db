/*
 * Fills the order windows' seams with lambdas that open windows from other parts: client
 * selection, client cards, the media list and the order invoice. Each lambda captures pointers to
 * the data module, the dialogs and the order or detail window, so those objects must outlive the
 * seams. The client card lambdas look up the client rules attached to the data module when they
 * are called, not when they are wired. The same preview and hooks serve both the invoice button
 * and formalising's invoice step.
 */
#include "app/windows/OrderSeamsWiring.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/TDM.h"
#include "invoicing/OrderInvoice.h"
#include "invoicing/windows/InvoicePreviewDialog.h"
#include "orders/OrderRules.h"
#include "orders/windows/OrderWindows.h"
#include "orders/windows/TfmDetale.h"
#include "orders/windows/TfmUzsakymas.h"
#include "reference/ClientRules.h"
#include "reference/windows/TfmKliento_Korta.h"
#include "reference/windows/TfmMediaList.h"
#include "reference/windows/TfmSelectKlientas.h"
#include <QLineEdit>

namespace qav {

namespace {

ClientRules& clientRules(TDM& dm)
{
    // Looked up on each call, so rules attached after wiring are still found; with none attached
    // the card fails with DbError.
    ClientRules* rules = ClientRules::attachedTo(dm);
    if (!rules)
        throw DbError(QStringLiteral("Kliento kortelė neprieinama."));
    return *rules;
}

// The selection dialog works on a dataset of the found clients; the order logic wants
// the index of the chosen one among its own rows, found again by id.
std::optional<int> selectClient(TDM& dm, Dialogs& dialogs, QWidget* parent, const QList<OrderSeams::ClientRow>& rows)
{
    // No rows means nothing to choose, so neither a query nor a dialog runs.
    if (rows.isEmpty())
        return std::nullopt;
    Dataset found(&dm.db(), QStringLiteral("RastiKlientai"));
    QStringList marks;
    for (int i = 0; i < rows.size(); ++i) {
        // Each id gets its own named parameter, as in ":id0, :id1", so the in-list is bound, not
        // spliced into the SQL text.
        const QString name = QStringLiteral("id%1").arg(i);
        marks << QStringLiteral(":") + name;
        found.setParam(name, rows.at(i).id);
    }
    // The dialect supplies the ordering expression for the name column, so sorting follows the
    // backend.
    found.setSql(QStringLiteral("select id, pavadinimas, kodas from klientai where id in (%1) order by tipas, %2, id")
                     .arg(marks.join(QStringLiteral(", ")), dm.db().dialect().orderText(QStringLiteral("pavadinimas"))));
    found.open();
    if (!TfmSelectKlientas::choose(found, dm, dialogs, parent))
        return std::nullopt;
    // The id is read from the dataset's current row after the dialog and matched back to the
    // caller's rows.
    const qint64 chosen = found.value(QStringLiteral("id")).toLongLong();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).id == chosen)
            return i;
    // A chosen id that is not among the given rows gives no choice, the same as a cancel.
    return std::nullopt;
}

} // namespace

void wireOrderSeams(OrderWindows& orders, TDM& dm, Dialogs& dialogs, InvoicePreview preview)
{
    OrderSeams& s = orders.seams;
    TDM* d = &dm;
    Dialogs* msg = &dialogs;
    TfmUzsakymas* orderWindow = &orders.orderWindow();
    TfmDetale* detailWindow = &orders.detailWindow();

    // The lambdas copy pointers, so each copy of a seam reaches the same data module, dialogs and
    // window.
    s.selectClient = [d, msg, orderWindow](const QList<OrderSeams::ClientRow>& rows) {
        return selectClient(*d, *msg, orderWindow, rows);
    };
    s.openClientCard = [d, orderWindow](qint64 clientId) { TfmKliento_Korta::openClient(clientRules(*d), clientId, orderWindow); };
    s.newClientCard = [d, orderWindow](const QString& name) {
        return TfmKliento_Korta::newClientForOrder(clientRules(*d), name, orderWindow).id;
    };
    s.openMediaList = [d, msg, detailWindow] { TfmMediaList::open(*d, *msg, detailWindow); };

    // Without a preview from the caller, a modal preview over the order window is used.
    if (!preview)
        preview = modalInvoicePreview(orderWindow);
    OrderInvoiceHooks hooks;
    hooks.focusPaymentContent = [orderWindow] { orderWindow->paymentContentBox()->setFocus(); };
    OrderRules* rules = &orders.rules();
    s.issueClientInvoice = [rules, preview, hooks] { issueClientInvoice(*rules, preview, hooks); };
    // Registering the same preview and hooks here gives formalising the same invoice flow as the
    // button.
    attachClientInvoice(*rules, preview, hooks); // formalising's invoice step
}

} // namespace qav
