/*
 * Copies a media contract into a follow-up contract inside one database transaction. run() ends
 * the old contract, inserts the new contract row through copyRow(), then copies the ad tariffs
 * with their breakdown rows and each table in kCopied, each copy pointed at the new contract's id.
 * copyRow() keeps only the source columns that targetColumns() finds in the target table.
 */
#include "reference/ContractRollover.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/Schema.h"
#include <QLocale>
#include <QSet>

namespace qav {

namespace {

// The tables copied after the ad tariffs, in order, with their contract key column.
struct Copied {
    const char* table;
    const char* key;
};
// Each entry is copied with its key column set to the new contract's id; ikainiai_plociai is keyed
// by pid, the others by iid.
const Copied kCopied[] = {
    {"sknuolaidos", "iid"},  {"media_skelb_nesk", "iid"}, {"reikainiai", "iid"},      {"renuolaidos", "iid"},
    {"renuolaidos2", "iid"}, {"teikainiai", "iid"},       {"ikainiai_plociai", "pid"},
};

// Columns of the target table, lower case: a source column missing there is skipped.
QSet<QString> targetColumns(Database& db, const QString& table)
{
    QSet<QString> cols;
    // The schema's own column list is used when the table is known there; otherwise an empty query
    // reads the column names from the result without fetching rows.
    if (const TableDef* t = Schema::instance().table(table)) {
        for (const ColumnDef& c : t->columns)
            cols.insert(c.name.toLower());
        return cols;
    }
    auto rows = db.query(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
    for (int c = 0; c < rows->columnCount(); ++c)
        cols.insert(rows->column(c).name.toLower());
    return cols;
}

// Inserts row r of `rows` into `table` with every column but id, the excluded ones and
// those the table lacks; `set` gives columns of its own. Returns the new id.
qint64 copyRow(Database& db, const QString& table, const QSet<QString>& target, const RowStore& rows, int r,
               const QSet<QString>& excluded, const Params& set)
{
    QStringList cols, marks;
    Params params;
    int n = 0;
    // Columns given in set are bound as s0, s1, ... and copied columns as c plus their source
    // index, so the two groups of parameter names cannot clash.
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const QString p = QStringLiteral("s%1").arg(n++);
        cols << it.key();
        marks << QLatin1Char(':') + p;
        params.insert(p, it.value());
    }
    for (int c = 0; c < rows.columnCount(); ++c) {
        const QString name = rows.column(c).name;
        const QString lower = name.toLower();
        // The id is left out so the database gives the new row its own; a column named in set is
        // written once, with set's value.
        if (lower == QLatin1String("id") || excluded.contains(lower) || set.contains(name) || !target.contains(lower))
            continue;
        if (rows.isNull(r, c))
            continue; // the column keeps its default, as a null copied would
        const QString p = QStringLiteral("c%1").arg(c);
        cols << name;
        marks << QLatin1Char(':') + p;
        params.insert(p, rows.value(r, c));
    }
    // Example: set {iid: 42} and source columns id, iid, x with iid excluded give INSERT INTO t
    // (iid,x) VALUES (:s0,:c2).
    return db.insertReturningId(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')), params);
}

QDateTime midnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

std::optional<QDate> ContractRollover::parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QLocale locale;
    // The locale's short date is tried first and the ISO form only when that fails;
    // whitespace-only text gives nullopt.
    QDate d = locale.toDate(t, QLocale::ShortFormat);
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

qint64 ContractRollover::run(Database& db, qint64 oldId, const QDate& from, const QDate& today)
{
    const Params old{{QStringLiteral("id"), oldId}};
    // Every write below happens inside tx; a throw leaves the function before commit(), so nothing
    // is committed.
    Transaction tx(db);

    auto contract = db.query(QStringLiteral("select * from sutartis where id=:id"), old);
    if (contract->rowCount() == 0)
        throw DbError(QStringLiteral("Sutartis nerasta: ją galėjo ištrinti kitas vartotojas."));
    const int nameCol = contract->columnIndex(QStringLiteral("sutartis"));
    const int midCol = contract->columnIndex(QStringLiteral("mid"));
    const QString oldName = contract->isNull(0, nameCol) ? QString() : contract->value(0, nameCol).toString();

    // The old contract now ends at midnight of the day before from, so the two contracts do not
    // overlap.
    db.exec(QStringLiteral("update sutartis set iki=:iki where id=:id"),
            {{QStringLiteral("iki"), midnight(from.addDays(-1))}, {QStringLiteral("id"), oldId}});

    const QSet<QString> fixed{QStringLiteral("mid"),  QStringLiteral("sutartis"), QStringLiteral("data"),
                              QStringLiteral("nuo"),  QStringLiteral("iki"),      QStringLiteral("pastabos")};
    // These six columns take these values instead of the old row's: the same outlet, the old name
    // plus /1, today as entry date, from as start, an end 1000 days after from, and a note with
    // today's date.
    const Params own{
        {QStringLiteral("mid"), contract->value(0, midCol)},
        {QStringLiteral("sutartis"), oldName + QStringLiteral("/1")},
        {QStringLiteral("data"), midnight(today)},
        {QStringLiteral("nuo"), midnight(from)},
        {QStringLiteral("iki"), midnight(from.addDays(1000))},
        {QStringLiteral("pastabos"), QStringLiteral("Sutarties papildymas. Įvesta ") + formatShortDate(today)},
    };
    const qint64 newId =
        copyRow(db, QStringLiteral("sutartis"), targetColumns(db, QStringLiteral("sutartis")), *contract, 0, fixed, own);

    // Ad tariffs row by row: a row with finer breakdown takes its breakdown rows along.
    {
        const QString table = QStringLiteral("skikainiai");
        const QSet<QString> target = targetColumns(db, table);
        const QSet<QString> breakdownTarget = targetColumns(db, QStringLiteral("skikainiai_skirstymas"));
        auto rows = db.query(QStringLiteral("select * from skikainiai where iid=:id order by id"), old);
        const int idCol = rows->columnIndex(QStringLiteral("id"));
        // detCol is -1 when the tariffs table has no yra_detaliu column, and then no breakdown
        // rows are copied.
        const int detCol = rows->columnIndex(QStringLiteral("yra_detaliu"));
        for (int r = 0; r < rows->rowCount(); ++r) {
            const qint64 rowId = copyRow(db, table, target, *rows, r, {QStringLiteral("iid")}, {{QStringLiteral("iid"), newId}});
            if (detCol < 0 || rows->isNull(r, detCol) || rows->value(r, detCol).toInt() != 1)
                continue;
            // Breakdown rows are read by the old tariff row's id and inserted under rowId, the
            // copy just made.
            auto parts = db.query(QStringLiteral("select * from skikainiai_skirstymas where skiid=:skiid order by id"),
                                  {{QStringLiteral("skiid"), rows->value(r, idCol)}});
            for (int p = 0; p < parts->rowCount(); ++p)
                copyRow(db, QStringLiteral("skikainiai_skirstymas"), breakdownTarget, *parts, p, {QStringLiteral("skiid")},
                        {{QStringLiteral("skiid"), rowId}});
        }
    }

    for (const Copied& c : kCopied) {
        const QString table = QString::fromLatin1(c.table);
        const QString key = QString::fromLatin1(c.key);
        const QSet<QString> target = targetColumns(db, table);
        auto rows = db.query(QStringLiteral("select * from %1 where %2=:id order by id").arg(table, key), old);
        for (int r = 0; r < rows->rowCount(); ++r)
            copyRow(db, table, target, *rows, r, {key}, {{key, newId}});
    }
    // Other services' tariffs (kita_ikainiai) stay with the old contract.

    tx.commit();
    return newId;
}

} // namespace qav
