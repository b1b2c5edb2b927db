#pragma once
#include "data/Busy.h"
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace qav {

class Database;
class Dataset;
class Dialogs;
class TDM;

// What the order window keeps besides the datasets. The logic reads and sets it; the
// window binds its controls to it. One instance lives for the whole run, as the window does.
struct OrderWindowState {
    QString clientName;              // the client box
    QString clientCode;              // client's kodas ("Kliento kodas: " hint)
    double clientExtraDiscount = 0;  // client's papildoma_nuolaida
    // Set at start: until a credit check passes, formalising demands payment documents.
    bool cashOnly = true;
    double paidTotal = 0;            // working sum of the payments' sumoketa_suma
    bool openedForExisting = false;  // set by OpenOrder while the window is shown
    bool quickFormalise = false;     // "Greitas form."
    bool repeatInvoice = false;      // "Kartoti sąsk."
    bool invoiceAllPayments = false; // "Sąsk. visoms įmokoms"
    QDate invoiceFrom, invoiceTo;    // "Sąskaita spausdinama už laikotarpį:"
    bool formaliseEnabled = true;    // "Forminti"
    bool newDetailEnabled = true;    // "Naujas įrašas"
    bool deleteEnabled = true;       // "Ištrinti"
};

// What the windows and the printouts do when the logic asks. Any may stay empty: the
// logic then goes on without it.
struct OrderWindowHooks {
    std::function<bool()> orderWindowShowing;
    std::function<void()> showOrderWindowModal;      // OpenOrder; returns when closed
    std::function<void()> prepareOrderWindow;        // the window's show step (after formalising)
    std::function<void(bool classifiedAd)> showDetailPreview; // "Skelbimas" or "Reklama"
    std::function<void()> showFirstPage;             // "Bendra dalis"
    std::function<void()> showPaymentsPage;          // "Apmokėjimas, Kita"
    std::function<void()> focusInvoiceDate;          // the current payment's "Išrašyta"
    std::function<void()> printOrder;                // order sheet
    std::function<void()> issueClientInvoice;        // client invoice from the order window
    std::function<void()> printMediaOrders;          // media order sheets
    std::function<void(const QDate&)> showCalendarMonth; // detail window's calendar
    std::function<void(bool busy)> setBusy;          // wait cursor on/off
};

// The rules attached to the shared order datasets of the data module (UzsakymasTB,
// UdetaleTB, UdataTB, ImokosTB): defaults, numbering, locks, the detail check, chained
// reloading and calculated columns; and opening an order by id. The order logic
// (OrderSteps, PaymentPlan, DetailDates, pricing) works through one instance of it.
class OrderRules {
public:
    OrderRules(TDM& dm, Dialogs& dialogs);
    ~OrderRules();
    OrderRules(const OrderRules&) = delete;
    OrderRules& operator=(const OrderRules&) = delete;

    // Declares the calculated columns and sets the events. The datasets must be closed.
    void attach();
    void detach();

    TDM& dm() { return m_dm; }
    Dialogs& dialogs() { return m_dialogs; }
    Database& db();

    OrderWindowState state;
    OrderWindowHooks hooks;

    // ---- events ----
    void UzsakymasTBAfterInsert(Dataset& ds);
    void UzsakymasTBBeforePost(Dataset& ds);
    // A new order's number (modes 0 and 1) is written with the order itself: the
    // order, the counter and the number are saved together or not at all.
    void UzsakymasTBAfterWrite(Dataset& ds);
    void UzsakymasTBAfterPost(Dataset& ds);
    void UzsakymasTBAfterScroll(Dataset& ds);
    void UzsakymasTBCalcFields(Dataset& ds);
    void UdetaleTBAfterInsert(Dataset& ds);
    void UdetaleTBBeforePost(Dataset& ds);
    void UdetaleTBAfterScroll(Dataset& ds);
    void UdetaleTBCalcFields(Dataset& ds);
    void UdataTBBeforePost(Dataset& ds);

    // Loads the order, its payments and its client's header data, then shows the
    // order window (hook). Nothing for an id below 1.
    void OpenOrder(qint64 orderId);
    // Loads the order and its payments without a window and refreshes its payment state.
    void ReloadOrder(qint64 orderId);

    // ---- shared helpers of the order logic ----
    // The current order is locked and the user's level is below 3.
    bool orderLockedForUser();
    // The current order's id; 0 when there is none (or it is not saved yet).
    qint64 orderId();
    // The settings row (InfoTB), opened when closed.
    Dataset& settings();
    // db_info.i2; nullopt when it cannot be read.
    std::optional<double> vatRate();
    // Re-reads the details of the current order (the order's reload rule).
    void reloadDetails();
    // Re-reads the dates of the current detail.
    void reloadDates();
    // Reopens ImokosTB on the order's payments.
    void reloadPayments(qint64 orderId);

    // Message texts.
    static const QString kLockedMessage;

    // Wait cursor for the scope of one operation (through hooks.setBusy).
    class Busy : public BusyGuard {
    public:
        explicit Busy(OrderRules& r) : BusyGuard(r.hooks.setBusy) {}
    };

private:
    void loadOrder(qint64 id);
    TDM& m_dm;
    Dialogs& m_dialogs;
    bool m_attached = false;
    // The number the last save gave the order (empty: none), and whether it came from
    // the counter; read by the after-post checks once the save is committed.
    QString m_numberGiven;
    bool m_numberFromCounter = false;
};

// Values under the orders' empty-value rule: an empty value is below any number and
// equal only to another empty value; nothing here throws.
namespace ordval {
// The number, or nullopt for an empty or unreadable value.
std::optional<double> number(const QVariant& v);
std::optional<double> number(const Dataset& ds, const QString& column);
// The number, or `fallback` for an empty or unreadable value.
double numberOr(const Dataset& ds, const QString& column, double fallback);
bool eq(const std::optional<double>& v, double x);
bool gt(const std::optional<double>& v, double x);
bool lt(const std::optional<double>& v, double x);
// Trimmed of spaces and control characters at both ends.
QString trimmed(const QString& s);
// The text of a column trimmed; empty for an empty value.
QString text(const Dataset& ds, const QString& column);
} // namespace ordval

} // namespace qav
