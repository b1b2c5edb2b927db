#pragma once
#include "data/ConnectionString.h"
#include "data/Dialect.h"
#include "data/RowStore.h"
#include <QSqlDatabase>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

struct sqlite3;
struct pg_conn;
struct pg_result;

namespace qav {

// Statement parameters by name, without the colon: {{"id", 5}, {"d1", QDate(...)}}.
using Params = QVariantMap;

// The one connection to the shared database. Opened through QtSql; statements run on
// the driver's own handle so that both backends bind and read values the same way:
// dates and date-times as "YYYY-MM-DD HH:MM:SS" wall-clock text, money rounded to four
// decimals, texts as UTF-8. Every failure throws DbError with the server's own text.
class Database {
public:
    // Opens (and for SQLite creates) the database. The password is used for this
    // connection only and never stored; empty means libpq's own sources (~/.pgpass).
    static std::unique_ptr<Database> open(const ConnectionString& cs, const QString& password = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Backend backend() const { return m_cs.backend; }
    // What the SQL of this backend does differently.
    const Dialect& dialect() const { return *m_dialect; }
    const ConnectionString& connection() const { return m_cs; }
    QSqlDatabase qtDatabase() const;

    // Runs a statement that returns rows and keeps them all.
    std::unique_ptr<RowStore> query(const QString& sql, const Params& params = {});
    // Runs a statement; returns the number of rows it changed.
    qint64 exec(const QString& sql, const Params& params = {});
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    // Runs an INSERT with " RETURNING id" appended and returns the new id.
    qint64 insertReturningId(const QString& insertSql, const Params& params = {});
    // Runs several statements without parameters (schema scripts).
    void execScript(const QString& sql);

    // Transactions nest: the outer one is BEGIN (IMMEDIATE on SQLite, so a
    // read-then-write never fails on another writer's lock), inner ones savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    // What an action that the lost connection stopped tells the user (the connection is
    // made again for the next one).
    static QString connectionLostText();

    // "LIKE" on SQLite (made case-insensitive for all letters), "ILIKE" on PostgreSQL.
    // On a PostgreSQL database whose character type folds only ASCII letters ("C"), it is
    // 'COLLATE "und-x-icu" ILIKE', so put it right after the column: "name " + like() + " :p".
    QString like() const { return m_like; }
    bool tableExists(const QString& name);
    bool columnExists(const QString& table, const QString& column);
    // The column names of a table as this connection sees them (lower case), read once
    // per connection; forgetColumns() after the table's structure changed.
    QStringList columnsOf(const QString& table);
    void forgetColumns() { m_columns.clear(); }

    // Canonical text of a date-time as both backends store and compare it.
    static QString canonical(const QDateTime& dt);
    static QString canonical(const QDate& d);
    // "1899-12-30": the date the old system counted as zero.
    static QDate zeroDate() { return QDate(1899, 12, 30); }

private:
    explicit Database(const ConnectionString& cs);
    void setupSession();
    void reconnect();
    std::unique_ptr<RowStore> run(const QString& sql, const Params& params, bool wantRows, qint64* affected);
    std::unique_ptr<RowStore> runSqlite(const QByteArray& sql, const QVariantList& values, bool wantRows, qint64* affected);
    std::unique_ptr<RowStore> runPg(const QByteArray& sql, const QVariantList& values, bool wantRows, qint64* affected);
    static void appendPgRow(RowStore& rows, pg_result* res, const std::vector<unsigned int>& oids);

    ConnectionString m_cs;
    QString m_connName;
    sqlite3* m_sqlite = nullptr;
    pg_conn* m_pg = nullptr;
    int m_depth = 0;
    std::unique_ptr<Dialect> m_dialect;
    QString m_like = QStringLiteral("LIKE");
    QHash<QString, QStringList> m_columns;
};

// Rolls back unless commit() was called: an exception never leaves half an operation.
class Transaction {
public:
    explicit Transaction(Database& db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& m_db;
    bool m_done = false;
};

// Why the server refused an encrypted (or unencrypted) connection, in Lithuanian, read from
// libpq's text; empty when the text tells of no such reason.
QString encryptionFailureReason(const ConnectionString& cs, const QString& driverText);

// True for a plain read that may be sent again after a lost connection: a SELECT that
// locks no rows, stores nothing (INTO) and calls no function but a few pure built-ins.
bool isRepeatableRead(const QString& sql);

// Rewrites ":name" parameters to positional ones ("?N" or "$N") outside quotes,
// comments and "::" casts; fills the names in order of first appearance.
QByteArray translateParameters(const QString& sql, const Dialect& dialect, QStringList& names);

} // namespace qav
