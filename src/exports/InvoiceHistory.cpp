/*
 * Keeps the invoice history window's state: the period in from and to, and the client filter in
 * m_client and m_clientText. It runs the SFlogasSP list over that state. show(), deleteCurrent()
 * and exportToAccounting() each reopen the list after their own work.
 */
#include "exports/InvoiceHistory.h"
#include "data/SearchPattern.h"
#include "data/Dialogs.h"
#include "data/ServerRoutines.h"
#include "exports/AccountingExport.h"
#include "exports/SpreadsheetExports.h"

namespace qav {

InvoiceHistory::InvoiceHistory(Database& db, Dialogs& dialogs) : m_db(db), m_dialogs(dialogs), m_list(&db, QStringLiteral("SFlogasSP"))
{
    m_list.setSql(SFlogasSql());
    m_list.addCalculatedColumn(QStringLiteral("sumaf"), FieldType::Float);
    // sumaf mirrors suma as a float; a null suma stays null instead of becoming 0.
    m_list.onCalcFields = [](Dataset& ds) {
        ds.setValue(QStringLiteral("sumaf"), ds.isNull(QStringLiteral("suma")) ? QVariant() : QVariant(ds.asFloat(QStringLiteral("suma"))));
    };
    m_list.setDisplayFormat(QStringLiteral("sumaf"), QStringLiteral("#,##0.00"));
    m_list.setUpdateTable(QStringLiteral("pvm_logas"));
    reset();
}

void InvoiceHistory::reset(const QDate& today)
{
    from = today.addDays(-30);
    to = today.addDays(1);
    m_client = -1;
    m_clientText = clientPrompt();
}

bool InvoiceHistory::clientEntered(const QString& text, const ChooseClient& choose)
{
    m_clientText = text;
    if (text.trimmed().isEmpty()) {
        // A blank box sets 0, not -1: it means every client.
        m_client = 0;
        return true;
    }
    Dataset rows(&m_db, QStringLiteral("KlientaiQ"));
    rows.setSql(QStringLiteral("SELECT id, pavadinimas, kodas, tipas FROM klientai WHERE pavadinimas ") + m_db.like() +
                QStringLiteral(" :t") + likeEscape() + QStringLiteral(" ORDER BY tipas, ") + m_db.dialect().orderText(QStringLiteral("pavadinimas")));
    // The text may match anywhere in the name; results come ordered by tipas, then by name.
    rows.setParam(QStringLiteral("t"), likeContains(text));
    rows.open();
    if (rows.isEmpty())
        return false;
    // Several matches need a chooser that accepts one; without a chooser the entry is refused and
    // m_client is left unchanged.
    if (rows.recordCount() > 1 && !(choose && choose(rows)))
        return false;
    // Reads the dataset's current record: the only match, or the row the chooser left it on.
    m_client = rows.asInt64(QStringLiteral("id"));
    m_clientText = rows.isNull(QStringLiteral("pavadinimas")) ? QString() : rows.asString(QStringLiteral("pavadinimas"));
    return true;
}

void InvoiceHistory::unfilter()
{
    m_clientText = unfilteredText();
    m_client = -1;
}

void InvoiceHistory::show()
{
    m_list.close();
    // Both -1 and 0 pass 0 as the client, so no choice and all clients give the same parameters.
    const Params p = SFlogasParams(from, to, m_client > 0 ? m_client : 0);
    m_list.clearParams();
    for (auto it = p.begin(); it != p.end(); ++it)
        m_list.setParam(it.key(), it.value());
    m_list.open();
}

bool InvoiceHistory::deleteCurrent()
{
    if (!hasRows())
        return false;
    if (!m_dialogs.confirm(QStringLiteral("Ar tikrai pašalinti istorijos įrašą?")))
        return false;
    // The position is kept across the reopen and clamped to the new last record, so deleting the
    // last row lands on the row before it.
    const int pos = m_list.recNo();
    m_db.exec(QStringLiteral("DELETE FROM pvm_logas WHERE id = :id"), {{QStringLiteral("id"), m_list.value(QStringLiteral("id"))}});
    m_list.close();
    m_list.open();
    if (!m_list.isEmpty())
        m_list.moveTo(std::min(pos, m_list.recordCount() - 1));
    return true;
}

bool InvoiceHistory::exportToAccounting()
{
    const bool done = AccountingExport::exportHistory(m_db, m_dialogs, from, to, m_client > 0 ? m_client : 0);
    if (done) {
        show(); // the list as the file has it
        m_list.first();
    }
    return done;
}

bool InvoiceHistory::exportToSpreadsheet(const QString& fromText, const QString& toText)
{
    // Nothing is exported before the list has been opened by show().
    if (!m_list.isOpen())
        return false;
    return SpreadsheetExports::exportSummary(m_dialogs, m_list, fromText + QStringLiteral(" - ") + toText, {});
}

} // namespace qav
