#pragma once
#include "orders/OrderSeams.h"
#include <QString>
#include <functional>

namespace qav {

class OrderRules;

// The order window's own steps that the order logic (OrderSteps, PaymentPlan) does not
// cover: showing the window, the client search and the client cards, new, edited and
// deleted details, and the main window's "Naujas užsakymas". Widget-free: it works on the
// shared datasets through OrderRules and asks the user through its Dialogs.
class OrderWindowLogic {
public:
    // What the order window does when asked; any may stay empty.
    struct Hooks {
        std::function<void()> showDetailWindow; // the detail window, modal; returns when closed
    };

    OrderWindowLogic(OrderRules& rules, OrderSeams& seams) : m_rules(rules), m_seams(seams) {}

    Hooks hooks;

    // "Užsakymas" or "Užsakymas. Unikalus Nr.: " + the order id.
    QString caption();
    // Showing the window: the invoice period becomes the current month, the first page
    // and the current detail's preview page are shown.
    void showing();
    // "Užsakymas", "Sąskaita" and "Media" are open to the user (not to level 0).
    static bool printingAllowed();
    // The client box's hint: "Kliento kodas: " + the client's code.
    QString clientHint() const;

    // Enter in the client box: the typed text finds the clients (not partners) whose name
    // contains it. One match is taken, several go to the client selection, none changes
    // nothing. Returns true when a client was taken.
    bool searchClient(const QString& typed);
    // The new-client button (and Ctrl+Enter): the client card on a new client named by
    // the client box; a client saved there becomes the order's client.
    void newClient();
    // Double-click in the client box / the label "Klientas": the order's client card.
    void openOrderClient();
    // The label "Agentūra": the partner's card.
    void openPartner();

    // "Naujas įrašas": a new detail with the order's values, in the detail window.
    // Returns false when no detail was started.
    bool newDetail();
    // "Koreguoti" and a double-click on the details grid.
    void editDetail();
    // "Ištrinti": the current detail and its dates, after the question. Returns true
    // when the detail was deleted.
    bool deleteDetail();

    // After the window's closing rules let it close: a change still pending on a saved
    // order (its notes, say, on an order without details) is saved, not dropped.
    void savePendingOrder();

    // The main window's "Naujas užsakymas": an empty order with a new row, then the order
    // window (OrderRules hook showOrderWindowModal).
    void newOrder();

    static const QString kNoClient;
    static const QString kDeleteDetailQuestion;

private:
    void takeClient(const OrderSeams::ClientRow& row);
    QList<OrderSeams::ClientRow> findClients(const QString& where, const QString& param, const QVariant& value);
    void zeroEmptyOfferedDiscount();
    OrderRules& m_rules;
    OrderSeams& m_seams;
};

} // namespace qav
