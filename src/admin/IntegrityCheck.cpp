/*
 * Runs four read-only checks over the database in a fixed order and appends one Lithuanian line
 * per finding to a shared list. The checks cover detail dates, payment totals, invoice numbers and
 * orphaned rows, in that order. The invoice check gathers numbers from both the VAT invoice log
 * and the payments into one sorted set before comparing them with the counter in db_info.
 */
#include "admin/IntegrityCheck.h"
#include "data/Database.h"
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <set>

namespace qav::IntegrityCheck {

namespace {

QString amount(double v)
{
    return QString::number(v, 'f', 2);
}

// The number part of an invoice number text ("A 000123" or "000123"); 0 when it is none.
qint64 numberOf(const QString& text)
{
    const QString t = text.trimmed();
    // With no space lastIndexOf gives -1, so the whole text is taken. "A 000123" yields "000123"
    // and then 123, while "A12" or "0" give 0.
    const QString tail = t.mid(t.lastIndexOf(QLatin1Char(' ')) + 1);
    bool ok = false;
    const qint64 n = tail.toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// A lump-sum service (type 55) counts its quantity in parodymu_sk and sits on one date.
void detailDates(Database& db, QStringList& out)
{
    // A null detail type counts as 0 and so is checked, and a null parodymu_sk counts as 0. A
    // detail with parodymu_sk 3 and two udatos rows is reported as 3 against 2.
    auto rows = db.query(QStringLiteral(
        "SELECT d.id, d.uid, d.parodymu_sk, (SELECT count(*) FROM udatos t WHERE t.did = d.id) AS n "
        "FROM udetale d "
        "WHERE coalesce(d.detales_tipas, 0) <> 55 "
        "  AND coalesce(d.parodymu_sk, 0) <> (SELECT count(*) FROM udatos t WHERE t.did = d.id) "
        "ORDER BY d.id"));
    for (int r = 0; r < rows->rowCount(); ++r)
        out << QStringLiteral("Detalė %1 (užsakymas %2): dienų skaičius %3, o datų %4.")
                   .arg(rows->value(r, 0).toLongLong())
                   .arg(rows->value(r, 1).toLongLong())
                   .arg(rows->value(r, 2).toLongLong())
                   .arg(rows->value(r, 3).toLongLong());
}

void paymentTotals(Database& db, QStringList& out)
{
    // The inner join on summed payments leaves out orders that have no payments at all.
    auto rows = db.query(QStringLiteral(
        "SELECT u.id, u.numeris, u.suma, p.s FROM uzsakymas u "
        "JOIN (SELECT uid, sum(suma) AS s FROM imokos GROUP BY uid) p ON p.uid = u.id "
        "ORDER BY u.id"));
    for (int r = 0; r < rows->rowCount(); ++r) {
        // Example: an order of 100.00 against 99.99 paid gives 100 ten-thousandths and passes;
        // 99.98 paid gives 200 and is reported.
        const double order = rows->value(r, 2).toDouble();
        const double paid = rows->value(r, 3).toDouble();
        // compared in ten-thousandths so that a difference of exactly one cent passes
        if (std::llround(std::fabs(order - paid) * 10000.0) <= 100)
            continue;
        out << QStringLiteral("Užsakymas %1 (Nr. %2): įmokų suma %3, o užsakymo suma %4.")
                   .arg(rows->value(r, 0).toLongLong())
                   .arg(rows->value(r, 1).toString().trimmed(), amount(paid), amount(order));
    }
}

QString rangeText(qint64 from, qint64 to)
{
    // Equal ends give one number, e.g. 5; otherwise an en-dash range such as 5–7.
    return from == to ? QString::number(from) : QStringLiteral("%1–%2").arg(from).arg(to);
}

void invoiceNumbers(Database& db, QStringList& out)
{
    // Every positive number found in the log or in the payments, kept sorted and without repeats;
    // the gap walk below relies on that order.
    std::set<qint64> used;

    // The VAT invoice log: one row per invoice number, whatever its series.
    QMap<qint64, QStringList> logged;
    auto log = db.query(QStringLiteral("SELECT saskaita FROM pvm_logas WHERE saskaita IS NOT NULL ORDER BY id"));
    for (int r = 0; r < log->rowCount(); ++r) {
        const QString text = log->value(r, 0).toString();
        if (const qint64 n = numberOf(text)) {
            logged[n] << text.trimmed();
            used.insert(n);
        }
    }
    // Numbers are compared without their series, so "A 000123" and "B 123" in the log count as the
    // same number 123 logged twice.
    for (auto it = logged.cbegin(); it != logged.cend(); ++it)
        if (it->size() > 1)
            out << QStringLiteral("Sąskaitos numeris %1 PVM sąskaitų žurnale įrašytas %2 kartus: „%3“.")
                       .arg(it.key())
                       .arg(it->size())
                       .arg(it->join(QStringLiteral("“, „")));

    // Payments: one invoice number belongs to one series.
    QMap<qint64, QStringList> series;
    auto pay = db.query(QStringLiteral(
        "SELECT saskaita, serija FROM imokos WHERE saskaita IS NOT NULL ORDER BY id"));
    for (int r = 0; r < pay->rowCount(); ++r) {
        const qint64 n = numberOf(pay->value(r, 0).toString());
        if (!n)
            continue;
        used.insert(n);
        // The series comes from the payment's serija column, not from any prefix in saskaita; an
        // empty one is listed as "(be serijos)".
        const QString s = pay->value(r, 1).toString().trimmed();
        if (!series[n].contains(s))
            series[n] << s;
    }
    for (auto it = series.cbegin(); it != series.cend(); ++it)
        if (it->size() > 1) {
            QStringList shown;
            for (const QString& s : *it)
                shown << (s.isEmpty() ? QStringLiteral("(be serijos)") : s);
            out << QStringLiteral("Sąskaitos numeris %1 įmokose naudojamas su keliomis serijomis: %2.")
                       .arg(it.key())
                       .arg(shown.join(QStringLiteral(", ")));
        }

    // The counter checks are skipped when no number is used or the counter value is null; a
    // counter below 1 is raised to 1.
    if (used.empty())
        return;
    const QVariant next = db.scalar(QStringLiteral("SELECT sask_nr FROM db_info ORDER BY id"));
    if (next.isNull())
        return;
    const qint64 counter = std::max<qint64>(next.toLongLong(), 1); // the next free number
    QList<qint64> ahead;
    for (qint64 n : used)
        if (n >= counter)
            ahead << n;
    for (qint64 n : ahead)
        out << QStringLiteral("Sąskaitos numeris %1 jau panaudotas, o sąskaitų skaitiklis rodo kitą laisvą numerį %2.")
                   .arg(n)
                   .arg(counter);
    // Every number below the counter from the first one used on was given to an invoice.
    qint64 expected = *used.begin();
    // Example: used {3, 4, 7} with counter 10 reports the gap 5–6 inside the loop and 8–9 after
    // it, and numbers below 3 are never reported. When the smallest used number is at or above the
    // counter, the loop stops at once and no trailing gap follows.
    for (qint64 n : used) {
        if (n >= counter)
            break;
        if (n > expected)
            out << QStringLiteral("Sąskaitų numeracijoje tarpas: numeriai %1 nepanaudoti.").arg(rangeText(expected, n - 1));
        expected = n + 1;
    }
    if (expected < counter)
        out << QStringLiteral("Sąskaitų numeracijoje tarpas: numeriai %1 nepanaudoti.").arg(rangeText(expected, counter - 1));
}

void orphans(Database& db, QStringList& out)
{
    struct Orphan {
        const char* sql;
        const char* text;
    };
    // Each entry pairs a query returning the child id and its parent key with the message those
    // two fill. A null parent key never satisfies the equality inside NOT EXISTS, so such rows are
    // reported too and shown with "—".
    static const Orphan kOrphans[] = {
        {"SELECT c.id, c.uid FROM udetale c WHERE NOT EXISTS (SELECT 1 FROM uzsakymas p WHERE p.id = c.uid) ORDER BY c.id",
         "Detalė %1 be užsakymo (užsakymas %2 nerastas)."},
        {"SELECT c.id, c.did FROM udatos c WHERE NOT EXISTS (SELECT 1 FROM udetale p WHERE p.id = c.did) ORDER BY c.id",
         "Data %1 be detalės (detalė %2 nerasta)."},
        {"SELECT c.id, c.did FROM transl_datos c WHERE NOT EXISTS (SELECT 1 FROM udetale p WHERE p.id = c.did) ORDER BY c.id",
         "Transliacijos data %1 be detalės (detalė %2 nerasta)."},
        {"SELECT c.id, c.uid FROM imokos c WHERE NOT EXISTS (SELECT 1 FROM uzsakymas p WHERE p.id = c.uid) ORDER BY c.id",
         "Įmoka %1 be užsakymo (užsakymas %2 nerastas)."},
    };
    for (const Orphan& o : kOrphans) {
        auto rows = db.query(QString::fromLatin1(o.sql));
        for (int r = 0; r < rows->rowCount(); ++r)
            out << QString::fromUtf8(o.text)
                       .arg(rows->value(r, 0).toLongLong())
                       .arg(rows->value(r, 1).isNull() ? QStringLiteral("—") : rows->value(r, 1).toString());
    }
}

} // namespace

QStringList run(Database& db)
{
    // The list is local, so if any check throws, the findings gathered before it are not returned.
    QStringList out;
    detailDates(db, out);
    paymentTotals(db, out);
    invoiceNumbers(db, out);
    orphans(db, out);
    return out;
}

} // namespace qav::IntegrityCheck
