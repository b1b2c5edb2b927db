#include "orders/Pricing.h"
#include "data/Busy.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/CurrentUser.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include "orders/WordCount.h"
#include <cmath>
#include <memory>
#include <optional>

namespace qav {

namespace {

const QString kDatesSql = QStringLiteral("select * from udatos where did=:did order by data");

// Detail types.
enum : int { Classified = 0, Advertising = 1, TextAdvertising = 2, Services = 3, LumpSum = 55 };

// Pricing reads its flags and amounts under the orders' empty-value rule.
std::optional<double> number(const Dataset& ds, const QString& col)
{
    return ordval::number(ds, col);
}

// Equal to `v`; an empty value equals no number.
bool is(const Dataset& ds, const QString& col, double v)
{
    return ordval::eq(ordval::number(ds, col), v);
}

// A 0/1 check box ticked.
bool flag(const Dataset& ds, const QString& col)
{
    return is(ds, col, 1.0);
}

// An empty value is less than any number.
bool greater(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a)
        return false;
    return !b || *a > *b;
}

// The amount is empty or below one cent: take the tariff's.
bool needsRepair(const Dataset& ds, const QString& col)
{
    const std::optional<double> v = number(ds, col);
    return !v || *v < 0.01;
}

// A detail save refused by its own checks: the recalculation is undone.
struct RecalcUndone {};

void ensureEdit(Dataset& ds)
{
    if (!ds.isEditing())
        ds.edit();
}

// Pricing turns the wait cursor on only once it starts the real work.
class Busy : public BusyGuard {
public:
    explicit Busy(const PricingHooks& hooks) : BusyGuard(hooks.setBusy, false) {}
};

// Percent to amount; a failure leaves the fields as they were.
void percentToAmount(Dataset& det)
{
    try {
        if (!det.isEditing())
            return;
        const double suma = det.asFloat(QStringLiteral("suma"));
        const double pct = det.asFloat(QStringLiteral("nuolaida"));
        det.setValue(QStringLiteral("nuolaidaLT"), RoundHalfUp(suma * pct / 100.0, 3));
    } catch (const DbError&) {
    }
}

// Amount to percent; a failure (empty value, zero amount) leaves the fields as they were.
void amountToPercent(Dataset& det)
{
    try {
        if (!det.isEditing())
            return;
        const double suma = det.asFloat(QStringLiteral("suma"));
        const double amount = det.asFloat(QStringLiteral("nuolaidaLT"));
        if (suma == 0)
            return;
        det.setValue(QStringLiteral("nuolaida"), RoundHalfUp(amount * 100.0 / suma, 3));
    } catch (const DbError&) {
    }
}

// One compounding percentage of an advertisement date: taken when the detail's option
// is set (on its weekday only, if `day` is given), from the contract column. An empty
// percentage skips the step or fails the recalculation, as each step is known to do.
struct PercentStep {
    const char* option;
    const char* column;
    int day; // 0: every day; 5 Friday, 6 Saturday
    bool surcharge;
    bool emptyFails;
};

// Advertising.
const PercentStep kAdvertisingSteps[] = {
    {"papildoma_spalva", "reantkainis1", 0, true, true},
    {"politine_reklama", "reantkainis6", 0, true, true},
    {"spalvota", "reantkainis2", 0, true, true},
    {"penktadienio_numeris", "reantkainis5", 5, true, false},
    {"sestadienio_numeris", "reantkainis3", 6, true, false},
    {"paryskintas", "reantkainis4", 0, true, false},
    {"isankstinis_apm", "renuolaida1", 0, false, false},
    {"yra_maketas", "renuolaida2", 0, false, false},
    {"akcija", "renuolaida3", 0, false, false},
    {"renuolaida4", "renuolaida4", 0, false, false},
};

// Text advertising: no political surcharge.
const PercentStep kTextAdvertisingSteps[] = {
    {"papildoma_spalva", "reantkainis1", 0, true, false},
    {"spalvota", "reantkainis2", 0, true, false},
    {"penktadienio_numeris", "reantkainis5", 5, true, false},
    {"sestadienio_numeris", "reantkainis3", 6, true, false},
    {"paryskintas", "reantkainis4", 0, true, false},
    {"isankstinis_apm", "renuolaida1", 0, false, true},
    {"yra_maketas", "renuolaida2", 0, false, true},
    {"akcija", "renuolaida3", 0, false, true},
    {"renuolaida4", "renuolaida4", 0, false, true},
};

// The fixed place is any positive choice of its radio group; the other options are check boxes.
bool optionSet(const Dataset& det, const QString& option)
{
    if (option == QLatin1String("paryskintas"))
        return greater(number(det, option), 0.0);
    return flag(det, option);
}

template <size_t N>
double applySteps(double p, const Dataset& det, const Dataset& t, int dayOfWeek, const PercentStep (&steps)[N])
{
    for (const PercentStep& s : steps) {
        if ((s.day != 0 && s.day != dayOfWeek) || !optionSet(det, QString::fromLatin1(s.option)))
            continue;
        const QString c = QString::fromLatin1(s.column);
        if (t.isNull(c)) {
            if (s.emptyFails)
                throw DbError(QStringLiteral("Sutartyje nenurodytas procentas (%1).").arg(c));
            continue;
        }
        const double r = t.asFloat(c);
        p = s.surcharge ? p + p * r / 100.0 : p - p * r / 100.0;
    }
    return p;
}

} // namespace

