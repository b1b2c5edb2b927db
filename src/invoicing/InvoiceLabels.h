#pragma once
#include <QDate>
#include <QImage>
#include <QString>
#include <QVariant>

namespace qav {

class Database;

// year + " m." + month name + " mėn. " + day + " d. ": "2024 m. sausio  mėn. 5 d. ".
QString LongDateLine(const QDate& d);

// The payment terms line by payment method: 0 cash, 1 bank transfer, 2 cash receipt;
// other methods print no terms.
QString PaymentTermsLine(int paymentMethod);

// What the invoice operations put on an invoice printout besides its lines; both invoice
// printouts take it.
struct InvoiceLabels {
    QString buyerName;        // printed bold
    QString buyerAddress;     // adresas + " " + miestas
    QString buyerCodeLine;    // "A/k: " or "Įmonės kodas: " + kodas
    QString buyerVatCodeLine; // "PVM mok. kodas: " + pvmkodas, or empty
    QString buyerAccount;
    QString buyerBank;
    QString numberLine;
    QString longDateLine;
    QString shortDateLine;
    QString paymentTermsLine;
    QString receiptLine;      // "Kvitas: " + receipt, or empty
    QString issuerLine;       // position + " " + name

    // Both date lines from the invoice date.
    void setDate(const QDate& d);
    // "Kvitas: " + the trimmed receipt number, or empty when it is blank.
    void setReceipt(const QString& receipt);
    // The buyer block from a client row (klientai): tipas 0 is a person ("A/k: "), any
    // other a company; the VAT code line only for tipas 1 with a VAT code longer than one
    // character; bank account and bank trimmed, empty when null.
    void setBuyer(const QString& pavadinimas, const QString& adresas, const QString& miestas, int tipas,
                  const QString& kodas, const QVariant& pvmkodas, const QVariant& saskaita, const QVariant& bankas);
};

// The company's details printed on invoices (the settings row db_info).
struct CompanyDetails {
    QImage logo;
    QString name;
    QString address;
    QString code;
    QString vatCode;
    QString account;
    QString bank;
    QString accounts; // list of bank accounts, several lines
    QString note;     // additional invoice text, formatted (saskpastaba)
    int vatRate = 0;  // i2, percent

    // Reads the settings row; null columns read as empty.
    static CompanyDetails load(Database& db);
};

} // namespace qav
