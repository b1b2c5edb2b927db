/*
 * Formats invoice numbers, decides which number an invoice prints under, and writes printed
 * invoices to the VAT log. ChooseInvoiceNumber reads the digit count, then either takes a number
 * from the shared counter or reuses a typed one. It fills the padded, line and text forms of
 * InvoiceNumber through the small formatting helpers. LogVatInvoice passes the number text and up
 * to fifteen list orders to the server routine.
 */
#include "invoicing/InvoiceNumbers.h"
#include "data/Counters.h"
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/ServerRoutines.h"

namespace qav {

QString FormatInvoiceNumber(int digits, qint64 n)
{
    if (digits < 4 || digits > 8)
        return {};
    // Pads with zeros to the field width: 6 digits and 42 give "000042", while 1234567 at 6 digits
    // prints all seven digits.
    return QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'));
}

QString InvoiceNumberLine(const QString& series, const QString& padded)
{
    return QStringLiteral("Serija ") + series + QStringLiteral("  Nr.  ") + padded;
}

QString InvoiceNumberText(const QString& series, const QString& padded)
{
    return series.trimmed() + u' ' + padded;
}

QString InvoiceFallbackLine(const QString& padded)
{
    return QStringLiteral("Nr. ") + padded;
}

int InvoiceNumberDigits(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("select sask_sud_sk from db_info"));
    return v.isNull() ? 0 : v.toInt();
}

int TakeInvoiceNumber(Database& db)
{
    return takeInvoiceNumber(db);
}

void ChooseInvoiceNumber(Database& db, const QString& series, const QString& typedNumber,
                         const std::function<bool(const QString&)>& confirm, InvoiceNumber& number)
{
    const QString typed = typedNumber.trimmed();
    bool reuse = false;
    int n = 0;
    if (!typed.isEmpty()) {
        bool ok = false;
        n = typed.toInt(&ok);
        // This throws before any database access, so no number is taken for a malformed typed
        // number.
        if (!ok)
            throw DbError(QStringLiteral("\"%1\" nėra sveikasis skaičius.").arg(typed));
        reuse = true;
    } else if (!confirm(kAskUseInvoiceNumber)) {
        number.number = 0;
        number.padded.clear();
        number.line.clear();
        number.text = kNoInvoiceNumber;
        number.taken = false;
        number.failed = false;
        return;
    }
    int digits = 0;
    // Cleared before the try, so a failure while reading the digit count or taking the number
    // leaves taken false.
    number.taken = false;
    try {
        digits = InvoiceNumberDigits(db);
        if (reuse) {
            number.number = n;
        } else {
            number.number = TakeInvoiceNumber(db);
            number.taken = true;
        }
        number.failed = false;
        number.padded = FormatInvoiceNumber(digits, number.number);
        number.line = InvoiceNumberLine(series, number.padded);
        number.text = InvoiceNumberText(series, number.padded);
    } catch (const DbError&) {
        number.failed = true;
        number.padded = FormatInvoiceNumber(digits, number.number);
        number.line = InvoiceFallbackLine(number.padded);
    }
}

void ChooseInvoiceNumber(Database& db, Dialogs& dialogs, const QString& series, const QString& typedNumber,
                         InvoiceNumber& number)
{
    ChooseInvoiceNumber(db, series, typedNumber, [&dialogs](const QString& q) { return dialogs.confirm(q); }, number);
}

bool LogVatInvoice(Database& db, qint64 orderId, qint64 buyerId, double amount, const QDateTime& date,
                   const QString& numberText, const QString& comment, const QList<qint64>& listOrderIds)
{
    if (numberText == kNoInvoiceNumber)
        return false;
    PvmLogasParams p;
    p.draudejasid = buyerId;
    p.vadybininkasid = CurrentUser().userId;
    p.uid = orderId;
    p.suma = amount;
    p.saskaita = numberText;
    p.data = date;
    p.komentaras = comment;
    // There are exactly fifteen slots: list orders after the fifteenth are dropped, and empty
    // slots get "0".
    for (int k = 0; k < 15; ++k)
        p.p[size_t(k)] = k < listOrderIds.size() ? QString::number(listOrderIds[k]) : QStringLiteral("0");
    return add_to_pvm_logas(db, p) > 0;
}

} // namespace qav
