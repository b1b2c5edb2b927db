/*
 * Wraps one SQLite or PostgreSQL connection opened through Qt's drivers, then runs statements
 * directly on the native handle. Named :parameters are rewritten into the dialect's numbered
 * placeholders, values are bound by kind, and results are copied into a typed RowStore. open
 * registers SQLite functions for LIKE, lower and upper and a Lithuanian name collation, then
 * setupSession prepares the session; reconnect repeats that setup after a PostgreSQL reset.
 * Transactions nest through a depth counter: the outer level is a real transaction and inner
 * levels are savepoints. After a lost PostgreSQL connection, only a plain read outside a
 * transaction is repeated; anything else reports that it was not done.
 */
#include "data/Database.h"
#include "data/Error.h"
#include "data/FaultPoint.h"
#include "data/LikePattern.h"
#include "data/Schema.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>
#include <QUuid>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace qav {

namespace {

// ---- SQLite functions: LIKE, lower and upper over all letters, not only ASCII ----

// A libpq connection parameter value, single-quoted with \\ and ' escaped.
QString conninfoValue(const QString& v)
{
    // Backslashes are doubled first, so the backslash added before a quote is not doubled again:
    // a'b\c becomes 'a\'b\\c'.
    QString out = v;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// QPSQL joins these into libpq's connection text (';' becomes a blank).
QString pgConnectOptions(const ConnectionString& cs)
{
    // A connection attempt always gives up after 10 seconds. SSL options are added only for fields
    // that are set.
    QStringList o{QStringLiteral("connect_timeout=10")};
    if (!cs.sslMode.isEmpty()) {
        // Checked again here because a ConnectionString need not come from parse.
        if (!ConnectionString::sslModes().contains(cs.sslMode))
            throw ConfigError(QStringLiteral("Neteisingas SSLMode: „%1“.").arg(cs.sslMode));
        o << QStringLiteral("sslmode=") + cs.sslMode;
    }
    if (!cs.sslRootCert.isEmpty()) {
        if (cs.sslRootCert.contains(QLatin1Char(';')))
            throw ConfigError(QStringLiteral("Šakninio sertifikato kelyje negali būti kabliataškio."));
        o << QStringLiteral("sslrootcert=") + conninfoValue(cs.sslRootCert);
    }
    return o.join(QLatin1Char(';'));
}

// libpq's English reasons for a refused encrypted connection, told in Lithuanian first.
QString explainConnectFailure(const ConnectionString& cs, const QString& text)
{
    // When the reason is recognised, it comes first and libpq's own text follows on the next line.
    // Otherwise the driver text is returned unchanged.
    const QString why = encryptionFailureReason(cs, text);
    return why.isEmpty() ? text : why + QStringLiteral("\n") + text.trimmed();
}

QString argText(sqlite3_value* v)
{
    // The text is fetched before its byte count, and the count, not a terminator, sizes the
    // QString.
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(t, sqlite3_value_bytes(v));
}

void sqliteLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // A NULL on either side yields NULL, not false.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite passes the pattern first and the value second. Both are case-folded, so matching
    // ignores case for every letter, Lithuanian ones included.
    const QString pattern = argText(argv[0]).toCaseFolded();
    const QString value = argText(argv[1]).toCaseFolded();
    QChar esc;
    bool hasEsc = false;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const QString e = argText(argv[2]);
        // An ESCAPE text must be exactly one character. An empty or longer text ends the statement
        // with an error.
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e.at(0);
        hasEsc = true;
    }
    // The pattern is compiled anew on every call, which means once per compared row.
    sqlite3_result_int(ctx, LikePattern::compile(pattern, LikePattern::Syntax::Sql, esc, hasEsc).matches(value));
}

template <bool Upper>
void sqliteCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Qt's case mapping replaces SQLite's built-in lower and upper, which change only ASCII
    // letters.
    const QByteArray r = (Upper ? argText(argv[0]).toUpper() : argText(argv[0]).toLower()).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the result, since r is destroyed when the function
    // returns.
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

// ---- SQLite collation: names in Lithuanian alphabetical order ----

// One per connection: the collator and two buffers reused by every comparison, so
// sorting a long list converts texts without allocating.
struct NameCollation {
    QCollator collator{QLocale(QLocale::Lithuanian, QLocale::Lithuania)};
    // The decoder is stateless, so each text is decoded on its own, with nothing carried over from
    // the previous one.
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::vector<QChar> a, b;

    QStringView decode(std::vector<QChar>& buf, const void* text, int n)
    {
        // UTF-16 never needs more code units than UTF-8 has bytes
        if (buf.size() < size_t(n) + 1)
            buf.resize(size_t(n) + 1);
        // Writes into the reused buffer and returns a view up to the last code unit written. The
        // view is valid only until the next decode into the same buffer.
        const QChar* end = decoder.appendToBuffer(buf.data(), QByteArrayView(static_cast<const char*>(text), n));
        return QStringView(buf.data(), end - buf.data());
    }
};

