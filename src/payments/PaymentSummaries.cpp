/*
 * Holds three summary datasets on one database: client debts, partner debts and turnover. Each is
 * set up once in the constructor with captions, money formats and calculated columns, and each
 * search method reopens its dataset with a freshly built statement and bound values. Every search
 * reads the VAT rate anew and binds it with the period bounds. The turnover search also writes to
 * uzsakymas before it queries, and it stores the partner text that its calculated column shows.
 */
#include "payments/PaymentSummaries.h"
#include "payments/PaymentSearch.h"
#include <QHash>
#include <memory>

namespace qav {

namespace {

QVariant dateParam(const QDate& d)
{
    // Same binding as the payments search: a valid date as the start of that day, an invalid one
    // as null.
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

// The dataset is closed first so its statement and parameters can be replaced; old parameters are
// cleared so one search's filters do not carry into the next.
void reopen(Dataset& ds, const QString& sql, const Params& params)
{
    ds.close();
    ds.setSql(sql);
    ds.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ds.setParam(it.key(), it.value());
    ds.open();
}

// a + b (- c); 0 when any of them is null
QVariant sumOrZero(const Dataset& ds, std::initializer_list<const char*> plus, const char* minus = nullptr)
{
    // Any null operand makes the whole result 0.0 rather than a partial sum; for example skola 50
    // with a null pvm gives 0.
    double v = 0;
    for (const char* c : plus) {
        const QVariant x = ds.value(QLatin1String(c));
        if (x.isNull())
            return 0.0;
        v += x.toDouble();
    }
    if (minus) {
        const QVariant x = ds.value(QLatin1String(minus));
        if (x.isNull())
            return 0.0;
        v -= x.toDouble();
    }
    return v;
}

void moneyFormats(Dataset& ds, std::initializer_list<const char*> columns)
{
    for (const char* c : columns)
        ds.setDisplayFormat(QLatin1String(c), QStringLiteral("#,##0.00"));
}

void captions(Dataset& ds, const QList<PaymentSummaries::Column>& columns)
{
    for (const PaymentSummaries::Column& c : columns)
        ds.setCaption(c.field, c.caption);
}

} // namespace

const QList<PaymentSummaries::Column>& PaymentSummaries::clientDebtColumns()
{
    // Field names follow the aliases of the client debts statement plus the calculated Viso; every
    // caption keeps its leading space.
    static const QList<Column> columns = {
        {QStringLiteral("klientas"), QStringLiteral(" Klientas")},
        {QStringLiteral("visa_suma"), QStringLiteral(" Užsak. suma")},
        {QStringLiteral("visas_pvm"), QStringLiteral(" Užsak. PVM")},
        {QStringLiteral("sumoketa"), QStringLiteral(" Sumokėta")},
        {QStringLiteral("sumoketa_pvm"), QStringLiteral(" Sumok. PVM")},
        {QStringLiteral("skola"), QStringLiteral(" Skola")},
        {QStringLiteral("pvm"), QStringLiteral(" PVM")},
        {QStringLiteral("Viso"), QStringLiteral(" Skola iš viso")},
    };
    return columns;
}

const QList<PaymentSummaries::Column>& PaymentSummaries::partnerDebtColumns()
{
    static const QList<Column> columns = {
        {QStringLiteral("Partneris"), QStringLiteral(" Partneris")},
        {QStringLiteral("suma"), QStringLiteral(" Suma")},
        {QStringLiteral("suman"), QStringLiteral(" Nuolaida")},
        {QStringLiteral("an"), QStringLiteral(" Agent. nuolaida")},
        {QStringLiteral("skola"), QStringLiteral(" Skola")},
        {QStringLiteral("pvm"), QStringLiteral(" PVM")},
        {QStringLiteral("sumoketa"), QStringLiteral(" Sumokėta (su PVM)")},
        {QStringLiteral("viso"), QStringLiteral(" Skola iš viso")},
    };
    return columns;
}

const QList<PaymentSummaries::Column>& PaymentSummaries::turnoverColumns()
{
    static const QList<Column> columns = {
        {QStringLiteral("klientas"), QStringLiteral("Klientas")},
        {QStringLiteral("Partneris"), QStringLiteral("Partneris")},
        {QStringLiteral("Suteikta_paslaugu"), QStringLiteral("Suteikta paslaugų")},
        {QStringLiteral("Suteiktos_nuolaidos"), QStringLiteral("Nuolaida")},
        {QStringLiteral("Agenturine_nuolaida"), QStringLiteral("Agent. nuolaida")},
        {QStringLiteral("Pries_PVM"), QStringLiteral("Prieš PVM")},
        {QStringLiteral("PVM"), QStringLiteral("PVM")},
        {QStringLiteral("Total"), QStringLiteral("Iš viso, EUR")},
    };
    return columns;
}

PaymentSummaries::PaymentSummaries(Database& db)
    : clientDebts(&db, QStringLiteral("ClientDebts")), partnerDebts(&db, QStringLiteral("PartnerDebts")),
      turnover(&db, QStringLiteral("Turnover")), m_db(db)
{
    // Viso is skola + pvm; for example 80 and 16.8 give 96.8, and a null in either gives 0.
    clientDebts.addCalculatedColumn(QStringLiteral("Viso"), FieldType::Float);
    clientDebts.onCalcFields = [](Dataset& ds) { ds.setValue(QStringLiteral("Viso"), sumOrZero(ds, {"skola", "pvm"})); };
    moneyFormats(clientDebts, {"visa_suma", "visas_pvm", "sumoketa", "sumoketa_pvm", "skola", "pvm", "Viso"});
    // the captions title the sheets too
    captions(clientDebts, clientDebtColumns());

    partnerDebts.addCalculatedColumn(QStringLiteral("Partneris"), FieldType::Text);
    partnerDebts.addCalculatedColumn(QStringLiteral("viso"), FieldType::Float);
    // Names keyed by partner id, refilled from Tarpininkai_view before each open; rows with a null
    // id or a null name are left out.
    auto names = std::make_shared<QHash<qint64, QString>>();
    partnerDebts.beforeOpen = [names](Dataset& ds) {
        names->clear();
        auto rows = ds.database()->query(QStringLiteral("select id, pavadinimas from Tarpininkai_view"));
        for (int r = 0; r < rows->rowCount(); ++r)
            if (!rows->isNull(r, 0) && !rows->isNull(r, 1))
                names->insert(rows->value(r, 0).toLongLong(), rows->textAt(r, 1));
    };
    partnerDebts.onCalcFields = [names](Dataset& ds) {
        const QVariant p = ds.value(QStringLiteral("partnerisid"));
        const auto it = p.isNull() ? names->cend() : names->constFind(p.toLongLong());
        ds.setValue(QStringLiteral("Partneris"), it == names->cend() ? QVariant() : QVariant(*it));
        // viso is skola + pvm - sumoketa; for example 80 + 16.8 - 50 gives 46.8. A null in any of
        // the three gives 0.
        ds.setValue(QStringLiteral("viso"), sumOrZero(ds, {"skola", "pvm"}, "sumoketa"));
    };
    moneyFormats(partnerDebts, {"suma", "suman", "an", "skola", "pvm", "sumoketa", "viso"});
    captions(partnerDebts, partnerDebtColumns());

    turnover.addCalculatedColumn(QStringLiteral("Partneris"), FieldType::Text);
    // Every row shows the partner text stored by the last searchTurnover, or null when no partner
    // was chosen.
    turnover.onCalcFields = [this](Dataset& ds) {
        ds.setValue(QStringLiteral("Partneris"), m_turnoverPartner.isEmpty() ? QVariant() : QVariant(m_turnoverPartner));
    };
    moneyFormats(turnover, {"Suteikta_paslaugu", "Suteiktos_nuolaidos", "Agenturine_nuolaida", "Pries_PVM", "PVM", "Total"});
    captions(turnover, turnoverColumns());
}

void PaymentSummaries::searchClientDebts(const ClientDebtCriteria& c)
{
    // v.sumoketa is the payment's paid flag, never the summary column of that name
    QString sql = QStringLiteral(
        "select klientasid, klientas, sum(suma) as visa_suma, sum(suman) as sumoketa,  sum(suma-suman) as skola,"
        "sum(suma-suman)*:vat/100 as pvm, sum(suman)*:vat/100 as sumoketa_pvm  , sum(suma)*:vat/100 as visas_pvm  "
        "from imokos_view_sask v where uid>0 and statusas<9  ");
    // The VAT rate and both period bounds are bound first; the optional filters then add their own
    // values.
    Params p{{QStringLiteral("vat"), VatRate(m_db)}, {QStringLiteral("d1"), dateParam(c.from)}, {QStringLiteral("d2"), dateParam(c.to)}};
    // Only rows with no partner (null or below 1) count as client debts.
    sql += QStringLiteral(" and (partnerisid<1 or (partnerisid is null)) ");
    if (c.onlyDebts)
        sql += QStringLiteral(" and v.sumoketa=0 ");
    if (c.clientId != 0) {
        sql += QStringLiteral(" and klientasid=:kid");
        p.insert(QStringLiteral("kid"), c.clientId);
    }
    sql += QStringLiteral(" and data>=:d1 and data<=:d2 group by klientasid, klientas ");
    // Sorting by client puts null names first and breaks ties by id; otherwise the largest debt
    // comes first, with nulls last.
    sql += c.sortByClient ? QStringLiteral(" order by %1 nulls first, klientasid ").arg(m_db.dialect().orderText(QStringLiteral("klientas")))
                          : QStringLiteral(" order by skola desc nulls last, klientasid ");
    reopen(clientDebts, sql, p);
}

void PaymentSummaries::searchPartnerDebts(const PartnerDebtCriteria& c)
{
    QString sql = QStringLiteral(
        "select partnerisid,sum(sumoketa_suma) as sumoketa,sum(suma) as suma, sum(suman) as suman, sum(an) as an, "
        "sum(suma-suman-an) as skola,sum(suma-suman-an)*:vat/100 as pvm  from imokos_view_sask v "
        "where uid>0 and statusas<9  and partnerisid>0  ");
    Params p{{QStringLiteral("vat"), VatRate(m_db)}, {QStringLiteral("d1"), dateParam(c.from)}, {QStringLiteral("d2"), dateParam(c.to)}};
    if (c.onlyDebts)
        sql += QStringLiteral(" and v.sumoketa=0 ");
    // A partner id of 0 or less means all partners; the partnerisid>0 condition already keeps out
    // rows without a partner.
    if (c.partnerId > 0) {
        sql += QStringLiteral(" and partnerisid=:pid");
        p.insert(QStringLiteral("pid"), c.partnerId);
    }
    sql += QStringLiteral(" and data>=:d1 and data<=:d2 group by partnerisid  order by skola desc nulls last, partnerisid ");
    reopen(partnerDebts, sql, p);
}

void PaymentSummaries::searchTurnover(const TurnoverCriteria& c)
{
    // Runs on every turnover search, whatever the criteria: uzsakymas rows with a null partner are
    // set to 0 before the query.
    m_db.exec(QStringLiteral("update uzsakymas set partnerisid=0 where partnerisid is null"));
    QString sql = QStringLiteral(
        "select klientasid,klientas, sum(suma) as Suteikta_paslaugu,sum(suman) as Suteiktos_nuolaidos, "
        "sum(an) as Agenturine_nuolaida,sum(suma-suman-an) as Pries_PVM, sum(suma-suman-an)*:vat/100 as PVM,"
        "sum(suma-suman-an) + sum(suma-suman-an)*:vat/100 as Total   from imokos_view_sask where uid>0 and statusas<9 ");
    Params p{{QStringLiteral("vat"), VatRate(m_db)}, {QStringLiteral("d1"), dateParam(c.from)}, {QStringLiteral("d2"), dateParam(c.to)}};
    // Keeps only rows whose partnerisid is 0; rows whose partnerisid in the view is still null do
    // not match this condition.
    if (c.withoutPartners)
        sql += QStringLiteral(" and partnerisid=0 ");
    if (c.clientId != 0) {
        sql += QStringLiteral(" and klientasid=:kid");
        p.insert(QStringLiteral("kid"), c.clientId);
    }
    // Both partner filters can apply together, and a positive partnerId combined with
    // withoutPartners then matches no row.
    if (c.partnerId > 0) {
        sql += QStringLiteral(" and partnerisid=:pid");
        p.insert(QStringLiteral("pid"), c.partnerId);
    }
    sql += QStringLiteral(" and data>=:d1 and data<=:d2 group by klientasid, klientas  order by Suteikta_paslaugu desc nulls last, klientasid ");
    // Set before reopen so the rows computed on opening already show it; it is cleared when no
    // partner is chosen.
    m_turnoverPartner = c.partnerId > 0 ? c.partnerText : QString();
    reopen(turnover, sql, p);
}

} // namespace qav
