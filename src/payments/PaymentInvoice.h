#pragma once
#include "invoicing/InvoiceIssue.h"
#include "invoicing/InvoicePreview.h"
#include <QDate>
#include <QList>
#include <QString>

namespace qav {

class Database;
class Dataset;
class Dialogs;

// The invoice panel of the payments window and its choices.
struct PaymentInvoiceRequest {
    qint64 partnerChoice = 0; // "Partneris" drop-down; 0 or less = none
    bool repeat = false;      // "Kartoti sąsk."
    QDate invoiceDate;        // "Sąsk. data"
    int method = 1;           // "Mok. būdas": index of PaymentMethodChoices()
    QString receipt;          // "Kvitas"
};

// "Sąskaita" / "Spausdinti sąskaitą": one invoice for the chosen rows of the payments
// list (`chosenRows`: positions in the list, in list order; the last one is the current
// row). Nothing happens while the list is closed.
//   - partner: the drop-down's, else the first chosen row's (above 0), else none; the
//     buyer is the partner, or without one the client of the current row;
//   - a chosen row with an invoice number (blank counts as none) while not repeating:
//     kInvoiceAlreadyIssued (warning), no number taken;
//   - chosen rows of more than one buyer (rows of another partner or of none under a
//     partner, several clients without one): kMixedBuyers (error);
//   - no chosen payment left: kNothingLeftToPrint (warning);
//   - the partner's contract check when its taikytiAN is 1 (informs only); each line's
//     agency discount is that of the partner of the payment's own order;
//   - a fresh invoice: IssueInvoice asks kAskUseInvoiceNumber; Yes takes the number,
//     stamps exactly the chosen payments and adds the number line to each of their orders'
//     remarks (once per order) in one transaction, then previews; No previews without a
//     number and writes nothing; any failure rolls back and shows no preview;
//   - repeating: the chosen rows must all carry the current row's number
//     (kRepeatNeedsOneInvoice otherwise); the invoice shows that row's stored series,
//     number, date, payment method and receipt; nothing is written.
// Returns the issue's outcome (Reused for a repeat; Failed when it stopped).
IssueOutcome InvoiceChosenPayments(Database& db, Dialogs& dialogs, const Dataset& list, const QList<int>& chosenRows,
                                   const PaymentInvoiceRequest& request, const InvoicePreview& preview);

inline const QString kNothingLeftToPrint = QStringLiteral("Nebėra ką spausdinti....");
inline const QString kMixedBuyers = QStringLiteral(
    "Pasirinktos įmokos priklauso skirtingiems mokėtojams: vienoje sąskaitoje gali būti tik vieno kliento arba vieno "
    "tarpininko įmokos.");
inline const QString kRepeatNeedsOneInvoice = QStringLiteral(
    "Kartojant sąskaitą visos pasirinktos įmokos turi turėti tą patį sąskaitos numerį.");

} // namespace qav
