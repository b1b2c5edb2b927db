/*
 * Implements the debt-correction passes. Each pass first checks the administrator level in
 * allowed(). writeBalances copies every Suvestine balance onto the client card with the same code,
 * all in one transaction. reconcile walks the clients of one kind and marks their unpaid payments
 * up to cutOff() as paid against the card balance. Both passes report problems through line() into
 * m_log; reconcile also puts a running client counter at the top of that log and calls the repaint
 * callback after every client, so the window shows progress while it runs.
 */
#include "exports/DebtCorrection.h"
#include "app/MenuAccess.h"
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include "exports/AccountingFile.h"
#include <QLocale>

namespace qav {

DebtCorrection::DebtCorrection(Database& db, Dialogs& dialogs, std::function<void()> repaint)
    : m_db(db), m_dialogs(dialogs), m_repaint(std::move(repaint))
{
}

bool DebtCorrection::allowed()
{
    // a mass update of payments: administrators only
    if (CurrentUser().accessLevel >= 3)
        return true;
    // The refusal is shown here before returning false, so a caller only has to stop.
    m_dialogs.warning(MenuAccess::refusalText());
    return false;
}

void DebtCorrection::line(const QString& text, bool onTop)
{
    if (onTop)
        m_log.prepend(text);
    else
        m_log.append(text);
}

namespace {
QVariant cell(const RowStore& rows, int row, const char* column)
{
    const int c = rows.columnIndex(QString::fromLatin1(column));
    // A missing column and a null value both read as a null QVariant, so callers test one
    // condition.
    return (c < 0 || rows.isNull(row, c)) ? QVariant() : rows.value(row, c);
}
} // namespace

bool DebtCorrection::writeBalances()
{
    if (!allowed())
        return false;
    // The commit comes after the last row, so the whole pass is one transaction.
    Transaction t(m_db);
    const auto rows = m_db.query(QStringLiteral("SELECT Kodas, Pavadinimas, Likutis FROM Suvestine ORDER BY id"));
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QVariant kodas = cell(*rows, r, "Kodas");
        // the code as the text of the number: 123456.0 -> "123456"
        const QString code = kodas.isNull() ? QString() : AccountingFile::number(kodas.toDouble(), QLocale::c()).trimmed();
        // Cards are matched on kodas as text. When several cards share the code, only row 0, the
        // lowest id, receives the balance.
        const auto client = m_db.query(QStringLiteral("SELECT id, skola, kodas FROM klientai WHERE kodas = :k ORDER BY id"),
                                       {{QStringLiteral("k"), code}});
        if (client->rowCount() == 0) {
            line(QStringLiteral("Nerandu kliento. Kodas: ") + code + QStringLiteral(", pavadinimas: ") +
                 cell(*rows, r, "Pavadinimas").toString().trimmed());
            continue;
        }
        // A null Likutis is written as a null skola.
        m_db.exec(QStringLiteral("UPDATE klientai SET skola = :s WHERE id = :id"),
                  {{QStringLiteral("s"), cell(*rows, r, "Likutis")}, {QStringLiteral("id"), cell(*client, 0, "id")}});
    }
    t.commit();
    if (m_repaint)
        m_repaint();
    return true;
}

