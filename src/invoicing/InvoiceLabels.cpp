/*
 * Builds the text blocks of an invoice printout: the long date line, the payment terms line, the
 * buyer fields of InvoiceLabels and the company details read from the single db_info row. The
 * setters store ready-made strings in the labels struct, so the layout code only copies them onto
 * bands. CompanyDetails::load looks each column up by name, so a missing or null column leaves its
 * field empty instead of failing.
 */
#include "invoicing/InvoiceLabels.h"
#include "data/Database.h"
#include "data/Format.h"
#include "data/RowStore.h"

namespace qav {

QString LongDateLine(const QDate& d)
{
    // Indexed by month - 1. Each name has a space on both sides, so with " m." before it and "
    // mėn. " after it the line holds two spaces after the month; e.g. 2023-03-14 gives "2023 m.
    // kovo  mėn. 14 d. ".
    static const QString months[12] = {
        QStringLiteral(" sausio "),   QStringLiteral(" vasario "),   QStringLiteral(" kovo "),
        QStringLiteral(" balandžio "), QStringLiteral(" gegužės "),   QStringLiteral(" birželio "),
        QStringLiteral(" liepos "),   QStringLiteral(" rugpjūčio "), QStringLiteral(" rugsėjo "),
        QStringLiteral(" spalio "),   QStringLiteral(" lapkričio "), QStringLiteral(" gruodžio "),
    };
    // An invalid date gives an empty line instead of looking up a month in the table.
    if (!d.isValid())
        return {};
    return QString::number(d.year()) + QStringLiteral(" m.") + months[d.month() - 1] + QStringLiteral(" mėn. ")
        + QString::number(d.day()) + QStringLiteral(" d. ");
}

QString PaymentTermsLine(int paymentMethod)
{
    switch (paymentMethod) {
    case 0: return QStringLiteral("Mokėjimo sąlygos: GRYNAIS, AP Ser. Nr. DB100188");
    case 1: return QStringLiteral("Mokėjimo sąlygos: PAVEDIMU");
    case 2: return QStringLiteral("Mokėjimo sąlygos: PINIGŲ PRIĖMIMO KVITAS");
    default: return {};
    }
}

void InvoiceLabels::setDate(const QDate& d)
{
    longDateLine = LongDateLine(d);
    shortDateLine = formatShortDate(d);
}

void InvoiceLabels::setReceipt(const QString& receipt)
{
    const QString r = receipt.trimmed();
    receiptLine = r.isEmpty() ? QString() : QStringLiteral("Kvitas: ") + r;
}

void InvoiceLabels::setBuyer(const QString& pavadinimas, const QString& adresas, const QString& miestas, int tipas,
                             const QString& kodas, const QVariant& pvmkodas, const QVariant& saskaita, const QVariant& bankas)
{
    buyerName = pavadinimas;
    buyerAddress = adresas + u' ' + miestas;
    buyerCodeLine = (tipas == 0 ? QStringLiteral("A/k: ") : QStringLiteral("Įmonės kodas: ")) + kodas;
    buyerVatCodeLine.clear();
    // A null VAT code reads as empty. The line needs tipas 1 and more than one character after
    // trimming, so a one-character value such as "-" prints no VAT line.
    const QString vat = pvmkodas.isNull() ? QString() : pvmkodas.toString().trimmed();
    if (tipas == 1 && vat.size() > 1)
        buyerVatCodeLine = QStringLiteral("PVM mok. kodas: ") + vat;
    buyerAccount = saskaita.isNull() ? QString() : saskaita.toString().trimmed();
    buyerBank = bankas.isNull() ? QString() : bankas.toString().trimmed();
}

CompanyDetails CompanyDetails::load(Database& db)
{
    CompanyDetails c;
    auto rows = db.query(QStringLiteral("select pavadinimas, adresas, kodas, pvm_kodas, saskaita, bankas, sistema_param1, "
                                        "saskpastaba, db_logo, i2 from db_info"));
    // Without a settings row every text stays empty, vatRate stays 0 and there is no logo.
    if (rows->rowCount() == 0)
        return c;
    auto text = [&](const char* col) {
        const int i = rows->columnIndex(QLatin1String(col));
        return i < 0 || rows->isNull(0, i) ? QString() : rows->value(0, i).toString();
    };
    c.name = text("pavadinimas");
    c.address = text("adresas");
    c.code = text("kodas");
    c.vatCode = text("pvm_kodas");
    c.account = text("saskaita");
    c.bank = text("bankas");
    c.accounts = text("sistema_param1");
    c.note = text("saskpastaba");
    const int logo = rows->columnIndex(QStringLiteral("db_logo"));
    if (logo >= 0 && !rows->isNull(0, logo))
        c.logo.loadFromData(rows->value(0, logo).toByteArray());
    const int vat = rows->columnIndex(QStringLiteral("i2"));
    if (vat >= 0 && !rows->isNull(0, vat))
        c.vatRate = rows->value(0, vat).toInt();
    return c;
}

} // namespace qav
