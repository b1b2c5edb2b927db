#pragma once
#include "data/ConnectionString.h"
#include <QString>
#include <memory>

namespace qav {

class Database;
struct ColumnDef;

// The name of the Lithuanian collation every SQLite connection of the program has.
inline constexpr char kSqliteNameCollation[] = "lt";
struct ViewDef;

// Everything the SQL of the two backends does differently, in one place. Statements
// elsewhere are written in the common subset of SQLite and PostgreSQL and ask this
// object for the rest; nothing else asks which backend it runs on.
class Dialect {
public:
    virtual ~Dialect() = default;
    static std::unique_ptr<Dialect> create(Backend backend);

    virtual Backend backend() const = 0;

    // ---- schema ----
    // The column's definition in CREATE TABLE / ALTER TABLE ADD COLUMN.
    QString columnDefinition(const ColumnDef& c) const;
    // The type name alone, e.g. for ALTER COLUMN … TYPE.
    virtual QString typeName(const ColumnDef& c) const = 0;
    // "<name> <auto-increment integer primary key>".
    virtual QString identityColumn(const QString& name) const = 0;
    // The default that stamps the local wall-clock time of the insert, whole seconds.
    virtual QString currentTimestampDefault() const = 0;
    // The view's text for this backend.
    virtual QString viewBody(const ViewDef& v) const;
    // Dropping a view that other views may depend on.
    virtual QString dropView(const QString& name) const = 0;
    // Changes a column's type, or returns an empty text where the backend keeps any
    // value in any column (SQLite does not enforce lengths).
    virtual QString alterColumnType(const QString& table, const ColumnDef& c) const = 0;
    // Statements with parameter :n (a table or view name), or :t and :c.
    virtual QString tableExistsSql() const = 0;
    virtual QString columnExistsSql() const = 0;
    // Parameter :t; one row per column: name, type name, maximum length, nullable (0/1).
    virtual QString columnsSql() const = 0;
    // Parameter :t; one row per index of the table: the index's name.
    virtual QString indexesSql() const = 0;
    // No parameters; the names of all views, and of all tables.
    virtual QString viewsSql() const = 0;
    virtual QString tablesSql() const = 0;

    // ---- statements ----
    // The first statement of an outermost transaction. SQLite takes the write lock at
    // once: a read-then-write never fails on another writer's lock.
    virtual QString beginTransaction() const = 0;
    // The marker of positional parameter n (1-based).
    virtual QByteArray placeholder(int n) const = 0;
    // Appended to an INSERT to read the new id back.
    QString returningId() const { return QStringLiteral(" RETURNING id"); }
    // An INSERT that does nothing when a row with the same `conflictColumn` exists.
    QString insertIgnoringConflict(const QString& insertSql, const QString& conflictColumn) const;
    // Session set-up run on every new connection.
    virtual QString sessionSetup() const = 0;
    // The case-insensitive LIKE of this database (asks the server what its character
    // type folds); put it right after the column: "name " + like + " :p".
    virtual QString detectLike(Database& db) const = 0;

    // ---- sorting names ----
    // An expression in the ordering form that sorts people's and companies' names in
    // Lithuanian alphabetical order ("Ąžuolas" before "Bitė", "Šiaurė" after "Sala"):
    // "expr COLLATE …" when this connection has such a collation, else the expression
    // itself (the database's own order). For ORDER BY; never for comparisons or indexes.
    QString orderText(const QString& expr) const
    {
        return m_nameCollation.isEmpty() ? expr : expr + QStringLiteral(" COLLATE ") + m_nameCollation;
    }
    // Finds the connection's Lithuanian collation once and remembers it for orderText().
    void detectNameCollation(Database& db) { m_nameCollation = findNameCollation(db); }

protected:
    // The collation's name as it stands after COLLATE, or an empty text for none.
    virtual QString findNameCollation(Database& db) const = 0;

private:
    QString m_nameCollation;
};

} // namespace qav
