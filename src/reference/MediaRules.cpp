/*
 * Wires the data module's outlet, contract and tariff datasets into a chain and carries out the
 * media list's and card's operations on it. attach sets each dataset's update table and statement
 * and installs event handlers. Scrolling or saving an outlet re-opens its contracts. Scrolling or
 * saving a contract re-opens every tariff dataset in kTariffs. Posting a tariff row fills in its
 * contract key, saving the contract first when needed. detach clears those handlers, and the
 * destructor calls it. The list operations post pending edits before they rely on a row's id.
 */
#include "reference/MediaRules.h"
#include "data/Busy.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/TDM.h"
#include "reference/ContractRollover.h"

namespace qav {

namespace {

const QString kId = QStringLiteral("id");

// The tariff datasets hanging from the current contract, each with its statement. The
// rubric name and code come along by `paslid` and are never written back.
struct TariffDef {
    // Pointer to the data module member that shows this table, so one table entry drives attach,
    // detach and openTariffs for every tariff list.
    Dataset TDM::*ds;
    const char* table;
    const char* sql; // "%1" stands for the name the list is sorted by
    // Null when the statement has no "%1" and is used as written.
    const char* byName = nullptr;
};

const TariffDef kTariffs[] = {
    {&TDM::SkikainTB, "skikainiai",
     "select t.*, r.pavadinimas as paslauga, r.kodasie as kodasie from skikainiai t"
     " left join skyriai r on r.id=t.paslid where t.iid=:iid order by %1, t.id", "r.pavadinimas"},
    {&TDM::REikainTB, "reikainiai",
     "select t.*, r.pavadinimas as paslauga, r.kodasie as kodasie from reikainiai t"
     " left join skyriai_reklama r on r.id=t.paslid where t.iid=:iid order by %1, t.id", "r.pavadinimas"},
    {&TDM::TERikainTB, "teikainiai",
     "select t.*, r.pavadinimas as paslauga, r.kodasie as kodasie from teikainiai t"
     " left join skyriai_te_reklama r on r.id=t.paslid where t.iid=:iid order by %1, t.id", "r.pavadinimas"},
    {&TDM::KitaIkainiaiTB, "kita_ikainiai",
     "select t.*, r.pavadinimas as paslauga, r.kodasie as kodasie from kita_ikainiai t"
     " left join skyriai_kita r on r.id=t.paslid where t.iid=:iid order by %1, t.id", "r.pavadinimas"},
    {&TDM::IkainiaiPlociaiTB, "ikainiai_plociai", "select * from ikainiai_plociai where pid=:iid order by plotis, id"},
    {&TDM::SKNuolaidosTB, "sknuolaidos", "select * from sknuolaidos where iid=:iid order by kiekis, id"},
    {&TDM::ReNuolaidosTB, "renuolaidos", "select * from renuolaidos where iid=:iid order by suma, id"},
    {&TDM::ReNuolaidosTB2, "renuolaidos2", "select * from renuolaidos2 where iid=:iid order by kiekis, id"},
    {&TDM::SkIkNeskTB, "media_skelb_nesk",
     "select * from neskaiciuojami_pgl_sutarti_view where iid=:iid order by %1", "pavadinimas"},
};

// The list's statement, its names in the connection's ordering form.
QString statementOf(const TariffDef& t, const Dialect& dialect)
{
    const QString sql = QString::fromLatin1(t.sql);
    return t.byName ? sql.arg(dialect.orderText(QString::fromLatin1(t.byName))) : sql;
}

void zeroWhenNull(Dataset& ds, std::initializer_list<const char*> columns)
{
    for (const char* c : columns) {
        const QString name = QString::fromLatin1(c);
        if (ds.isNull(name))
            ds.setValue(name, 0);
    }
}

} // namespace

MediaRules::MediaRules(TDM& dm, Dialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

MediaRules::~MediaRules()
{
    detach();
}

void MediaRules::attach()
{
    m_dm.SkelbikasTB.setUpdateTable(QStringLiteral("skelbikai"));
    m_dm.SutartisTB.setUpdateTable(QStringLiteral("sutartis"));
    // The statement and its mid parameter are reset only when the statement differs, so attaching
    // again leaves a contract list that is already open on an outlet on that outlet.
    if (m_dm.SutartisTB.sql() != QLatin1String("select * from sutartis where mid=:mid order by iki desc, id desc")) {
        m_dm.SutartisTB.setSql(QStringLiteral("select * from sutartis where mid=:mid order by iki desc, id desc"));
        m_dm.SutartisTB.setParam(QStringLiteral("mid"), 0);
    }
    for (const TariffDef& t : kTariffs) {
        Dataset& ds = m_dm.*(t.ds);
        ds.setUpdateTable(QString::fromLatin1(t.table));
        const QString sql = statementOf(t, m_dm.db().dialect());
        // Same rule for each tariff list: a replaced statement starts on iid 0.
        if (ds.sql() != sql) {
            ds.setSql(sql);
            ds.setParam(QStringLiteral("iid"), 0);
        }
    }
    Dataset& outlets = m_dm.SkelbikasTB;
    outlets.afterInsert = [this](Dataset& ds) {
        SkelbikasTBAfterInsert(ds);
        if (onOutletPendingChanged)
            onOutletPendingChanged();
    };
    outlets.beforePost = [this](Dataset& ds) { SkelbikasTBBeforePost(ds); };
    outlets.afterScroll = [this](Dataset& ds) { SkelbikasTBAfterScroll(ds); };
    auto pending = [this](Dataset&) {
        if (onOutletPendingChanged)
            onOutletPendingChanged();
    };
    outlets.afterEdit = pending;
    outlets.afterPost = [this](Dataset&) {
        // a new outlet, once saved, shows its own (empty) contract list
        if (m_dm.SutartisTB.params().value(QStringLiteral("mid")).toLongLong() != currentOutletId())
            openContracts();
        if (onOutletPendingChanged)
            onOutletPendingChanged();
    };
    outlets.afterCancel = pending;

    Dataset& contracts = m_dm.SutartisTB;
    contracts.afterInsert = [this](Dataset& ds) { SutartisTBAfterInsert(ds); };
    contracts.beforePost = [this](Dataset& ds) { SutartisTBBeforePost(ds); };
    contracts.afterScroll = [this](Dataset& ds) { SutartisTBAfterScroll(ds); };
    contracts.afterPost = [this](Dataset& ds) { SutartisTBAfterPost(ds); };

    // Rows of a contract's tariffs belong to the current contract; a contract not yet
    // saved is saved first, so its rows have a key.
    auto contractKey = [this](Dataset& ds, const QString& key) {
        // A row whose key is already set, for instance by RubricPicker::add, keeps it.
        if (!ds.isNull(key))
            return;
        Dataset& c = m_dm.SutartisTB;
        // Posting the pending contract gives it its id. Without this, a new contract's id would
        // still be null and the throw below would stop the tariff row's post.
        if (c.isEditing())
            c.post();
        if (!c.isOpen() || c.isEmpty() || c.isNull(kId))
            throw DbError(QStringLiteral("Nėra sutarties, kuriai priklauso įkainiai."));
        ds.setValue(key, c.value(kId));
    };
    for (const TariffDef& t : kTariffs) {
        Dataset& ds = m_dm.*(t.ds);
        // The widths table links to the contract through pid and the others through iid, matching
        // the pid=:iid in its statement.
        const QString key = QString::fromLatin1(t.table) == QLatin1String("ikainiai_plociai") ? QStringLiteral("pid")
                                                                                               : QStringLiteral("iid");
        // The generic handler is set on every list. The assignments below replace it on three
        // discount lists and the ad tariffs, which also zero their empty numeric columns.
        ds.beforePost = [contractKey, key](Dataset& d) { contractKey(d, key); };
    }
    m_dm.SKNuolaidosTB.beforePost = [contractKey](Dataset& d) {
        contractKey(d, QStringLiteral("iid"));
        zeroWhenNull(d, {"procentas", "kiekis"});
    };
    // The second advertising discount list shares the ad discount list's handler, so it zeroes
    // procentas and kiekis.
    m_dm.ReNuolaidosTB2.beforePost = m_dm.SKNuolaidosTB.beforePost;
    m_dm.ReNuolaidosTB.beforePost = [contractKey](Dataset& d) {
        contractKey(d, QStringLiteral("iid"));
        zeroWhenNull(d, {"procentas", "suma"});
    };
    m_dm.SkikainTB.beforePost = [contractKey](Dataset& d) {
        contractKey(d, QStringLiteral("iid"));
        zeroWhenNull(d, {"yra_detaliu"});
    };
    // New rows of other services start with nuolaida_skaiciuojam "Ne" and a zero price. detach
    // clears this afterInsert along with the other tariff handlers.
    m_dm.KitaIkainiaiTB.afterInsert = [](Dataset& d) {
        d.setValue(QStringLiteral("nuolaida_skaiciuojam"), QStringLiteral("Ne"));
        d.setValue(QStringLiteral("kaina"), 0);
    };
    // A breakdown row belongs to the current ad tariff row.
    m_dm.Skirstymas_smulkiauTB.setUpdateTable(QStringLiteral("skikainiai_skirstymas"));
    // The breakdown dataset is not in kTariffs, so it gets its own key rule. A null skiid takes
    // the current ad tariff row's id, and when there is no such row the post is refused.
    m_dm.Skirstymas_smulkiauTB.beforePost = [this](Dataset& d) {
        if (!d.isNull(QStringLiteral("skiid")))
            return;
        Dataset& ads = m_dm.SkikainTB;
        if (!ads.isOpen() || ads.isEmpty() || ads.isNull(kId))
            throw DbError(QStringLiteral("Nėra įkainio, kuriam priklauso skirstymas."));
        d.setValue(QStringLiteral("skiid"), ads.value(kId));
    };
    m_attached = true;
}

void MediaRules::detach()
{
    if (!m_attached)
        return;
    // Clears every handler attach may have set on these three datasets, whether or not it was
    // used.
    for (Dataset* ds : {&m_dm.SkelbikasTB, &m_dm.SutartisTB, &m_dm.Skirstymas_smulkiauTB})
        ds->afterInsert = ds->beforePost = ds->afterScroll = ds->afterEdit = ds->afterPost = ds->afterCancel = nullptr;
    for (const TariffDef& t : kTariffs) {
        Dataset& ds = m_dm.*(t.ds);
        ds.afterInsert = ds.beforePost = nullptr;
    }
    m_attached = false;
}

// ---- events ----

void MediaRules::SkelbikasTBAfterInsert(Dataset& ds)
{
    ds.setValue(QStringLiteral("salis"), QStringLiteral("Lietuva"));
    ds.setValue(QStringLiteral("miestas"), QStringLiteral("Zedivevoz"));
    ds.setValue(QStringLiteral("nmiestas"), QStringLiteral("Zedivevoz"));
    ds.setValue(QStringLiteral("numeris"), 1);
}

void MediaRules::SkelbikasTBBeforePost(Dataset& ds)
{
    // Only a new outlet takes the current media group; an edited one keeps its own, and
    // without a current group a new outlet is saved without one.
    if (ds.state() != Dataset::State::Insert)
        return;
    const Dataset& groups = m_dm.SKgrupeTB;
    if (groups.isOpen() && !groups.isEmpty() && groups.recNo() >= 0 && !groups.isNull(kId))
        ds.setValue(QStringLiteral("grupesid"), groups.value(kId));
}

void MediaRules::SkelbikasTBAfterScroll(Dataset& ds)
{
    if (ds.isEditing() && ds.state() == Dataset::State::Insert)
        return; // a new outlet has no contracts yet
    openContracts();
}

void MediaRules::SutartisTBAfterInsert(Dataset& ds)
{
    // A new contract gets 32 numeric columns set to 0: seven named ones, skantkainisLT1–10,
    // reantkainis1–10 and renuolaida1–5.
    for (const char* c : {"renuoltipas", "komisas1", "komisas2", "komisas3", "irem_sk", "irem_baze", "irem_pap"})
        ds.setValue(QString::fromLatin1(c), 0);
    for (int i = 1; i <= 10; ++i) {
        ds.setValue(QStringLiteral("skantkainisLT%1").arg(i), 0);
        ds.setValue(QStringLiteral("reantkainis%1").arg(i), 0);
    }
    for (int i = 1; i <= 5; ++i)
        ds.setValue(QStringLiteral("renuolaida%1").arg(i), 0);
}

void MediaRules::SutartisTBBeforePost(Dataset& ds)
{
    // A contract inserted through the list has no mid yet, so the current outlet supplies it. With
    // no current outlet the post fails with this error.
    if (ds.isNull(QStringLiteral("mid"))) {
        const qint64 outlet = currentOutletId();
        if (outlet <= 0)
            throw DbError(QStringLiteral("Nepasirinktas media."));
        ds.setValue(QStringLiteral("mid"), outlet);
    }
}

void MediaRules::SutartisTBAfterScroll(Dataset&)
{
    openTariffs();
}

void MediaRules::SutartisTBAfterPost(Dataset& ds)
{
    // a new contract now has its id: its (empty) tariff lists follow it
    for (const TariffDef& t : kTariffs) {
        Dataset& d = m_dm.*(t.ds);
        // Example: a contract first posted as id 42, while the lists still hold iid 0, differs at
        // the first list. All lists are then re-opened on 42 once, and the loop stops.
        if (d.params().value(QStringLiteral("iid")).toLongLong() != ds.value(kId).toLongLong()) {
            openTariffs();
            break;
        }
    }
}

// ---- chain ----

qint64 MediaRules::currentOutletId() const
{
    const Dataset& o = m_dm.SkelbikasTB;
    // Zero means there is no current outlet: the list is closed, unpositioned, or on a row without
    // an id, such as an unsaved new one.
    if (!o.isOpen() || o.recNo() < 0 || o.isNull(kId))
        return 0;
    return o.value(kId).toLongLong();
}

qint64 MediaRules::currentContractId() const
{
    const Dataset& c = m_dm.SutartisTB;
    if (!c.isOpen() || c.recNo() < 0 || c.isNull(kId))
        return 0;
    return c.value(kId).toLongLong();
}

void MediaRules::openContracts()
{
    Dataset& c = m_dm.SutartisTB;
    c.close();
    c.setParam(QStringLiteral("mid"), currentOutletId());
    c.open(); // its scroll opens the tariffs
}

void MediaRules::openTariffs()
{
    // With no saved current contract this is 0, and every tariff list opens on iid 0.
    const qint64 contract = currentContractId();
    for (const TariffDef& t : kTariffs) {
        Dataset& ds = m_dm.*(t.ds);
        ds.close();
        ds.setParam(QStringLiteral("iid"), contract);
        ds.open();
    }
}

void MediaRules::reopenForMediaList()
{
    for (Dataset* ds : {&m_dm.SkyriusTETB})
        m_dm.refresh(*ds);
    Dataset& outlets = m_dm.SkelbikasTB;
    // The current outlet is read before the list closes, so the same outlet can be found again
    // once the name-sorted statement is re-opened.
    const qint64 id = currentOutletId();
    outlets.close();
    outlets.setSql(QStringLiteral("select * from skelbikai order by ") + m_dm.db().dialect().orderText(QStringLiteral("pavadinimas")));
    outlets.open();
    if (id > 0)
        outlets.locate(kId, id);
}

void MediaRules::positionContracts()
{
    Dataset& c = m_dm.SutartisTB;
    if (!c.isOpen())
        openContracts();
    // Moving forward and back lets the contracts' scroll event run, and that event re-opens the
    // tariff lists.
    c.next();
    c.prior();
}

// ---- media list ----

bool MediaRules::outletPending() const
{
    return m_dm.SkelbikasTB.isEditing();
}

bool MediaRules::isDefaultOutlet() const
{
    const Dataset& o = m_dm.SkelbikasTB;
    if (!o.isOpen() || o.recNo() < 0 || o.isNull(QStringLiteral("default_media")))
        return false;
    return o.value(QStringLiteral("default_media")).toInt() == 1;
}

void MediaRules::makeDefault()
{
    Dataset& o = m_dm.SkelbikasTB;
    // A pending outlet is saved first, so a new one has an id to mark.
    if (o.isEditing())
        o.post();
    const qint64 id = currentOutletId();
    if (id <= 0)
        return;
    {
        Database& db = m_dm.db();
        Transaction tx(db);
        // The mark is cleared everywhere and set on one row in the same transaction, so after the
        // commit only the chosen outlet carries it.
        db.exec(QStringLiteral("update skelbikai set default_media=0"));
        db.exec(QStringLiteral("update skelbikai set default_media=1 where id=:id"), {{kId, id}});
        tx.commit();
    }
    o.close();
    o.open();
    o.locate(kId, id);
    qint64 current = 0;
    if (o.recNo() >= 0 && !o.isNull(kId))
        current = o.value(kId).toLongLong();
    // The user's default becomes the id only when locate landed on that row after the re-read;
    // otherwise it is 0. Example: outlet 7 found gives 7, and a missing outlet gives 0.
    CurrentUser().defaultMediaId = int(current == id ? id : 0);
}

void MediaRules::newOutlet()
{
    Dataset& o = m_dm.SkelbikasTB;
    // A DbError from moving to the last row is swallowed, so the append still runs.
    try {
        o.last();
    } catch (const DbError&) {
    }
    o.append();
}

QString MediaRules::tariffsCaption() const
{
    const Dataset& o = m_dm.SkelbikasTB;
    QString name;
    if (o.isOpen() && o.recNo() >= 0 && !o.isNull(QStringLiteral("pavadinimas")))
        name = o.value(QStringLiteral("pavadinimas")).toString();
    return QStringLiteral("Įkainių aprašymas - ") + name;
}

QString MediaRules::newContract()
{
    Dataset& o = m_dm.SkelbikasTB;
    // The outlet is posted first, so a new outlet has the id that the contract's mid needs.
    if (o.isEditing())
        o.post();
    if (currentOutletId() <= 0)
        throw DbError(QStringLiteral("Nepasirinktas media."));
    Dataset& c = m_dm.SutartisTB;
    if (!c.isOpen())
        openContracts();
    c.insert();
    return tariffsCaption();
}

QString MediaRules::editContract()
{
    if (!m_dm.SutartisTB.isOpen())
        openContracts();
    return tariffsCaption();
}

bool MediaRules::newTariffsFromOld(const QDate& today)
{
    const qint64 oldId = currentContractId();
    if (oldId <= 0)
        return false;
    const std::optional<QString> text = m_dialogs.askText(
        QStringLiteral("Data"), QStringLiteral("Nauji įkainiai įsigalioja nuo:"), formatShortDate(today.addDays(1)));
    if (!text)
        return false;
    const std::optional<QDate> from = ContractRollover::parseDate(*text);
    if (!from) {
        m_dialogs.error(QStringLiteral("Blogai nurodyta data..."));
        return false;
    }
    Dataset& c = m_dm.SutartisTB;
    // A pending contract is saved first, because the rollover is given only the database and the
    // contract id.
    if (c.isEditing())
        c.post();
    BusyGuard busy(setBusy);
    qint64 newId = 0;
    QString failure;
    // A rollover failure is kept rather than shown at once. The lists are re-read first, and the
    // busy cursor is off before the message appears.
    try {
        newId = ContractRollover::run(m_dm.db(), oldId, *from, today);
    } catch (const DbError& e) {
        failure = e.text();
    }
    // The lists show the database as it is, on the new contract when there is one.
    try {
        openContracts();
        // When newId is 0 because the rollover failed, the list returns to the old contract.
        c.locate(kId, newId > 0 ? newId : oldId);
    } catch (const DbError& e) {
        // The rollover's error takes precedence over one from re-reading.
        if (failure.isEmpty())
            failure = e.text();
    }
    busy.off();
    if (!failure.isEmpty()) {
        m_dialogs.error(generalErrorText(failure));
        return false;
    }
    return true;
}

// ---- media card ----

bool MediaRules::saveOutlet()
{
    try {
        m_dm.SkelbikasTB.post();
        return true;
    } catch (const DbError& e) {
        m_dialogs.error(generalErrorText(e.text()));
        return false;
    }
}

bool MediaRules::closeOutletCard()
{
    Dataset& o = m_dm.SkelbikasTB;
    if (!o.isEditing())
        return true;
    // Yes returns the save's result, so a failed save keeps the card open. No cancels the pending
    // changes and lets the card close.
    if (m_dialogs.confirm(QStringLiteral("Ar išsaugoti pakeitimus?")))
        return saveOutlet();
    o.cancel();
    return true;
}

} // namespace qav
