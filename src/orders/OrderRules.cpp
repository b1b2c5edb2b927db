/*
 * Binds the order window's business rules to the order (UzsakymasTB), detail (UdetaleTB) and date
 * (UdataTB) datasets by installing callbacks in attach, which detach clears again. Scrolling an
 * order reopens its details, and the details' after-scroll reopens the dates, so the three stay in
 * step. Saving runs before-post (lock check), after-write (number assignment) and after-post
 * (duplicate and empty-number checks), in that order. The calc-field handlers derive percentages,
 * texts and money columns, and OpenOrder and ReloadOrder load an order by id together with its
 * payments.
 */
#include "orders/OrderRules.h"
#include "data/Counters.h"
#include "data/CurrentUser.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/TDM.h"
#include "orders/PaymentPlan.h"
#include <QDateTime>
#include <cmath>
#include <utility>

namespace qav {

// Shared by the three before-post checks, each of which shows it and cancels the edit.
const QString OrderRules::kLockedMessage = QStringLiteral("Užsakymas užrakintas redagavimui. Kreipkitės į atsakingus asmenis.");

// ---- empty-value rule ----

namespace ordval {

std::optional<double> number(const QVariant& v)
{
    // The rules below treat an empty result as "no value", which they keep apart from zero.
    return numberFromValue(v);
}

std::optional<double> number(const Dataset& ds, const QString& column)
{
    // A missing column or a read failure counts as no value instead of letting DbError escape.
    try {
        return number(ds.value(column));
    } catch (const DbError&) {
        return std::nullopt;
    }
}

double numberOr(const Dataset& ds, const QString& column, double fallback)
{
    return number(ds, column).value_or(fallback);
}

// An empty value never equals anything, and the 1e-9 tolerance lets a stored 0.9999999999 count as
// 1.
bool eq(const std::optional<double>& v, double x)
{
    return v && std::fabs(*v - x) < 1e-9;
}

// An empty value is never greater.
bool gt(const std::optional<double>& v, double x)
{
    return v && *v > x;
}

// An empty value counts as less than anything, so an unset numbering mode behaves like a mode
// below 2.
bool lt(const std::optional<double>& v, double x)
{
    return !v || *v < x;
}

// Strips only code points up to 0x20 (space and control characters) from both ends, so " \t12\n"
// gives "12" but a no-break space stays.
QString trimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// A null value and an unreadable column both give an empty string, so isEmpty checks treat blank,
// missing and whitespace-only text alike.
QString text(const Dataset& ds, const QString& column)
{
    try {
        const QVariant v = ds.value(column);
        return v.isNull() ? QString() : trimmed(v.toString());
    } catch (const DbError&) {
        return {};
    }
}

} // namespace ordval

using namespace ordval;

namespace {
// Details come in vieta order, with the note's first 400 characters as an extra column.
const QString kDetailsSql = QStringLiteral(
    "select udetale.*, substr(pastaba, 1, 400) as pastabashort from udetale where uid=:uid order by vieta");
const QString kDatesSql = QStringLiteral("select * from udatos where did=:did order by data");
const QString kOrderSql = QStringLiteral("select * from uzsakymas where id=:id");
const QString kPaymentsSql = QStringLiteral("select * from imokos where uid=:uid order by id");

// A negative record number means there is no current row, for example an empty result.
bool hasCurrentRow(const Dataset& ds)
{
    return ds.isOpen() && ds.recNo() >= 0;
}
} // namespace

OrderRules::OrderRules(TDM& dm, Dialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

OrderRules::~OrderRules()
{
    detach();
}

Database& OrderRules::db()
{
    return m_dm.db();
}

// Repeated calls do nothing, so the calculated columns are never added twice.
void OrderRules::attach()
{
    if (m_attached)
        return;
    Dataset& u = m_dm.UzsakymasTB;
    for (const char* c : {"nuolaida", "mokesciai", "komisas"})
        u.addCalculatedColumn(QString::fromLatin1(c), FieldType::Float);
    u.addCalculatedColumn(QStringLiteral("busenas"), FieldType::Text);
    u.addCalculatedColumn(QStringLiteral("sumoketa_status"), FieldType::Text);
    u.addCalculatedColumn(QStringLiteral("saskaita_isspausdinta_smulkiau"), FieldType::Text);
    u.afterInsert = [this](Dataset& ds) { UzsakymasTBAfterInsert(ds); };
    u.beforePost = [this](Dataset& ds) { UzsakymasTBBeforePost(ds); };
    u.afterWrite = [this](Dataset& ds) { UzsakymasTBAfterWrite(ds); };
    u.afterPost = [this](Dataset& ds) { UzsakymasTBAfterPost(ds); };
    u.afterScroll = [this](Dataset& ds) { UzsakymasTBAfterScroll(ds); };
    u.onCalcFields = [this](Dataset& ds) { UzsakymasTBCalcFields(ds); };

    Dataset& d = m_dm.UdetaleTB;
    for (const char* c : {"plotass", "suma_tarpine", "MokesciaiLT", "komisasLT", "Suma_total", "pelnas",
                          "Suma_po_nuolaid_ir agent", "mokesciailt2", "total2"})
        d.addCalculatedColumn(QString::fromLatin1(c), FieldType::Float);
    d.afterInsert = [this](Dataset& ds) { UdetaleTBAfterInsert(ds); };
    d.beforePost = [this](Dataset& ds) { UdetaleTBBeforePost(ds); };
    d.afterScroll = [this](Dataset& ds) { UdetaleTBAfterScroll(ds); };
    d.onCalcFields = [this](Dataset& ds) { UdetaleTBCalcFields(ds); };

    m_dm.UdataTB.beforePost = [this](Dataset& ds) { UdataTBBeforePost(ds); };

    // Payment events come in through PaymentPlan, so the same m_attached flag covers them too.
    PaymentPlan::attachEvents(*this);
    m_attached = true;
}

// Clears all six hook slots on all four datasets, so no lambda that captured this outlives the
// object; the calculated columns stay.
void OrderRules::detach()
{
    if (!m_attached)
        return;
    for (Dataset* ds : {&m_dm.UzsakymasTB, &m_dm.UdetaleTB, &m_dm.UdataTB, &m_dm.ImokosTB}) {
        ds->afterInsert = nullptr;
        ds->beforePost = nullptr;
        ds->afterWrite = nullptr;
        ds->afterPost = nullptr;
        ds->afterScroll = nullptr;
        ds->onCalcFields = nullptr;
    }
    m_attached = false;
}

// ---- helpers ----

Dataset& OrderRules::settings()
{
    // The settings dataset is opened lazily on first use.
    Dataset& info = m_dm.InfoTB;
    if (!info.isOpen())
        info.open();
    return info;
}

// The VAT percentage is read from settings column i2; it is empty when there is no settings row or
// the read fails.
std::optional<double> OrderRules::vatRate()
{
    try {
        Dataset& info = settings();
        if (info.recNo() < 0)
            return std::nullopt;
        return number(info, QStringLiteral("i2"));
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// Only locked = 1 together with an access level below 3 blocks saving. Detail and date posts also
// read the order's flag, so the parent order's lock governs them.
bool OrderRules::orderLockedForUser()
{
    const Dataset& u = m_dm.UzsakymasTB;
    if (!hasCurrentRow(u) && !u.isEditing())
        return false;
    return eq(number(u, QStringLiteral("locked")), 1) && CurrentUser().accessLevel < 3;
}

// Returns 0 when the dataset is closed, when there is no row and no edit is in progress, or when
// the id is still null.
qint64 OrderRules::orderId()
{
    const Dataset& u = m_dm.UzsakymasTB;
    if (!u.isOpen() || (u.recNo() < 0 && !u.isEditing()))
        return 0;
    const QVariant v = u.value(QStringLiteral("id"));
    return v.isNull() ? 0 : v.toLongLong();
}

// The details are closed first, so a skipped or failed open leaves them closed. In that case no
// scroll fires, which is why the dates are cleared explicitly below.
void OrderRules::reloadDetails()
{
    Dataset& d = m_dm.UdetaleTB;
    d.close();
    const qint64 id = orderId();
    if (id > 0) {
        d.setSql(kDetailsSql);
        d.clearParams();
        d.setParam(QStringLiteral("uid"), id);
        try {
            // Errors are swallowed here; the isOpen check below handles the result.
            d.open(); // its after-scroll re-reads the dates
        } catch (const DbError&) {
        }
    }
    if (!d.isOpen())
        reloadDates();
}

// The dates are always closed first and reopened only for a detail with a non-null id, so a new,
// unsaved detail shows no dates.
void OrderRules::reloadDates()
{
    Dataset& t = m_dm.UdataTB;
    const Dataset& d = m_dm.UdetaleTB;
    t.close();
    if (!hasCurrentRow(d) || d.isNull(QStringLiteral("id")))
        return;
    try {
        t.reopen(kDatesSql, {{QStringLiteral("did"), d.value(QStringLiteral("id"))}});
    } catch (const DbError&) {
    }
}

// Unlike the other reloads, this one lets a DbError reach the caller.
void OrderRules::reloadPayments(qint64 orderId)
{
    m_dm.ImokosTB.reopen(kPaymentsSql, {{QStringLiteral("uid"), orderId}});
}

// ---- order events ----

void OrderRules::UzsakymasTBAfterInsert(Dataset& ds)
{
    ds.setValue(QStringLiteral("sumoketa_suma"), 0);
    // The order date is today at midnight.
    ds.setValue(QStringLiteral("data"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    const QDateTime now = QDateTime::currentDateTime();
    // The entry time is rebuilt from hours, minutes and seconds, which drops the milliseconds.
    ds.setValue(QStringLiteral("ivedimo_laikas"), QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
    ds.setValue(QStringLiteral("serija"), settings().value(QStringLiteral("serija")));
    for (const char* c : {"locked", "nuolaidaLT", "Sumoketa", "spec_kaina", "nuolaida_is_agenturines_sutarties", "barteris",
                          "saskaita_isspausdinta"})
        ds.setValue(QString::fromLatin1(c), 0);
    ds.setValue(QStringLiteral("sask_tarp_klientui"), 1);
    ds.setValue(QStringLiteral("mok_budas"), 1);
    for (const char* c : {"mokesciaiLT", "suma", "pelnas", "media_kaina", "komisasLT", "suma_total", "nuolaida_siuloma",
                          "busena", "statusas", "skelbikasid", "klientasid"})
        ds.setValue(QString::fromLatin1(c), 0);
    // A single space, which text() trims to empty, so after-write still treats the order as
    // unnumbered.
    ds.setValue(QStringLiteral("numeris"), QStringLiteral(" "));
    ds.setValue(QStringLiteral("darbuotojasid"), CurrentUser().userId);
    ds.setValue(QStringLiteral("registratoriusid"), CurrentUser().userId);
    ds.setValue(QStringLiteral("partnerisid"), 0);
}

void OrderRules::UzsakymasTBBeforePost(Dataset& ds)
{
    if (orderLockedForUser()) {
        m_dialogs.warning(kLockedMessage);
        ds.cancel();
    }
}

// Leftovers are cleared first so that after-post sees only a number given in this write. A number
// is given only when the mode is below 2 or empty and numeris is blank. Mode 2 leaves numbering to
// the user.
void OrderRules::UzsakymasTBAfterWrite(Dataset& ds)
{
    m_numberGiven.clear();
    m_numberFromCounter = false;
    Dataset& info = settings();
    const std::optional<double> mode = info.recNo() >= 0 ? number(info, QStringLiteral("uzsak_num_tipas")) : std::nullopt;
    if (!lt(mode, 2) || !text(ds, QStringLiteral("numeris")).isEmpty())
        return;
    const bool fromCounter = eq(mode, 1);
    // Mode 1 draws from takeOrderNumber. Any other mode below 2, or no mode at all, uses the row's
    // id as it stands here, for example "1542".
    const QString number = fromCounter ? QString::number(takeOrderNumber(db())) : QString::number(ds.asInt64(QStringLiteral("id")));
    ds.setValue(QStringLiteral("numeris"), number); // written with the order
    m_numberGiven = number;
    m_numberFromCounter = fromCounter;
}

void OrderRules::UzsakymasTBAfterPost(Dataset& ds)
{
    // std::exchange consumes the pending number, so a later save without a new number does not
    // repeat the check.
    const QString number = std::exchange(m_numberGiven, QString());
    if (!number.isEmpty()) {
        Dataset& info = settings();
        // Settings are refreshed only after a counter number was taken, and never while settings
        // are being edited.
        if (std::exchange(m_numberFromCounter, false) && !info.isEditing())
            info.refresh();
        auto same = db().query(QStringLiteral("select id, numeris from uzsakymas where numeris=:num and id<>:id"),
                               {{QStringLiteral("num"), number}, {QStringLiteral("id"), ds.value(QStringLiteral("id"))}});
        // A duplicate only produces an error; the order stays saved.
        if (same->rowCount() > 0)
            m_dialogs.error(QStringLiteral("Užsakymų numeris negali kartotis..."));
    }
    // A still-empty number shows an error and puts the order back into edit mode.
    if (text(ds, QStringLiteral("numeris")).isEmpty()) {
        m_dialogs.error(QStringLiteral("Užsakymui būtinas numeris..."));
        ds.edit();
    }
}

void OrderRules::UzsakymasTBAfterScroll(Dataset&)
{
    // The Busy guard is held for the whole reload.
    Busy busy(*this);
    reloadDetails();
}

// nuolaida is the discount as a percentage of suma: suma 200 and nuolaidaLT 30 give 15. komisas is
// the commission as a percentage of the discounted sum: komisasLT 17 gives 100*17/170 = 10. Either
// is 0 when an input is empty or the divisor is zero.
void OrderRules::UzsakymasTBCalcFields(Dataset& ds)
{
    const auto suma = number(ds, QStringLiteral("suma"));
    const auto discount = number(ds, QStringLiteral("nuolaidaLT"));
    const auto commission = number(ds, QStringLiteral("komisasLT"));

    double nuolaida = 0;
    if (suma && discount && *suma != 0)
        nuolaida = *discount * 100 / *suma;
    ds.setValue(QStringLiteral("nuolaida"), nuolaida);

    // When the VAT rate is unknown, mokesciai is left as it was.
    if (const auto vat = vatRate())
        ds.setValue(QStringLiteral("mokesciai"), *vat);

    double komisas = 0;
    if (suma && discount && commission && *suma - *discount != 0)
        komisas = 100 * *commission / (*suma - *discount);
    ds.setValue(QStringLiteral("komisas"), komisas);

    // The numeric code indexes texts. An empty value gives the fallback, and a code that matches
    // no index (4, or 1.5) gives an empty string.
    auto coded = [&](const char* column, const QStringList& texts, const QString& fallback) {
        const auto v = number(ds, QString::fromLatin1(column));
        if (!v)
            return fallback;
        const double k = *v;
        for (int i = 0; i < texts.size(); ++i)
            if (k == i)
                return texts.at(i);
        return QString();
    };
    ds.setValue(QStringLiteral("busenas"),
                coded("busena", {QStringLiteral("Neapiformintas"), QStringLiteral("Apiformintas")}, QStringLiteral("Neapiformintas")));
    ds.setValue(QStringLiteral("sumoketa_status"),
                coded("Sumoketa",
                      {QStringLiteral("Nemokėta"), QStringLiteral("Dalinai ats."), QStringLiteral("Sumokėta"), QStringLiteral("Permokėta")},
                      QStringLiteral("Nemokėta")));
    ds.setValue(QStringLiteral("saskaita_isspausdinta_smulkiau"),
                coded("saskaita_isspausdinta", {QStringLiteral("Ne"), QStringLiteral("Dalinai"), QStringLiteral("Taip")},
                      QStringLiteral("Ne")));
}

// ---- detail events ----

void OrderRules::UdetaleTBAfterInsert(Dataset& ds)
{
    for (const char* c : {"priedai_yra", "papildoma_spalva", "spalvota", "pliusportalas", "penktadienio_numeris",
                          "sestadienio_numeris", "iremintas", "iremintasjuodai", "paryskintas", "nera_nuolaidu",
                          "isankstinis_apm", "yra_maketas", "akcija", "renuolaida4", "renuolaida5", "skyrius", "skyrius2",
                          "yra_foto", "yra_logo", "raudonai", "iremintasdarbo", "pirma_pozicija", "politine_reklama"})
        ds.setValue(QString::fromLatin1(c), 0);
    // A new detail starts with the user's default outlet.
    ds.setValue(QStringLiteral("skelbikasid"), CurrentUser().defaultMediaId);
}

void OrderRules::UdetaleTBBeforePost(Dataset& ds)
{
    if (orderLockedForUser()) {
        m_dialogs.warning(kLockedMessage);
        ds.cancel();
        return;
    }
    // Outlet 0 is rejected by throwing Abort rather than cancelling, while an empty outlet passes
    // because eq is false.
    if (eq(number(ds, QStringLiteral("skelbikasid")), 0)) {
        m_dialogs.warning(QStringLiteral("Nenurodėte vietos...."));
        throw Abort();
    }
}

void OrderRules::UdetaleTBAfterScroll(Dataset& ds)
{
    reloadDates();
    // The preview is shown only when both hooks are set and the window is showing. Its argument is
    // true for detales_tipas 0.
    if (hooks.orderWindowShowing && hooks.showDetailPreview && hooks.orderWindowShowing() && hasCurrentRow(ds))
        hooks.showDetailPreview(eq(number(ds, QStringLiteral("detales_tipas")), 0));
}

// Example: suma 100 and nuolaidaLT 10 give tarpine 90. mokesciai 21 gives 18.9, and komisas 10
// gives 9, so the total is 108.9. afterAgency is 81, charges2 is 17.01 and total2 is 98.01. Each
// rounding keeps 3 decimals and is done in long double.
void OrderRules::UdetaleTBCalcFields(Dataset& ds)
{
    auto put = [&](const char* column, double v) { ds.setValue(QString::fromLatin1(column), v); };
    auto finite = [](double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; };

    const auto plotis = number(ds, QStringLiteral("plotis"));
    const auto aukstis = number(ds, QStringLiteral("aukstis"));
    put("plotass", plotis && aukstis ? *plotis * *aukstis : 0);

    const auto suma = number(ds, QStringLiteral("suma"));
    const auto discount = number(ds, QStringLiteral("nuolaidaLT"));
    const double tarpine = suma && discount ? RoundHalfUp(static_cast<long double>(*suma) - *discount, 3) : 0;
    put("suma_tarpine", tarpine);

    const auto vatPercent = number(ds, QStringLiteral("mokesciai"));
    const double charges = vatPercent ? RoundHalfUp(static_cast<long double>(tarpine) * *vatPercent / 100, 3) : 0;
    put("MokesciaiLT", charges);

    const auto commissionPercent = number(ds, QStringLiteral("komisas"));
    const double commission = commissionPercent ? RoundHalfUp(static_cast<long double>(tarpine) * *commissionPercent / 100, 3) : 0;
    put("komisasLT", commission);

    const double total = tarpine + charges;
    put("Suma_total", total);

    const auto media = number(ds, QStringLiteral("media_kaina"));
    // pelnas is written only when the media price is above 0 and is otherwise left untouched. The
    // profit is (total − media) without VAT: 108.9 − 60.5 = 48.4, and at VAT 21 that gives
    // 48.4*100/121 = 40. It falls back to the commission when VAT is unknown or the result is not
    // finite.
    if (gt(media, 0)) {
        std::optional<double> profit;
        if (const auto vat = vatRate(); vat && 100 + *vat != 0) {
            const double d = total - *media;
            profit = finite(d - d * *vat / (100 + *vat));
        }
        put("pelnas", profit.value_or(commission));
    }

    const double afterAgency = tarpine - commission;
    put("Suma_po_nuolaid_ir agent", afterAgency);
    const double charges2 = vatPercent ? RoundHalfUp(static_cast<long double>(afterAgency) * *vatPercent / 100, 3) : 0;
    put("mokesciailt2", charges2);
    put("total2", RoundHalfUp(static_cast<long double>(afterAgency) + charges2, 3));
}

void OrderRules::UdataTBBeforePost(Dataset& ds)
{
    // Dates follow the same order-lock rule as the order and its details.
    if (orderLockedForUser()) {
        m_dialogs.warning(kLockedMessage);
        ds.cancel();
    }
}

// ---- opening an order ----

void OrderRules::OpenOrder(qint64 id)
{
    // Ids below 1 are ignored.
    if (id < 1)
        return;
    loadOrder(id);
    Dataset& u = m_dm.UzsakymasTB;

    const QVariant clientId = hasCurrentRow(u) ? u.value(QStringLiteral("klientasid")) : QVariant();
    auto client = db().query(QStringLiteral("select pavadinimas,papildoma_nuolaida, kodas from klientai where id=:id"),
                             {{QStringLiteral("id"), clientId}});
    // When the client query returns no rows, the client fields are cleared and a warning is shown,
    // but the window still opens.
    if (client->rowCount() == 0) {
        state.clientName.clear();
        state.clientCode.clear();
        state.clientExtraDiscount = 0;
        m_dialogs.warning(QStringLiteral("Problemos su klientų baze....\nUžsakymo parodyti negalima."));
    } else {
        state.clientName = client->value(0, 0).toString();
        state.clientCode = client->value(0, 2).toString();
        state.clientExtraDiscount = number(client->value(0, 1)).value_or(0);
    }

    // A formalised order (busena 1) disables formalising and deleting, while newDetailEnabled
    // keeps its previous value.
    const bool formalised = hasCurrentRow(u) && eq(number(u, QStringLiteral("busena")), 1);
    state.formaliseEnabled = !formalised;
    state.deleteEnabled = !formalised;
    if (!formalised)
        state.newDetailEnabled = true;
    state.repeatInvoice = false;
    state.invoiceAllPayments = false;
    state.openedForExisting = true;
    // The window runs here; the resets below take effect once this call returns, so the next
    // opening starts from the defaults.
    if (hooks.showOrderWindowModal)
        hooks.showOrderWindowModal();
    state.openedForExisting = false;
    state.formaliseEnabled = state.newDetailEnabled = state.deleteEnabled = true;
}

// Reloads the order without showing the window, then recomputes its status through PaymentPlan.
void OrderRules::ReloadOrder(qint64 id)
{
    if (id < 1)
        return;
    loadOrder(id);
    PaymentPlan(*this).Keiciam_uzsakymo_statusa(false);
}

// The order by id into UzsakymasTB (its details and dates follow by the scroll rules),
// and its payments.
void OrderRules::loadOrder(qint64 id)
{
    m_dm.UzsakymasTB.reopen(kOrderSql, {{QStringLiteral("id"), id}});
    reloadPayments(id);
}

} // namespace qav
