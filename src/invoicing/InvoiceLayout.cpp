/*
 * Places the parts both invoice printouts share onto report bands. addTitle builds one title band
 * with the heading, the number and date lines, and the supplier and buyer blocks side by side;
 * addTail adds the summary bands under the lines plus a page footer. Values arrive ready-made in
 * InvoiceLabels and CompanyDetails. Plain values pass through esc before they go into rich text,
 * and the amount in words is worked out at print time from the sum of the caller's total column.
 */
#include "invoicing/InvoiceLayout.h"
#include "data/Format.h"
#include "invoicing/AmountInWords.h"

namespace qav::invoice_layout {

using report::BandKind;

namespace {

// Escapes HTML and turns every line break into <br>. "\r\n" is replaced first, so a CR LF pair
// becomes one <br> and not two.
QString esc(const QString& s)
{
    QString h = s.toHtmlEscaped();
    h.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    h.replace(u'\n', QStringLiteral("<br>"));
    h.replace(u'\r', QStringLiteral("<br>"));
    return h;
}

// The caption goes in unescaped, so it must already be valid rich text; only the value is escaped.
QString line(const QString& caption, const QString& value)
{
    return caption + QStringLiteral(" ") + esc(value) + QStringLiteral("<br>");
}

} // namespace

QString totalInWords(double total)
{
    double v;
    // If the formatted text cannot be read back, the words are empty.
    if (!parseNumber(formatMask(total, QStringLiteral("#,##0.00")), v))
        return {};
    return AmountInWords(v);
}

report::Band& addTitle(report::Report& r, const InvoiceLabels& labels, const CompanyDetails& company, bool numberBold,
              SupplierBlock supplier)
{
    report::Band& b = r.addBand(BandKind::Title, 46);
    if (!company.logo.isNull())
        b.image(QRectF(0, 0, 63, 16.75), company.logo);
    b.text(QRectF(kWidth - 60, 0, 60, 5), labels.shortDateLine).alignRight().size(9);
    b.text(QRectF(0, 19, kWidth, 8), QStringLiteral("PVM SĄSKAITA FAKTŪRA")).alignCenter().bold().size(14);
    b.text(QRectF(0, 27.5, kWidth, 5), labels.numberLine).alignCenter().bold(numberBold).size(10);
    b.text(QRectF(0, 32.5, kWidth, 5), labels.longDateLine).alignCenter().size(9);

    QString sup = QStringLiteral("<b>Paslaugos tiekėjas:</b><br><b>") + esc(company.name) + QStringLiteral("</b><br>");
    sup += line(QStringLiteral("Adresas:"), company.address);
    // The bank-account variant puts account and bank between the address and the code. The
    // accounts-list variant adds the list at the end, and only when it is not blank.
    if (supplier == SupplierBlock::WithBankAccount) {
        sup += line(QStringLiteral("Ats. sąskaitos nr.:"), company.account);
        sup += line(QStringLiteral("Bankas:"), company.bank);
    }
    sup += line(QStringLiteral("Įmonės kodas:"), company.code);
    sup += line(QStringLiteral("PVM mok. kodas:"), company.vatCode);
    if (supplier == SupplierBlock::WithAccountsList && !company.accounts.trimmed().isEmpty())
        sup += esc(company.accounts.trimmed());
    b.richText(QRectF(0, 40, 92, 4), sup).stretching();

    QString buy = QStringLiteral("<b>Paslaugos užsakovas:</b><br><b>") + esc(labels.buyerName) + QStringLiteral("</b><br>");
    buy += line(QStringLiteral("Adresas:"), labels.buyerAddress);
    // The account and bank lines are always written, with an empty value when the buyer has none;
    // the code and VAT lines are left out when they are empty.
    buy += line(QStringLiteral("Ats. sąskaitos nr.:"), labels.buyerAccount);
    buy += line(QStringLiteral("Bankas:"), labels.buyerBank);
    if (!labels.buyerCodeLine.isEmpty())
        buy += esc(labels.buyerCodeLine) + QStringLiteral("<br>");
    if (!labels.buyerVatCodeLine.isEmpty())
        buy += esc(labels.buyerVatCodeLine);
    b.richText(QRectF(98, 40, 92, 4), buy).stretching();
    return b;
}

void addTail(report::Report& r, const InvoiceLabels& labels, const CompanyDetails& company, const QString& totalField,
             bool showNote)
{
    report::Band& terms = r.addBand(BandKind::Summary, 4);
    terms.keepWithNext = true;
    terms.text(QRectF(0, 1, kWidth, 4), labels.paymentTermsLine).stretching();
    if (!labels.receiptLine.isEmpty())
        terms.text(QRectF(0, 5.5, kWidth, 4), labels.receiptLine).stretching();

    report::Band& words = r.addBand(BandKind::Summary, 6);
    words.keepWithNext = true;
    words.text(QRectF(0, 1.5, 30, 4), QStringLiteral("SUMA ŽODŽIAIS:")).bold();
    // This runs when the report is produced, so the words follow the sum of totalField over the
    // printed lines and not a value fixed here.
    words.expr(QRectF(30, 1.5, kWidth - 30, 4), [totalField](const report::Context& c) {
             return QVariant(totalInWords(c.sum(totalField)));
         })
        .stretching();

    if (showNote && !company.note.trimmed().isEmpty()) {
        report::Band& note = r.addBand(BandKind::Summary, 3);
        note.keepWithNext = true;
        note.richText(QRectF(0, 2, kWidth, 1), company.note).stretching();
    }

    // an invoice of several pages numbers them, with its number on each
    report::Band& footer = r.addBand(BandKind::PageFooter, 6);
    // Single-page invoices print no footer.
    footer.printIf = [](const report::Context& c) { return c.pageCount > 1; };
    footer.line(0, 1, kWidth, 1, 0.1);
    footer.text(QRectF(0, 2, 120, 4), labels.numberLine).size(7);
    footer.expr(QRectF(kWidth - 50, 2, 50, 4), [](const report::Context& c) {
              return QStringLiteral("Puslapis %1 iš %2").arg(c.page).arg(c.pageCount);
          })
        .alignRight()
        .size(7);

    // The signature band: the issuer line wraps in an 80 mm box beside "IŠRAŠĖ:", and after
    // "GAVO:" a rule runs from 125 mm to the right edge for the receiver.
    report::Band& sign = r.addBand(BandKind::Summary, 16);
    sign.text(QRectF(0, 9, 20, 4), QStringLiteral("IŠRAŠĖ:")).bold();
    sign.text(QRectF(20, 9, 80, 4), labels.issuerLine).wrapped().stretching();
    sign.text(QRectF(110, 9, 15, 4), QStringLiteral("GAVO:")).bold();
    sign.line(125, 13, kWidth, 13, 0.2);
}

} // namespace qav::invoice_layout
