#include "data/SchemaUpgrade.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/PasswordHash.h"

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

// From 2 to 3: the master password moves into the database (db_info.master_passwd,
// "tykmo" hashed where none is stored), and every clear password an older database still
// holds (employees', the lock password) is replaced by its hash, all in the step's one
// transaction.
bool masterPasswordAndHashes(Database& db, SchemaUpgrade::Report& r)
{
    bool columnThere = db.columnExists(QStringLiteral("db_info"), QStringLiteral("master_passwd"));
    if (!columnThere) {
        columnThere = tolerant(db, [&] {
            db.exec(QStringLiteral("ALTER TABLE db_info ADD COLUMN master_passwd %1")
                        .arg(db.dialect().typeName(ColumnDef{QStringLiteral("master_passwd"), ColType::WideText, 128})));
        });
        db.forgetColumns();
        r.masterPasswordAdded = columnThere;
    }
    if (columnThere)
        db.exec(QStringLiteral("UPDATE db_info SET master_passwd=:h WHERE master_passwd IS NULL OR master_passwd=''"),
                {{QStringLiteral("h"), PasswordHash::defaultMasterHash()}});

    auto employees = db.query(QStringLiteral("SELECT id, slaptazodis FROM darbuotojai "
                                             "WHERE slaptazodis IS NOT NULL AND slaptazodis<>'' ORDER BY id"));
    for (int i = 0; i < employees->rowCount(); ++i) {
        const QString stored = employees->value(i, 1).toString();
        if (PasswordHash::isHash(stored))
            continue;
        db.exec(QStringLiteral("UPDATE darbuotojai SET slaptazodis=:h WHERE id=:id"),
                {{QStringLiteral("h"), PasswordHash::hash(stored)}, {QStringLiteral("id"), employees->value(i, 0)}});
        ++r.passwordsHashed;
    }
    // An empty lock password stays empty: it means "never set".
    auto info = db.query(QStringLiteral("SELECT id, lock_passwd FROM db_info "
                                        "WHERE lock_passwd IS NOT NULL AND lock_passwd<>'' ORDER BY id"));
    for (int i = 0; i < info->rowCount(); ++i) {
        const QString stored = info->value(i, 1).toString();
        if (PasswordHash::isHash(stored))
            continue;
        db.exec(QStringLiteral("UPDATE db_info SET lock_passwd=:h WHERE id=:id"),
                {{QStringLiteral("h"), PasswordHash::hash(stored)}, {QStringLiteral("id"), info->value(i, 0)}});
        ++r.passwordsHashed;
    }
    return columnThere;
}

// Step n brings version n to n + 1 and returns false when it could not record the
// new version (a user without the right to change the structure).
using Step = bool (*)(Database&, SchemaUpgrade::Report&);
const Step kSteps[] = {fromBeforeVersions, ordersListIndexes, masterPasswordAndHashes};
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
