/*
 * Runs plain set-based UPDATEs on imokos with no transaction of its own. They clear sask_data
 * where saskaita is null or empty, set null an and suman to 0, and recompute an from anpr on every
 * row.
 */
#include "exports/PaymentNormalisation.h"
#include "data/Database.h"

namespace qav::PaymentNormalisation {

void invoiceDates(Database& db)
{
    db.exec(QStringLiteral("UPDATE imokos SET sask_data = NULL WHERE saskaita IS NULL AND sask_data IS NOT NULL"));
    db.exec(QStringLiteral("UPDATE imokos SET sask_data = NULL WHERE saskaita = '' AND sask_data IS NOT NULL"));
}

void agencyDiscountNulls(Database& db)
{
    db.exec(QStringLiteral("UPDATE imokos SET an = 0 WHERE an IS NULL"));
    db.exec(QStringLiteral("UPDATE imokos SET suman = 0 WHERE suman IS NULL"));
}

void agencyDiscountAmounts(Database& db)
{
    db.exec(QStringLiteral("UPDATE imokos SET an = (suma - suman) * anpr / 100"));
}

} // namespace qav::PaymentNormalisation
