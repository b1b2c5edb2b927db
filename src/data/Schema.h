#pragma once
#include "data/ConnectionString.h"
#include "data/RowStore.h"
#include <QString>
#include <QStringList>
#include <vector>

namespace qav {

class Database;
class Dialect;

// Column types of the schema description, rendered per backend.
enum class ColType {
    Id,       // auto-increment integer key
    Integer,
    SmallInt, // small integers and 0/1 flags
    Text,     // text of a maximum length (length > 0)
    WideText, // same on both backends: all text is Unicode
    LongText, // unlimited text
    Money,    // decimal(19,4)
    Float,    // double precision
    DateTime, // wall-clock date and time, no zone
    Bytes     // unlimited binary
};

struct ColumnDef {
    QString name;
    ColType type = ColType::Integer;
    int length = 0;        // for Text and WideText
    QString defaultSql;    // a literal ("0", "'Lietuva'") or "CURRENT_TIMESTAMP" (rendered per backend)
    bool notNull = false;
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
};

struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
};

// A view in the common SQL of both backends; pgSql overrides it where PostgreSQL
// needs another text. baseTable is where rows read from the view are posted.
struct ViewDef {
    QString name;
    QString sql;
    QString pgSql;
    QString baseTable;
};

// The whole schema, described once.
class Schema {
public:
    static const Schema& instance();

    const std::vector<TableDef>& tables() const { return m_tables; }
    const std::vector<ViewDef>& views() const { return m_views; }
    const std::vector<IndexDef>& indexes() const { return m_indexes; }
    const TableDef* table(const QString& name) const;     // case-insensitive
    const ViewDef* view(const QString& name) const;       // case-insensitive
    // The table a dataset reading `name` (a table or a view) posts to; empty when unknown.
    QString baseTableOf(const QString& name) const;

    // The version of the structure described here. A database records the version it
    // was made or last upgraded to (table schema_version); SchemaUpgrade brings an older
    // one up step by step.
    static constexpr int kVersion = 3;

    QString createTableSql(const TableDef& t, const Dialect& d) const;
    QString createViewSql(const ViewDef& v, const Dialect& d) const;
    QString createIndexSql(const IndexDef& i) const;

    // True when the database has no tables of ours yet.
    static bool isEmpty(Database& db);
    // Creates every table, view and index and the one db_info row, in one transaction,
    // at the newest version.
    void create(Database& db) const;
    // Creates the schema when the database is empty. A filled one is left alone, but one
    // made by a newer program is refused (SchemaTooNewError): this program must not
    // write into a structure it does not know.
    void ensure(Database& db) const;
    // Drops and creates one view.
    void recreateView(Database& db, const QString& name) const;
    // Creates each view of the description that the database lacks.
    void createMissingViews(Database& db) const;

    // The structure a database really has, one line per table column, index and view,
    // sorted: "table t: column c type(length) null|not null", "index i on t", "view v".
    static QStringList inspect(Database& db);

    // The in-memory type of a column name, for result columns the backend cannot type
    // (SQLite expressions): taken from the tables that have a column of that name.
    static FieldType typeHint(const QString& columnName);

private:
    Schema();
    std::vector<TableDef> m_tables;
    std::vector<ViewDef> m_views;
    std::vector<IndexDef> m_indexes;
};

// Filled in SchemaTables.cpp: the tables, views and indexes of the system and the
// statements that seed a new database.
std::vector<TableDef> schemaTables();
std::vector<ViewDef> schemaViews();
std::vector<IndexDef> schemaIndexes();
QStringList schemaSeedStatements();

} // namespace qav
