/*
 * Lists what the current contract lacks and adds the picked entries to it. RubricPicker shows the
 * rubrics of one kind that have no tariff row on the contract, and adds rows through the data
 * module's tariff dataset. WordPicker shows the non-counted words not yet linked, and inserts the
 * links with direct SQL. Each picker opens its own list on the current contract and re-reads it
 * after each addition. On close, it re-opens the data module's list on the same contract.
 */
#include "reference/TariffPickers.h"
#include "data/Error.h"
#include "data/TDM.h"

namespace qav {

namespace {
const QString kId = QStringLiteral("id");
const QString kIid = QStringLiteral("iid");

qint64 currentContract(TDM& dm)
{
    Dataset& c = dm.SutartisTB;
    if (c.isEditing())
        c.post(); // a new contract gets its id before rows hang from it
    // With no usable contract the picker cannot open. Its list stays closed, because open closes
    // it before asking for the contract.
    if (!c.isOpen() || c.recNo() < 0 || c.isNull(kId))
        throw DbError(QStringLiteral("Nėra sutarties, kuriai priklauso įkainiai."));
    return c.value(kId).toLongLong();
}

void rereadAt(Dataset& list, int position)
{
    list.close();
    list.open();
    if (list.isEmpty())
        return;
    // Keeps the cursor at the picked position, or on the last row when that position is now past
    // the end. Example: picking row 4 of 5 leaves 4 rows, so position 4 is out of range and row 3
    // becomes current.
    if (position >= 0 && position < list.recordCount())
        list.moveTo(position);
    else
        list.last();
}
} // namespace

// ---- rubrics ----

RubricPicker::RubricPicker(TDM& dm, Kind kind) : m_dm(dm), m_kind(kind), m_list(nullptr, QStringLiteral("PaslaugosQ"))
{
}

QString RubricPicker::statement(Kind kind, const Dialect& dialect)
{
    const QString byName = QStringLiteral(" ORDER BY ") + dialect.orderText(QStringLiteral("pavadinimas"));
    switch (kind) {
    case Kind::Ads:
        // The NOT IN subquery drops rubrics that already have a tariff row for the contract, so an
        // added rubric leaves the list on the next read.
        return QStringLiteral("SELECT * FROM skyriai WHERE id NOT IN (SELECT paslid FROM skikainiai WHERE iid= :iid)")
            + byName;
    case Kind::Advertising:
        return QStringLiteral("SELECT * FROM skyriai_reklama WHERE id NOT IN (SELECT paslid FROM reikainiai WHERE iid= :iid)")
            + byName;
    case Kind::TextAdvertising:
        return QStringLiteral(
                   "SELECT * FROM skyriai_te_reklama WHERE id NOT IN (SELECT paslid FROM teikainiai WHERE iid= :iid)")
            + byName;
    case Kind::Services:
        return QStringLiteral("SELECT * FROM skyriai_kita WHERE id NOT IN (SELECT paslid FROM  kita_ikainiai WHERE iid= :iid)")
            + byName;
    }
    return {};
}

Dataset& RubricPicker::tariffs()
{
    switch (m_kind) {
    case Kind::Ads: return m_dm.SkikainTB;
    case Kind::Advertising: return m_dm.REikainTB;
    case Kind::TextAdvertising: return m_dm.TERikainTB;
    // Services leave the switch and get the other-services tariffs below.
    case Kind::Services: break;
    }
    return m_dm.KitaIkainiaiTB;
}

void RubricPicker::open()
{
    m_list.close();
    m_list.setDatabase(&m_dm.db());
    m_list.setSql(statement(m_kind, m_dm.db().dialect()));
    m_list.setParam(kIid, currentContract(m_dm));
    m_list.open();
}

void RubricPicker::add()
{
    if (!m_list.isOpen() || m_list.recNo() < 0)
        return;
    // The row number is taken before anything changes, because the re-read at the end needs it.
    const int position = m_list.recNo();
    Dataset& t = tariffs();
    if (t.isEditing())
        t.post();
    // The tariff dataset is re-opened on the picker's contract when it is closed or on another
    // contract, so the new row belongs to the list of that contract.
    if (!t.isOpen() || t.params().value(kIid).toLongLong() != m_list.params().value(kIid).toLongLong()) {
        t.close();
        t.setParam(kIid, m_list.params().value(kIid));
        t.open();
    }
    t.append();
    t.setValue(kIid, m_list.params().value(kIid));
    t.setValue(QStringLiteral("paslid"), m_list.value(kId));
    if (m_kind == Kind::Ads) {
        const Dataset& outlet = m_dm.SkelbikasTB;
        const bool has = outlet.isOpen() && outlet.recNo() >= 0;
        // Without a positioned outlet both columns are set to null.
        t.setValue(QStringLiteral("zodis_simbolis"), has ? outlet.value(QStringLiteral("zs")) : QVariant());
        t.setValue(QStringLiteral("zskiekis"), has ? outlet.value(QStringLiteral("zsk")) : QVariant());
    }
    try {
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
    reread(position);
}

void RubricPicker::reread(int position)
{
    rereadAt(m_list, position);
}

void RubricPicker::close()
{
    Dataset& t = tariffs();
    if (t.isEditing())
        t.post();
    // The contract is read from the list's parameters before the list is closed.
    const qint64 contract = m_list.params().value(kIid).toLongLong();
    m_list.close();
    t.close();
    t.setParam(kIid, contract);
    t.open();
}

// ---- words ----

WordPicker::WordPicker(TDM& dm) : m_dm(dm), m_list(nullptr, QStringLiteral("NeskQ"))
{
}

QString WordPicker::statement(const Dialect& dialect)
{
    return QStringLiteral("SELECT * FROM skelb_nesk WHERE id NOT IN (SELECT neskid FROM  media_skelb_nesk WHERE iid= :iid)")
        + QStringLiteral(" ORDER BY ") + dialect.orderText(QStringLiteral("reiksme"));
}

qint64 WordPicker::contractId() const
{
    return m_list.params().value(kIid).toLongLong();
}

void WordPicker::open()
{
    m_list.close();
    m_list.setDatabase(&m_dm.db());
    m_list.setSql(statement(m_dm.db().dialect()));
    m_list.setParam(kIid, currentContract(m_dm));
    m_list.open();
}

void WordPicker::add()
{
    if (!m_list.isOpen() || m_list.recNo() < 0)
        return;
    const int position = m_list.recNo();
    // The link is written straight to the database rather than through the data module's dataset.
    // The re-read then drops the word from the list.
    m_dm.db().exec(QStringLiteral("insert into media_skelb_nesk (iid, neskid) values (:iid, :neskid)"),
                   {{kIid, contractId()}, {QStringLiteral("neskid"), m_list.value(kId)}});
    rereadAt(m_list, position);
}

void WordPicker::addAll()
{
    if (!m_list.isOpen())
        return;
    Database& db = m_dm.db();
    {
        Transaction tx(db);
        // All inserts share one transaction and are committed together.
        for (int r = 0; r < m_list.recordCount(); ++r)
            db.exec(QStringLiteral("insert into media_skelb_nesk (iid, neskid) values (:iid, :neskid)"),
                    {{kIid, contractId()}, {QStringLiteral("neskid"), m_list.idAt(r)}});
        tx.commit();
    }
    rereadAt(m_list, m_list.recNo());
}

void WordPicker::close()
{
    const qint64 contract = contractId();
    m_list.close();
    Dataset& words = m_dm.SkIkNeskTB;
    words.close();
    words.setParam(kIid, contract);
    words.open();
}

} // namespace qav