// One run of the recalculation on the current detail.
class Pricing::Run {
public:
    Run(Pricing& owner, Busy& busy)
        : m_owner(owner), m_dm(owner.m_dm), m_dialogs(owner.m_dialogs), m_busy(busy), m_det(m_dm.UdetaleTB),
          m_dates(m_dm.UdataTB), m_order(m_dm.UzsakymasTB)
    {
    }

    Result recalc();
    void wordCount();

private:
    bool placement(int type);
    std::unique_ptr<Dataset> lookup(const QString& view);
    std::unique_ptr<Dataset> tariff(const QString& view, const QString& noContract);
    void repairPrice(const Dataset& t, const QString& detailCol, const QString& tariffCol);
    bool redakcija();
    void setCommission(const Dataset& t, const QString& col);
    void reloadDates();
    void addDate(double p);
    void writeDates();
    void saveDetail();
    double unitPrice(const Dataset& t, const char* detailCol, const char* tariffCol);
    bool volumeDiscountApplies();
    void takeVolumePercent(const RowStore& rows);
    void volumeDiscount(const Dataset& t);
    void clearNoDiscounts();
    void offeredDiscount();
    void discountToDates();
    void showPricesPage();

    Result classified();
    template <size_t N>
    Result byArea(const QString& view, const QString& noContract, const PercentStep (&steps)[N],
                  const std::function<double(const Dataset&)>& basePrice);
    Result advertising();
    Result textAdvertising();
    Result services();
    Result lumpSum();
    void finishClassifiedOrAdvertising();
    void finishOthers();

    QVariant detailId() const { return m_det.value(QStringLiteral("id")); }

    Pricing& m_owner;
    TDM& m_dm;
    Dialogs& m_dialogs;
    Busy& m_busy;
    Dataset& m_det;
    Dataset& m_dates;
    Dataset& m_order;
    bool m_special = false; // spec_kaina = 1: the detail's own prices
    bool m_plain = false;   // spec_kaina = 0: volume and offered discounts apply
    QVariant m_orderDate;
    double m_sum = 0; // S
    double m_volume = 0; // v
    std::unique_ptr<Dataset> m_rubric;
    // The dates' new prices (id, price), written together with the detail.
    std::vector<std::pair<QVariant, double>> m_prices;
};

Pricing::Pricing(TDM& dm, Dialogs& dialogs, PricingHooks hooks) : m_dm(dm), m_dialogs(dialogs), m_hooks(std::move(hooks)) {}

Pricing::Result Pricing::RecalcBtnClick()
{
    Result result = Result::Failed;
    Busy busy(m_hooks);
    guarded(m_dialogs, [&] {
        try {
            Run run(*this, busy);
            result = run.recalc();
        } catch (const RecalcUndone&) {
            busy.off();
            result = Result::Failed;
        } catch (...) {
            busy.off(); // the normal cursor over the error message
            throw;
        }
    });
    return result;
}

