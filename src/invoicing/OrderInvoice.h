#pragma once
#include "invoicing/InvoiceIssue.h"
#include "invoicing/InvoicePreview.h"
#include <QVariantMap>
#include <QString>
#include <functional>

namespace qav {

class OrderRules;

// What the order window does for the invoice besides OrderRules' hooks.
struct OrderInvoiceHooks {
    std::function<void()> focusPaymentContent;         // the payment's "turinys" memo
    std::function<void(const QString&)> showStatement; // the window's hidden memo
};

// The order window's "Sąskaita" (SaskaitaBtnClick), also run by formalising: an invoice
// for the current order's payments dated from state.invoiceFrom to state.invoiceTo, one
// line per payment, addressed to the partner when the order says so
// (sask_tarp_klientui = 1 and a partner) or else to the client.
//   - normal run: the payments without an invoice number; Yes to the number question
//     stamps exactly those payments and appends the number to the order's remarks in the
//     one transaction that takes the number (IssueInvoice), then previews;
//   - "Kartoti sąsk." (state.repeatInvoice): the period's payments that carry the current
//     payment's number, printed under that number and its stored series; nothing written.
// The current payment's missing invoice date becomes the order date and is saved, even
// when the number is declined. Afterwards the order is re-read and its payment state
// refreshed, keeping the current payment. Returns the issue's outcome (Failed also when
// it stopped before a number).
IssueOutcome issueClientInvoice(OrderRules& rules, const InvoicePreview& preview, const OrderInvoiceHooks& hooks = {});

// Makes formalising's invoice step (OrderWindowHooks::issueClientInvoice) run this
// operation with the given preview; the order window calls it once when it is built.
void attachClientInvoice(OrderRules& rules, InvoicePreview preview, OrderInvoiceHooks hooks = {});

// The contract messages of the invoice addressed to a partner.
inline const QString kNoPartnerContract = QStringLiteral("Nenurodytos agentūrinės nuolaidos pasirinktam tarpininkui....");
inline const QString kNoAdvertisingRate = QStringLiteral("Nenurodyta agentūrinė nuolaida už reklamą....");
inline const QString kNoAdsRate = QStringLiteral("Nenurodyta agentūrinė nuolaida už skelbimus....");

// Tells (without stopping anything) what the partner's contract found by `sql` (columns
// reklama, skelbimas; the first row counts) lacks: no contract, or no rate for either kind.
void tellPartnerContractGaps(Database& db, const QString& sql, const QVariantMap& params, Dialogs& dialogs);

} // namespace qav
