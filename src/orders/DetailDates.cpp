/*
 * Keeps an order detail's dates, per-date prices, remark and height in step with the data module's
 * detail and dates datasets. The writing operations refuse a locked order, confirm doubtful
 * choices before touching the database, and do their writes in a transaction. On failure they
 * cancel, restore the datasets to what the database holds and rethrow.
 */
#include "orders/DetailDates.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include "orders/Pricing.h"
#include <QDateTime>

namespace qav {

using namespace ordval;

namespace {
bool hasRow(const Dataset& ds)
{
    return ds.isOpen() && ds.recNo() >= 0;
}
} // namespace

bool DetailDates::fixDates(const QList<QDate>& selected)
{
    TDM& dm = m_rules.dm();
    Dataset& detail = dm.UdetaleTB;
    Dialogs& dialogs = m_rules.dialogs();
    // A detail is needed, either on a row or being edited, and its skelbikasid must be at least 1.
    if (!(hasRow(detail) || detail.isEditing()) || lt(number(detail, QStringLiteral("skelbikasid")), 1)) {
        dialogs.warning(QStringLiteral("Nepasirinktas laikraštis..."));
        return false;
    }
    // Every save of a locked order's detail or dates would be refused: change nothing.
    if (m_rules.orderLockedForUser()) {
        dialogs.warning(OrderRules::kLockedMessage);
        return false;
    }
    // A pending edit is posted first so the detail has an id to attach the dates to.
    if (detail.isEditing())
        detail.post();
    if (!hasRow(detail) || detail.isNull(QStringLiteral("id")))
        return false;
    const QVariant detailId = detail.value(QStringLiteral("id"));

    m_rules.reloadDates();
    const bool hadDates = dm.UdataTB.isOpen() && !dm.UdataTB.isEmpty();
    if (hadDates && !dialogs.confirm(QStringLiteral("Jau yra nustatytos datos. Perkurti grafiką?")))
        return false;

    Database& db = m_rules.db();
    // Every chosen day is confirmed before anything is deleted, so answering no leaves the old
    // dates untouched.
    for (const QDate& day : selected) {
        if (m_rules.hooks.showCalendarMonth)
            m_rules.hooks.showCalendarMonth(day);
        auto holiday = db.query(QStringLiteral("select id from valst_sventes  where diena=:d and menuo =:m"),
                                {{QStringLiteral("d"), day.day()}, {QStringLiteral("m"), day.month()}});
        if (holiday->rowCount() > 0
            && !dialogs.confirm(QStringLiteral("Pasirinkta diena yra šventinė.... Leidinys tikrai bus leidžiamas?")))
            return false;
        if (day.dayOfWeek() == Qt::Sunday && !dialogs.confirm(QStringLiteral("Ar tikrai sekmadienį išeis laikraštis?")))
            return false;
    }

    try {
        Transaction tx(db);
        db.exec(QStringLiteral("delete from udatos where did=:did"), {{QStringLiteral("did"), detailId}});
        for (const QDate& day : selected)
            db.exec(QStringLiteral("insert into udatos (did, data) values (:did, :data)"),
                    {{QStringLiteral("did"), detailId}, {QStringLiteral("data"), QDateTime(day, QTime(0, 0))}});
        detail.edit();
        detail.setValue(QStringLiteral("parodymu_sk"), int(selected.size()));
        if (eq(number(detail, QStringLiteral("detales_tipas")), 3) && lt(number(detail, QStringLiteral("zsk")), 1))
            detail.setValue(QStringLiteral("zsk"), 1);
        detail.post();
        // A refused post leaves parodymu_sk unequal to the day count. The throw then takes the
        // catch path without committing.
        if (!eq(number(detail, QStringLiteral("parodymu_sk")), selected.size()))
            throw Abort(); // the save was refused: keep the old dates
        tx.commit();
    } catch (...) {
        detail.cancel();
        try {
            detail.refresh(); // back to what the database holds, dates included
        } catch (const DbError&) {
        }
        throw;
    }
    m_rules.reloadDates();
    return true;
}

void DetailDates::saveDetail()
{
    TDM& dm = m_rules.dm();
    Dataset& detail = dm.UdetaleTB;
    Dataset& dates = dm.UdataTB;
    if (detail.isEditing())
        detail.post();
    // Prices are spread only for orders with spec_kaina 1 that already have dates.
    if (!eq(number(dm.UzsakymasTB, QStringLiteral("spec_kaina")), 1) || !dates.isOpen() || dates.isEmpty())
        return;
    if (m_rules.orderLockedForUser()) {
        m_rules.dialogs().warning(OrderRules::kLockedMessage);
        return;
    }
    // The detail's suma is shared equally among the dates. For example, 90 over 3 dates gives 30
    // each.
    const double price = detail.asFloat(QStringLiteral("suma")) / dates.recordCount();
    try {
        Transaction tx(m_rules.db());
        for (int r = 0; r < dates.recordCount(); ++r) {
            dates.moveTo(r);
            dates.edit();
            dates.setValue(QStringLiteral("kaina"), price);
            dates.post();
        }
        tx.commit();
    } catch (...) {
        dates.cancel();
        m_rules.reloadDates();
        throw;
    }
}

void DetailDates::appendRubric()
{
    Dataset& detail = m_rules.dm().UdetaleTB;
    Database& db = m_rules.db();
    // The detail is left in edit mode with the new remark and is not posted here.
    detail.edit();
    auto lookup = [&](const QString& sql, const QVariant& id) {
        // A null id or a null result gives an empty name.
        const QVariant v = id.isNull() ? QVariant() : db.scalar(sql, {{QStringLiteral("id"), id}});
        return v.isNull() ? QString() : v.toString();
    };
    const QString media = lookup(QStringLiteral("select pavadinimas from skelbikai where id=:id"),
                                 detail.value(QStringLiteral("skelbikasid")));
    // any type but 0, 1 and 2 names its rubric from the services' view
    const auto type = number(detail, QStringLiteral("detales_tipas"));
    const bool ownView = eq(type, 0) || eq(type, 1) || eq(type, 2);
    const QString view = rubricViewForDetailType(ownView ? int(*type) : 3);
    const QString rubric = lookup(QStringLiteral("select Paslauga from %1 where id=:id").arg(view),
                                  detail.value(QStringLiteral("skyrius")));
    QString t = media + QLatin1Char('\\') + rubric;
    if (gt(number(detail, QStringLiteral("skyrius2")), 0))
        t += QLatin1Char('\\')
            + lookup(QStringLiteral("select smulkiau from skikainiai_skirstymas where id=:id"), detail.value(QStringLiteral("skyrius2")));

    const QVariant note = detail.value(QStringLiteral("pastaba"));
    // A blank remark is replaced by the text. Otherwise the text is appended after a comma.
    if (note.isNull() || trimmed(note.toString()).isEmpty())
        detail.setValue(QStringLiteral("pastaba"), t);
    else
        detail.setValue(QStringLiteral("pastaba"), note.toString() + QStringLiteral(", ") + t);
}

void DetailDates::widthOrAreaChanged(const QVariant& widthId, const QVariant& width)
{
    Dataset& detail = m_rules.dm().UdetaleTB;
    // The call does nothing unless the detail is being edited.
    if (!detail.isEditing())
        return;
    detail.setValue(QStringLiteral("plotis_id"), widthId);
    detail.setValue(QStringLiteral("plotis"), width);
    const auto area = number(detail, QStringLiteral("plotas"));
    const auto w = number(width);
    // The height is area over width. For example, 120 over 40 gives 3. A missing area, a missing
    // width or a zero width gives 0.
    detail.setValue(QStringLiteral("aukstis"), area && w && *w != 0 ? *area / *w : 0.0);
}

} // namespace qav