int compareNames(void* p, int n1, const void* s1, int n2, const void* s2)
{
    auto* c = static_cast<NameCollation*>(p);
    // The two texts use different buffers, so the first view is not overwritten when the second
    // text is decoded.
    const int r = c->collator.compare(c->decode(c->a, s1, n1), c->decode(c->b, s2, n2));
    if (r != 0)
        return r;
    // texts the collator finds equal but that differ keep a fixed order: the bytes'
    const int m = std::memcmp(s1, s2, size_t(std::min(n1, n2)));
    // This gives a total order. Bytes decide where the collator ties, and when one text is a
    // prefix of the other, the shorter sorts first.
    return m != 0 ? m : n1 - n2;
}

void dropNameCollation(void* p)
{
    // SQLite calls this when the collation is replaced or the connection closes, freeing the
    // object made in open.
    delete static_cast<NameCollation*>(p);
}

// ---- values ----

FieldType typeFromDecl(const char* decl)
{
    // Maps a SQLite declared column type to a FieldType by substring. A missing declaration, as
    // for an expression column, gives Unknown.
    if (!decl || !*decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    // The first matching test wins, so the order decides: "BIGINT" is Integer, "VARCHAR(40)" is
    // Text, "DOUBLE PRECISION" is Float and "DATETIME" is DateTime.
    if (d.contains("INT") || d.contains("BOOL"))
        return FieldType::Integer;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return FieldType::Text;
    if (d.contains("BLOB") || d.contains("BYTEA"))
        return FieldType::Bytes;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB"))
        return FieldType::Float;
    if (d.contains("NUMERIC") || d.contains("DECIMAL") || d.contains("MONEY"))
        return FieldType::Money;
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    return FieldType::Unknown;
}

FieldType typeFromOid(Oid oid)
{
    // The listed type ids map to the numeric, date and bytes kinds. Every other id is read as
    // text.
    switch (oid) {
    case 16: case 20: case 21: case 23: case 26: return FieldType::Integer;
    case 700: case 701: return FieldType::Float;
    case 1700: case 790: return FieldType::Money;
    case 1082: case 1114: case 1184: return FieldType::DateTime;
    case 17: return FieldType::Bytes;
    default: return FieldType::Text;
    }
}

// Reads an optional '-' and then decimal digits, stopping at the first other character. No digits
// gives 0.
int64_t parseInt(const char* s)
{
    bool neg = false;
    if (*s == '-') {
        neg = true;
        ++s;
    }
    int64_t v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10 + (*s++ - '0');
    return neg ? -v : v;
}

int hexVal(char c)
{
    // A character that is not a hex digit counts as 0.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// One bound value: the text both backends receive, or a number, or bytes.
struct Bound {
    // Null carries nothing. Int and Real hold the number in i or d and also its text in bytes.
    // Text, Stamp and Blob hold only bytes.
    enum Kind { Null, Int, Real, Text, Blob, Stamp } kind = Null;
    qint64 i = 0;
    double d = 0;
    QByteArray bytes;
};

Bound bindValue(const QVariant& v)
{
    Bound b;
    // An invalid or null variant binds SQL NULL.
    if (!v.isValid() || v.isNull())
        return b;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Every integer type, bool included, becomes a 64-bit value, so true binds as 1.
        b.kind = Bound::Int;
        b.i = v.toLongLong();
        b.bytes = QByteArray::number(b.i);
        return b;
    case QMetaType::Double:
    case QMetaType::Float:
        b.kind = Bound::Real;
        b.d = v.toDouble();
        // NaN and infinities have no SQL form and are refused.
        if (!std::isfinite(b.d))
            throw DbError(QStringLiteral("Neleistina skaitinė reikšmė parametre."));
        // 17 significant digits let the text read back as the same double.
        b.bytes = QByteArray::number(b.d, 'g', 17);
        return b;
    case QMetaType::QDate:
        // Dates and date-times are sent as the canonical text, a bare date at midnight.
        b.kind = Bound::Stamp;
        b.bytes = Database::canonical(v.toDate()).toUtf8();
        return b;
    case QMetaType::QDateTime:
        b.kind = Bound::Stamp;
        b.bytes = Database::canonical(v.toDateTime()).toUtf8();
        return b;
    case QMetaType::QByteArray:
        b.kind = Bound::Blob;
        b.bytes = v.toByteArray();
        return b;
    default:
        // Any other type is sent as its QVariant string in UTF-8.
        b.kind = Bound::Text;
        b.bytes = v.toString().toUtf8();
        return b;
    }
}

// Shared by all threads, so each Database gets its own Qt connection name.
std::atomic<int> g_connCounter{0};

} // namespace

