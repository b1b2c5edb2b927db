#pragma once
#include "invoicing/InvoiceLabels.h"
#include <QString>
#include <QVariant>

namespace qav {

class Database;

// The client or partner an invoice is addressed to ("Paslaugos užsakovas:").
struct InvoicePayer {
    qint64 id = 0;
    QString pavadinimas, adresas, miestas, kodas;
    QVariant tipas, pvmkodas, saskaita, bankas;
    int taikytiAN = 0; // 1: the partner's agency discount applies; 0 also when it cannot be read

    // Reads the klientai row. A missing row, or a null name, address, city or code,
    // throws DbError: the invoice stops before a number is taken.
    static InvoicePayer load(Database& db, qint64 id);
    // The buyer block of the printout (tipas 0: a person).
    void fill(InvoiceLabels& labels) const;
};

} // namespace qav
