/*
 * Reads the client an invoice is addressed to from klientai and hands its fields to
 * InvoiceLabels::setBuyer. load requires name, address, city and code to be present. It keeps
 * type, VAT code, account and bank as variants, so their nulls reach fill unchanged.
 */
#include "invoicing/InvoicePayer.h"
#include "data/Database.h"
#include "data/Error.h"

namespace qav {

InvoicePayer InvoicePayer::load(Database& db, qint64 id)
{
    auto rows = db.query(QStringLiteral("SELECT pavadinimas, adresas, miestas, kodas, tipas, pvmkodas, saskaita, bankas, taikytiAN "
                                        "FROM klientai WHERE id = :id"),
                         {{QStringLiteral("id"), id}});
    if (rows->rowCount() == 0)
        throw DbError(QStringLiteral("Klientas (id %1) nerastas.").arg(id));
    InvoicePayer p;
    p.id = id;
    auto required = [&](int c, const char* column) {
        if (rows->isNull(0, c))
            throw DbError(QStringLiteral("klientai: laukas '%1' neturi reikšmės (NULL)").arg(QLatin1String(column)));
        return rows->value(0, c).toString();
    };
    p.pavadinimas = required(0, "pavadinimas");
    p.adresas = required(1, "adresas");
    p.miestas = required(2, "miestas");
    p.kodas = required(3, "kodas");
    p.tipas = rows->value(0, 4);
    p.pvmkodas = rows->value(0, 5);
    p.saskaita = rows->value(0, 6);
    p.bankas = rows->value(0, 7);
    bool ok = false;
    // When taikytiAN is null or not a number, ok stays false, so the field becomes 0 either way.
    const int an = rows->isNull(0, 8) ? 0 : rows->value(0, 8).toInt(&ok);
    p.taikytiAN = ok ? an : 0;
    return p;
}

void InvoicePayer::fill(InvoiceLabels& labels) const
{
    // a person only when tipas is 0; an empty type prints as a company
    const int type = tipas.isNull() ? -1 : tipas.toInt();
    labels.setBuyer(pavadinimas, adresas, miestas, type, kodas, pvmkodas, saskaita, bankas);
}

} // namespace qav
