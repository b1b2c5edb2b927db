#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace qav {

class Dataset;
class OrderRules;

// The payment plan of the current order (table imokos through ImokosTB), the operations
// of the order window's page "Apmokėjimas, Kita" and the order's payment state.
// Works on the current order of OrderRules; asks the user through its Dialogs.
class PaymentPlan {
public:
    explicit PaymentPlan(OrderRules& rules) : m_rules(rules) {}

    // One placement date of the order (udatos_view), in the order the plan reads them:
    // by detail type, detail and date.
    struct PlacementDate {
        QDateTime data;
        std::optional<double> kaina, nuolaidap; // empty: none
        QVariant detid, sid, type, place;
    };
    // One payment of a plan.
    struct PlannedPayment {
        QDateTime data;
        double suma = 0;
        double suman = 0;
        int days = 0;
        QVariant detid, sid, type;
        QString text;
        bool managerSeries = false; // takes the order manager's invoice series
    };
    // The plan without the database: one payment per detail and calendar month, the
    // last of which takes what remains of the order's amount and discount (a plan
    // without dates is that one payment, dated zero). Discounts under 0.1 become 0.
    static std::vector<PlannedPayment> plan(const std::vector<PlacementDate>& dates, double orderSum, double orderDiscount,
                                            bool otherManager);

    // Declares ImokosTB's calculated `nuolaidap`, its display formats and its events.
    // Called by OrderRules::attach.
    static void attachEvents(OrderRules& rules);
    void ImokosTBAfterInsert(Dataset& ds);
    void ImokosTBBeforePost(Dataset& ds);
    void ImokosTBCalcFields(Dataset& ds);

    // Builds one payment per detail and calendar month from the order's dates; asks
    // before replacing existing payments. Deleting and recreating is one transaction.
    void CalcImokosClick();
    // Menu "Perkurti įmokas": the notice, then the plan.
    void rebuildPlan();

    // The payment method list changed to `method` on the current payment.
    void changePaymentMethod(int method);
    // "Sumokėta": marks the current payment paid (every payment with "Sąsk. visoms
    // įmokoms"), then refreshes the payment state keeping the current row.
    void markPaid();
    // Menu "Nemokėta" is enabled only while this holds.
    bool canMarkUnpaid();
    void markUnpaid();
    // "Ištrinti įmokas?": the invoice numbers go to the order's notes, then the payments go.
    void deletePayments();
    // "Įrašyti" on the payments page (errors ignored).
    void savePayment();
    // "Kartoti sąsk." ticked or cleared; returns the box's resulting state.
    bool repeatInvoiceToggled(bool checked);
    // "Sąsk. visoms įmokoms" ticked or cleared.
    void invoiceAllToggled(bool checked);

    // The order's Sumoketa, saskaita_isspausdinta and kvitas from its payments. With
    // keepCurrentRow false the payments are left at their last row.
    void Keiciam_uzsakymo_statusa(bool keepCurrentRow = true);

    // Sets the payment method of every payment of the order, each saved.
    void setMethodOnAll(int method);

private:
    void markCurrentPaid(double vat);
    OrderRules& m_rules;
};

} // namespace qav
