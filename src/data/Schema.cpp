/*
 * Holds one process-wide description of the tables, views and indexes, built from schemaTables,
 * schemaViews and schemaIndexes. It looks entries up by name without regard to case and renders
 * them to SQL through the backend's Dialect. create fills an empty database in a fixed order
 * inside one Transaction: tables, indexes, views, seed rows, the default master hash and the
 * version row. ensure runs create only when db_info is absent; otherwise it lets SchemaUpgrade
 * refuse a newer database. inspect lists what a live database really holds, and typeHint maps a
 * bare column name to an in-memory type taken from the same table list.
 */
#include "data/Schema.h"
#include "data/PasswordHash.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/SchemaUpgrade.h"
#include <QHash>

namespace qav {

// The three lists are filled once here and never change afterwards, so pointers returned by
// table() and view() stay valid for the program's life.
Schema::Schema() : m_tables(schemaTables()), m_views(schemaViews()), m_indexes(schemaIndexes()) {}

const Schema& Schema::instance()
{
    // A function-local static is built on the first call, and C++ makes that initialisation happen
    // once even when several threads call at the same time.
    static const Schema s;
    return s;
}

const TableDef* Schema::table(const QString& name) const
{
    // Linear scan where the first match wins: of two tables whose names differ only in case, the
    // earlier one in the list is returned.
    for (const TableDef& t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const ViewDef* Schema::view(const QString& name) const
{
    for (const ViewDef& v : m_views)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

QString Schema::baseTableOf(const QString& name) const
{
    // Tables are checked before views, so a name that is both resolves to the table itself. An
    // unknown name falls through to the empty string.
    if (const TableDef* t = table(name))
        return t->name;
    if (const ViewDef* v = view(name))
        return v->baseTable;
    return {};
}

QString Schema::createTableSql(const TableDef& t, const Dialect& d) const
{
    QStringList cols;
    for (const ColumnDef& c : t.columns)
        cols << d.columnDefinition(c);
    // Example: a table with columns id and a gives "CREATE TABLE x (\n  <id>,\n  <a>\n)", with
    // each column's text written by the dialect.
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, cols.join(QStringLiteral(",\n  ")));
}

QString Schema::createViewSql(const ViewDef& v, const Dialect& d) const
{
    return QStringLiteral("CREATE VIEW %1 AS\n%2").arg(v.name, d.viewBody(v));
}

QString Schema::createIndexSql(const IndexDef& i) const
{
    // Index SQL is the same on both backends and has no IF NOT EXISTS, so it only fits a database
    // that lacks the index.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, i.table, i.columns.join(QStringLiteral(", ")));
}

bool Schema::isEmpty(Database& db)
{
    // Only db_info is checked: a database holding other tables but no db_info still counts as
    // empty, and create would then run against it.
    return !db.tableExists(QStringLiteral("db_info"));
}

void Schema::create(Database& db) const
{
    // commit is reached only when every statement below has run without throwing.
    Transaction tx(db);
    for (const TableDef& t : m_tables)
        db.execScript(createTableSql(t, db.dialect()));
    // Indexes come after the tables they name, and views come last because their bodies select
    // from those tables.
    for (const IndexDef& i : m_indexes)
        db.execScript(createIndexSql(i));
    for (const ViewDef& v : m_views)
        db.execScript(createViewSql(v, db.dialect()));
    for (const QString& s : schemaSeedStatements())
        db.execScript(s);
    // Must follow the seed insert. With no WHERE it sets every db_info row, which here is just the
    // single seeded row.
    db.exec(QStringLiteral("UPDATE db_info SET master_passwd=:h"), {{QStringLiteral("h"), PasswordHash::defaultMasterHash()}});
    db.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (:v)"), {{QStringLiteral("v"), kVersion}});
    tx.commit();
    // Called after commit, once the new structure is in place.
    db.forgetColumns();
}

void Schema::ensure(Database& db) const
{
    // An older database is not upgraded here; that is left to SchemaUpgrade::run.
    if (isEmpty(db))
        create(db);
    else
        SchemaUpgrade::refuseNewer(db);
}

void Schema::recreateView(Database& db, const QString& name) const
{
    const ViewDef* v = view(name);
    // An unknown name throws before anything in the database is touched.
    if (!v)
        throw DbError(QStringLiteral("Nežinomas rodinys %1.").arg(name));
    // The drop comes first because CREATE VIEW fails when a view of that name already exists.
    db.execScript(db.dialect().dropView(v->name));
    db.execScript(createViewSql(*v, db.dialect()));
}

void Schema::createMissingViews(Database& db) const
{
    // Asks tableExists about each view's name and creates only those it reports missing; existing
    // views keep their current text.
    for (const ViewDef& v : m_views)
        if (!db.tableExists(v.name))
            db.execScript(createViewSql(v, db.dialect()));
}

QStringList Schema::inspect(Database& db)
{
    const Dialect& d = db.dialect();
    QStringList out;
    auto tables = db.query(d.tablesSql());
    for (int t = 0; t < tables->rowCount(); ++t) {
        const QString table = tables->value(t, 0).toString();
        // Each result row of columnsSql is read as name, type, length and nullable flag, with the
        // table passed as :t.
        auto cols = db.query(d.columnsSql(), {{QStringLiteral("t"), table}});
        for (int c = 0; c < cols->rowCount(); ++c)
            out << QStringLiteral("table %1: column %2 %3(%4) %5")
                       .arg(table, cols->value(c, 0).toString(), cols->value(c, 1).toString(), cols->value(c, 2).toString(),
                            cols->value(c, 3).toInt() ? QStringLiteral("null") : QStringLiteral("not null"));
        auto idx = db.query(d.indexesSql(), {{QStringLiteral("t"), table}});
        for (int i = 0; i < idx->rowCount(); ++i)
            out << QStringLiteral("index %1 on %2").arg(idx->value(i, 0).toString(), table);
    }
    auto views = db.query(d.viewsSql());
    for (int v = 0; v < views->rowCount(); ++v)
        out << QStringLiteral("view %1").arg(views->value(v, 0).toString());
    // Sorting makes the listing independent of the order each backend's catalog queries return
    // rows in.
    out.sort();
    return out;
}

FieldType Schema::typeHint(const QString& columnName)
{
    // Built once, on the first call, from schemaTables() directly rather than from instance().
    static const QHash<QString, FieldType> hints = [] {
        QHash<QString, FieldType> h;
        for (const TableDef& t : schemaTables())
            for (const ColumnDef& c : t.columns) {
                FieldType f = FieldType::Unknown;
                switch (c.type) {
                case ColType::Id:
                case ColType::Integer:
                case ColType::SmallInt: f = FieldType::Integer; break;
                case ColType::Text:
                case ColType::WideText:
                case ColType::LongText: f = FieldType::Text; break;
                case ColType::Money: f = FieldType::Money; break;
                case ColType::Float: f = FieldType::Float; break;
                case ColType::DateTime: f = FieldType::DateTime; break;
                case ColType::Bytes: f = FieldType::Bytes; break;
                }
                // A name that is text in one table and a number in another (saskaita,
                // kodas, numeris, reklama, skelbimas) gives no hint: the value decides.
                const QString key = c.name.toLower();
                const auto it = h.constFind(key);
                // Two numeric types that differ, such as Integer and then Money, keep the later
                // table's type. Once a name is Unknown it stays Unknown, because any later type
                // meets the *it == Unknown test.
                if (it != h.constEnd() && *it != f && (*it == FieldType::Text || f == FieldType::Text || *it == FieldType::Unknown))
                    f = FieldType::Unknown;
                h.insert(key, f);
            }
        return h;
    }();
    // Lookup is lower-cased, so "Pavadinimas" and "pavadinimas" share one entry; a name that no
    // table has gives Unknown.
    return hints.value(columnName.toLower(), FieldType::Unknown);
}

} // namespace qav
