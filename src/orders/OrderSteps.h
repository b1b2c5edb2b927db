#pragma once

namespace qav {

class Database;
class Dataset;
class OrderRules;

// The order-level steps of the order window, on the current order of OrderRules.
class OrderSteps {
public:
    explicit OrderSteps(OrderRules& rules) : m_rules(rules) {}

    // Leaving the client box: the client's debt against the credit terms; sets or clears
    // the cash-only flag of the window state.
    void creditCheck();
    // "Perskaičiuoti ": totals the order from its details, builds a missing payment plan
    // and gives the details their media order numbers. Silent on a locked order.
    void recalculateOrder();
    // Each detail without a media order number takes the next one of its outlet.
    void giveMediaOrderNumbers();
    // The current detail of `details` takes its outlet's next media order number; the
    // number is taken and saved in one transaction, so a refused save gives it back.
    static void giveMediaOrderNumber(Database& db, Dataset& details);
    // "Forminti". Returns true when the order was formalised (a new order row is then
    // inserted for the next order).
    bool formalise();
    // Closing the order window. Returns false when the window must stay open.
    bool closeWindow();

private:
    OrderRules& m_rules;
};

} // namespace qav