Pricing::Result Pricing::RecalcSimboliusZodziusBtnClick()
{
    Result result = Result::Failed;
    Busy busy(m_hooks);
    guarded(m_dialogs, [&] {
        Run(*this, busy).wordCount();
        result = Result::Priced;
    });
    return result;
}

void Pricing::NuolaidaProcExit()
{
    percentToAmount(m_dm.UdetaleTB);
}

void Pricing::DBEdit5Exit()
{
    amountToPercent(m_dm.UdetaleTB);
}

QStringList Pricing::excludedWords()
{
    Dataset& contracts = m_dm.SutartisTB;
    if (!contracts.isOpen() || contracts.isEmpty() || contracts.isNull(QStringLiteral("id")))
        return {};
    auto rows = m_dm.db().query(
        QStringLiteral("select pavadinimas from neskaiciuojami_pgl_sutarti_view where iid=:iid order by pavadinimas"),
        {{QStringLiteral("iid"), contracts.value(QStringLiteral("id"))}});
    QStringList words;
    for (int r = 0; r < rows->rowCount(); ++r)
        words << rows->value(r, 0).toString();
    return words;
}

void Pricing::Run::wordCount()
{
    const QString text = m_det.value(QStringLiteral("skelbimas")).toString();
    const int n = flag(m_det, QStringLiteral("simboliai")) ? CountCharacters(text)
                                                           : CountWords(text, m_owner.excludedWords());
    if (m_det.isEditing()) {
        m_det.setValue(QStringLiteral("zsk"), n);
    } else {
        m_det.edit();
        m_det.setValue(QStringLiteral("zsk"), n);
        m_det.post();
    }
}

void Pricing::Run::reloadDates()
{
    // The dates always follow the detail being priced.
    if (m_dates.isEditing())
        m_dates.post();
    m_dates.setSql(kDatesSql);
    m_dates.clearParams();
    m_dates.setParam(QStringLiteral("did"), detailId());
    m_dates.open();
}

// A new database leaves the setting empty: only a ticked box keeps the detail's commission.
bool Pricing::Run::redakcija()
{
    Dataset& info = m_dm.InfoTB;
    if (!info.isOpen())
        info.open();
    return flag(info, QStringLiteral("redakcija"));
}

void Pricing::Run::setCommission(const Dataset& t, const QString& col)
{
    ensureEdit(m_det);
    if (!redakcija())
        m_det.setValue(QStringLiteral("komisas"), t.value(col));
}

std::unique_ptr<Dataset> Pricing::Run::lookup(const QString& view)
{
    auto t = std::make_unique<Dataset>(&m_dm.db(), view);
    t->setSql(QStringLiteral("select * from %1 where mid=:mid and id=:id and nuo<=:d1 and iki>=:d2").arg(view));
    t->setParam(QStringLiteral("mid"), m_det.value(QStringLiteral("skelbikasid")));
    t->setParam(QStringLiteral("id"), m_det.value(QStringLiteral("skyrius")));
    t->setParam(QStringLiteral("d1"), m_orderDate);
    t->setParam(QStringLiteral("d2"), m_orderDate);
    t->open();
    if (t->isEmpty())
        return nullptr;
    return t;
}

