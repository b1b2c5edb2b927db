#pragma once
#include "invoicing/InvoiceIssue.h"
#include "invoicing/InvoicePreview.h"
#include "orders/OrderListCriteria.h"
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The invoices issued from the orders list ("&Spausdinti" with report types 5, 6, 7):
// one line per detail type over the details (or publication days) that match the list's
// criteria. The orders list window fills ListInvoiceInput from its controls and calls
// the operation; all questions go through Dialogs, the printout through InvoicePreview.
namespace qav {

class Database;
class Dialogs;
struct CurrentUserInfo;

enum class ListInvoiceKind {
    Partner = 5,       // "Sąskaita partneriui": by details; may be marked on the orders
    PartnerByFact = 6, // "Sąskaita partn. pgl faktą": by publication days
    Client = 7,        // "Sąskaita klientui"
};

// The page "Bendra informacija" of the reports tab.
struct ListReportChoice {
    qint64 mediaId = 0;  // "Pasirinkite media"; 0 = none
    QString mediaText;   // the media box's text
    int skTipas = 3;     // 0 "Skelbimai" … 3 "Bendrai" … 5 "Reklama+Papild.paslaugos"
};

// The page "Sąsk. partneriui".
struct ListInvoicePage {
    QDate date;                       // "Sąskaitos data:"; invalid = not a date
    int paymentMethod = 1;            // "Mok. būdas": 0 Grynais, 1 Pavedimu, 2 Pinigų priėmimo kvitas
    QString receipt;                  // "Kvito Nr.:"
    QString typedNumber;              // "Spausdinamos/ spausdintos sąskaitos Nr.:"
    bool overwriteOrderNumbers = false; // "Perrašyti sąsk. Nr. užsakymuose"
};

// Everything a list invoice reads from the orders list.
struct ListInvoiceInput {
    OrderListCriteria criteria;
    ListReportChoice report;
    ListInvoicePage page;
    std::optional<OrderListFilter> lastFilter; // none: never searched, or cleared by a bulk lock
    QList<qint64> listOrderIds;                // PaieskaTB's rows in list order
    std::optional<qint64> currentOrderId;      // PaieskaTB's current row
};

// One invoice line (one detail type).
struct ListInvoiceLine {
    QString turinys;
    int detalesTipas = 0;
    double suma = 0;
    std::optional<double> nuolaidap, nuolaidalt; // none prints empty
    double anlt = 0, sumat = 0, mokesciaip = 0, mokesciailt = 0, sumag = 0;
};

// The statement that sums the matching rows by detail type, with its bound values.
struct ListInvoiceStatement {
    QString sql;
    Params params;
};
ListInvoiceStatement BuildListInvoiceStatement(ListInvoiceKind kind, const ListInvoiceInput& in, const CurrentUserInfo& user);

// The lines: the statement's sums, then per line the content text and the arithmetic of
// the kind, each step rounded to four decimals. taikytiAN is the partner's flag (kinds
// 5 and 6); vatRate is db_info.i2 as an integer.
std::vector<ListInvoiceLine> ComputeListInvoiceLines(Database& db, ListInvoiceKind kind, const ListInvoiceInput& in,
                                                     const CurrentUserInfo& user, int taikytiAN, int vatRate);

// The content text of a detail type: with a media name M, M + ".Už skelbimus " (kinds 7
// and 6) or M + ". Už skelbimus " (kind 5); then the period when "Intervalas" is on;
// 300 characters at most.
QString ListInvoiceLineText(ListInvoiceKind kind, int detalesTipas, const ListInvoiceInput& in);

// Recomputes and stores the partner's agency discount of every detail (kind 5) or
// publication day (kind 6) dated from `from` on, from the contract valid on that date for
// the outlet and the detail type (the lowest contract id when several match). One
// transaction: all six steps or none.
void RefreshAgencyDiscounts(Database& db, ListInvoiceKind kind, qint64 partnerId, const QDate& from);

// The text of the marking: orders of the last search get the invoice.
inline const QString kAskMarkOrders = QStringLiteral("Pažymėti užsakymuose išrašytą sąskaitą?");
inline const QString kNoLastSearch = QStringLiteral(
    "Užsakymų sąraše nėra paieškos rezultato, todėl sąskaita užsakymuose nepažymėta. "
    "Atlikite paiešką ir pažymėkite sąskaitą, nurodę jos numerį.");

// Marks the invoice on the orders of the last search (one statement); without
// overwrite only orders that have no invoice number yet. Returns the orders marked.
qint64 MarkInvoiceOnOrders(Database& db, const OrderListFilter& filter, const ListInvoicePage& page,
                           const QString& series, int number, bool overwrite);

// What the operations tell the orders list window.
struct ListInvoiceHooks {
    std::function<void()> showFirstTab;                  // the list's first tab
    std::function<void(const QString&)> showStatement;   // the invoice page's hidden memo
};

class ListInvoices {
public:
    ListInvoices(Database& db, Dialogs& dialogs, InvoicePreview preview, ListInvoiceHooks hooks = {});

    // The three operations; each returns the issue's outcome (Failed also when it stopped
    // before a number: no client, no lines, …).
    IssueOutcome SaskaitaKlientuiClick(const ListInvoiceInput& in) { return run(ListInvoiceKind::Client, in); }
    IssueOutcome SaskaitaPartneriuiClick(const ListInvoiceInput& in) { return run(ListInvoiceKind::Partner, in); }
    IssueOutcome SaskPartPglFaktasClick(const ListInvoiceInput& in) { return run(ListInvoiceKind::PartnerByFact, in); }
    IssueOutcome run(ListInvoiceKind kind, const ListInvoiceInput& in);

private:
    void memo(const QString& text);
    Database& m_db;
    Dialogs& m_dialogs;
    InvoicePreview m_preview;
    ListInvoiceHooks m_hooks;
};

// Messages of the list invoices.
inline const QString kChooseClient = QStringLiteral("Nurodykite klientą!");
inline const QString kChoosePartner = QStringLiteral("Nurodykite partnerį!");
inline const QString kNoInvoiceDate = QStringLiteral("Nenurodyta sąskaitos data....");
inline const QString kNothingToPrint = QStringLiteral("Nėra ką spausdinti....");

} // namespace qav
