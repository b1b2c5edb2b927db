#include "data/Counters.h"
#include "data/Database.h"
#include "data/Error.h"

namespace qav {

namespace {

// One statement takes the number and advances the counter: atomic by itself, and the
// row is locked only while it runs (no transaction round trips around it), so many
// workstations drawing at once queue on it briefly. Inside a caller's transaction it
// is part of that transaction and given back with it.
int take(Database& db, const QString& sql, const Params& params, const QString& missing)
{
    auto r = db.query(sql, params);
    if (r->rowCount() != 1 || r->isNull(0, 0))
        throw DbError(missing);
    return int(r->value(0, 0).toLongLong());
}

// The settings table has one row; the lowest id is it even if a stray second row exists.
QString settingsCounter(const char* column)
{
    return QStringLiteral("UPDATE db_info SET %1 = coalesce(%1, 1) + 1 "
                          "WHERE id = (SELECT min(id) FROM db_info) RETURNING %1 - 1 AS taken")
        .arg(QLatin1String(column));
}

} // namespace

int takeInvoiceNumber(Database& db)
{
    return take(db, settingsCounter("sask_nr"), {}, QStringLiteral("Nėra nustatymų eilutės (db_info): sąskaitos numerio paimti negalima."));
}

int takeOrderNumber(Database& db)
{
    return take(db, settingsCounter("uzsak_nr"), {}, QStringLiteral("Nėra nustatymų eilutės (db_info): užsakymo numerio paimti negalima."));
}

int takeMediaOrderNumber(Database& db, qint64 skelbikasId)
{
    return take(db,
                QStringLiteral("UPDATE skelbikai SET numeris = coalesce(numeris, 1) + 1 WHERE id = :id RETURNING numeris - 1 AS taken"),
                {{QStringLiteral("id"), skelbikasId}},
                QStringLiteral("Media (id %1) nerasta: užsakymo numerio paimti negalima.").arg(skelbikasId));
}

} // namespace qav