Pricing::Result Pricing::Run::recalc()
{
    // Every save of a locked order would be refused one by one while the dates'
    // percentages went in directly: stop at once instead.
    if (flag(m_order, QStringLiteral("locked")) && CurrentUser().accessLevel < 3) {
        m_dialogs.warning(OrderRules::kLockedMessage);
        return Result::Stopped;
    }
    m_special = flag(m_order, QStringLiteral("spec_kaina"));
    // An empty box gives the tariff's prices but neither the volume nor the offered discount.
    m_plain = is(m_order, QStringLiteral("spec_kaina"), 0);
    m_orderDate = m_order.value(QStringLiteral("data"));
    const bool datesOpen = m_dates.isOpen();
    if (datesOpen)
        reloadDates();

    // A1
    if (m_special && datesOpen && !m_dates.isEmpty() && !m_dialogs.confirm(PricingText::SpecialPricesConfirm))
        return Result::Stopped;
    // A2: a new detail has 0 until a rubric is chosen
    if (m_det.isNull(QStringLiteral("skyrius")) || m_det.asFloat(QStringLiteral("skyrius")) == 0) {
        m_dialogs.warning(PricingText::NoAction);
        return Result::Stopped;
    }
    const int type = m_det.isNull(QStringLiteral("detales_tipas")) ? -1 : m_det.asInteger(QStringLiteral("detales_tipas"));
    // A3
    if (type == Classified)
        wordCount();
    // A4
    if (!datesOpen || m_dates.isEmpty())
        return Result::Stopped;
    // A5
    if (m_det.isEditing())
        m_det.post();
    // A6
    if (m_det.isNull(QStringLiteral("parodymu_sk")) || m_det.asFloat(QStringLiteral("parodymu_sk")) == 0) {
        m_dialogs.error(PricingText::NoDays);
        return Result::Stopped;
    }
    // A7
    m_busy.on();
    try {
        m_det.edit();
    } catch (const DbError&) {
    }
    // A8
    if ((type == Classified || type == TextAdvertising) && flag(m_det, QStringLiteral("nera_nuolaidu"))
        && !m_dialogs.confirm(PricingText::NoDiscountsConfirm))
        m_det.setValue(QStringLiteral("nera_nuolaidu"), 0);
    // A9
    placement(type);
    // A10
    m_sum = 0;
    m_volume = 0;
    switch (type) {
    case Classified:
        return classified();
    case Advertising:
        return advertising();
    case TextAdvertising:
        return textAdvertising();
    case Services:
        return services();
    case LumpSum:
        return lumpSum();
    default:
        return Result::Stopped;
    }
}

QString rubricViewForDetailType(int detailType)
{
    switch (detailType) {
    case Classified: return QStringLiteral("skelbimai_ikainiai_view");
    case Advertising: return QStringLiteral("reklama_ikainiai_view");
    case TextAdvertising: return QStringLiteral("reklamate_ikainiai_view");
    case Services:
    case LumpSum: return QStringLiteral("paslaugos_ikainiai_view");
    default: return {};
    }
}

bool Pricing::Run::placement(int type)
{
    try {
        const QString view = rubricViewForDetailType(type);
        if (!view.isEmpty())
            m_rubric = lookup(view);
        if (!m_rubric)
            m_dialogs.warning(PricingText::NoRubric);
        auto media = m_dm.db().query(QStringLiteral("select pavadinimas from skelbikai where id=:id"),
                                     {{QStringLiteral("id"), m_det.value(QStringLiteral("skelbikasid"))}});
        if (media->rowCount() == 0) {
            m_dialogs.warning(PricingText::NoMedia);
            return false;
        }
        if (!m_rubric) // nothing to name: the placement text stays as it was
            return false;
        if (media->isNull(0, 0))
            throw DbError(QStringLiteral("skelbikai: laukas 'pavadinimas' neturi reikšmės (NULL)"));
        const QString outlet = media->value(0, 0).toString();
        QString vieta = outlet + u'\\' + m_rubric->asString(QStringLiteral("Paslauga"));
        // only classified-ad tariffs have sub-rubrics
        if (type == Classified && greater(number(m_det, QStringLiteral("skyrius2")), 0.0)) {
            auto sub = m_dm.db().query(
                QStringLiteral("select smulkiau from skikainiai_skirstymas where id=:id and skiid=:skiid"),
                {{QStringLiteral("id"), m_det.value(QStringLiteral("skyrius2"))},
                 {QStringLiteral("skiid"), m_rubric->value(QStringLiteral("id"))}});
            if (sub->rowCount() > 0) {
                if (sub->isNull(0, 0))
                    throw DbError(QStringLiteral("skikainiai_skirstymas: laukas 'smulkiau' neturi reikšmės (NULL)"));
                vieta = outlet + u'\\' + m_rubric->asString(QStringLiteral("Paslauga")) + u'\\' + sub->value(0, 0).toString();
            }
        }
        m_det.setValue(QStringLiteral("vieta"), vieta);
        return true;
    } catch (const DbError&) {
        m_dialogs.error(PricingText::NoMediaOrRubric);
        m_busy.off();
        return false;
    }
}