// Recognises libpq failure texts by a lowercase phrase and returns a Lithuanian explanation. It
// returns an empty string when no phrase matches.
QString encryptionFailureReason(const ConnectionString& cs, const QString& driverText)
{
    const QString t = driverText.toLower();
    if (t.contains(QLatin1String("certificate verify failed")))
        return QStringLiteral("Serverio sertifikatas nepatvirtintas: jo neišdavė nurodytas šakninis sertifikatas (SSLRootCert). "
                              "Ryšys nutrauktas, niekas neišsiųsta.");
    if (t.contains(QLatin1String("does not match host name")))
        return QStringLiteral("Serverio sertifikatas išduotas kitam serverio vardui nei „%1“. Ryšys nutrauktas, niekas neišsiųsta.").arg(cs.server);
    if (t.contains(QLatin1String("root certificate file"))) {
        // none named: libpq looked for its default file and names it in quotes
        QString file = cs.sslRootCert;
        if (file.isEmpty()) {
            // The first quoted text after the phrase is taken as the file name. Without a closing
            // quote, the name stays empty.
            const int open = driverText.indexOf(QLatin1Char('"'), t.indexOf(QLatin1String("root certificate file")));
            const int close = open < 0 ? -1 : driverText.indexOf(QLatin1Char('"'), open + 1);
            if (close > open)
                file = driverText.mid(open + 1, close - open - 1);
        }
        return QStringLiteral("Nerastas arba neperskaitomas šakninio sertifikato failas „%1“.").arg(file);
    }
    if (t.contains(QLatin1String("server does not support ssl")))
        return QStringLiteral("Serveris nepalaiko šifruoto ryšio (SSL), o prisijungimo eilutė jo reikalauja (SSLMode=%1).").arg(cs.sslMode);
    if (t.contains(QLatin1String("no pg_hba.conf entry")) && t.contains(QLatin1String("no encryption")))
        return QStringLiteral("Serveris priima tik šifruotą ryšį: nurodykite SSLMode=require arba griežtesnį.");
    return {};
}