bool DebtCorrection::reconcile(bool agencies)
{
    if (!allowed())
        return false;
    // The VAT percentage is i2 of the first db_info row; a null value counts as 0, so the amounts
    // then carry no VAT.
    const QVariant vatValue = m_db.scalar(QStringLiteral("SELECT i2 FROM db_info ORDER BY id"));
    const double vat = vatValue.isNull() ? 0.0 : vatValue.toDouble();
    // tarpininkas 1 selects the agencies and 0 the ordinary clients.
    const auto clients = m_db.query(
        QStringLiteral("SELECT id, skola, tarpininkas, pavadinimas FROM klientai WHERE tarpininkas = :t ORDER BY id"),
        {{QStringLiteral("t"), agencies ? 1 : 0}});
    // Both queries take unpaid payments (sumoketa = 0) with statusas below 9, dated up to the
    // cut-off, oldest id first. Agencies match on partnerisid and sask_tarp_klientui = 1, clients
    // on klientasid and sask_tarp_klientui = 0; only the agency query reads an.
    const QString payments =
        agencies ? QStringLiteral("SELECT suma, suman, an, id, sumoketa, sumoketa_suma FROM imokos_view_sask "
                                  "WHERE uid > 0 AND statusas < 9 AND sumoketa = 0 AND sask_tarp_klientui = 1 "
                                  "AND data <= :d AND partnerisid = :id ORDER BY id")
                 : QStringLiteral("SELECT suma, suman, id, sumoketa, sumoketa_suma FROM imokos_view_sask "
                                  "WHERE uid > 0 AND statusas < 9 AND sask_tarp_klientui = 0 AND sumoketa = 0 "
                                  "AND data <= :d AND klientasid = :id ORDER BY id");
    // the client amount with VAT goes to sumoketa_suma in both passes; the note is added
    // to an empty content too, and the content kept within its 250 characters
    const QString mark = QStringLiteral(
        "UPDATE imokos SET sumoketa = %1, sumok_data = data, "
        "sumoketa_suma = ((suma - suman) + (suma - suman) * :vat / 100), "
        "turinys = substr(coalesce(turinys, '') || :tt, 1, 250) WHERE id = :id");
    const Params vatNote{{QStringLiteral("vat"), vat}, {QStringLiteral("tt"), note()}};

    int counter = 0;
    for (int c = 0; c < clients->rowCount(); ++c) {
        ++counter;
        const QVariant clientId = cell(*clients, c, "id");
        const QString name = cell(*clients, c, "pavadinimas").toString();
        const auto rows = m_db.query(payments, {{QStringLiteral("d"), cutOff()}, {QStringLiteral("id"), clientId}});
        // A client without matching payments gets no transaction, but it is still counted and
        // repainted.
        if (rows->rowCount() > 0) {
            const QVariant balance = cell(*clients, c, "skola");
            if (balance.isNull()) {
                // an empty balance is not a zero balance
                line(QStringLiteral("Nenurodyta kliento skola: ") + name);
            } else {
                const double skola = balance.toDouble();
                // the amount before VAT of one payment: suma alone where it cannot be computed
                auto base = [&](int r) {
                    const QVariant suma = cell(*rows, r, "suma"), suman = cell(*rows, r, "suman");
                    if (suma.isNull() || suman.isNull())
                        return suma.toDouble();
                    double b = suma.toDouble() - suman.toDouble();
                    if (agencies) {
                        const QVariant an = cell(*rows, r, "an");
                        if (an.isNull())
                            return suma.toDouble();
                        b -= an.toDouble();
                    }
                    return b;
                };
                auto withVat = [&](double x) { return x + x * vat / 100; };
                double T = 0;
                // T, the unpaid total with VAT, is only needed when the balance is not zero.
                if (skola != 0) {
                    for (int r = 0; r < rows->rowCount(); ++r)
                        T += base(r);
                    T = withVat(T);
                }
                Transaction t(m_db);
                auto update = [&](int r, int flag) {
                    Transaction sp(m_db); // a failed update rolls back to here
                    try {
                        Params p = vatNote;
                        p.insert(QStringLiteral("id"), cell(*rows, r, "id"));
                        m_db.exec(mark.arg(flag), p);
                        sp.commit();
                        return true;
                    } catch (const DbError&) {
                        line(QStringLiteral("Problemiska su klientu: ") + name);
                        return false;
                    }
                };
                // With a zero balance every payment is marked with sumoketa 1. T stays 0, so S is
                // 0 and the settling loop below does nothing.
                if (skola == 0)
                    for (int r = 0; r < rows->rowCount(); ++r)
                        update(r, 1);
                // S is the part of the unpaid total that the balance shows as settled. Example
                // with VAT 21: bases 100 and 200 give T = 363, and a balance of 163 leaves S =
                // 200. The first payment (G = 121) is marked with sumoketa 2 and S drops to 79.
                // The second (G = 242) is not below 79 and stays unpaid.
                double S = T - skola;
                // A balance at or above the unpaid total gives S <= 0, and nothing is marked.
                if (S > 0) {
                    for (int r = 0; r < rows->rowCount(); ++r) {
                        const double G = withVat(base(r));
                        // The test is strict, and a failed update leaves S unchanged, so a later,
                        // smaller payment can still be marked.
                        if (G < S && update(r, 2))
                            S -= G;
                    }
                }
                t.commit();
            }
        }
        // The counter line goes on top of the log; problem lines are appended below it.
        line(QString::number(counter), true);
        if (m_repaint)
            m_repaint();
    }
    return true;
}

} // namespace qav