// A date's price is rounded once, after all its surcharges and discounts. It is kept
// until the detail's total is known and then written with it (writeDates).
void Pricing::Run::addDate(double p)
{
    p = RoundHalfUp(p, 3);
    m_sum += p;
    m_prices.emplace_back(m_dates.value(QStringLiteral("id")), p);
}

// The kept prices in a few set-based statements rather than one round trip per date.
void Pricing::Run::writeDates()
{
    constexpr size_t kChunk = 400; // two parameters a date, well below either backend's limit
    for (size_t from = 0; from < m_prices.size(); from += kChunk) {
        const size_t to = std::min(m_prices.size(), from + kChunk);
        QString cases, ids;
        Params params{{QStringLiteral("did"), detailId()}};
        for (size_t i = from; i < to; ++i) {
            const QString n = QString::number(i - from);
            cases += QStringLiteral(" WHEN :i%1 THEN :p%1").arg(n);
            ids += (i == from ? QStringLiteral(":i") : QStringLiteral(",:i")) + n;
            params.insert(QStringLiteral("i") + n, m_prices[i].first);
            params.insert(QStringLiteral("p") + n, m_prices[i].second);
        }
        m_dm.db().exec(QStringLiteral("update udatos set kaina=CASE id%1 END where did=:did and id in (%2)").arg(cases, ids),
                       params);
    }
    m_prices.clear();
}

// The detail's save within the recalculation's transaction: a database error undoes the
// whole recalculation and is reported; a save refused by the detail's own checks (which
// tell the user why) undoes it quietly. The detail stays in editing either way.
void Pricing::Run::saveDetail()
{
    try {
        Transaction sp(m_dm.db());
        m_det.post();
        sp.commit();
    } catch (const Abort&) {
        throw RecalcUndone();
    }
}

std::unique_ptr<Dataset> Pricing::Run::tariff(const QString& view, const QString& noContract)
{
    std::unique_ptr<Dataset> t = lookup(view);
    if (!t)
        m_dialogs.warning(noContract);
    return t;
}

void Pricing::Run::repairPrice(const Dataset& t, const QString& detailCol, const QString& tariffCol)
{
    ensureEdit(m_det);
    if (needsRepair(m_det, detailCol))
        m_det.setValue(detailCol, t.value(tariffCol));
}

// The detail's own price with special prices, the tariff's without. An empty or
// sub-cent price of the detail is first taken from the tariff.
double Pricing::Run::unitPrice(const Dataset& t, const char* detailCol, const char* tariffCol)
{
    return m_special ? m_det.asFloat(QString::fromLatin1(detailCol)) : t.asFloat(QString::fromLatin1(tariffCol));
}

bool Pricing::Run::volumeDiscountApplies()
{
    return m_plain && is(m_det, QStringLiteral("nera_nuolaidu"), 0);
}

// v is the percentage of the last row (the rows come in ascending threshold).
void Pricing::Run::takeVolumePercent(const RowStore& rows)
{
    if (rows.rowCount() == 0)
        return;
    const int last = rows.rowCount() - 1;
    if (rows.isNull(last, 0))
        throw DbError(QStringLiteral("Nuolaidų lentelėje nenurodytas procentas."));
    m_volume = rows.value(last, 0).toDouble();
}

// Advertising and text advertising: by number of dates or by amount, as the contract says.
void Pricing::Run::volumeDiscount(const Dataset& t)
{
    if (!volumeDiscountApplies() || t.isNull(QStringLiteral("renuoltipas")))
        return;
    const QVariant contract = t.value(QStringLiteral("sid"));
    const int kind = t.asInteger(QStringLiteral("renuoltipas"));
    if (kind == 1) {
        takeVolumePercent(*m_dm.db().query(
            QStringLiteral("select procentas from renuolaidos2 where iid=:iid and kiekis<:kiekis order by kiekis"),
            {{QStringLiteral("iid"), contract}, {QStringLiteral("kiekis"), m_det.value(QStringLiteral("parodymu_sk"))}}));
    } else if (kind == 0) {
        // the running sum at money precision, so that float noise cannot cross a threshold
        takeVolumePercent(*m_dm.db().query(
            QStringLiteral("select procentas from renuolaidos where iid=:iid and suma<:suma order by suma"),
            {{QStringLiteral("iid"), contract}, {QStringLiteral("suma"), roundMoney(m_sum)}}));
    }
}

