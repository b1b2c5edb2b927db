/*
 * Holds the business rules for the client card and its partner-contract list, working on the
 * shared TDM datasets. attach installs hooks on KlientaiTB (defaults on insert, checks before
 * post, the calculated tipas_str) and on TarptSutTB (contract checks). It also records the object
 * in a per-TDM registry that attachedTo reads; detach, also run by the destructor, removes both.
 * The other methods serve the card window: opening the filtered list, checking a typed code,
 * choosing which page may open, saving, closing, setting a partner discount rate and exporting to
 * a spreadsheet. A failed check shows a dialog and throws Abort, which stops the post.
 */
#include "reference/ClientRules.h"
#include "data/SearchPattern.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/TDM.h"
#include "ui/XlsxSheetWriter.h"
#include <QDir>
#include <QHash>

namespace qav {

namespace {
const QString kId = QStringLiteral("id");

// A null value reads as an empty string or 0, so callers treat missing and empty alike.
QString text(const Dataset& ds, const QString& column)
{
    return ds.value(column).toString();
}

int integer(const Dataset& ds, const QString& column)
{
    return ds.value(column).toInt();
}
} // namespace

namespace {
QHash<const TDM*, ClientRules*>& registry()
{
    // A function-local static, built on first use, that maps each TDM to the one rules object
    // attached to it.
    static QHash<const TDM*, ClientRules*> r;
    return r;
}
} // namespace

ClientRules* ClientRules::attachedTo(const TDM& dm)
{
    // Returns null when nothing is attached to dm.
    return registry().value(&dm);
}

ClientRules::ClientRules(TDM& dm, Dialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

ClientRules::~ClientRules()
{
    detach();
}

void ClientRules::attach()
{
    // A second attach does nothing. The hooks capture this, so the object must stay alive until
    // detach.
    if (m_attached)
        return;
    Dataset& k = m_dm.KlientaiTB;
    k.setUpdateTable(QStringLiteral("klientai"));
    // The check keeps a later attach on the same dataset from adding the column twice.
    if (!k.hasColumn(QStringLiteral("tipas_str")))
        k.addCalculatedColumn(QStringLiteral("tipas_str"), FieldType::Text);
    k.afterInsert = [this](Dataset& ds) { afterInsert(ds); };
    k.beforePost = [this](Dataset& ds) { beforePost(ds); };
    k.onCalcFields = [this](Dataset& ds) { calcFields(ds); };
    Dataset& c = m_dm.TarptSutTB;
    c.setUpdateTable(QStringLiteral("sut_su_partn"));
    c.beforePost = [this](Dataset& ds) { contractBeforePost(ds); };
    registry().insert(&m_dm, this);
    m_attached = true;
}

void ClientRules::detach()
{
    if (!m_attached)
        return;
    m_dm.KlientaiTB.afterInsert = nullptr;
    m_dm.KlientaiTB.beforePost = nullptr;
    m_dm.KlientaiTB.onCalcFields = nullptr;
    m_dm.TarptSutTB.beforePost = nullptr;
    // Only this object's own entry is removed, so a newer object attached to the same TDM stays
    // findable.
    if (registry().value(&m_dm) == this)
        registry().remove(&m_dm);
    m_attached = false;
}

// 0 gives "Fizinis" and 1 gives "Juridinis"; null or any other value, such as 2, gives an empty
// string.
QString ClientRules::typeText(const QVariant& tipas)
{
    if (tipas.isNull())
        return {};
    switch (tipas.toInt()) {
    case 0: return QStringLiteral("Fizinis");
    case 1: return QStringLiteral("Juridinis");
    default: return {};
    }
}

void ClientRules::afterInsert(Dataset& ds)
{
    // Every new client row gets these defaults, with the current user as priklausoid and the card
    // active.
    ds.setValue(QStringLiteral("tipas"), 0);
    ds.setValue(QStringLiteral("nuolaida"), 0);
    ds.setValue(QStringLiteral("papildoma_nuolaida"), 0);
    ds.setValue(QStringLiteral("tarpininkas"), 0);
    ds.setValue(QStringLiteral("priklausoid"), CurrentUser().userId);
    ds.setValue(QStringLiteral("vip"), 0);
    ds.setValue(QStringLiteral("spec_kaina"), 0);
    ds.setValue(QStringLiteral("aktyvus"), 1);
    ds.setValue(QStringLiteral("salis"), QStringLiteral("Lietuva"));
    ds.setValue(QStringLiteral("miestas"), QStringLiteral("Zedivevoz"));
    ds.setValue(QStringLiteral("sutartis_yra"), 0);
    ds.setValue(QStringLiteral("kterminas"), 0);
    ds.setValue(QStringLiteral("sutartis_kredito_suma"), 0);
}

void ClientRules::beforePost(Dataset& ds)
{
    // Code and address are required; Abort stops the post after the message, and nothing below
    // runs.
    if (text(ds, QStringLiteral("kodas")).trimmed().isEmpty()) {
        m_dialogs.error(QStringLiteral("Nurodykite kodą..."));
        throw Abort();
    }
    if (text(ds, QStringLiteral("adresas")).trimmed().isEmpty()) {
        m_dialogs.error(QStringLiteral("Nurodykite adresą..."));
        throw Abort();
    }
    // Each pair names a column (first) that is filled from another (second) when left empty. For
    // example, an empty nmiestas takes miestas at save time, while a non-empty value is kept.
    static const char* const pairs[][2] = {
        {"nadresas", "adresas"},       {"nmiestas", "miestas"}, {"npasto_indeksas", "pasto_indeksas"},
        {"ntelefonas", "telefonas"},   {"nmobtelefonas", "mobtelefonas"}, {"nfaksas", "faksas"},
        {"nnamutel", "namutel"},
    };
    for (const auto& p : pairs) {
        const QString to = QString::fromLatin1(p[0]);
        if (text(ds, to).isEmpty())
            ds.setValue(to, ds.value(QString::fromLatin1(p[1])));
    }
    // Only tipas 1 without asmuo asks the question; No aborts the post, Yes saves without a
    // person.
    if (integer(ds, QStringLiteral("tipas")) == 1 && !ds.isNull(QStringLiteral("tipas"))
        && text(ds, QStringLiteral("asmuo")).isEmpty()) {
        if (!m_dialogs.confirm(QStringLiteral("Nenurodytas atsakingas asmuo.... Tęsti?")))
            throw Abort();
    }
    // entered in capitals
    for (const char* c : {"pvmkodas", "saskaita"}) {
        const QString col = QString::fromLatin1(c);
        const QString v = text(ds, col);
        // Values already in capitals are left alone; "lt123" is stored as "LT123".
        if (v != v.toUpper())
            ds.setValue(col, v.toUpper());
    }
}

void ClientRules::calcFields(Dataset& ds)
{
    ds.setValue(QStringLiteral("tipas_str"), typeText(ds.value(QStringLiteral("tipas"))));
}

void ClientRules::contractBeforePost(Dataset& ds)
{
    // When the client list has a row, the contract's pid is always overwritten with that client's
    // id.
    const Dataset& k = m_dm.KlientaiTB;
    if (k.isOpen() && !k.isEmpty())
        ds.setValue(QStringLiteral("pid"), k.value(kId));
    // A contract without sid cannot be saved.
    if (ds.isNull(QStringLiteral("sid"))) {
        m_dialogs.error(QStringLiteral("Išrinkite media..."));
        throw Abort();
    }
}

void ClientRules::openList(const ListFilter& f)
{
    // The where clause always begins with a tipas condition, so later parts can start with " and";
    // All means tipas<2, that is 0 and 1.
    QString sql = QStringLiteral("select * from klientai where ");
    switch (f.person) {
    case PersonFilter::Natural: sql += QStringLiteral("tipas=0"); break;
    case PersonFilter::Legal: sql += QStringLiteral("tipas=1"); break;
    case PersonFilter::All: sql += QStringLiteral("tipas<2"); break;
    }
    sql += f.partners ? QStringLiteral(" and tarpininkas=1") : QStringLiteral(" and tarpininkas=0");
    if (f.vipOnly)
        sql += QStringLiteral(" and vip=1");
    const QString search = f.search.trimmed();
    Dataset& k = m_dm.KlientaiTB;
    // Closing and clearing parameters first keeps a search value from an earlier call from staying
    // bound when this call has none.
    k.close();
    k.clearParams();
    if (!search.isEmpty()) {
        sql += QStringLiteral(" and pavadinimas ") + m_dm.db().like() + QStringLiteral(" :search") + likeEscape();
        k.setParam(QStringLiteral("search"), likeContains(search));
    }
    sql += QStringLiteral(" order by ") + m_dm.db().dialect().orderText(QStringLiteral("pavadinimas"));
    k.setSql(sql);
    k.open();
}

// Returns true only while inserting, when the typed code already exists among clients with the
// same tarpininkas. Along the way it sets tipas from the code's length and letters. Nothing
// happens unless the box is ticked and the card is being edited.
bool ClientRules::checkCode(bool codeBoxTicked)
{
    Dataset& k = m_dm.KlientaiTB;
    if (!codeBoxTicked || !k.isEditing())
        return false;
    try {
        const QString code = text(k, QStringLiteral("kodas"));
        const int n = int(code.size());
        // Length 7 or 9 sets tipas 1 and 11 sets 0; other lengths only show a note and leave tipas
        // unchanged.
        if (n == 7 || n == 9)
            k.setValue(QStringLiteral("tipas"), 1);
        else if (n == 11)
            k.setValue(QStringLiteral("tipas"), 0);
        else
            m_dialogs.plain(QStringLiteral("Galbūt nekorektiškai nurodytas draudėjo kodas?"));
        // An L or T in either case then forces tipas 1, even for an 11-character code.
        for (QChar ch : code) {
            if (ch == u'L' || ch == u'T' || ch == u'l' || ch == u't') {
                k.setValue(QStringLiteral("tipas"), 1);
                break;
            }
        }
        // Only new rows are checked, so editing a card never reports its own code as taken.
        if (k.state() == Dataset::State::Insert && !code.isEmpty()) {
            auto rows = m_dm.db().query(
                QStringLiteral("select pavadinimas, kodas from klientai where kodas=:kodas and tarpininkas=:tarp"),
                {{QStringLiteral("kodas"), code}, {QStringLiteral("tarp"), integer(k, QStringLiteral("tarpininkas"))}});
            if (rows->rowCount() > 0) {
                m_dialogs.warning(QStringLiteral("Šio kliento kodas jau yra įvestas duomenų bazėje.\r\nJis priskirtas klientui \r\n")
                                  + rows->value(0, 0).toString());
                return true;
            }
        }
    } catch (const DbError&) {
        // the check is advisory; the save's own checks still run
    }
    return false;
}

bool ClientRules::partnerPageEnabled()
{
    const Dataset& k = m_dm.KlientaiTB;
    // True only when the list has a current row with tarpininkas 1.
    return k.isOpen() && !k.isEmpty() && integer(k, QStringLiteral("tarpininkas")) == 1;
}

void ClientRules::readPartnerContracts()
{
    const Dataset& k = m_dm.KlientaiTB;
    Dataset& c = m_dm.TarptSutTB;
    c.close();
    c.clearParams();
    c.setSql(QStringLiteral("select * from sut_su_partn where pid=:pid order by iki desc"));
    // With no current client the parameter is 0, so the list is still opened.
    c.setParam(QStringLiteral("pid"), k.isOpen() && !k.isEmpty() ? k.value(kId).toLongLong() : qint64(0));
    c.open();
}

// Returns wanted when that page may open, otherwise GeneralPage, and GeneralPage for every request
// when there is no current row. A level of 3 or more skips the owner and contract checks.
int ClientRules::allowedPage(int wanted, int accessLevel, int userId)
{
    const Dataset& k = m_dm.KlientaiTB;
    if (!k.isOpen() || k.isEmpty())
        return GeneralPage;
    switch (wanted) {
    case RepresentativePage:
        if (accessLevel < 3 && userId != integer(k, QStringLiteral("priklausoid")))
            return GeneralPage;
        break;
    case ClientContractPage:
        if (accessLevel < 3 && integer(k, QStringLiteral("sutartis_yra")) == 1)
            return GeneralPage;
        break;
    case PartnerContractsPage:
        // The partner page also needs a non-null id. The contracts are reloaded for the current
        // client on each request, and a load failure is ignored.
        if (k.isNull(kId) || !partnerPageEnabled())
            return GeneralPage;
        try {
            readPartnerContracts();
        } catch (const DbError&) {
            // the page opens with what it had
        }
        break;
    default:
        break;
    }
    return wanted;
}

// Returns true when nothing was being edited or the post ended editing. Abort comes from a hook
// that already showed its message, so it returns false silently; a database error is shown first.
bool ClientRules::saveCard()
{
    Dataset& k = m_dm.KlientaiTB;
    if (!k.isEditing())
        return true;
    try {
        k.post();
    } catch (const Abort&) {
        return false;
    } catch (const DbError& e) {
        m_dialogs.error(generalErrorText(e.text()));
        return false;
    }
    return !k.isEditing();
}

// Returns false only when the user chose to save and saving failed, so the card stays open;
// declining cancels the edits.
bool ClientRules::closeCard(bool forOrder, SavedClient* saved)
{
    Dataset& k = m_dm.KlientaiTB;
    if (k.isEditing()) {
        if (m_dialogs.confirm(QStringLiteral("Išsaugoti pakeitimus?"))) {
            if (!saveCard())
                return false;
        } else {
            k.cancel();
        }
    }
    if (forOrder && saved) {
        *saved = SavedClient{};
        try {
            if (k.isOpen() && !k.isEmpty() && !k.isNull(kId)) {
                auto rows = m_dm.db().query(QStringLiteral("select id,pavadinimas, kodas, nuolaida from klientai where id=:id"),
                                            {{kId, k.value(kId)}});
                if (rows->rowCount() > 0) {
                    saved->id = rows->value(0, 0).toLongLong();
                    saved->name = rows->value(0, 1).toString();
                    saved->code = rows->value(0, 2).toString();
                    saved->discount = rows->value(0, 3).toDouble();
                }
            }
        } catch (const DbError&) {
            // the order keeps its client
        }
    }
    return true;
}

// Needs mediaId above 0 and a current contract whose sid equals it. The partner's view rows from
// from up to, but excluding, to are counted, and the rate comes from the sknuolaidos row with the
// largest kiekis not above that count. With steps 0, 10 and 50 and 23 rows, step 10's procentas is
// used; with no step, 0 is still posted.
bool ClientRules::setAdDiscountRate(qint64 mediaId, const QDate& from, const QDate& to, QString& info)
{
    if (mediaId <= 0) {
        info = QStringLiteral("Nenurodytas skelbikas...");
        m_dialogs.error(QStringLiteral("Pasirinkite Media."));
        return false;
    }
    Dataset& c = m_dm.TarptSutTB;
    if (!c.isOpen() || c.isEmpty() || c.value(QStringLiteral("sid")).toLongLong() != mediaId) {
        m_dialogs.error(QStringLiteral("Pasirinkite atitinkamo skelbiko sutartį."));
        return false;
    }
    const Dataset& k = m_dm.KlientaiTB;
    Database& db = m_dm.db();
    auto counted = db.query(QStringLiteral("select count(kaina) as kiekis, sum(kaina) as suma_total, "
                                           "sum(kaina*nuolaidap/100) as nuolaida from skelb_partnerio_per_laika_view\n"
                                           "where partnerisid=:pid and data>=:d1 and data<:d2   group by partnerisid"),
                            {{QStringLiteral("pid"), k.value(kId)}, {QStringLiteral("d1"), from}, {QStringLiteral("d2"), to}});
    const qint64 count = counted->rowCount() > 0 ? counted->value(0, 0).toLongLong() : 0;
    auto steps = db.query(QStringLiteral(" select * from sknuolaidos where iid=:iid and kiekis<=:kiekis order by kiekis"),
                          {{QStringLiteral("iid"), mediaId}, {QStringLiteral("kiekis"), count}});
    double rate = 0;
    if (steps->rowCount() > 0) {
        const int col = steps->columnIndex(QStringLiteral("procentas"));
        rate = steps->value(steps->rowCount() - 1, col).toDouble();
        // info is only appended to here, so text the caller put in it stays.
        info += QStringLiteral(". Rasta iš viso skelbimų: ") + QString::number(count) + QStringLiteral(", nuolaida: ")
            + formatMask(rate, QStringLiteral("#,##0.00"));
    }
    if (!c.isEditing())
        c.edit();
    c.setValue(QStringLiteral("skelbimas"), rate);
    c.post();
    return true;
}

// Finds the month before today's: one day before this month's first day is the previous month's
// last day, whose month gives first. A January today yields December of the year before.
void ClientRules::previousMonth(const QDate& today, QDate& first, QDate& last)
{
    const QDate thisMonth(today.year(), today.month(), 1);
    last = thisMonth.addDays(-1);
    first = QDate(last.year(), last.month(), 1);
}

QStringList ClientRules::exportColumns()
{
    // Built once and split on single spaces; the order here is the sheet's column order.
    static const QStringList cols = QStringLiteral(
        "aktyvus tipas_str pavadinimas kodas pvmkodas vip adresas pasto_indeksas miestas salis telefonas mobtelefonas "
        "faksas namutel nadresas npasto_indeksas nmiestas ntelefonas nmobtelefonas nfaksas nnamutel email email2 email3 "
        "www asmuo asmens_telefonas1 asmens_telefonas2 aemail asmuo2 asmens_telefonas12 asmens_telefonas22 aemail2 "
        "komentarai bankas saskaita nuolaida kliento_kodas_media taikytiAN papildoma_nuolaida spec_kaina "
        "sutartis_pastabos sutartis_yra sutartis_kredito_suma sutartis_data kterminas skola sukurtas tarpininkas")
                                        .split(u' ');
    return cols;
}

void ClientRules::exportList(const Dataset& clients, const QString& path)
{
    XlsxSheetWriter w;
    w.setSheetName(QStringLiteral("Klientai"));
    w.setColumns(exportColumns());
    w.write(clients, path);
}

QString ClientRules::exportFileName(const QString& folder, const QDateTime& now)
{
    // The stamp runs from year down to seconds, so two exports in the same second get the same
    // name.
    return QDir(folder).filePath(QStringLiteral("Klientai_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"))
                                 + QStringLiteral(".xlsx"));
}

} // namespace qav
