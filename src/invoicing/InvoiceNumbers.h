#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace qav {

class Database;
class Dialogs;

// The question asked before an invoice uses a new number.
inline const QString kAskUseInvoiceNumber = QStringLiteral("Ar spausdinsit sąskaitą? Jei ne,  nebus panaudotas sąskaitos numeris... ");
// The number text of an invoice printed without a number; never logged.
inline const QString kNoInvoiceNumber = QStringLiteral("B/N");

// n padded with leading zeros to `digits` (4 to 8); its plain text when it is longer.
// Any other digit count gives the empty text.
QString FormatInvoiceNumber(int digits, qint64 n);

// "Serija " + series + "  Nr.  " + padded: printed on the invoice.
QString InvoiceNumberLine(const QString& series, const QString& padded);
// trimmed series + " " + padded: logged and compared in the VAT invoice log.
QString InvoiceNumberText(const QString& series, const QString& padded);
// "Nr. " + padded: printed when taking the number failed.
QString InvoiceFallbackLine(const QString& padded);

// The digit count of printed numbers (db_info.sask_sud_sk); 0 when it is not set.
int InvoiceNumberDigits(Database& db);

// Takes the next invoice number from the shared counter in one step; the counter keeps
// the next free number (a null counter counts as 1). Numbers are never given back.
int TakeInvoiceNumber(Database& db);

// The number an invoice prints under, and how it got it.
struct InvoiceNumber {
    int number = 0;    // N
    QString padded;    // P
    QString line;      // the number line; empty without a number
    QString text = kNoInvoiceNumber; // the number text
    bool taken = false;  // drawn from the counter just now
    bool failed = false; // taking it failed: the line is the fallback line
};

// Decides the number of an invoice. A typed number (not blank) is reused: no question,
// the counter is untouched. Otherwise `confirm` is asked kAskUseInvoiceNumber: Yes takes a
// number from the counter; No leaves the invoice without a number (empty line, "B/N").
// A database failure while reading the digit count or taking the number leaves the
// fallback line and keeps the number text `number` had before. A typed text that is not a whole number throws DbError.
void ChooseInvoiceNumber(Database& db, const QString& series, const QString& typedNumber,
                         const std::function<bool(const QString&)>& confirm, InvoiceNumber& number);
// The same, asking the user.
void ChooseInvoiceNumber(Database& db, Dialogs& dialogs, const QString& series, const QString& typedNumber,
                         InvoiceNumber& number);

// Writes a printed invoice to the VAT invoice log once per number text: "B/N" is never
// logged, and a number text already logged is not logged again. listOrderIds are the
// orders of the orders list in list order; the first fifteen are logged, "0" for the rest.
// The employee is CurrentUser. Returns true when a row was written; failures throw DbError.
bool LogVatInvoice(Database& db, qint64 orderId, qint64 buyerId, double amount, const QDateTime& date,
                   const QString& numberText, const QString& comment, const QList<qint64>& listOrderIds);

} // namespace qav