void Pricing::Run::clearNoDiscounts()
{
    ensureEdit(m_det);
    m_det.setValue(QStringLiteral("nera_nuolaidu"), 0);
    m_det.post();
}

// The discount offered on the order replaces the detail's; an error here is ignored.
void Pricing::Run::offeredDiscount()
{
    try {
        if (greater(number(m_order, QStringLiteral("nuolaida_siuloma")), 0.0))
            m_det.setValue(QStringLiteral("nuolaida"), m_order.value(QStringLiteral("nuolaida_siuloma")));
    } catch (const DbError&) {
    }
}

void Pricing::Run::discountToDates()
{
    m_dm.db().exec(QStringLiteral("update udatos set nuolaidap=:x, mokesciaip=:m where did=:did"),
                   {{QStringLiteral("x"), m_det.value(QStringLiteral("nuolaida"))},
                    {QStringLiteral("m"), m_det.value(QStringLiteral("mokesciai"))},
                    {QStringLiteral("did"), detailId()}});
}

void Pricing::Run::showPricesPage()
{
    if (m_owner.m_hooks.showPricesPage)
        m_owner.m_hooks.showPricesPage();
}

// ---- classified ads ----

Pricing::Result Pricing::Run::classified()
{
    std::unique_ptr<Dataset> tp = tariff(QStringLiteral("skelbimai_ikainiai_view"), PricingText::NoContractAds);
    if (!tp)
        return Result::Stopped;
    const Dataset& t = *tp;
    repairPrice(t, QStringLiteral("kainav"), QStringLiteral("kaina"));
    repairPrice(t, QStringLiteral("kainas"), QStringLiteral("kainas"));

    const std::optional<double> words = number(m_det, QStringLiteral("zsk"));
    // An empty framed base price is no framed base price.
    const double framedBase = number(t, QStringLiteral("irem_baze")).value_or(0.0);
    const bool framed = flag(m_det, QStringLiteral("iremintas"));
    const bool ordinary = is(m_det, QStringLiteral("iremintas"), 0) || framedBase == 0;
    const int bold = int(number(m_det, QStringLiteral("paryskintas")).value_or(-1));
    auto lt = [&](int n) { return t.asFloat(QStringLiteral("skantkainisLT%1").arg(n)); };

    for (m_dates.first(); !m_dates.eof(); m_dates.next()) {
        double p = 0;
        if (ordinary) {
            const bool weekend = m_dates.asDate(QStringLiteral("data")).dayOfWeek() >= 6;
            p = weekend ? unitPrice(t, "kainas", "kainas") : unitPrice(t, "kainav", "kaina");
            if (greater(words, number(t, QStringLiteral("zskiekis"))))
                p += t.asFloat(weekend ? QStringLiteral("papildomais") : QStringLiteral("papildomai"))
                    * (*words - t.asFloat(QStringLiteral("zskiekis")));
        } else if (framedBase > 0) {
            p += framedBase;
            if (greater(words, number(t, QStringLiteral("irem_sk"))))
                p += t.asFloat(QStringLiteral("irem_pap")) * (*words - t.asFloat(QStringLiteral("irem_sk")));
        }
        if (framed && framedBase == 0)
            p += lt(5);
        if (flag(m_det, QStringLiteral("iremintasdarbo")))
            p += lt(10);
        if (flag(m_det, QStringLiteral("iremintasjuodai")))
            p += lt(1);
        if (flag(m_det, QStringLiteral("pliusportalas")))
            p += lt(8);
        if (flag(m_det, QStringLiteral("raudonai")))
            p += lt(6);
        if (flag(m_det, QStringLiteral("pirma_pozicija")))
            p += lt(7);
        if (bold == 1)
            p += lt(2);
        else if (bold == 2)
            p += lt(3);
        else if (bold == 3)
            p += lt(2) + lt(3);
        if (flag(m_det, QStringLiteral("yra_logo")))
            p += lt(4);
        addDate(p);
    }

    setCommission(t, QStringLiteral("komisas1"));
    if (volumeDiscountApplies())
        takeVolumePercent(*m_dm.db().query(
            QStringLiteral("select procentas from sknuolaidos where iid=:iid and kiekis<=:kiekis order by kiekis"),
            {{QStringLiteral("iid"), t.value(QStringLiteral("sid"))},
             {QStringLiteral("kiekis"), m_det.value(QStringLiteral("parodymu_sk"))}}));
    finishClassifiedOrAdvertising();
    return Result::Priced;
}

