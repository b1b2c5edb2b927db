#include "data/SchemaUpgrade.h"
#include "data/Database.h"
#include "data/Schema.h"

namespace qav {

namespace {

// Runs a structural change in a savepoint of the step's transaction: a user without the
// right to alter the schema (or a backend that cannot) leaves everything else of the
// step in place. PostgreSQL would otherwise abort the whole transaction.
template <typename F>
bool tolerant(Database& db, F&& change)
{
    try {
        Transaction sp(db);
        change();
        sp.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// From before versions to 1: the detail's portal flag, its zeros, the execution-list
// view that shows it, room for password hashes, and the version table itself.
bool fromBeforeVersions(Database& db, SchemaUpgrade::Report& r)
{
    if (!db.columnExists(QStringLiteral("udetale"), QStringLiteral("pliusportalas")))
        r.columnAdded = tolerant(db, [&] {
            db.exec(QStringLiteral("ALTER TABLE udetale ADD COLUMN pliusportalas smallint DEFAULT 0"));
        });
    db.forgetColumns();
    r.detailsFilled = db.exec(QStringLiteral("update udetale set pliusportalas=0 where pliusportalas is null"));
    r.viewRecreated = tolerant(db, [&] {
        Schema::instance().recreateView(db, QStringLiteral("detales_isklotine_view"));
        Schema::instance().createMissingViews(db);
    });

    // Older databases kept clear passwords in a column of 20 characters.
    ColumnDef password{QStringLiteral("slaptazodis"), ColType::WideText, SchemaUpgrade::kPasswordLength};
    const QString widen = db.dialect().alterColumnType(QStringLiteral("darbuotojai"), password);
    if (!widen.isEmpty()) {
        auto cols = db.query(db.dialect().columnsSql(), {{QStringLiteral("t"), QStringLiteral("darbuotojai")}});
        for (int c = 0; c < cols->rowCount(); ++c)
            if (cols->value(c, 0).toString() == password.name && cols->value(c, 2).toInt() > 0
                && cols->value(c, 2).toInt() < SchemaUpgrade::kPasswordLength)
                r.passwordColumnWidened = tolerant(db, [&] { db.execScript(widen); });
    }

    return tolerant(db, [&] {
        const TableDef* t = Schema::instance().table(QStringLiteral("schema_version"));
        db.execScript(Schema::instance().createTableSql(*t, db.dialect()));
        db.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (1)"));
    });
}

// From 1 to 2: the orders list of a level-0 user (his own orders by date) reads an index
// instead of sorting all of his orders.
bool ordersListIndexes(Database& db, SchemaUpgrade::Report&)
{
    return tolerant(db, [&] {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_uzsakymas_registratoriusid_data ON uzsakymas (registratoriusid, data)"));
    });
}

// Step n brings version n to n + 1 and returns false when it could not record the
// new version (a user without the right to change the structure).
using Step = bool (*)(Database&, SchemaUpgrade::Report&);
const Step kSteps[] = {fromBeforeVersions, ordersListIndexes};
static_assert(std::size(kSteps) == Schema::kVersion, "one upgrade step per version");

QString tooNewText(int found)
{
    return QStringLiteral("Duomenų bazės struktūra (versija %1) naujesnė, nei žino ši programa (versija %2). "
                          "Atnaujinkite programą šioje darbo vietoje: senesnė programa negali rašyti į naujesnę duomenų bazę.")
        .arg(found)
        .arg(Schema::kVersion);
}

} // namespace

int SchemaUpgrade::version(Database& db)
{
    if (!db.tableExists(QStringLiteral("schema_version")))
        return 0;
    const QVariant v = db.scalar(QStringLiteral("SELECT max(version) FROM schema_version"));
    return v.isNull() ? 0 : v.toInt();
}

void SchemaUpgrade::refuseNewer(Database& db)
{
    const int v = version(db);
    if (v > Schema::kVersion)
        throw SchemaTooNewError(tooNewText(v));
}

SchemaUpgrade::Report SchemaUpgrade::run(Database& db)
{
    Report r;
    r.from = r.to = version(db);
    if (r.from > Schema::kVersion)
        throw SchemaTooNewError(tooNewText(r.from));
    for (int v = r.from; v < Schema::kVersion; ++v) {
        Transaction tx(db);
        const bool recorded = kSteps[v](db, r);
        if (recorded && v > 0)
            db.exec(QStringLiteral("UPDATE schema_version SET version=:v"), {{QStringLiteral("v"), v + 1}});
        tx.commit();
        db.forgetColumns();
        if (!recorded)
            break;
        r.to = v + 1;
    }
    return r;
}

} // namespace qav