// Rewrites each :name outside quotes and comments into the dialect's numbered placeholder. Each
// distinct name is appended to names in order of first use, so names[i] belongs to placeholder
// i+1. Names match without regard to case: "a = :Id OR b = :id" yields the one name "Id", and both
// become placeholder 1.
QByteArray translateParameters(const QString& sqlText, const Dialect& dialect, QStringList& names)
{
    const QByteArray sql = sqlText.toUtf8();
    QByteArray out;
    out.reserve(sql.size() + 16);
    const int n = int(sql.size());
    QHash<QString, int> index;
    auto isNameStart = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto isNameChar = [&](char c) { return isNameStart(c) || (c >= '0' && c <= '9'); };
    for (int i = 0; i < n;) {
        const char c = sql[i];
        // Quoted text is copied unchanged, so a ':' inside a literal or a quoted identifier stays
        // as it is. A doubled quote continues the quoted text instead of ending it.
        if (c == '\'' || c == '"') {
            const char q = c;
            out += c;
            ++i;
            while (i < n) {
                out += sql[i];
                if (sql[i] == q) {
                    if (i + 1 < n && sql[i + 1] == q) {
                        out += sql[i + 1];
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        // A line comment is copied up to its newline.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                out += sql[i++];
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int end = sql.indexOf("*/", i + 2);
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        // A '::' cast is copied whole, so its second ':' is not taken as the start of a parameter.
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            out += "::";
            i += 2;
            continue;
        }
        // A name starts with an ASCII letter or '_' and goes on over ASCII letters, digits and
        // '_'.
        if (c == ':' && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = QString::fromUtf8(sql.mid(i + 1, j - i - 1));
            const QString key = name.toLower();
            int idx = index.value(key, -1);
            if (idx < 0) {
                names << name;
                idx = int(names.size()) - 1;
                index.insert(key, idx);
            }
            out += dialect.placeholder(idx + 1);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

Database::Database(const ConnectionString& cs) : m_cs(cs), m_dialect(Dialect::create(cs.backend)) {}

// Closes and removes the Qt connection by name. This also runs when open throws after registering
// it, so no connection is left behind.
Database::~Database()
{
    {
        // The inner scope ends this QSqlDatabase copy before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::database(m_connName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connName);
}

QSqlDatabase Database::qtDatabase() const
{
    return QSqlDatabase::database(m_connName, false);
}

// Opens through Qt's QSQLITE or QPSQL driver, then takes the driver's native handle, which run
// uses directly from then on.
std::unique_ptr<Database> Database::open(const ConnectionString& cs, const QString& password)
{
    std::unique_ptr<Database> db(new Database(cs));
    // Names run "qav_0", "qav_1" and so on, one per opened Database.
    db->m_connName = QStringLiteral("qav_%1").arg(g_connCounter.fetch_add(1));
    QSqlDatabase q = QSqlDatabase::addDatabase(cs.backend == Backend::SQLite ? QStringLiteral("QSQLITE")
                                                                               : QStringLiteral("QPSQL"),
                                               db->m_connName);
    // An invalid QSqlDatabase here means Qt has no such driver.
    if (!q.isValid())
        throw DbError(QStringLiteral("Nerasta duomenų bazės tvarkyklė %1.")
                          .arg(cs.backend == Backend::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL")));
    q.setDatabaseName(cs.database);
    if (cs.backend == Backend::SQLite) {
        // SQLite waits up to 10 s for a lock held by another connection before failing.
        q.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        q.setHostName(cs.server);
        q.setPort(cs.port);
        q.setUserName(cs.user);
        if (!password.isEmpty())
            q.setPassword(password);
        q.setConnectOptions(pgConnectOptions(cs));
    }
    // An empty driver error falls back to a general message. Otherwise, known encryption failures
    // are explained first.
    if (!q.open()) {
        const QString text = q.lastError().text();
        throw DbError(text.trimmed().isEmpty() ? QStringLiteral("Nepavyko prisijungti prie duomenų bazės.")
                                               : explainConnectFailure(cs, text));
    }
    // The handle variant holds a sqlite3* or a PGconn*, matching the backend.
    const QVariant h = q.driver()->handle();
    if (cs.backend == Backend::SQLite) {
        db->m_sqlite = *static_cast<sqlite3* const*>(h.data());
        // Registered for two and three arguments, because SQLite calls like with three when the
        // LIKE has an ESCAPE clause.
        for (int args : {2, 3})
            sqlite3_create_function_v2(db->m_sqlite, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       sqliteLike, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db->m_sqlite, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   sqliteCase<false>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db->m_sqlite, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   sqliteCase<true>, nullptr, nullptr, nullptr);
        // Once the call succeeds, SQLite owns names and frees it through dropNameCollation.
        auto* names = new NameCollation;
        if (sqlite3_create_collation_v2(db->m_sqlite, kSqliteNameCollation, SQLITE_UTF8, names, compareNames,
                                        dropNameCollation)
            != SQLITE_OK) {
            delete names; // not taken over when the call fails
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db->m_sqlite)));
        }
    } else {
        db->m_pg = *static_cast<PGconn* const*>(h.data());
    }
    // Any throw from here on destroys db, and its destructor closes the connection.
    db->setupSession();
    return db;
}

void Database::setupSession()
{
    // The same 10 s lock wait, set on the native handle.
    if (m_sqlite)
        sqlite3_busy_timeout(m_sqlite, 10000);
    execScript(m_dialect->sessionSetup());
    // m_like keeps what the dialect detects for this connection. reconnect runs the detection
    // again.
    m_like = m_dialect->detectLike(*this);
    m_dialect->detectNameCollation(*this);
    if (m_pg) {
        // The session follows the workstation's time zone, and false keeps the setting for the
        // whole session, not just the current transaction. An empty zone id leaves the server's
        // default.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (!zone.isEmpty())
            exec(QStringLiteral("SELECT set_config('TimeZone', :z, false)"), {{QStringLiteral("z"), QString::fromUtf8(zone)}});
    }
}

QString Database::canonical(const QDateTime& dt)
{
    // The one text form both backends receive for times: "yyyy-MM-dd HH:mm:ss", with no fraction
    // or zone.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Database::canonical(const QDate& d)
{
    // A date gets the same form at midnight, so it compares equal to a date-time at the start of
    // that day.
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

std::unique_ptr<RowStore> Database::query(const QString& sql, const Params& params)
{
    // query keeps the rows. exec steps the statement, keeps no rows and returns the affected-row
    // count.
    return run(sql, params, true, nullptr);
}

qint64 Database::exec(const QString& sql, const Params& params)
{
    qint64 n = 0;
    run(sql, params, false, &n);
    return n;
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    auto rows = run(sql, params, true, nullptr);
    // No rows or no columns gives an invalid QVariant rather than an error.
    if (rows->rowCount() == 0 || rows->columnCount() == 0)
        return {};
    return rows->value(0, 0);
}

qint64 Database::insertReturningId(const QString& insertSql, const Params& params)
{
    // The statement is extended with " RETURNING id", so it must be a single INSERT with no
    // trailing ';' or RETURNING of its own. No row or a null id throws.
    auto rows = run(insertSql + QStringLiteral(" RETURNING id"), params, true, nullptr);
    if (rows->rowCount() == 0 || rows->isNull(0, 0))
        throw DbError(QStringLiteral("Įterpta eilutė negrąžino naujo id."));
    return rows->intAt(0, 0);
}

void Database::execScript(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    // Runs SQL text with no parameters and keeps no rows. The text may hold several statements.
    if (m_sqlite) {
        char* err = nullptr;
        if (sqlite3_exec(m_sqlite, text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(m_sqlite));
            // err is freed on both paths, since sqlite3_free accepts a null pointer.
            sqlite3_free(err);
            throw DbError(msg);
        }
        return;
    }
    PGresult* r = PQexec(m_pg, text.constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString msg = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        // libpq's connection-level message is used when the result carries none, as when PQexec
        // returned no result at all.
        throw DbError(msg.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_pg)).trimmed() : msg);
    }
    PQclear(r);
}

void Database::reconnect()
{
    // Resets the PostgreSQL connection. Any open transaction went with the old session, so the
    // depth goes back to 0.
    PQreset(m_pg);
    m_depth = 0;
    if (PQstatus(m_pg) != CONNECTION_OK)
        throw DbError(QStringLiteral("Ryšys su duomenų baze nutrūko ir jo atkurti nepavyko: %1")
                          .arg(QString::fromUtf8(PQerrorMessage(m_pg)).trimmed()));
    // The new session gets the same setup as the first one.
    setupSession();
}

QString Database::connectionLostText()
{
    return QStringLiteral("Ryšys su duomenų baze buvo nutrūkęs ir atkurtas, bet veiksmas neatliktas. Pakartokite jį.");
}

void Database::begin()
{
    // The outer level starts a real transaction. Inner levels set savepoints named by the depth at
    // entry, so two begins give the transaction and then qav_sp1, leaving the depth at 2.
    if (m_depth == 0) {
        try {
            execScript(m_dialect->beginTransaction());
        } catch (const DbError&) {
            // Nothing has been done yet: a connection the server has ended is made
            // again and the transaction started on it.
            if (!m_pg || PQstatus(m_pg) != CONNECTION_BAD)
                throw;
            reconnect();
            execScript(m_dialect->beginTransaction());
        }
    } else
        execScript(QStringLiteral("SAVEPOINT qav_sp%1").arg(m_depth));
    // Not reached when the start fails, so a failed begin needs no rollback.
    ++m_depth;
}

void Database::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("Nėra pradėtos transakcijos."));
    // Only the outer commit can lose work to a dropped connection. Inner levels release their
    // savepoint, so a commit at depth 2 releases qav_sp1.
    if (m_depth == 1) {
        // The "commit" fault point comes just before the outer COMMIT runs.
        FaultPoint::reach("commit");
        try {
            execScript(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
            if (!m_pg || PQstatus(m_pg) != CONNECTION_BAD)
                throw;
            // the server rolled the transaction back when the connection ended
            reconnect();
            throw DbError(connectionLostText());
        }
    } else {
        execScript(QStringLiteral("RELEASE SAVEPOINT qav_sp%1").arg(m_depth - 1));
    }
    --m_depth;
}

void Database::rollback()
{
    // Without a transaction this does nothing, so error paths may call it unconditionally.
    if (m_depth <= 0)
        return;
    // The depth is lowered before any statement runs, so it stays lowered even when the rollback
    // statement throws.
    const int depth = m_depth--;
    // On a dead connection no statement can run.
    if (m_pg && PQstatus(m_pg) == CONNECTION_BAD) {
        m_depth = 0; // the server has already undone it; the next action reconnects
        return;
    }
    // Depth 1 ends the transaction. Deeper levels undo to their own savepoint and release it,
    // leaving the outer transaction open.
    if (depth == 1)
        execScript(QStringLiteral("ROLLBACK"));
    else
        execScript(QStringLiteral("ROLLBACK TO SAVEPOINT qav_sp%1; RELEASE SAVEPOINT qav_sp%1").arg(depth - 1));
}

bool Database::tableExists(const QString& name)
{
    // Both checks take their SQL from the dialect, and a count above 0 means found.
    return scalar(m_dialect->tableExistsSql(), {{QStringLiteral("n"), name}}).toLongLong() > 0;
}

bool Database::columnExists(const QString& table, const QString& column)
{
    return scalar(m_dialect->columnExistsSql(), {{QStringLiteral("t"), table}, {QStringLiteral("c"), column}}).toLongLong() > 0;
}

QStringList Database::columnsOf(const QString& table)
{
    // Cached under the lowercased table name, so later calls send no query.
    const QString key = table.toLower();
    const auto it = m_columns.constFind(key);
    if (it != m_columns.constEnd())
        return *it;
    QStringList cols;
    auto rows = query(m_dialect->columnsSql(), {{QStringLiteral("t"), table}});
    for (int r = 0; r < rows->rowCount(); ++r)
        cols << rows->value(r, 0).toString();
    if (!cols.isEmpty()) // a table made later is read again
        m_columns.insert(key, cols);
    return cols;
}

std::unique_ptr<RowStore> Database::run(const QString& sql, const Params& params, bool wantRows, qint64* affected)
{
    QStringList names;
    // Values are collected in placeholder order. A name missing from params throws before anything
    // is sent.
    const QByteArray text = translateParameters(sql, *m_dialect, names);
    QVariantList values;
    values.reserve(names.size());
    for (const QString& n : names) {
        // An exact key is tried first, then any key that is equal without regard to case.
        auto it = params.constFind(n);
        if (it == params.constEnd()) {
            // names are matched case-insensitively, as the old provider did
            bool found = false;
            for (auto j = params.constBegin(); j != params.constEnd(); ++j)
                if (j.key().compare(n, Qt::CaseInsensitive) == 0) {
                    values << j.value();
                    found = true;
                    break;
                }
            if (!found)
                throw DbError(QStringLiteral("Parametrui :%1 nepriskirta reikšmė.").arg(n));
        } else {
            values << it.value();
        }
    }
    // The runner is chosen by which native handle open set.
    auto rows = m_sqlite ? runSqlite(text, values, wantRows, affected) : runPg(text, values, wantRows, affected);
    // Inside a transaction, any statement that is not a plain read reaches the "write" fault point
    // after it has run.
    if (m_depth > 0 && FaultPoint::active() && !isRepeatableRead(sql))
        FaultPoint::reach("write");
    return rows;
}

// Decides whether a statement is a plain SELECT that can be run again without effects. It must
// start with the word select, call no function outside the list, contain no INTO and take no row
// lock. "SELECT count(*) FROM t" passes; "SELECT nextval('s')" fails because nextval is followed
// by '('.
bool isRepeatableRead(const QString& sql)
{
    // Functions a plain read may call: built-in and without side effects.
    static const QSet<QString> pure = {
        QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("min"), QStringLiteral("max"),
        QStringLiteral("avg"), QStringLiteral("coalesce"), QStringLiteral("cast"), QStringLiteral("lower"),
        QStringLiteral("upper"), QStringLiteral("abs"), QStringLiteral("round"), QStringLiteral("trim"),
        QStringLiteral("substr"), QStringLiteral("substring"), QStringLiteral("length"), QStringLiteral("in"),
        QStringLiteral("exists"), QStringLiteral("nullif"), QStringLiteral("date"), QStringLiteral("strftime"),
        QStringLiteral("extract"), QStringLiteral("replace"), QStringLiteral("and"), QStringLiteral("or"),
        QStringLiteral("not"), QStringLiteral("on"), QStringLiteral("from"), QStringLiteral("join"),
        QStringLiteral("as"), QStringLiteral("where"), QStringLiteral("select"), QStringLiteral("when"),
        QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("like"), QStringLiteral("ilike"),
        QStringLiteral("by"), QStringLiteral("between"), QStringLiteral("union"), QStringLiteral("all"),
        QStringLiteral("distinct"), QStringLiteral("having")};
    const QString t = sql.trimmed();
    // "select" must be a whole word, so "selection" does not count.
    if (!t.startsWith(QLatin1String("select"), Qt::CaseInsensitive) || (t.size() > 6 && t[6].isLetterOrNumber()))
        return false;
    // Words outside quoted texts: a row lock or a call of any other function makes it more than a read.
    QStringList words;
    QString word;
    QChar quote;
    // Ends the current word. If the next non-blank character is '(' and the word is not in the
    // list, a "(call)" marker follows it; words such as in and exists are listed because they are
    // followed by '(' too.
    auto flush = [&](QChar next) {
        if (!word.isEmpty()) {
            words << word.toLower();
            if (next == u'(' && !pure.contains(words.last()))
                words << QStringLiteral("(call)");
        }
        word.clear();
    };
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // Inside quotes nothing is collected until the same quote character closes them.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            flush(c);
            quote = c;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'.') {
            word += c;
        } else {
            // Looks past blanks, so "foo (" counts as a call just as "foo(" does.
            int j = i;
            while (j < t.size() && t[j].isSpace())
                ++j;
            flush(j < t.size() ? t[j] : QChar());
        }
    }
    flush(QChar());
    // INTO in a SELECT writes rows.
    if (words.contains(QStringLiteral("(call)")) || words.contains(QStringLiteral("into")))
        return false;
    // FOR UPDATE, FOR SHARE, FOR NO KEY UPDATE and FOR KEY SHARE all lock rows.
    for (int i = 0; i + 1 < words.size(); ++i)
        if (words[i] == u"for"
            && (words[i + 1] == u"update" || words[i + 1] == u"share" || words[i + 1] == u"no" || words[i + 1] == u"key"))
            return false;
    return true;
}

std::unique_ptr<RowStore> Database::runSqlite(const QByteArray& sql, const QVariantList& values, bool wantRows, qint64* affected)
{
    // Only the first statement of the text is prepared.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_sqlite, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
    // Finalizes the statement on every exit, throws included. Finalizing a null statement is
    // harmless.
    struct Finalizer {
        sqlite3_stmt* s;
        ~Finalizer() { sqlite3_finalize(s); }
    } fin{st};
    // A null statement comes from text that holds only blanks or comments.
    if (!st) { // empty statement
        if (affected)
            *affected = 0;
        return std::make_unique<RowStore>();
    }
    // Each kind is bound as the matching SQLite type. Stamp falls to the text binding, so dates go
    // in as the canonical text.
    std::vector<Bound> bound;
    bound.reserve(size_t(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        bound.push_back(bindValue(values[i]));
        const Bound& b = bound.back();
        int rc = SQLITE_OK;
        switch (b.kind) {
        case Bound::Null: rc = sqlite3_bind_null(st, i + 1); break;
        case Bound::Int: rc = sqlite3_bind_int64(st, i + 1, b.i); break;
        case Bound::Real: rc = sqlite3_bind_double(st, i + 1, b.d); break;
        // With SQLITE_STATIC, SQLite reads the bytes in place, so bound must keep them until
        // stepping ends; it lives to the end of the function.
        case Bound::Blob: rc = sqlite3_bind_blob(st, i + 1, b.bytes.constData(), int(b.bytes.size()), SQLITE_STATIC); break;
        default: rc = sqlite3_bind_text(st, i + 1, b.bytes.constData(), int(b.bytes.size()), SQLITE_STATIC); break;
        }
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
    }
    auto rows = std::make_unique<RowStore>();
    // The columns are known from the prepared statement even when no row comes back.
    const int ncol = sqlite3_column_count(st);
    for (int c = 0; c < ncol; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
        // The declared type comes first, then a type hint from the column name. If both are
        // Unknown, the first non-null value decides below.
        FieldType t = typeFromDecl(sqlite3_column_decltype(st, c));
        if (t == FieldType::Unknown)
            t = Schema::typeHint(name);
        rows->addColumn(name, t);
    }
    for (;;) {
        // Stepping goes on to SQLITE_DONE even when no rows are wanted, so all of the statement's
        // writes happen.
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
        if (!wantRows)
            continue;
        const int r = rows->appendRow();
        for (int c = 0; c < ncol; ++c) {
            const int vt = sqlite3_column_type(st, c);
            if (vt == SQLITE_NULL)
                continue;
            FieldType ft = rows->column(c).type;
            // The storage class of the first non-null value fixes the column type for all later
            // rows.
            if (ft == FieldType::Unknown) {
                ft = vt == SQLITE_INTEGER ? FieldType::Integer : vt == SQLITE_FLOAT ? FieldType::Float
                   : vt == SQLITE_BLOB    ? FieldType::Bytes   : FieldType::Text;
                rows->setColumnType(c, ft);
            }
            switch (ft) {
            case FieldType::Integer:
                if (vt == SQLITE_INTEGER)
                    rows->setInt(r, c, sqlite3_column_int64(st, c));
                else if (vt == SQLITE_FLOAT) {
                    const double d = sqlite3_column_double(st, c);
                    // A whole float such as 3.0 in an Integer column is stored as 3. A fraction
                    // such as 2.5 turns the column into Float.
                    if (d != std::floor(d)) {
                        rows->setColumnType(c, FieldType::Float);
                        rows->setDouble(r, c, d);
                    } else
                        rows->setInt(r, c, int64_t(d));
                } else
                    rows->setValue(r, c, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
                break;
            case FieldType::Float:
            case FieldType::Money:
                if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT)
                    rows->setDouble(r, c, sqlite3_column_double(st, c));
                else
                    rows->setValue(r, c, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
                break;
            case FieldType::DateTime: {
                const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                int64_t ms = 0;
                // Text in a DateTime column that does not parse as a date throws instead of giving
                // null.
                if (RowStore::parseDateTime(s, size_t(sqlite3_column_bytes(st, c)), ms))
                    rows->setDateTimeMs(r, c, ms);
                else
                    throw DbError(QStringLiteral("Stulpelyje %1 netinkama data: „%2“.").arg(rows->column(c).name, QString::fromUtf8(s)));
                break;
            }
            case FieldType::Bytes: {
                const void* b = sqlite3_column_blob(st, c);
                // Bytes are stored with their exact length, so embedded zeros survive.
                rows->setText(r, c, static_cast<const char*>(b), size_t(sqlite3_column_bytes(st, c)));
                break;
            }
            default: {
                const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                rows->setText(r, c, s, size_t(sqlite3_column_bytes(st, c)));
                break;
            }
            }
        }
    }
    // sqlite3_changes counts the rows changed by the last completed INSERT, UPDATE or DELETE on
    // this connection.
    if (affected)
        *affected = sqlite3_changes(m_sqlite);
    rows->shrink();
    return rows;
}

std::unique_ptr<RowStore> Database::runPg(const QByteArray& sql, const QVariantList& values, bool wantRows, qint64* affected)
{
    // Sends the statement with its parameters and reads the rows one at a time. Text and null
    // parameters get type 0, so the server infers their type from the statement.
    std::vector<Bound> bound;
    std::vector<Oid> types;
    std::vector<const char*> ptrs;
    std::vector<int> lengths, formats;
    for (const QVariant& v : values) {
        bound.push_back(bindValue(v));
        const Bound& b = bound.back();
        switch (b.kind) {
        // Numbers, stamps and bytes each get a fixed type id.
        case Bound::Int: types.push_back(20); break;
        case Bound::Real: types.push_back(701); break;
        case Bound::Stamp: types.push_back(1114); break;
        case Bound::Blob: types.push_back(17); break;
        default: types.push_back(0); break;
        }
    }
    for (const Bound& b : bound) {
        // A null pointer is how libpq receives SQL NULL.
        ptrs.push_back(b.kind == Bound::Null ? nullptr : b.bytes.constData());
        lengths.push_back(int(b.bytes.size()));
        // Only bytes are sent in binary form (format 1). All other values go as text, and the
        // final 0 asks for every result as text.
        formats.push_back(b.kind == Bound::Blob ? 1 : 0);
    }
    // Rows arrive one at a time (single-row mode), so a large list never sits in
    // memory twice: once in libpq's result and once in ours.
    struct Outcome {
        std::unique_ptr<RowStore> rows;
        QString error;
        qint64 affected = 0;
    };
    // One full send-and-read, kept in a lambda so that a lost connection can be followed by
    // exactly one more attempt.
    auto execOnce = [&]() {
        Outcome out;
        out.rows = std::make_unique<RowStore>();
        if (!PQsendQueryParams(m_pg, sql.constData(), int(bound.size()), types.data(), ptrs.data(), lengths.data(),
                               formats.data(), 0)) {
            out.error = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
            return out;
        }
        // Must come directly after the send, before the first PQgetResult.
        PQsetSingleRowMode(m_pg);
        std::vector<Oid> oids;
        bool columnsKnown = false;
        // libpq needs every result read until null before the connection accepts another
        // statement. The loop therefore keeps draining after an error and keeps only the first
        // error.
        while (PGresult* res = PQgetResult(m_pg)) {
            const ExecStatusType st = PQresultStatus(res);
            // Columns come from the first result that carries tuples. In single-row mode the
            // closing TUPLES_OK result has no row but still describes the columns, so an empty
            // result set keeps its columns.
            if ((st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK) && !columnsKnown && out.error.isEmpty()) {
                const int ncol = PQnfields(res);
                for (int c = 0; c < ncol; ++c) {
                    oids.push_back(PQftype(res, c));
                    out.rows->addColumn(QString::fromUtf8(PQfname(res, c)), typeFromOid(oids.back()));
                }
                columnsKnown = true;
            }
            // A conversion error stops rows from being added, but the remaining results are still
            // read.
            if (st == PGRES_SINGLE_TUPLE && wantRows && out.error.isEmpty()) {
                try {
                    appendPgRow(*out.rows, res, oids);
                } catch (const DbError& e) {
                    out.error = e.text();
                }
            } else if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                // PQcmdTuples gives the affected count as text, which is empty for statements
                // without one.
                const char* n = PQcmdTuples(res);
                if (n && *n)
                    out.affected = QByteArray(n).toLongLong();
            } else if (st != PGRES_SINGLE_TUPLE && out.error.isEmpty()) {
                // Any other status is an error. libpq's connection message stands in when the
                // result has none.
                out.error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
                if (out.error.isEmpty())
                    out.error = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
            }
            PQclear(res);
        }
        return out;
    };
    Outcome out = execOnce();
    // Only a dead connection leads to a reconnect; other errors are thrown as they are.
    if (!out.error.isEmpty() && PQstatus(m_pg) == CONNECTION_BAD) {
        // The server went away (a restart, an ended session): reconnect once. Only a
        // plain read outside a transaction is safe to repeat; anything else reports
        // that it was not done.
        const bool canRetry = wantRows && m_depth == 0 && isRepeatableRead(QString::fromUtf8(sql));
        // Reconnects whether or not a retry follows, so the next statement finds a working
        // session.
        reconnect();
        if (!canRetry)
            throw DbError(connectionLostText());
        // There is only one retry. If it also fails, its error is thrown below.
        out = execOnce();
    }
    if (!out.error.isEmpty())
        throw DbError(out.error);
    if (affected)
        *affected = out.affected;
    out.rows->shrink();
    return std::move(out.rows);
}

// Copies the one row of a single-row result, converting each text value by its column's FieldType.
void Database::appendPgRow(RowStore& rows, pg_result* res, const std::vector<unsigned int>& oids)
{
    const int r = rows.appendRow();
    const int ncol = int(oids.size());
    for (int c = 0; c < ncol; ++c) {
        // NULL cells are left unset in the row store.
        if (PQgetisnull(res, 0, c))
            continue;
        const char* v = PQgetvalue(res, 0, c);
        const int len = PQgetlength(res, 0, c);
        switch (rows.column(c).type) {
        case FieldType::Integer:
            // For type id 16, a first character of 't' gives 1 and anything else gives 0. Other
            // integer ids are parsed as decimal.
            rows.setInt(r, c, oids[size_t(c)] == 16 ? (v[0] == 't' ? 1 : 0) : parseInt(v));
            break;
        case FieldType::Float:
        case FieldType::Money:
            // Floating and money texts are read with strtod.
            rows.setDouble(r, c, std::strtod(v, nullptr));
            break;
        case FieldType::DateTime: {
            int64_t ms = 0;
            // An unparseable date-time throws DbError, which runPg records as the query's error.
            if (!RowStore::parseDateTime(v, size_t(len), ms))
                throw DbError(QStringLiteral("Stulpelyje %1 netinkama data: „%2“.").arg(rows.column(c).name, QString::fromUtf8(v)));
            rows.setDateTimeMs(r, c, ms);
            break;
        }
        case FieldType::Bytes: {
            // text format: "\x" followed by hex digits
            QByteArray out;
            // In hex form, "\x4142" has length 6 and gives two bytes, 0x41 and 0x42.
            if (len >= 2 && v[0] == '\\' && v[1] == 'x') {
                out.resize((len - 2) / 2);
                for (int k = 0; k < out.size(); ++k)
                    out[k] = char(hexVal(v[2 + 2 * k]) << 4 | hexVal(v[3 + 2 * k]));
            } else {
                // Any other form is decoded by libpq. Its buffer is copied and then freed with
                // PQfreemem.
                size_t n = 0;
                unsigned char* un = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
                out = QByteArray(reinterpret_cast<const char*>(un), qsizetype(n));
                PQfreemem(un);
            }
            rows.setText(r, c, out.constData(), size_t(out.size()));
            break;
        }
        default:
            rows.setText(r, c, v, size_t(len));
            break;
        }
    }
}

} // namespace qav