// ---- advertising and text advertising ----

// Prices every date from the base price of the area and the contract's percentages;
// sets the commission and v. The caller finishes.
template <size_t N>
Pricing::Result Pricing::Run::byArea(const QString& view, const QString& noContract, const PercentStep (&steps)[N],
                                     const std::function<double(const Dataset&)>& basePrice)
{
    std::unique_ptr<Dataset> tp = tariff(view, noContract);
    if (!tp)
        return Result::Stopped;
    const Dataset& t = *tp;
    repairPrice(t, QStringLiteral("kainav"), QStringLiteral("kaina"));
    for (m_dates.first(); !m_dates.eof(); m_dates.next()) {
        const int dow = m_dates.asDate(QStringLiteral("data")).dayOfWeek();
        addDate(applySteps(basePrice(t), m_det, t, dow, steps));
    }
    setCommission(t, QStringLiteral("komisas2"));
    volumeDiscount(t);
    return Result::Priced;
}

Pricing::Result Pricing::Run::advertising()
{
    const Result r = byArea(QStringLiteral("reklama_ikainiai_view"), PricingText::NoContractAdvertising,
                            kAdvertisingSteps, [this](const Dataset& t) {
                                return unitPrice(t, "kainav", "kaina") * m_det.asFloat(QStringLiteral("plotas"));
                            });
    if (r == Result::Priced)
        finishClassifiedOrAdvertising();
    return r;
}

// Classified ads and advertising: the discount goes to the dates before its amount is
// computed; the offered discount applies only without special prices.
void Pricing::Run::finishClassifiedOrAdvertising()
{
    ensureEdit(m_det);
    m_det.setValue(QStringLiteral("suma"), RoundHalfUp(m_sum, 3));
    if (m_plain) {
        m_det.setValue(QStringLiteral("nuolaida"), m_volume);
        offeredDiscount();
    }
    {
        Transaction tx(m_dm.db());
        writeDates();
        discountToDates();
        showPricesPage();
        percentToAmount(m_det);
        saveDetail();
        tx.commit();
    }
    m_dates.refresh();
    m_busy.off();
}

Pricing::Result Pricing::Run::textAdvertising()
{
    if (flag(m_det, QStringLiteral("nera_nuolaidu")) && !m_dialogs.confirm(PricingText::NoRepeatDiscountsConfirm))
        clearNoDiscounts();
    const Result r = byArea(QStringLiteral("reklamate_ikainiai_view"), PricingText::NoContractModules,
                            kTextAdvertisingSteps, [this](const Dataset& t) {
        const double area = m_det.asFloat(QStringLiteral("plotas"));
        const qint64 module = t.asInt64(QStringLiteral("cmkiekis"));
        if (module == 0)
            throw DbError(QStringLiteral("Dalyba iš nulio: modulinės reklamos įkainyje modulio plotas (cmkiekis) lygus 0."));
        // whole modules: the area rounded half to even, the quotient truncated
        const qint64 modules = qint64(std::nearbyint(area)) / module;
        double p = unitPrice(t, "kainav", "kaina") * double(modules);
        if (area > double(module))
            p += t.asFloat(QStringLiteral("papildomai")) * (area - double(module * modules));
        return p;
    });
    if (r != Result::Priced)
        return r;
    ensureEdit(m_det);
    m_det.setValue(QStringLiteral("suma"), RoundHalfUp(m_sum, 3));
    if (m_plain)
        m_det.setValue(QStringLiteral("nuolaida"), m_volume);
    finishOthers();
    return Result::Priced;
}

