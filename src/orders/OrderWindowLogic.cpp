/*
 * Backs the order window's client and detail actions on the shared datasets held by OrderRules.
 * Client searches go through findClients, and takeClient copies the chosen row into the order and
 * the shared window state. The seams supply the selection and card windows, and any empty seam is
 * skipped. The detail actions open the detail window through a hook and then reload the details,
 * so the grid shows what that window stored. newOrder reopens the order dataset empty, inserts a
 * row and shows the window modally.
 */
#include "orders/OrderWindowLogic.h"
#include "data/SearchPattern.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include <QDateTime>

namespace qav {

using namespace ordval;

const QString OrderWindowLogic::kNoClient = QStringLiteral("Nurodykite klientą ...");
const QString OrderWindowLogic::kDeleteDetailQuestion = QStringLiteral("Ar tikrai norite ištrinti pažymėtą užsakymo įrašą?");

namespace {
bool hasRow(const Dataset& ds)
{
    return ds.isOpen() && ds.recNo() >= 0;
}

bool hasOrder(const Dataset& order)
{
    return hasRow(order) || order.isEditing();
}

void ensureEdit(Dataset& ds)
{
    if (!ds.isEditing())
        ds.edit();
}

// A save whose failure is ignored: a database error or a refused before-post check.
void tryPost(Dataset& ds)
{
    try {
        if (ds.isEditing())
            ds.post();
    } catch (const DbError&) {
    } catch (const Abort&) {
    }
}
} // namespace

QString OrderWindowLogic::caption()
{
    const qint64 id = m_rules.orderId();
    // An unsaved order (id 0) gets the bare title.
    return id > 0 ? QStringLiteral("Užsakymas. Unikalus Nr.: ") + QString::number(id) : QStringLiteral("Užsakymas");
}

void OrderWindowLogic::showing()
{
    const QDate today = QDate::currentDate();
    // The invoice period defaults to the current calendar month, from the 1st to the day before
    // the next month's 1st.
    m_rules.state.invoiceFrom = QDate(today.year(), today.month(), 1);
    m_rules.state.invoiceTo = m_rules.state.invoiceFrom.addMonths(1).addDays(-1);
    const OrderWindowHooks& h = m_rules.hooks;
    if (h.showFirstPage)
        h.showFirstPage();
    const Dataset& d = m_rules.dm().UdetaleTB;
    if (h.showDetailPreview && hasRow(d))
        h.showDetailPreview(eq(number(d, QStringLiteral("detales_tipas")), 0));
}

bool OrderWindowLogic::printingAllowed()
{
    // Level 0 users may not print, just as formalise sends them through the quick path without
    // printouts.
    return CurrentUser().accessLevel != 0;
}

QString OrderWindowLogic::clientHint() const
{
    return QStringLiteral("Kliento kodas: ") + m_rules.state.clientCode;
}

QList<OrderSeams::ClientRow> OrderWindowLogic::findClients(const QString& where, const QString& param, const QVariant& value)
{
    Database& db = m_rules.db();
    // Only the value is bound, so `where` must be fixed text. The rows are ordered by tipas, then
    // by name in the dialect's order.
    auto rows = db.query(
        QStringLiteral("select id,pavadinimas,papildoma_nuolaida, kodas, nuolaida, spec_kaina from klientai where ") + where
            + QStringLiteral(" order by tipas, ") + db.dialect().orderText(QStringLiteral("pavadinimas")),
        {{param, value}});
    QList<OrderSeams::ClientRow> found;
    for (int r = 0; r < rows->rowCount(); ++r) {
        OrderSeams::ClientRow c;
        // The column positions follow the order of the select list.
        c.id = rows->value(r, 0).toLongLong();
        c.name = rows->value(r, 1).toString();
        c.extraDiscount = rows->value(r, 2);
        c.code = rows->value(r, 3).toString();
        c.discount = rows->value(r, 4);
        c.specialPrices = rows->value(r, 5);
        found.append(c);
    }
    return found;
}

bool OrderWindowLogic::searchClient(const QString& typed)
{
    Dataset& order = m_rules.dm().UzsakymasTB;
    if (!hasOrder(order))
        return false;
    // The typed text is a bound value: a quotation mark in a name cannot break the search.
    const QList<OrderSeams::ClientRow> rows =
        findClients(QStringLiteral("tarpininkas=0 and pavadinimas ") + m_rules.db().like() + QStringLiteral(" :t") + likeEscape(),
                    QStringLiteral("t"), likeContains(typed));
    bool taken = false;
    // One match is taken directly, none leaves the order unchanged, and several go to the
    // selection seam.
    if (rows.size() == 1) {
        takeClient(rows.first());
        taken = true;
    } else if (rows.size() > 1 && m_seams.selectClient) {
        const std::optional<int> chosen = m_seams.selectClient(rows);
        // An index outside the shown rows counts as no choice.
        if (chosen && *chosen >= 0 && *chosen < rows.size()) {
            // the client as stored now: the selection dialog can edit it before it is chosen
            const QList<OrderSeams::ClientRow> stored = findClients(QStringLiteral("id=:id"), QStringLiteral("id"), rows.at(*chosen).id);
            // If the chosen client can no longer be read, the row from the search is used.
            takeClient(stored.isEmpty() ? rows.at(*chosen) : stored.first());
            taken = true;
        }
    }
    // This runs even when no client was taken, so an empty offered discount becomes 0 after any
    // search.
    zeroEmptyOfferedDiscount();
    return taken;
}

void OrderWindowLogic::takeClient(const OrderSeams::ClientRow& row)
{
    Dataset& order = m_rules.dm().UzsakymasTB;
    OrderWindowState& st = m_rules.state;
    st.clientName = row.name;
    ensureEdit(order);
    // Only the id, the special prices and the offered discount go into the order; the name, the
    // code and the extra discount stay in the window state.
    order.setValue(QStringLiteral("klientasid"), row.id);
    order.setValue(QStringLiteral("spec_kaina"), row.specialPrices);
    order.setValue(QStringLiteral("nuolaida_siuloma"), row.discount);
    st.clientCode = row.code;
    // An empty or unreadable extra discount becomes 0.
    st.clientExtraDiscount = number(row.extraDiscount).value_or(0);
}

void OrderWindowLogic::zeroEmptyOfferedDiscount()
{
    Dataset& order = m_rules.dm().UzsakymasTB;
    if (!hasOrder(order) || !order.isNull(QStringLiteral("nuolaida_siuloma")))
        return;
    ensureEdit(order);
    order.setValue(QStringLiteral("nuolaida_siuloma"), 0);
}

void OrderWindowLogic::newClient()
{
    if (!m_seams.newClientCard)
        return;
    // The client box text names the new client. An id of 0 from the card leaves the order
    // unchanged.
    const qint64 id = m_seams.newClientCard(m_rules.state.clientName);
    Dataset& order = m_rules.dm().UzsakymasTB;
    if (id > 0 && hasOrder(order)) {
        const QList<OrderSeams::ClientRow> rows = findClients(QStringLiteral("id=:id"), QStringLiteral("id"), id);
        if (!rows.isEmpty())
            takeClient(rows.first());
    }
    zeroEmptyOfferedDiscount();
}

void OrderWindowLogic::openOrderClient()
{
    const Dataset& order = m_rules.dm().UzsakymasTB;
    // An empty or non-positive client id opens nothing; openPartner follows the same rule.
    if (!hasOrder(order) || !gt(number(order, QStringLiteral("klientasid")), 0) || !m_seams.openClientCard)
        return;
    m_seams.openClientCard(order.value(QStringLiteral("klientasid")).toLongLong());
}

void OrderWindowLogic::openPartner()
{
    const Dataset& order = m_rules.dm().UzsakymasTB;
    if (!hasOrder(order) || !gt(number(order, QStringLiteral("partnerisid")), 0) || !m_seams.openClientCard)
        return;
    m_seams.openClientCard(order.value(QStringLiteral("partnerisid")).toLongLong());
}

bool OrderWindowLogic::newDetail()
{
    TDM& dm = m_rules.dm();
    Dataset& order = dm.UzsakymasTB;
    if (!hasOrder(order))
        return false;
    // The order is saved first so the detail can carry its id. A failed save shows up in the
    // client and id tests below.
    tryPost(order);
    if (!gt(number(order, QStringLiteral("klientasid")), 0)) {
        m_rules.dialogs().error(kNoClient);
        return false;
    }
    const qint64 uid = m_rules.orderId();
    if (uid <= 0)
        return false; // the order could not be saved; its error was shown
    Dataset& d = dm.UdetaleTB;
    if (!d.isOpen())
        m_rules.reloadDetails();
    if (!d.isOpen())
        return false;

    const bool partner = gt(number(order, QStringLiteral("partnerisid")), 0);
    // Values set after append override the defaults it applied.
    d.append(); // the detail defaults of the rules
    d.setValue(QStringLiteral("pastaba"), partner ? QStringLiteral("Klientas: ") + m_rules.state.clientName : QString());
    d.setValue(QStringLiteral("uid"), uid);
    for (const char* c : {"simboliai", "detales_tipas", "komisas", "spalvota", "parodymu_sk", "suma", "zsk", "plotis",
                          "aukstis", "plotas"})
        d.setValue(QString::fromLatin1(c), 0);
    d.setValue(QStringLiteral("vieta"), QString());
    d.setValue(QStringLiteral("skelbimas"), QString());
    d.setValue(QStringLiteral("reklama"), QStringLiteral(" "));
    d.setValue(QStringLiteral("nuolaida"), order.value(QStringLiteral("nuolaida_siuloma")));
    d.setValue(QStringLiteral("skyrius"), 1);
    const std::optional<double> vat = m_rules.vatRate();
    // An unreadable VAT rate leaves mokesciai empty rather than 0.
    d.setValue(QStringLiteral("mokesciai"), vat ? QVariant(*vat) : QVariant());
    for (const char* c : {"puslapis1", "puslapis2", "puslapis3"})
        d.setValue(QString::fromLatin1(c), 100);
    // With a partner, the detail is also marked nera_nuolaidu 1, and its note names the client.
    if (partner)
        d.setValue(QStringLiteral("nera_nuolaidu"), 1);

    if (hooks.showDetailWindow)
        hooks.showDetailWindow();
    if (d.isEditing())
        d.cancel(); // the detail window closed without keeping it
    m_rules.reloadDetails();
    return true;
}

void OrderWindowLogic::editDetail()
{
    const Dataset& d = m_rules.dm().UdetaleTB;
    if (!hasRow(d) || !hooks.showDetailWindow)
        return;
    // The id is kept so the same detail can be found again after the reload.
    const QVariant id = d.value(QStringLiteral("id"));
    hooks.showDetailWindow();
    m_rules.reloadDetails();
    m_rules.dm().UdetaleTB.locate(QStringLiteral("id"), id);
}

bool OrderWindowLogic::deleteDetail()
{
    TDM& dm = m_rules.dm();
    Dataset& d = dm.UdetaleTB;
    // A detail without an id has never been saved, so there is nothing to delete.
    if (!hasRow(d) || d.isNull(QStringLiteral("id")))
        return false;
    // Every save of a locked order is refused below level 3; so is this delete.
    if (m_rules.orderLockedForUser()) {
        m_rules.dialogs().warning(OrderRules::kLockedMessage);
        return false;
    }
    if (!m_rules.dialogs().confirm(kDeleteDetailQuestion))
        return false;
    if (d.isEditing())
        d.cancel();
    const QVariant id = d.value(QStringLiteral("id"));
    Database& db = m_rules.db();
    {
        Transaction tx(db);
        // Dates go before their detail, and the commit is reached only when both deletes succeed.
        db.exec(QStringLiteral("delete from udatos where did=:id"), {{QStringLiteral("id"), id}});
        db.exec(QStringLiteral("delete from udetale where id=:id"), {{QStringLiteral("id"), id}});
        tx.commit();
    }
    // The details are re-read so the deleted row leaves the grid.
    m_rules.reloadDetails();
    return true;
}

void OrderWindowLogic::savePendingOrder()
{
    Dataset& order = m_rules.dm().UzsakymasTB;
    // Only an edit is posted. An inserted order is left unsaved, and save errors reach the caller.
    if (order.state() == Dataset::State::Edit)
        order.post();
}

void OrderWindowLogic::newOrder()
{
    TDM& dm = m_rules.dm();
    {
        OrderRules::Busy busy(m_rules);
        Dataset& order = dm.UzsakymasTB;
        // The order is reopened on a query for id 0, which matches no saved order, and is then
        // given an inserted row.
        order.close();
        dm.refresh(dm.SkyriusTB);
        dm.ImokosTB.close();
        order.setSql(QStringLiteral("select * from uzsakymas where id=0"));
        order.clearParams();
        order.setUpdateTable(QStringLiteral("uzsakymas"));
        order.open();
        dm.refresh(dm.VadybSelectADS);
        order.insert();
        m_rules.reloadDetails(); // no order id yet: the details and dates close
        m_rules.state.clientName.clear();
        m_rules.state.clientCode.clear();
        m_rules.state.clientExtraDiscount = 0;
        dm.refresh(dm.SkIkNeskTB);
    }
    if (m_rules.hooks.showOrderWindowModal)
        m_rules.hooks.showOrderWindowModal();
}

} // namespace qav
