#pragma once
#include "data/Database.h"
#include <QDate>
#include <QString>

namespace qav {

class Dataset;
class Dialogs;

// "Tik skelbimai ir mod.rekl." / "Tik reklama" / "Nesvarbu"
enum class PaymentDetailKind { AdsAndText, AdvertisingOnly, Any };
// "Tik be sąsk. Nr." / "Tik su sąsk. Nr." / "Nesvarbu"
enum class PaymentInvoiceKind { WithoutNumber, WithNumber, Any };

// The search panel of the payments window ("Įmokų ataskaitos").
struct PaymentSearchCriteria {
    qint64 clientId = 0;   // chosen client; 0 = none
    qint64 partnerId = 0;  // "Partneris"; 0 or less = none
    bool byInvoiceDate = false; // "Ataskaita pagal sąsk.išr. data"
    QDate from, to;
    PaymentInvoiceKind invoiceKind = PaymentInvoiceKind::WithoutNumber;
    QString invoiceNumber;  // "Sąsk. Nr.": a part of the number, matched literally
    PaymentDetailKind detailKind = PaymentDetailKind::Any;
    bool onlyDebts = false; // "Tik skolos": no payment date yet
};

// The payments list statement and the grouped statement (one row per invoice) built
// beside it: the same conditions and the same bound values.
struct PaymentQueries {
    QString conditions; // " and …" fragments with :named values
    QString list;
    QString grouped;
    Params params;
};

// Conditions in this order: client, partner, period (invoice date or payment date),
// invoice kind, invoice number, detail kind, debts only. Nothing typed is part of the
// text. `like` is the database's case-insensitive LIKE (Database::like()).
PaymentQueries BuildPaymentSearch(const PaymentSearchCriteria& c, const QString& like);

// A LIKE pattern matching `text` anywhere, its wildcards and the escape character taken
// literally (use with " ESCAPE '\\'").
QString ContainsPattern(const QString& text);

// Columns of the payments list in grid order with their captions ("Užsak. Nr.", …).
struct PaymentListColumn {
    QString field;
    QString caption;
};
const QList<PaymentListColumn>& PaymentListColumns();

// Makes `list` the payments list: the calculated columns Imokos_statusas,
// Mokejimo_budas and Tarpininkas (the partner's name among the active intermediaries,
// read at every search), captions and display formats. Call once before the first search.
void PreparePaymentList(Dataset& list);

// Runs a search: the list gets the statement and its values and is opened. When it
// cannot be opened: "Atnaujinkite programą....." (warning) and the list stays closed;
// returns false.
bool RunPaymentSearch(Dataset& list, const PaymentQueries& q, Dialogs& dialogs);

inline const QString kUpdateProgram = QStringLiteral("Atnaujinkite programą.....");

// The settings row's VAT rate (db_info.i2, percent); 0 when it is not set.
int VatRate(Database& db);

} // namespace qav
