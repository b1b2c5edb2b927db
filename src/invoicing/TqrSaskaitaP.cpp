/*
 * Prints the partner invoice over rows that the caller opens or supplies, with one line per row
 * and a summary of the money columns. A State object shared through a shared pointer carries
 * running values between the report's callbacks. The title band resets it, the summary stores the
 * printed total of suma, and afterPrint hands that total to logInvoice with the number text and
 * log source copied when build ran. The callbacks hold their own reference to State, so the report
 * keeps working if this object is destroyed first.
 */
#include "invoicing/TqrSaskaitaP.h"
#include "data/RowStore.h"
#include "invoicing/InvoiceLayout.h"
#include <exception>

namespace qav {

using report::BandKind;
using report::Context;
namespace il = invoice_layout;

void TqrSaskaitaP::openLines(Database& db, const QString& sql, const Params& params)
{
    // The query's rows are shown as they are, with no calculated columns.
    m_lines = std::make_shared<report::RowStoreSource>(std::shared_ptr<const RowStore>(db.query(sql, params)));
}

std::unique_ptr<report::Report> TqrSaskaitaP::build()
{
    auto r = std::make_unique<report::Report>();
    r->title = kTitle;
    r->fontSize = 8;
    r->setSource(m_lines ? m_lines : std::make_shared<report::TableSource>(QStringList()));

    // Resetting on the title means each print run counts its amount from zero.
    il::addTitle(*r, labels, company, false, il::SupplierBlock::WithBankAccount).onPrint = [state = m_state](const Context&) {
        state->comment.clear();
        state->amount = 0;
    };

    struct Col {
        double x, w;
    };
    const Col text{0, 70}, sum{70, 22}, discP{92, 13}, disc{105, 20}, net{125, 22}, vat{147, 20}, total{167, 23};
    const QString money2 = QStringLiteral("#,##0.00");
    const QString money3 = QStringLiteral("#,##0.000");

    report::Band& head = r->addBand(BandKind::ColumnHeader, 10);
    head.line(0, 3, il::kWidth, 3, 0.3);
    head.line(0, 10, il::kWidth, 10, 0.3);
    auto caption = [&](double x, double w, const QString& t) {
        head.text(QRectF(x, 4, w, 5), t).alignCenter().alignVCenter().bold();
    };
    caption(text.x, text.w, QStringLiteral("Sąskaitos turinys"));
    caption(sum.x, sum.w, QStringLiteral("Suma"));
    // The discount caption covers both the percentage column and the amount column.
    caption(discP.x, discP.w + disc.w, QStringLiteral("Nuol. %, EUR"));
    caption(net.x, net.w, QStringLiteral("Suma"));
    caption(vat.x, vat.w, QStringLiteral("PVM 21%"));
    caption(total.x, total.w, QStringLiteral("Iš viso"));

    report::Band& d = r->addBand(BandKind::Detail, 6);
    auto number = [&](const Col& c, const QString& field, const QString& mask) -> report::Element& {
        return d.field(QRectF(c.x, 1, c.w - 1, 4.5), field).withMask(mask).alignRight().shrinking();
    };
    d.field(QRectF(text.x, 1, text.w - 1, 4.5), QStringLiteral("turinys")).stretching();
    number(sum, QStringLiteral("suma"), money2);
    // a zero percentage prints empty
    number(discP, QStringLiteral("nuolaidap"), QStringLiteral("#,##0.0"))
        .blankWhen({QStringLiteral("0.00"), QStringLiteral("0,00"), QStringLiteral("0.0"), QStringLiteral("0,0")});
    number(disc, QStringLiteral("anlt"), money2);
    number(net, QStringLiteral("sumat"), money3);
    number(vat, QStringLiteral("mokesciailt"), money3);
    number(total, QStringLiteral("sumag"), money3);
    d.line(0, 6, il::kWidth, 6, 0.1).toBandBottom();

    // the totals never start a page without a line above them
    report::Band& totals = r->addBand(BandKind::Summary, 7);
    totals.keepWithPrevious = true;
    totals.keepWithNext = true;
    totals.line(0, 0.2, il::kWidth, 0.2, 0.3);
    totals.text(QRectF(text.x, 1.5, text.w - 1, 4.5), QStringLiteral("Iš viso, EUR:")).bold().alignRight();
    auto sumOf = [&](const Col& c, const QString& field) -> report::Element& {
        return totals.sum(QRectF(c.x, 1.5, c.w - 1, 4.5), field).withMask(money2).alignRight().shrinking();
    };
    // the amount the log takes is the printed total of suma
    totals.expr(QRectF(sum.x, 1.5, sum.w - 1, 4.5), [state = m_state](const Context& c) {
              const double total = c.sum(QStringLiteral("suma"));
              state->amount = total;
              return QVariant(total);
          })
        .withMask(money2)
        .alignRight()
        .shrinking();
    sumOf(disc, QStringLiteral("anlt"));
    sumOf(net, QStringLiteral("sumat"));
    sumOf(vat, QStringLiteral("mokesciailt"));
    sumOf(total, QStringLiteral("sumag")).bold();

    il::addTail(*r, labels, company, QStringLiteral("sumag"), true);

    // log and numberText are copied now, so changes made to them after build do not reach the log.
    r->afterPrint = [source = log, text = numberText, state = m_state] {
        try {
            logInvoice(source, text, state->amount);
        } catch (...) {
            // a failed log leaves no row and no message
        }
    };
    return r;
}

bool TqrSaskaitaP::logInvoice(const LogSource& source, const QString& numberText, double amount)
{
    // Without a database or a current order of the list, nothing is written.
    if (!source.db || !source.currentOrderId)
        return false;
    bool ok = false;
    // The key must be a whole number once trimmed. " 42 " gives 42, while an empty or non-numeric
    // key returns false.
    const qint64 buyer = source.partnerKey.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    return LogVatInvoice(*source.db, *source.currentOrderId, buyer, amount, source.invoiceDate, numberText, QString(),
                         source.listOrderIds);
}

} // namespace qav
