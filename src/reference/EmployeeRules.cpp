/*
 * Handles the employees card and list over the VadybADS dataset. attach() points it at the
 * darbuotojai table and fills new rows through afterInsert(). save() posts the card and any typed
 * password's hash in one transaction, after which afterSave() refreshes the logged-in user's
 * invoice series when the card is their own. closeCard(), setSignature() and removeCurrent() work
 * on the same dataset.
 */
#include "reference/EmployeeRules.h"
#include "app/Passwords.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/TDM.h"
#include <QImage>

namespace qav {

EmployeeRules::EmployeeRules(TDM& dm, Dialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

EmployeeRules::~EmployeeRules()
{
    detach();
}

void EmployeeRules::attach()
{
    // A second attach() does nothing; detach() removes only the afterInsert hook.
    if (m_attached)
        return;
    m_dm.VadybADS.setUpdateTable(QStringLiteral("darbuotojai"));
    m_dm.VadybADS.afterInsert = [this](Dataset& ds) { afterInsert(ds); };
    m_attached = true;
}

void EmployeeRules::detach()
{
    if (!m_attached)
        return;
    m_dm.VadybADS.afterInsert = nullptr;
    m_attached = false;
}

QStringList EmployeeRules::levelNames()
{
    return {QStringLiteral("Informacijos įvedimas"), QStringLiteral("Darbuotojas"), QStringLiteral("Dizaineris"),
            QStringLiteral("Administratorius"), QString()};
}

void EmployeeRules::openList(bool showAll)
{
    Dataset& v = m_dm.VadybADS;
    v.close();
    v.clearParams();
    // never the password hashes: a typed password is written by save() on its own
    const Dialect& d = m_dm.db().dialect();
    // Without showAll only rows with aktyvus=1 are listed; the WHERE text carries its own trailing
    // space so ORDER BY still follows, and both name columns sort through the dialect's
    // orderText().
    v.setSql(QStringLiteral("select %1 from darbuotojai %2order by %3,%4")
                 .arg(TDM::employeeColumns(), showAll ? QString() : QStringLiteral("where aktyvus=1 "),
                      d.orderText(QStringLiteral("vardas")), d.orderText(QStringLiteral("pavarde"))));
    v.open();
}

QString EmployeeRules::defaultSeries()
{
    // The db_info series, or an empty text when the query fails or returns no value.
    try {
        const QVariant s = m_dm.db().scalar(QStringLiteral("select serija from db_info"));
        return s.isValid() ? s.toString() : QString();
    } catch (const DbError&) {
        return {};
    }
}

void EmployeeRules::afterInsert(Dataset& ds)
{
    // A new employee starts active, at level 0 and with the database's default series.
    ds.setValue(QStringLiteral("aktyvus"), 1);
    ds.setValue(QStringLiteral("lygis"), 0);
    ds.setValue(QStringLiteral("serija"), defaultSeries());
}

void EmployeeRules::proposeLogin()
{
    Dataset& v = m_dm.VadybADS;
    // The login copies the first name only while a new row is being inserted, so an existing
    // employee's login is never overwritten here.
    if (v.state() == Dataset::State::Insert)
        v.setValue(QStringLiteral("loginas"), v.value(QStringLiteral("vardas")));
}

// The series follows the logged-in user's own card only: saving another employee's
// card must not switch the administrator's invoices to that employee's series.
void EmployeeRules::afterSave(Dataset& ds)
{
    if (ds.value(QStringLiteral("id")).toLongLong() != CurrentUser().userId)
        return;
    const QString own = ds.value(QStringLiteral("serija")).toString();
    CurrentUser().invoiceSeries = own.isEmpty() ? defaultSeries() : own;
}

bool EmployeeRules::save(const QString& typedPassword)
{
    Dataset& v = m_dm.VadybADS;
    if (!v.isEditing())
        return false;
    try {
        // the card and its new password's hash together, or neither
        Transaction tx(m_dm.db());
        v.post();
        // An empty typed password leaves the stored hash unchanged.
        if (!typedPassword.isEmpty())
            m_dm.db().exec(QStringLiteral("update darbuotojai set slaptazodis=:h where id=:id"),
                           {{QStringLiteral("h"), Passwords::hash(typedPassword)}, {QStringLiteral("id"), v.value(QStringLiteral("id"))}});
        tx.commit();
    } catch (const Abort&) {
        return false;
    } catch (const DbError& e) {
        m_dialogs.error(generalErrorText(e.text()));
        return false;
    }
    // afterSave() runs only after the commit, so a refused save leaves the user's series
    // unchanged.
    afterSave(v);
    return true;
}

bool EmployeeRules::closeCard(const QString& typedPassword)
{
    Dataset& v = m_dm.VadybADS;
    if (!v.isEditing())
        return true;
    if (m_dialogs.confirm(QStringLiteral("Išsaugoti pakeitimus?")))
        return save(typedPassword);
    v.cancel();
    return true;
}

bool EmployeeRules::setSignature(const QByteArray& picture)
{
    Dataset& v = m_dm.VadybADS;
    if (!v.isOpen() || v.isEmpty())
        return false;
    // startedEdit records whether this call opened the edit: on failure it cancels only its own
    // edit, and otherwise puts back the previous picture so the user's other pending changes
    // survive.
    const bool startedEdit = !v.isEditing();
    const QVariant before = v.value(QStringLiteral("parasas"));
    QImage image;
    bool ok = !picture.isEmpty() && image.loadFromData(picture) && !image.isNull();
    if (ok) {
        try {
            if (startedEdit)
                v.edit();
            v.setValue(QStringLiteral("parasas"), picture);
            // The picture is posted at once, together with any other pending changes on the card.
            v.post();
            afterSave(v);
        } catch (const DbError&) {
            ok = false;
        } catch (const Abort&) {
            ok = false;
        }
    }
    if (!ok) {
        m_dialogs.plain(badSignatureText());
        if (v.isEditing()) {
            if (startedEdit)
                v.cancel();
            else
                v.setValue(QStringLiteral("parasas"), before);
        }
    }
    return ok;
}

bool EmployeeRules::removeCurrent(bool showAll)
{
    Dataset& v = m_dm.VadybADS;
    if (!v.isOpen() || v.isEmpty() || v.isNull(QStringLiteral("id")))
        return false;
    if (!m_dialogs.confirm(deleteQuestion()))
        return false;
    const Params p{{QStringLiteral("id"), v.value(QStringLiteral("id")).toLongLong()}};
    Database& db = m_dm.db();
    {
        Transaction t(db);
        // A reference from orders, clients, documents or the VAT log yields a row; any returned
        // value means the employee is in use.
        const QVariant used = db.scalar(QStringLiteral(
            "select 1 from uzsakymas where registratoriusid=:id or darbuotojasid=:id"
            " union all select 1 from klientai where priklausoid=:id"
            " union all select 1 from dokumentai where vadybininkasid=:id"
            " union all select 1 from pvm_logas where vadybininkasid=:id"), p);
        if (used.isValid()) {
            // The transaction is committed here too, ending it before the warning is shown;
            // nothing is deleted.
            t.commit();
            m_dialogs.warning(referredText());
            return false;
        }
        db.exec(QStringLiteral("delete from darbuotojai where id=:id"), p);
        t.commit();
    }
    // The list is reopened with the same filter so the deleted row disappears.
    openList(showAll);
    return true;
}

} // namespace qav
