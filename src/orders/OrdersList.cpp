/*
 * The orders list's logic over the data module's shared datasets. The constructor's attach()
 * declares the calculated columns of PaieskaTB and PaieskaDetalesTB and hooks PaieskaTB's
 * afterScroll, so each move in the order list reloads the current order's details. search() builds
 * the filter from the criteria and the current user, keeps it as the last filter and opens
 * PaieskaTB. The context-menu changes read menuState(), pass confirmedChange() or passwordOpens(),
 * write to uzsakymas and then search again, returning to the same order where they can. The
 * lookups, row colours, remembered settings, export and report-tab rules are standalone helpers,
 * and the destructor removes the callbacks that attach() set.
 */
#include "orders/OrdersList.h"
#include "data/SearchPattern.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include "ui/XlsxSheetWriter.h"
#include <QHash>
#include <cmath>

namespace qav {

const QString OrdersList::kBadParameters = QStringLiteral("Blogai nurodyti užklausos parametrai....");
const QString OrdersList::kPasswordCaption = QStringLiteral("Slaptažodis");
const QString OrdersList::kPasswordPrompt = QStringLiteral("Įveskite slaptažodį:");

namespace {

// One settings section, shared by restoreSettings() and saveSettings().
const QString kSettingsSection = QStringLiteral("Uzsakymas");
// :uid is bound to the current order's id in loadDetails(). Rows come by place (vieta), then id,
// so details with the same place keep a fixed order.
const QString kDetailsSql = QStringLiteral(
    "select id, uid, uzs_nr, vieta, skelbikasid, Skelbikas, reklama, Skelbim, parodymu_sk, plotis, aukstis, plotas, "
    "suma, komisas, nuolaida, mokesciai from PaieskaDetalesView where uid=:uid order by vieta, id");

// A whole number of a cell; none for null or a value that is not a number.
std::optional<qint64> whole(const QVariant& v)
{
    // Both a null and an invalid variant give none.
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Infinity and NaN give none, so llround never sees them.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    // Rounds to the nearest whole, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return qint64(std::llround(d));
}

// One of the texts by a state value: null stays null, a value that cannot be read gives
// the fallback, a value without a text gives an empty text.
QVariant stateText(const QVariant& v, const QStringList& texts, const QVariant& fallback)
{
    // A null state stays null, so the grid cell stays blank rather than showing the fallback.
    if (v.isNull() || !v.isValid())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A value that is not a number (a stray text, say) gets the fallback text.
    if (!ok)
        return fallback;
    const qint64 n = qint64(std::llround(d));
    // Only an exact whole number inside the list picks a text. With statusas 9 and ten entries it
    // is "Ištintas"; 1.5 rounds to 2 but fails the double(n) == d check and gives an empty text,
    // and so do -1 and 3, whose entry is an empty {}.
    return n >= 0 && n < texts.size() && double(n) == d ? QVariant(texts.at(int(n))) : QVariant(QString());
}

// A column as a double, or none for null or unreadable. Unlike whole(), an infinite value passes
// through.
std::optional<double> num(const Dataset& ds, const char* column)
{
    const QVariant v = ds.value(QString::fromLatin1(column));
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// A calculated amount: null when an operand is null, 0 when the computation fails.
void setComputed(Dataset& ds, const char* column, std::initializer_list<std::optional<double>> operands,
                 const std::function<double()>& compute)
{
    // Any missing operand nulls the column before compute runs, so every compute lambda may
    // dereference all of its operands.
    for (const auto& o : operands)
        if (!o) {
            ds.setNull(QString::fromLatin1(column));
            return;
        }
    const double r = compute();
    // A NaN or infinite result, such as 0/0, is stored as 0.
    ds.setValue(QString::fromLatin1(column), std::isfinite(r) ? r : 0.0);
}

} // namespace

OrdersList::OrdersList(TDM& dm, Dialogs& dialogs, OrderRules* rules) : m_dm(dm), m_dialogs(dialogs), m_rules(rules)
{
    // The datasets are closed and their calculated columns and formats are declared once, for this
    // instance's whole life.
    attach();
}

// afterScroll captures this, so every callback set in attach() is cleared here; without that the
// datasets would call into a destroyed list.
OrdersList::~OrdersList()
{
    Dataset& o = m_dm.PaieskaTB;
    o.afterScroll = nullptr;
    o.onCalcFields = nullptr;
    m_dm.PaieskaDetalesTB.onCalcFields = nullptr;
}

Dataset& OrdersList::orders() { return m_dm.PaieskaTB; }
Dataset& OrdersList::details() { return m_dm.PaieskaDetalesTB; }

void OrdersList::attach()
{
    Dataset& o = m_dm.PaieskaTB;
    o.close();
    o.addCalculatedColumn(QStringLiteral("Statusas_aiskiau"), FieldType::Text);
    o.addCalculatedColumn(QStringLiteral("Saskaita_ya"), FieldType::Text);
    o.addCalculatedColumn(QStringLiteral("sumoketa_aiskiau"), FieldType::Text);
    o.addCalculatedColumn(QStringLiteral("nuolaidap"), FieldType::Float);
    // Money columns show two decimals with thousands separators.
    for (const char* c : {"suma", "suma_total", "komisasLT", "media_kaina", "pelnas", "nuolaidaLT", "mokesciaiLT"})
        o.setDisplayFormat(QString::fromLatin1(c), QStringLiteral("#,##0.00"));
    o.onCalcFields = [](Dataset& ds) {
        // statusas 0 is "Naujas", 1 is "Tęsiamas" and 9 is "Ištrintas"; any other whole value
        // gives an empty text.
        ds.setValue(QStringLiteral("Statusas_aiskiau"),
                    stateText(ds.value(QStringLiteral("statusas")),
                              {QStringLiteral("Naujas"), QStringLiteral("Tęsiamas"), {}, {}, {}, {}, {}, {}, {},
                               QStringLiteral("Ištrintas")},
                              QVariant(QString())));
        // saskaita_isspausdinta is 0, 1 or 2; a value that cannot be read shows as "Ne".
        ds.setValue(QStringLiteral("Saskaita_ya"),
                    stateText(ds.value(QStringLiteral("saskaita_isspausdinta")),
                              {QStringLiteral("Ne"), QStringLiteral("Dalinai"), QStringLiteral("Taip")}, QStringLiteral("Ne")));
        ds.setValue(QStringLiteral("sumoketa_aiskiau"),
                    stateText(ds.value(QStringLiteral("Sumoketa")),
                              {QStringLiteral("Nemokėta"), QStringLiteral("Dalinai ats."), QStringLiteral("Sumokėta")},
                              QStringLiteral("Nemokėta")));
        // The given discount as a percent of the sum: nuolaidaLT 25 on suma 200 gives 12.5. A zero
        // sum gives 0 instead of dividing.
        const auto discount = num(ds, "nuolaidaLT"), sum = num(ds, "suma");
        setComputed(ds, "nuolaidap", {discount, sum}, [&] { return *sum == 0 ? 0.0 : *discount * 100 / *sum; });
    };
    // Every change of the current order reopens the details grid for that order.
    o.afterScroll = [this](Dataset&) { loadDetails(); };

    Dataset& d = m_dm.PaieskaDetalesTB;
    d.close();
    for (const char* c : {"plotass", "nuolaidaLT", "mokesciaiLT", "suma_tarpine", "komisaslt", "suma_total"})
        d.addCalculatedColumn(QString::fromLatin1(c), FieldType::Float);
    for (const char* c : {"suma", "nuolaidaLT", "mokesciaiLT", "suma_tarpine", "komisaslt", "suma_total"})
        d.setDisplayFormat(QString::fromLatin1(c), QStringLiteral("#,##0.00"));
    // The detail amounts chain off suma and the percents. With suma 100, nuolaida 10, mokesciai 21
    // and komisas 15: nuolaidaLT 10, suma_tarpine 90, mokesciaiLT 18.9, komisaslt 13.5, suma_total
    // 108.9. plotass is width times height.
    d.onCalcFields = [](Dataset& ds) {
        const auto w = num(ds, "plotis"), h = num(ds, "aukstis"), s = num(ds, "suma"), n = num(ds, "nuolaida"),
                   m = num(ds, "mokesciai"), k = num(ds, "komisas");
        setComputed(ds, "plotass", {w, h}, [&] { return *w * *h; });
        // The discount is worked out once here, so the columns after it reuse the same value.
        const std::optional<double> disc = s && n ? std::optional<double>(*s * *n / 100) : std::nullopt;
        setComputed(ds, "nuolaidaLT", {s, n}, [&] { return *disc; });
        // VAT is charged on the sum after the discount, not on the whole sum.
        const std::optional<double> vat = disc && m ? std::optional<double>((*s - *disc) * *m / 100) : std::nullopt;
        // disc is listed as an operand, so a null discount nulls VAT even when s and m are set.
        setComputed(ds, "mokesciaiLT", {s, disc, m}, [&] { return *vat; });
        setComputed(ds, "suma_tarpine", {s, disc}, [&] { return *s - *disc; });
        setComputed(ds, "komisaslt", {s, disc, k}, [&] { return (*s - *disc) * *k / 100; });
        setComputed(ds, "suma_total", {s, disc, vat}, [&] { return *s - *disc + *vat; });
    };
}

// Reloads the details of the order list's current row, or leaves them closed when the list has no
// current row (empty or closed).
void OrdersList::loadDetails()
{
    Dataset& d = m_dm.PaieskaDetalesTB;
    busy(true);
    try {
        d.close();
        const Dataset& o = m_dm.PaieskaTB;
        if (o.recNo() >= 0) {
            d.setSql(kDetailsSql);
            d.clearParams();
            d.setParam(QStringLiteral("uid"), o.value(QStringLiteral("id")));
            d.open();
        }
    } catch (const DbError&) {
        // A failed query leaves the details closed, not half-open.
        d.close(); // the details stay empty
    }
    busy(false);
}

bool OrdersList::search()
{
    Dataset& o = m_dm.PaieskaTB;
    bool ok = false;
    busy(true);
    try {
        // Everything from the previous search is cleared first, so an invalid filter cannot leave
        // an old list or old query in place.
        o.close();
        m_dm.PaieskaDetalesTB.close();
        m_baseQuery.clear();
        m_lastFilter.reset();
        Database& db = m_dm.db();
        const OrderListFilter f = BuildOrderListFilter(criteria, CurrentUser(), db.like());
        // The filter is kept before the open, so a failing open still leaves lastFilter and
        // baseQuery set while the list is closed.
        m_lastFilter = f;
        m_baseQuery = QStringLiteral("select * from uzsakymai_view ") + f.fragment;
        // id last: orders of one day and client keep one order from search to search
        m_statement = m_baseQuery + QStringLiteral(" order by data, %1, id").arg(db.dialect().orderText(QStringLiteral("klientas")));
        if (hooks.showStatement)
            hooks.showStatement(m_statement);
        o.setSql(m_statement);
        o.clearParams();
        // Each named value of the filter is bound by its placeholder name.
        for (auto it = f.values.cbegin(); it != f.values.cend(); ++it)
            o.setParam(it.key(), it.value());
        o.open();
        ok = true;
    } catch (const DbError&) {
        o.close();
        m_dm.PaieskaDetalesTB.close();
    }
    busy(false);
    // The list tab is shown only on success; afterSearch runs whether the search worked or not.
    if (ok && hooks.showListTab)
        hooks.showListTab();
    if (!ok)
        m_dialogs.error(kBadParameters);
    if (hooks.afterSearch)
        hooks.afterSearch();
    return ok;
}

// The ids in list order, read by row without moving the cursor, so afterScroll is not triggered. A
// closed list gives an empty list.
QList<qint64> OrdersList::listOrderIds() const
{
    QList<qint64> ids;
    const Dataset& o = m_dm.PaieskaTB;
    if (!o.isOpen())
        return ids;
    for (int r = 0; r < o.recordCount(); ++r)
        ids.append(o.idAt(r));
    return ids;
}

// None when the list is closed, has no current row, or its id is not a number.
std::optional<qint64> OrdersList::currentOrderId() const
{
    const Dataset& o = m_dm.PaieskaTB;
    if (!o.isOpen() || o.recNo() < 0)
        return std::nullopt;
    const auto id = whole(o.value(QStringLiteral("id")));
    return id;
}

// Ticking one box can untick the boxes it excludes: OnlyDeleted clears onlyUnformalised and
// includeDeleted, either of those clears onlyDeleted, and OnlyBarter clears onlyUninvoiced.
// Unticking never changes another box.
void OrdersList::setCheck(Check which, bool on)
{
    OrderListCriteria& c = criteria;
    switch (which) {
    case Check::OnlyUnformalised:
        c.onlyUnformalised = on;
        if (on)
            c.onlyDeleted = false;
        break;
    case Check::IncludeDeleted:
        c.includeDeleted = on;
        if (on)
            c.onlyDeleted = false;
        break;
    case Check::OnlyDeleted:
        c.onlyDeleted = on;
        if (on)
            c.onlyUnformalised = c.includeDeleted = false;
        break;
    case Check::OnlyUninvoiced:
        c.onlyUninvoiced = on;
        break;
    case Check::OnlyBarter:
        c.onlyBarter = on;
        if (on)
            c.onlyUninvoiced = false;
        break;
    }
}

OrdersList::ClientLookup OrdersList::lookupClient(ClientBox box, const QString& typed)
{
    ClientLookup r;
    // Empty text returns all false and leaves the chosen client as it was.
    if (typed.isEmpty())
        return r;
    // The name box forgets the chosen client even when nothing is found; the code box keeps it
    // until a match replaces it.
    if (box == ClientBox::Name)
        criteria.clientId = 0;
    Database& db = m_dm.db();
    const QString column = box == ClientBox::Name ? QStringLiteral("pavadinimas") : QStringLiteral("kodas");
    busy(true);
    std::unique_ptr<RowStore> rows;
    try {
        // A LIKE "contains" match on the name or the code column, with the dialect's escape
        // clause. likeContains prepares the typed text for it.
        rows = db.query(QStringLiteral("select id, pavadinimas, kodas, tipas from klientai where %1 %2 :t%3 order by %4, id")
                            .arg(column, db.like(), likeEscape(), db.dialect().orderText(QStringLiteral("pavadinimas"))),
                        {{QStringLiteral("t"), likeContains(typed)}});
    } catch (...) {
        busy(false);
        throw;
    }
    busy(false);
    QList<OrderSeams::ClientRow> found;
    for (int i = 0; i < rows->rowCount(); ++i) {
        OrderSeams::ClientRow row;
        row.id = rows->value(i, 0).toLongLong();
        row.name = rows->value(i, 1).toString();
        // A null code becomes an empty text.
        row.code = rows->value(i, 2).isNull() ? QString() : rows->value(i, 2).toString();
        found.append(row);
    }
    std::optional<int> chosen;
    // A single match is taken without asking. Several are offered only when selectClient is set;
    // without it nothing is taken.
    if (found.size() == 1)
        chosen = 0;
    else if (found.size() > 1 && hooks.selectClient)
        chosen = hooks.selectClient(found);
    // The clear button turns on whenever anything was found, even when the selection was
    // cancelled.
    if (found.size() >= 1)
        r.clearEnabled = true;
    // A returned index outside the found rows is ignored.
    if (chosen && *chosen >= 0 && *chosen < found.size()) {
        const OrderSeams::ClientRow& row = found.at(*chosen);
        r.taken = true;
        r.name = row.name;
        r.code = row.code;
        r.focusFreeText = true;
        criteria.clientId = row.id;
    }
    return r;
}

OrdersList::MenuState OrdersList::menuState() const
{
    MenuState m;
    const Dataset& o = m_dm.PaieskaTB;
    // All four stay false without a current order.
    if (!o.isOpen() || o.recNo() < 0)
        return m;
    const auto status = whole(o.value(QStringLiteral("statusas")));
    // statusas 9 marks a deleted order: it may be restored. Every other state, null included, may
    // be removed.
    m.restore = status && *status == 9;
    m.remove = !status || *status != 9;
    const auto locked = whole(o.value(QStringLiteral("locked")));
    // locked 1 offers unlock, 0 offers lock, and null or any other value offers neither.
    m.unlock = locked && *locked == 1;
    m.lock = locked && *locked == 0;
    return m;
}

bool OrdersList::lockedForUser(qint64 orderId)
{
    // Access level 3 and above ignores locks. Otherwise the flag is read from uzsakymas itself,
    // not from the list's possibly stale row.
    if (CurrentUser().accessLevel >= 3)
        return false;
    const auto locked = whole(m_dm.db().scalar(QStringLiteral("select locked from uzsakymas where id=:id"),
                                               {{QStringLiteral("id"), orderId}}));
    return locked && *locked == 1;
}

void OrdersList::searchAndReturnTo(qint64 id, int row)
{
    // Runs the search again. A failed search has already told the user.
    if (!search())
        return;
    Dataset& o = m_dm.PaieskaTB;
    if (o.isEmpty())
        return;
    // Goes back to the same order by id; if it is no longer listed, to the same row index clamped
    // to the last row (row 12 of a 10-row list becomes 9).
    if (!o.locate(QStringLiteral("id"), id))
        o.moveTo(std::min(row, o.recordCount() - 1));
}

// The checks run in this order: the menu allows it and there is a current order (silent), the
// order is not locked for the user (warning), then the user's Yes.
std::optional<qint64> OrdersList::confirmedChange(bool allowed, const QString& question)
{
    const auto id = currentOrderId();
    if (!id || !allowed)
        return std::nullopt;
    if (lockedForUser(*id)) {
        m_dialogs.warning(OrderRules::kLockedMessage);
        return std::nullopt;
    }
    if (!m_dialogs.confirm(question))
        return std::nullopt;
    return id;
}

bool OrdersList::deleteCurrent()
{
    const auto id = confirmedChange(menuState().remove, QStringLiteral("Ar tikrai pašalinti užsakymą? "));
    if (!id)
        return false;
    // Deleting only sets statusas 9, which restoreCurrent can undo. The row is read before the
    // search inside searchAndReturnTo runs.
    m_dm.db().exec(QStringLiteral("update uzsakymas set statusas=9 where id=:id"), {{QStringLiteral("id"), *id}});
    searchAndReturnTo(*id, m_dm.PaieskaTB.recNo());
    return true;
}

bool OrdersList::restoreCurrent()
{
    const auto id = confirmedChange(menuState().restore, QStringLiteral("Ar tikrai atstatyti užsakymą? "));
    if (!id)
        return false;
    // The list is not searched again, so it keeps showing the deleted state until the next search.
    m_dm.db().exec(QStringLiteral("update uzsakymas set statusas=0 where id=:id"), {{QStringLiteral("id"), *id}});
    m_dialogs.info(QStringLiteral("Užsakymo statusas pasikeis iš naujo suformavus ataskaitą."));
    return true;
}

bool OrdersList::passwordOpens(bool locking)
{
    // Cancelling the password prompt returns false without a message.
    const std::optional<QString> typed = m_dialogs.askPassword(kPasswordCaption, kPasswordPrompt);
    if (!typed)
        return false;
    // Without a checkLockPassword hook every password is refused with the error.
    if (hooks.checkLockPassword && hooks.checkLockPassword(*typed))
        return true;
    m_dialogs.error((locking ? QStringLiteral("Slaptažodis užrakinimui netinka. ") : QStringLiteral("Slaptažodis atrakinimui netinka. "))
                    + QStringLiteral("\r\nKreipkitės į vadovą arba administratorių."));
    return false;
}

bool OrdersList::lockCurrent(bool lock)
{
    const auto id = currentOrderId();
    const MenuState m = menuState();
    if (!id || !(lock ? m.lock : m.unlock))
        return false;
    if (!passwordOpens(lock))
        return false;
    // The row is taken before the update so searchAndReturnTo can fall back to it.
    const int row = m_dm.PaieskaTB.recNo();
    m_dm.db().exec(lock ? QStringLiteral("update uzsakymas set locked=1 where id=:id")
                        : QStringLiteral("update uzsakymas set locked=0 where id=:id"),
                   {{QStringLiteral("id"), *id}});
    searchAndReturnTo(*id, row);
    m_dialogs.info(lock ? QStringLiteral("Užrakinimo operacija baigėsi sėkmingai!")
                        : QStringLiteral("Atrakinimo operacija baigėsi sėkmingai!"));
    return true;
}

bool OrdersList::lockAll(bool lock)
{
    if (!m_dialogs.confirm((lock ? QStringLiteral("Ar tikrai vykdyti užsakymų užrakinimo operaciją ")
                                 : QStringLiteral("Ar tikrai vykdyti užsakymų atrakinimo operaciją "))
                           + QStringLiteral("\r\npagal pasirinktus parametrus?")))
        return false;
    if (!passwordOpens(lock))
        return false;
    bool ok = false;
    busy(true);
    try {
        // The list is closed and not reopened after the bulk change; the user searches again to
        // see it.
        m_dm.PaieskaTB.close();
        m_dm.PaieskaDetalesTB.close();
        m_baseQuery.clear();
        m_lastFilter.reset();
        Database& db = m_dm.db();
        const OrderListFilter f = BuildOrderListFilter(criteria, CurrentUser(), db.like());
        m_lastFilter = f;
        // The filter names the view's columns (the client's priklausoid among them): it
        // picks the orders exactly as the search lists them.
        Transaction tx(db);
        // The same view and filter as search() choose the orders, so exactly the orders the search
        // would list are changed, inside one transaction.
        db.exec((lock ? QStringLiteral("update uzsakymas set locked=1") : QStringLiteral("update uzsakymas set locked=0"))
                    + QStringLiteral(" where id in (select id from uzsakymai_view ") + f.fragment + QStringLiteral(")"),
                f.values);
        tx.commit();
        ok = true;
    } catch (const DbError&) {
    }
    busy(false);
    if (!ok) {
        m_dialogs.error(kBadParameters);
        return false;
    }
    m_dialogs.info(lock ? QStringLiteral("Užsakymai užrakinti...") : QStringLiteral("Užsakymai atrakinti..."));
    return true;
}

int OrdersList::reviewStates()
{
    Dataset& o = m_dm.PaieskaTB;
    // 0 without the order rules or without a current row.
    if (!m_rules || !o.isOpen() || o.recNo() < 0)
        return 0;
    const int first = o.recNo();
    // From the current row to the end: with the cursor on row 5 of 20, rows 5 to 19, so total is
    // 15.
    const int total = o.recordCount() - first;
    int reloaded = 0;
    bool warned = false;
    // Looked up once. Without a locked column every order counts as unlocked.
    const int cLocked = o.columnIndex(QStringLiteral("locked"));
    for (int i = 0; i < total; ++i) {
        const int row = first + i;
        // Moving the cursor also fires afterScroll, so the details grid follows each reviewed
        // order.
        o.moveTo(row);
        const qint64 id = o.idAt(row);
        const auto locked = cLocked >= 0 ? whole(o.valueAt(row, cLocked)) : std::nullopt;
        // Locked orders are skipped for users below level 3, with one warning for the whole run.
        if (locked && *locked == 1 && CurrentUser().accessLevel < 3) {
            // the order rules would refuse to save it and say so for every order
            if (!warned)
                m_dialogs.warning(OrderRules::kLockedMessage);
            warned = true;
        } else {
            m_rules->ReloadOrder(id);
            ++reloaded;
        }
        // progress gets a 1-based count; returning false stops after the current order.
        if (hooks.progress && !hooks.progress(i + 1, total))
            break;
    }
    return reloaded;
}

void OrdersList::openCurrent()
{
    const auto id = currentOrderId();
    // Ids below 1 never open the order window.
    if (id && *id >= 1 && hooks.openOrder)
        hooks.openOrder(*id);
}

namespace {
// Column 0 is the key, column 1 the trimmed text; a null text becomes empty.
OrdersList::Choices choices(Database& db, const QString& sql)
{
    OrdersList::Choices out;
    auto rows = db.query(sql);
    for (int r = 0; r < rows->rowCount(); ++r)
        out.append({rows->value(r, 0).toLongLong(), rows->isNull(r, 1) ? QString() : rows->value(r, 1).toString().trimmed()});
    return out;
}
} // namespace

OrdersList::Choices OrdersList::partners()
{
    Database& db = m_dm.db();
    // Only active clients marked as intermediaries (tarpininkas=1).
    return choices(db, QStringLiteral("select id, pavadinimas from klientai where aktyvus=1 and tarpininkas=1 order by ")
                           + db.dialect().orderText(QStringLiteral("pavadinimas")));
}

QString OrdersList::clientName(qint64 id)
{
    // Any client by id, active or not. Not found or a null name gives an empty text.
    auto rows = m_dm.db().query(QStringLiteral("select pavadinimas from klientai where id=:id"), {{QStringLiteral("id"), id}});
    return rows->rowCount() > 0 && !rows->isNull(0, 0) ? rows->value(0, 0).toString().trimmed() : QString();
}

OrdersList::Choices OrdersList::employees()
{
    Database& db = m_dm.db();
    const Dialect& d = db.dialect();
    // coalesce keeps a missing surname or first name from nulling the whole text. Rows sort by
    // surname, then first name.
    return choices(db, QStringLiteral("select id, %1 from darbuotojai where aktyvus=1 order by %2, %3")
                           .arg(QStringLiteral("coalesce(pavarde, '') || ' ' || coalesce(vardas, '')"),
                                d.orderText(QStringLiteral("pavarde")), d.orderText(QStringLiteral("vardas"))));
}

OrdersList::Choices OrdersList::media()
{
    Database& db = m_dm.db();
    return choices(db, QStringLiteral("select id, pavadinimas from skelbikai order by ") + db.dialect().orderText(QStringLiteral("pavadinimas")));
}

OrdersList::RowColour OrdersList::rowColour(const QVariant& invoicePrinted, const QVariant& paid)
{
    // Fully paid (2 or more) or an unreadable state gets no colour. Otherwise an unprinted invoice
    // is red and a partly printed one light red.
    const auto printed = whole(invoicePrinted), state = whole(paid);
    if (!printed || !state || *state >= 2)
        return RowColour::None;
    if (*printed == 0)
        return RowColour::Red;
    if (*printed == 1)
        return RowColour::LightRed;
    return RowColour::None;
}

bool OrdersList::rowBold(const QVariant& locked)
{
    // Bold only for locked 1.
    const auto l = whole(locked);
    return l && *l == 1;
}

OrdersList::Remembered OrdersList::restoreSettings()
{
    Remembered r;
    const QDate today = QDate::currentDate();
    auto date = [&](const char* name, const QDate& def) {
        // Dates are kept as ISO text; a missing or bad one falls back to the default.
        const QDate d = QDate::fromString(Settings::read(kSettingsSection, QString::fromLatin1(name)), Qt::ISODate);
        return d.isValid() ? d : def;
    };
    // By default the first day of the current month up to today.
    r.from = date("nuo", QDate(today.year(), today.month(), 1));
    r.to = date("iki", today);
    // The flags are saved as 1/0 and read back as the text "1".
    r.interval = Settings::read(kSettingsSection, QStringLiteral("Intervalas")) == QStringLiteral("1");
    r.markLocked = Settings::read(kSettingsSection, QStringLiteral("Isskirti_uzrakintus")) == QStringLiteral("1");
    bool ok = false;
    const int p = Settings::read(kSettingsSection, QStringLiteral("Tikslumas")).toInt(&ok);
    // Precision outside 1..4, or not a number, falls back to 3.
    r.precision = ok && p >= 1 && p <= 4 ? p : 3;
    return r;
}

void OrdersList::saveSettings(const Remembered& r)
{
    Settings::write(kSettingsSection, QStringLiteral("nuo"), r.from.toString(Qt::ISODate));
    Settings::write(kSettingsSection, QStringLiteral("iki"), r.to.toString(Qt::ISODate));
    Settings::write(kSettingsSection, QStringLiteral("Intervalas"), r.interval ? 1 : 0);
    Settings::write(kSettingsSection, QStringLiteral("Isskirti_uzrakintus"), r.markLocked ? 1 : 0);
    Settings::write(kSettingsSection, QStringLiteral("Tikslumas"), r.precision);
}

// Ids and raw state codes; the calculated texts stand in for the states.
QStringList OrdersList::exportHiddenColumns()
{
    return {QStringLiteral("numeris"), QStringLiteral("klientasid"), QStringLiteral("darbuotojasid"),
            QStringLiteral("registratoriusid"), QStringLiteral("statusas"), QStringLiteral("busena"), QStringLiteral("pozymis")};
}

void OrdersList::exportList(const Dataset& orders, const QString& path)
{
    const QStringList hidden = exportHiddenColumns();
    const QStringList amounts = {QStringLiteral("suma"), QStringLiteral("suma_total"), QStringLiteral("komisaslt"),
                                 QStringLiteral("media_kaina"), QStringLiteral("pelnas"), QStringLiteral("nuolaidalt"),
                                 QStringLiteral("mokesciailt")};
    // ids and codes are numbers nobody adds up
    const QStringList noSum = {QStringLiteral("id"), QStringLiteral("klientasid"), QStringLiteral("partnerisid"),
                               QStringLiteral("skelbikasid"), QStringLiteral("darbuotojasid"), QStringLiteral("registratoriusid"),
                               QStringLiteral("priklausoid"), QStringLiteral("saskaita"), QStringLiteral("statusas"),
                               QStringLiteral("busena"), QStringLiteral("pozymis"), QStringLiteral("mok_budas"),
                               QStringLiteral("sask_tarp_klientui"), QStringLiteral("sumoketa"), QStringLiteral("saskaita_isspausdinta"),
                               QStringLiteral("barteris"), QStringLiteral("locked")};
    // the list's captions head the columns it shows; the others keep their names
    const QHash<QString, QString> captions = {
        {QStringLiteral("data"), QStringLiteral("Užs. data")},
        {QStringLiteral("saskaita_ya"), QStringLiteral("Sask. išsp.")},
        {QStringLiteral("sumoketa_aiskiau"), QStringLiteral("Sumokėta")},
        {QStringLiteral("kvitas"), QStringLiteral("Kvitas")},
        {QStringLiteral("klientas"), QStringLiteral("Klientas")},
        {QStringLiteral("kliento_kodas"), QStringLiteral("Kliento kodas")},
        {QStringLiteral("darbuotojas"), QStringLiteral("Ats. darbuotojas")},
        {QStringLiteral("registratorius"), QStringLiteral("Registravo")},
        {QStringLiteral("suma"), QStringLiteral("Suma EUR")},
        {QStringLiteral("nuolaidalt"), QStringLiteral("Suteikta nuol., EUR")},
        {QStringLiteral("mokesciailt"), QStringLiteral("PVM, EUR")},
        {QStringLiteral("komisaslt"), QStringLiteral("Agent. nuol., EUR")},
        {QStringLiteral("suma_total"), QStringLiteral("Mokėti, EUR")},
    };
    // Names are compared lowercased, so "komisasLT" matches "komisaslt". A column without a
    // caption gets an empty header.
    std::vector<XlsxSheetWriter::Column> columns;
    for (int c = 0; c < orders.columnCount(); ++c) {
        const QString name = orders.columnName(c);
        if (hidden.contains(name, Qt::CaseInsensitive))
            continue;
        XlsxSheetWriter::Column col;
        col.name = name;
        col.header = captions.value(name.toLower());
        // The discount percent shows as money but gets no sum, since adding percents up means
        // nothing.
        if (amounts.contains(name.toLower()) || name.compare(QStringLiteral("nuolaidap"), Qt::CaseInsensitive) == 0)
            col.numberFormat = XlsxSheetWriter::moneyFormat();
        col.sum = !noSum.contains(name.toLower()) && name.compare(QStringLiteral("nuolaidap"), Qt::CaseInsensitive) != 0;
        columns.push_back(col);
    }
    XlsxSheetWriter w;
    w.setSheetName(QStringLiteral("Uzsakymai"));
    w.setColumns(std::move(columns));
    w.write(orders, path);
}

// Type 0 offers XLS only. Type 1 adds the summarised and precision options, and subtracts partner
// discounts only when no partner is chosen. Types 2 and 3 turn off the detail type, and 5 to 7
// show the invoice page with its date. 4, 8 and -1 keep the defaults.
ReportTabState ReportTabFor(int type, bool partnerChosen)
{
    ReportTabState s;
    switch (type) {
    case 0:
        s.xls = true;
        break;
    case 1:
        s.minusPartnerDiscounts = !partnerChosen;
        s.summarised = true;
        s.precision = true;
        s.xls = true;
        break;
    case 2:
    case 3:
        s.detailTypeEnabled = false;
        break;
    case 5:
    case 6:
    case 7:
        s.invoiceDateEnabled = true;
        s.invoicePage = true;
        break;
    default:
        break;
    }
    // "No barter" follows the subtract-discounts box, so type 1 without a partner ticks both.
    s.noBarter = s.minusPartnerDiscounts;
    return s;
}

QString OrdersListReports::name(int type)
{
    static const char* const names[] = {"Apyvartos ataskaita (užsak.)", "Apyvartos ataskaita (faktas)", "Rekl. atask. tarpininkui",
                                        "Skelb. atask. tarpininkui",    "Media ataskaita",              "Sąskaita partneriui",
                                        "Sąskaita partn. pgl faktą",    "Sąskaita klientui",            "Pap.pasl. atask. tarpininkui"};
    // Nine names by type; any other type gives an empty text.
    return type >= 0 && type < 9 ? QString::fromUtf8(names[type]) : QString();
}

void OrdersListReports::printBtnClick(const OrdersListReportRequest& request, Dialogs& dialogs) const
{
    const int t = request.type;
    // Only types 0 to 8 run. -1 means no type was chosen.
    if (t < 0 || t > 8) {
        dialogs.info(QStringLiteral("Pasirinkite ataskaitos tipą!!!"));
        return;
    }
    // Type 4 always gets this message, even when a handler is set.
    if (t == 4) {
        dialogs.info(QStringLiteral("Dar nerealizuota..."));
        return;
    }
    // An empty handler tells the user the named report is not available.
    if (byType[t])
        byType[t](request);
    else
        dialogs.info(OrderSeams::notAvailableText(name(t)));
}

} // namespace qav
