/*
 * Builds the payments search statements from the panel's criteria, runs them on the list dataset,
 * and sets up that dataset's captions, formats and calculated columns. BuildPaymentSearch only
 * produces text and bound values. PreparePaymentList installs hooks that read the VAT rate and
 * partner names before each open and fill the calculated columns of each row from them, so it has
 * to run before RunPaymentSearch first opens the list.
 */
#include "payments/PaymentSearch.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "payments/PaymentStates.h"
#include <QHash>
#include <memory>

namespace qav {

namespace {

QDateTime midnight(const QDate& d)
{
    // A valid date is bound as the start of that day; dateParam binds an invalid one as null.
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

QVariant dateParam(const QDate& d)
{
    return d.isValid() ? QVariant(midnight(d)) : QVariant();
}

// What the calculated columns read at every search.
struct ListContext {
    // The VAT rate in percent as returned by VatRate, which is a whole number.
    double vat = 0;
    // Names of the active intermediaries keyed by client id, refilled before each open.
    QHash<qint64, QString> partners;
};

} // namespace

// Puts a backslash before each backslash, % and _, then wraps the result in %; for example 5_%
// becomes %5\_\%%. Empty text gives %%, which matches every non-null value.
QString ContainsPattern(const QString& text)
{
    QString t;
    t.reserve(text.size() + 4);
    for (const QChar ch : text) {
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            t += u'\\';
        t += ch;
    }
    return QStringLiteral("%") + t + QStringLiteral("%");
}

PaymentQueries BuildPaymentSearch(const PaymentSearchCriteria& c, const QString& like)
{
    PaymentQueries q;
    QString& s = q.conditions;
    // Any non-zero client id filters, whereas the partner filter below needs a positive id.
    if (c.clientId != 0) {
        s += QStringLiteral(" and klientasid=:klientasid");
        q.params.insert(QStringLiteral("klientasid"), c.clientId);
    }
    if (c.partnerId > 0) {
        s += QStringLiteral(" and partnerisid=:partnerisid");
        q.params.insert(QStringLiteral("partnerisid"), c.partnerId);
    }
    if (c.byInvoiceDate)
        s += QStringLiteral(" and sask_data>=:d1 and sask_data<=:d2 ");
    else
        s += QStringLiteral(" and data>=:d1 and data<=:d2 ");
    // Both bounds are always bound, as null when a date is invalid, because the period condition
    // is always part of the text.
    q.params.insert(QStringLiteral("d1"), dateParam(c.from));
    q.params.insert(QStringLiteral("d2"), dateParam(c.to));
    switch (c.invoiceKind) {
    case PaymentInvoiceKind::WithoutNumber: s += QStringLiteral(" and (saskaita is null or saskaita='')"); break;
    // a blank number is listed here too: not null, or longer than one character
    case PaymentInvoiceKind::WithNumber: s += QStringLiteral(" and (not saskaita is null or length(saskaita)>1)  "); break;
    case PaymentInvoiceKind::Any: break;
    }
    // Only the trimmed number is matched, and its pattern goes in as a bound value, not into the
    // statement text.
    const QString number = c.invoiceNumber.trimmed();
    if (!number.isEmpty()) {
        s += QStringLiteral(" and saskaita ") + like + QStringLiteral(" :saskaita ESCAPE '\\'");
        q.params.insert(QStringLiteral("saskaita"), ContainsPattern(number));
    }
    switch (c.detailKind) {
    case PaymentDetailKind::AdsAndText: s += QStringLiteral(" and detales_tipas<>1"); break;
    case PaymentDetailKind::AdvertisingOnly: s += QStringLiteral(" and detales_tipas=1"); break;
    case PaymentDetailKind::Any: break;
    }
    if (c.onlyDebts)
        s += QStringLiteral(" and sumok_data is null ");

    // both orderings list the payments without a number (null) first on either backend
    const QString base = QStringLiteral("select * from imokos_view_sask where uid>0 and statusas<9 ");
    // The list and grouped statements share the same condition text, so the same params bind both.
    q.list = base + s
        + (c.byInvoiceDate ? QStringLiteral(" order by saskaita nulls first, sask_data nulls first")
                           : QStringLiteral(" order by saskaita nulls first, data nulls first"));
    q.grouped = QStringLiteral("select sask_data, serija, saskaita,sum(suma) as sumat,sum(suman) as sumant,sum(an) as ant,"
                               "sum(sumoketa_suma) as sumoketa_sumat,klientas, partnerisid from imokos_view_sask "
                               "where uid>0 and statusas<9 ")
        + s
        + QStringLiteral(" group by serija, saskaita, sask_data, klientas, partnerisid "
                         " order by saskaita nulls first, sask_data nulls first ");
    return q;
}

const QList<PaymentListColumn>& PaymentListColumns()
{
    static const QList<PaymentListColumn> columns = {
        {QStringLiteral("Uzsak_id"), QStringLiteral("Užsak. Nr.")},
        {QStringLiteral("data"), QStringLiteral("Įmok. data")},
        {QStringLiteral("suma"), QStringLiteral("Suma, EUR")},
        {QStringLiteral("suman"), QStringLiteral("Nuolaida, EUR")},
        {QStringLiteral("serija"), QStringLiteral("Serija")},
        {QStringLiteral("saskaita"), QStringLiteral("Sąsk. Nr.")},
        {QStringLiteral("sask_data"), QStringLiteral("Sąsk. data")},
        {QStringLiteral("sumoketa_suma"), QStringLiteral("Sumok. suma")},
        {QStringLiteral("Imokos_statusas"), QStringLiteral("Būsena")},
        {QStringLiteral("kvitas"), QStringLiteral("Kvitas")},
        {QStringLiteral("turinys"), QStringLiteral("Sąsk. turinys")},
        {QStringLiteral("Tarpininkas"), QStringLiteral("Tarpininkas")},
        {QStringLiteral("Klientas"), QStringLiteral("Klientas")},
        {QStringLiteral("Darbuotojas"), QStringLiteral("Darbuotojas")},
        {QStringLiteral("reklama"), QStringLiteral("Maketas")},
        {QStringLiteral("plotas"), QStringLiteral("Plotas")},
        {QStringLiteral("sumoketa_suma"), QStringLiteral("Sumokėta, EUR")},
        {QStringLiteral("sumok_data"), QStringLiteral("Sumok. data")},
        {QStringLiteral("Mokejimo_budas"), QStringLiteral("Mok. būdas")},
        {QStringLiteral("an"), QStringLiteral("Agent. nuolaida")},
    };
    return columns;
}

int VatRate(Database& db)
{
    const QVariant v = db.scalar(QStringLiteral("select i2 from db_info"));
    // A null or invalid value gives 0; anything else is rounded to the nearest whole percent, for
    // example 21.4 gives 21.
    return v.isNull() || !v.isValid() ? 0 : qRound(v.toDouble());
}

void PreparePaymentList(Dataset& list)
{
    list.addCalculatedColumn(QStringLiteral("Imokos_statusas"), FieldType::Text);
    list.addCalculatedColumn(QStringLiteral("Mokejimo_budas"), FieldType::Text);
    list.addCalculatedColumn(QStringLiteral("Tarpininkas"), FieldType::Text);
    const QString money = QStringLiteral("#,##0.00");
    for (const char* c : {"suma", "suman", "sumoketa_suma", "an"})
        list.setDisplayFormat(QLatin1String(c), money);
    list.setDisplayFormat(QStringLiteral("plotas"), QStringLiteral("#,##0.0000"));
    list.setDisplayFormat(QStringLiteral("sask_data"), QStringLiteral("yyyy.MM.dd"));
    // sumoketa_suma is listed twice in PaymentListColumns with two captions. Skipping it here and
    // setting its caption afterwards keeps it at "Sumok. suma".
    for (const PaymentListColumn& c : PaymentListColumns())
        if (c.field != QLatin1String("sumoketa_suma"))
            list.setCaption(c.field, c.caption);
    list.setCaption(QStringLiteral("sumoketa_suma"), QStringLiteral("Sumok. suma"));
    list.setUpdateTable(QStringLiteral("imokos"));

    // Both hooks share this through shared_ptr, so it lives as long as the dataset keeps either
    // lambda.
    auto ctx = std::make_shared<ListContext>();
    // Re-read before each open so a search sees the current VAT rate and intermediaries. Rows with
    // a null id are skipped, and a null name is stored as empty.
    list.beforeOpen = [ctx](Dataset& ds) {
        Database& db = *ds.database();
        ctx->vat = VatRate(db);
        ctx->partners.clear();
        auto rows = db.query(QStringLiteral("select id, pavadinimas from klientai where aktyvus=1 and tarpininkas=1"));
        for (int r = 0; r < rows->rowCount(); ++r)
            if (!rows->isNull(r, 0))
                ctx->partners.insert(rows->value(r, 0).toLongLong(), rows->isNull(r, 1) ? QString() : rows->textAt(r, 1));
    };
    list.onCalcFields = [ctx](Dataset& ds) {
        // never raises: an unreadable value leaves the column as set so far
        try {
            ds.setValue(QStringLiteral("Mokejimo_budas"), PaymentMethodCaption(ds.value(QStringLiteral("mok_budas"))));
            ds.setValue(QStringLiteral("Imokos_statusas"),
                        PaymentState(ds.value(QStringLiteral("suma")), ds.value(QStringLiteral("suman")),
                                     ds.value(QStringLiteral("sumoketa_suma")), ctx->vat));
            const QVariant p = ds.value(QStringLiteral("partnerisid"));
            // A null partner id, or one not among the active intermediaries, leaves Tarpininkas
            // null.
            const auto it = p.isNull() ? ctx->partners.cend() : ctx->partners.constFind(p.toLongLong());
            ds.setValue(QStringLiteral("Tarpininkas"), it == ctx->partners.cend() ? QVariant() : QVariant(*it));
        } catch (const std::exception&) {
        }
    };
}

// Any std::exception while setting up or opening closes the list again and shows kUpdateProgram,
// so callers only see the boolean.
bool RunPaymentSearch(Dataset& list, const PaymentQueries& q, Dialogs& dialogs)
{
    try {
        list.close();
        list.setSql(q.list);
        list.clearParams();
        for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
            list.setParam(it.key(), it.value());
        list.open();
        return true;
    } catch (const std::exception&) {
        list.close();
        dialogs.warning(kUpdateProgram);
        return false;
    }
}

} // namespace qav
