#include "app/Upgrade.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Schema.h"

namespace qav {

namespace {

bool addDetailPortalColumn(Database& db)
{
    // Checked first: on PostgreSQL a failing statement would abort a surrounding transaction.
    if (db.columnExists(QStringLiteral("udetale"), QStringLiteral("pliusportalas")))
        return false;
    try {
        db.exec(QStringLiteral("ALTER TABLE udetale ADD COLUMN pliusportalas smallint DEFAULT 0"));
        return true;
    } catch (const DbError&) {
        return false; // no right to alter the table
    }
}

// Older databases kept clear passwords in a column of 20 characters; SQLite does not
// enforce lengths.
bool widenPasswordColumn(Database& db)
{
    if (!db.isPostgres())
        return false;
    try {
        const QVariant len = db.scalar(QStringLiteral(
            "SELECT character_maximum_length FROM information_schema.columns WHERE table_schema=current_schema() "
            "AND table_name='darbuotojai' AND column_name='slaptazodis'"));
        if (len.isNull() || len.toInt() >= Upgrade::kPasswordLength)
            return false;
        db.exec(QStringLiteral("ALTER TABLE darbuotojai ALTER COLUMN slaptazodis TYPE varchar(%1)").arg(Upgrade::kPasswordLength));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool recreateDetailListingView(Database& db)
{
    // One transaction: other workstations never see the view missing, and a failure
    // (no right to drop it) leaves the old one in place.
    try {
        Transaction tx(db);
        Schema::instance().recreateView(db, QStringLiteral("detales_isklotine_view"));
        tx.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace

Upgrade::Report Upgrade::run(Database& db)
{
    Report r;
    r.columnAdded = addDetailPortalColumn(db);
    r.detailsFilled = db.exec(QStringLiteral("update udetale set pliusportalas=0 where pliusportalas is null"));
    r.viewRecreated = recreateDetailListingView(db);
    r.passwordColumnWidened = widenPasswordColumn(db);
    return r;
}

bool Upgrade::ensureVatRate(Dataset& info)
{
    if (!info.isOpen() || info.isEmpty() || !info.isNull(QStringLiteral("i2")))
        return false;
    info.edit();
    info.setValue(QStringLiteral("i2"), 19);
    info.post();
    return true;
}

} // namespace qav