// Text advertising, services and the lump sum: the discount amount is computed and the
// detail saved first, the dates get the percentages last; a positive offered discount
// applies even with special prices.
void Pricing::Run::finishOthers()
{
    showPricesPage();
    offeredDiscount();
    percentToAmount(m_det);
    {
        Transaction tx(m_dm.db());
        writeDates();
        saveDetail();
        discountToDates();
        tx.commit();
    }
    m_dates.refresh();
    m_busy.off();
}

// ---- additional services ----

Pricing::Result Pricing::Run::services()
{
    clearNoDiscounts();
    std::unique_ptr<Dataset> tp = tariff(QStringLiteral("kiti_ikainiai_view"), PricingText::NoContractServices);
    if (!tp)
        return Result::Stopped;
    const Dataset& t = *tp;
    repairPrice(t, QStringLiteral("kainav"), QStringLiteral("kaina"));

    QVariant weekend;
    if (!t.isNull(QStringLiteral("kainas"))) {
        repairPrice(t, QStringLiteral("kainas"), QStringLiteral("kainas"));
        weekend = m_special ? m_det.value(QStringLiteral("kainas")) : t.value(QStringLiteral("kainas"));
    } else if (m_special) {
        weekend = m_det.isNull(QStringLiteral("kainas")) ? m_det.value(QStringLiteral("kainav")) : m_det.value(QStringLiteral("kainas"));
    } else {
        weekend = t.value(QStringLiteral("kaina"));
    }
    m_det.setValue(QStringLiteral("kainas"), weekend);

    for (m_dates.first(); !m_dates.eof(); m_dates.next()) {
        const bool isWeekend = m_dates.asDate(QStringLiteral("data")).dayOfWeek() >= 6;
        // the weekend price now sits in the detail's kainas
        const double unit = isWeekend ? m_det.asFloat(QStringLiteral("kainas")) : unitPrice(t, "kainav", "kaina");
        addDate(unit * m_det.asFloat(QStringLiteral("zsk")));
    }

    setCommission(t, QStringLiteral("komisas2"));
    m_det.setValue(QStringLiteral("suma"), RoundHalfUp(m_sum, 3));
    if (m_plain)
        m_det.setValue(QStringLiteral("nuolaida"), 0);
    finishOthers();
    return Result::Priced;
}

// ---- lump-sum service ----

Pricing::Result Pricing::Run::lumpSum()
{
    if (m_rubric && !m_rubric->isNull(QStringLiteral("nuolaida_skaiciuojam"))
        && m_rubric->asString(QStringLiteral("nuolaida_skaiciuojam")) == QLatin1String("Ne"))
        clearNoDiscounts();
    std::unique_ptr<Dataset> tp = tariff(QStringLiteral("kiti_ikainiai_view"), PricingText::NoContractServices);
    if (!tp)
        return Result::Stopped;
    const Dataset& t = *tp;
    const double total = m_det.asFloat(QStringLiteral("parodymu_sk")) * t.asFloat(QStringLiteral("kaina"));

    // The lump sum sits on one date row on the order date; a repeated recalculation
    // prices that row again instead of adding another. Row and detail: one transaction.
    Transaction tx(m_dm.db());
    reloadDates();
    if (!m_dates.locate(QStringLiteral("data"), m_orderDate)) {
        m_dates.append();
        m_dates.setValue(QStringLiteral("data"), m_orderDate);
        m_dates.setValue(QStringLiteral("did"), detailId());
        m_dates.setValue(QStringLiteral("kaina"), total);
        m_dates.post();
    } else {
        m_prices.emplace_back(m_dates.value(QStringLiteral("id")), total);
    }

    setCommission(t, QStringLiteral("komisas2"));
    m_det.setValue(QStringLiteral("suma"), RoundHalfUp(total, 3));
    if (m_plain)
        m_det.setValue(QStringLiteral("nuolaida"), 0);
    finishOthers();
    tx.commit();
    return Result::Priced;
}

} // namespace qav
