/*
 * Builds the pieces that the turnover and partner reports share. It loads the agency's logo,
 * remark, footer and web address once per report. It turns the orders list's criteria into a WHERE
 * text plus named values, and renders a statement with its values as memo text. It also draws the
 * common page footer and the logo-and-date header on a report. listConditions always begins its
 * result with " where" and a status test, so callers append their own " and …" conditions after it
 * and pass the same Params map on to the query.
 */
#include "reports/ReportCommon.h"
#include "app/Version.h"
#include "data/CurrentUser.h"
#include "data/Format.h"
#include "data/Settings.h"
#include <QDateTime>

namespace qav {

// Only the first row of db_info is read. With no row, the logo and remark stay empty, while the
// footer and web address are filled either way.
ReportCompany ReportCompany::load(Database& db)
{
    ReportCompany c;
    auto rows = db.query(QStringLiteral("select db_logo, uzsakymas_pastaba from db_info"));
    if (rows->rowCount() > 0) {
        // A null db_logo leaves a null image, which addLogoAndDate checks before drawing.
        if (!rows->isNull(0, 0))
            c.logo.loadFromData(rows->value(0, 0).toByteArray());
        if (!rows->isNull(0, 1))
            c.orderRemark = rows->value(0, 1).toString();
    }
    c.footer = Version::reportFooter();
    // Trimmed, so a setting that holds only spaces prints as an empty line.
    c.web = Settings::read(QStringLiteral("Ataskaitos"), QStringLiteral("Svetaine")).trimmed();
    return c;
}

namespace reports {

QString listConditions(const ReportInput& in, const CurrentUserInfo& user, Params& p)
{
    const OrderListCriteria& c = in.list;
    QString w;
    // The three status tests exclude each other: deleted only (9), everything below 10, or by
    // default below 9. Every later condition is appended with " and".
    if (c.onlyDeleted)
        w = QStringLiteral(" where v.statusas=9");
    else if (c.includeDeleted)
        w = QStringLiteral(" where v.statusas<10");
    else
        w = QStringLiteral(" where v.statusas<9");
    if (c.onlyDebts)
        w += QStringLiteral(" and v.Sumoketa=0");
    if (c.onlyUninvoiced)
        w += QStringLiteral(" and (v.saskaita_isspausdinta=0 and v.barteris=0)");
    if (c.onlyBarter)
        w += QStringLiteral(" and v.barteris=1");
    if (in.periodOn()) {
        w += QStringLiteral(" and v.data>=:nuo and v.data<=:iki");
        p.insert(QStringLiteral("nuo"), QDateTime(c.from, QTime(0, 0)));
        p.insert(QStringLiteral("iki"), QDateTime(c.to, QTime(0, 0)));
    }
    // A box adds its condition only for a positive key, and its column name doubles as the
    // parameter name. For example, partner 42 appends " and v.partnerisid=:partnerisid" with
    // partnerisid = 42.
    const struct {
        qint64 key;
        const char* column;
    } boxes[] = {{c.responsibleId, "darbuotojasid"}, {c.registrarId, "registratoriusid"}, {in.mediaId, "skelbikasid"},
                 {c.partnerId, "partnerisid"}, {c.clientId, "klientasid"}};
    for (const auto& b : boxes)
        if (b.key > 0) {
            const QString col = QLatin1String(b.column);
            w += QStringLiteral(" and v.%1=:%1").arg(col);
            p.insert(col, b.key);
        }
    // Level 0 or below is limited to orders the user registered. This is appended even when a
    // registrar box also set registratoriusid.
    if (user.accessLevel <= 0) {
        w += QStringLiteral(" and v.registratoriusid=:naudotojas");
        p.insert(QStringLiteral("naudotojas"), user.userId);
    }
    return w;
}

QString statementText(const QString& sql, const Params& params)
{
    QString t = sql;
    if (!params.isEmpty()) {
        t += QStringLiteral("\n");
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const QVariant& v = it.value();
            // Date-times are written through Database::canonical; every other value uses
            // QVariant::toString.
            QString s = v.metaType().id() == QMetaType::QDateTime ? Database::canonical(v.toDateTime()) : v.toString();
            t += QStringLiteral("\n:") + it.key() + QStringLiteral(" = ") + s;
        }
    }
    return t;
}

void addPageFooter(report::Report& r, const ReportCompany& company)
{
    report::Band& f = r.addBand(report::BandKind::PageFooter, 12);
    const double w = r.bodyWidthMm();
    f.line(0, 0.5, w, 0.5);
    f.text(QRectF(0, 1.5, w - 30, 4), company.footer).size(7);
    f.text(QRectF(0, 5.5, w - 30, 4), company.web).size(7);
    // The page text is computed when printing, because page and pageCount are known only from the
    // rendering context.
    f.expr(QRectF(w - 30, 1.5, 30, 4), [](const report::Context& ctx) {
         return QVariant(QStringLiteral("Puslapis %1 iš %2").arg(ctx.page).arg(ctx.pageCount));
     }).alignRight().size(7);
}

void addLogoAndDate(report::Band& title, const report::Report& r, const ReportCompany& company)
{
    const double w = r.bodyWidthMm();
    if (!company.logo.isNull()) {
        const double h = 14;
        // The logo is 14 mm tall with its aspect kept, and its width is capped at 60 mm. A 400×100
        // image gives 56 mm; 800×100 would give 112 and is cut to 60. max(1, height) keeps the
        // divisor nonzero.
        const double lw = std::min(60.0, h * company.logo.width() / std::max(1, company.logo.height()));
        title.image(QRectF(0, 0, lw, h), company.logo);
    }
    title.text(QRectF(w - 60, 0, 60, 4), formatShortDateTime(QDateTime::currentDateTime())).alignRight().size(7);
}

} // namespace reports
} // namespace qav
