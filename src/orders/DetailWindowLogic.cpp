/*
 * Drives the detail window's behaviour on the current detail row UdetaleTB without widgets: the
 * window calls these steps and binds its controls to the three lookup datasets. opening resets the
 * quote toggle, gathers the dates from UdataTB and runs typeOrMediaChanged. That method picks the
 * box from detales_tipas, reopens the rubric list for the outlet and order date, opens the width
 * list for types other than classified, then falls through to rubricChosen, which fills the symbol
 * count and decides whether the sub-rubric list shows. Writes go through ensureEdit, so the detail
 * enters edit only when a value is actually written, and close chooses between discarding and
 * posting pending edits.
 */
#include "orders/DetailWindowLogic.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/TDM.h"
#include "orders/DetailDates.h"
#include "orders/OrderRules.h"
#include "orders/OrderSeams.h"
#include "orders/Pricing.h"
#include <algorithm>

namespace qav {

using namespace ordval;

const QString DetailWindowLogic::kContractEnded = QStringLiteral("Sutartis su media pasibaigė arba dar neįsigaliojo....");
const QString DetailWindowLogic::kUnsavedQuestion = QStringLiteral("Pakeitimai neišsaugoti. Uždaryti bet kuriuo atveju?");
const QString DetailWindowLogic::kLayoutAttached = QStringLiteral("Maketas pridedamas");

namespace {
// A row is current only when the dataset is open and positioned; a recNo below 0, as on an empty
// result, means no row.
bool hasRow(const Dataset& ds)
{
    return ds.isOpen() && ds.recNo() >= 0;
}

// Editing also counts as having a detail, so a row being inserted or edited is accepted even when
// hasRow fails.
bool hasDetail(const Dataset& d)
{
    return hasRow(d) || d.isEditing();
}

// Calls edit only when not already editing, so several writes in one step share one edit.
void ensureEdit(Dataset& ds)
{
    if (!ds.isEditing())
        ds.edit();
}

// The pair that nextQuote alternates between and that appendQuotes writes side by side.
const QString kOpenQuote = QStringLiteral("„");
const QString kCloseQuote = QStringLiteral("“");
} // namespace

// The lookup datasets are only named here; they stay closed until typeOrMediaChanged and
// rubricChosen give them SQL and parameters.
DetailWindowLogic::DetailWindowLogic(OrderRules& rules, OrderSeams& seams) : m_rules(rules), m_seams(seams)
{
    rubrics.setName(QStringLiteral("RubrikosQ"));
    subRubrics.setName(QStringLiteral("SmulkiauQ"));
    widths.setName(QStringLiteral("PlociaiQ"));
}

// Null date values are skipped, and a closed dates table gives an empty list; the type change runs
// after the dates are read, so its early returns never affect the returned list.
QList<QDate> DetailWindowLogic::opening()
{
    m_openQuote = true;
    QList<QDate> days;
    const Dataset& dates = m_rules.dm().UdataTB;
    if (dates.isOpen()) {
        const int c = dates.columnIndex(QStringLiteral("data"));
        for (int r = 0; r < dates.recordCount(); ++r) {
            const QVariant v = dates.valueAt(r, c);
            if (!v.isNull())
                days.append(v.toDateTime().date());
        }
    }
    typeOrMediaChanged();
    return days;
}

bool DetailWindowLogic::priceFieldsEnabled()
{
    const Dataset& order = m_rules.dm().UzsakymasTB;
    // Needs an order row and spec_kaina equal to 1; any other value keeps the price fields closed.
    return hasDetail(order) && eq(number(order, QStringLiteral("spec_kaina")), 1);
}

QString DetailWindowLogic::advertisingCaption() const
{
    return m_box == Box::TextAdvertising ? QStringLiteral(" Tekstinė reklama ") : QStringLiteral(" Reklama ");
}

void DetailWindowLogic::typeOrMediaChanged()
{
    TDM& dm = m_rules.dm();
    const Dataset& detail = dm.UdetaleTB;
    // Without a detail or with no positive skelbikasid, the box and the lists are left exactly as
    // they were.
    if (!hasDetail(detail) || !gt(number(detail, QStringLiteral("skelbikasid")), 0))
        return;
    // Busy is held until the method returns, through every early return below.
    OrderRules::Busy busy(m_rules);
    // Everything is reset before the switch, so an unknown type ends with Box::None and all three
    // lists closed.
    m_box = Box::None;
    m_subRubricVisible = false;
    rubrics.close();
    subRubrics.close();
    widths.close();

    const auto type = number(detail, QStringLiteral("detales_tipas"));
    // A null type becomes -1 and falls to the default branch.
    const int t = type ? int(*type) : -1;
    switch (t) {
    case 0: m_box = Box::Classified; break;
    case 1: m_box = Box::Advertising; break;
    case 2: m_box = Box::TextAdvertising; break;
    // Types 3 and 55 both show the Services box.
    case 3:
    case 55: m_box = Box::Services; break;
    default: return;
    }
    const QString view = rubricViewForDetailType(t);
    const Dataset& order = dm.UzsakymasTB;
    // Without an order row both date parameters are null, and under SQL comparison rules no rubric
    // row then matches.
    const QVariant orderDate = hasDetail(order) ? order.value(QStringLiteral("data")) : QVariant();
    rubrics.setDatabase(&m_rules.db());
    rubrics.setSql(QStringLiteral("select * from %1 where mid=:mid and nuo<=:d1 and iki >=:d2 order by %2")
                       .arg(view, m_rules.db().dialect().orderText(QStringLiteral("Paslauga"))));
    rubrics.clearParams();
    rubrics.setParam(QStringLiteral("mid"), detail.value(QStringLiteral("skelbikasid")));
    rubrics.setParam(QStringLiteral("d1"), orderDate);
    rubrics.setParam(QStringLiteral("d2"), orderDate);
    // A database error here ends the change silently: the box is already set, but no list is open
    // and rubricChosen does not run.
    try {
        rubrics.open();
    } catch (const DbError&) {
        return;
    }

    // Classified details (type 0) take no width list; every other type reads the widths for the
    // first rubric row's sid, in the Paslauga order of the query.
    if (t != 0) {
        // No rubric row means no contract of this outlet is valid on the order date.
        if (rubrics.isEmpty()) {
            m_rules.dialogs().error(kContractEnded);
        } else {
            widths.setDatabase(&m_rules.db());
            widths.setSql(QStringLiteral("select * from ikainiai_plociai where pid=:pid order by plotis"));
            widths.clearParams();
            widths.setParam(QStringLiteral("pid"), rubrics.valueAt(0, rubrics.columnIndex(QStringLiteral("sid"))));
            widths.open();
        }
    }
    // Also runs for non-classified types; rubricChosen then returns Stay at once.
    rubricChosen();
}

DetailWindowLogic::Focus DetailWindowLogic::rubricChosen()
{
    Dataset& detail = m_rules.dm().UdetaleTB;
    // Stay changes nothing: the box must be Classified, a detail must exist, skyrius must be set
    // and the rubric list open.
    if (m_box != Box::Classified || !hasDetail(detail) || detail.isNull(QStringLiteral("skyrius")) || !rubrics.isOpen())
        return Focus::Stay;
    if (!rubrics.locate(QStringLiteral("id"), detail.value(QStringLiteral("skyrius"))))
        return Focus::Stay;
    // A value that does not change leaves the detail as it was (no question on closing).
    auto put = [&detail](const QString& column, const QVariant& v) {
        const QVariant now = detail.value(column);
        if (now.isNull() == v.isNull() && (v.isNull() || now.toDouble() == v.toDouble()))
            return;
        ensureEdit(detail);
        detail.setValue(column, v);
    };
    put(QStringLiteral("simboliai"), rubrics.value(QStringLiteral("zodis_simbolis")));
    subRubrics.close();
    // A positive yra_detaliu means the rubric has sub-rubrics: their list opens for this rubric
    // id, focus goes there and skyrius2 keeps its value.
    if (gt(number(rubrics, QStringLiteral("yra_detaliu")), 0)) {
        subRubrics.setDatabase(&m_rules.db());
        subRubrics.setSql(QStringLiteral("select * from skikainiai_skirstymas where skiid=:skiid order by smulkiau"));
        subRubrics.clearParams();
        subRubrics.setParam(QStringLiteral("skiid"), rubrics.value(QStringLiteral("id")));
        subRubrics.open();
        m_subRubricVisible = true;
        return Focus::SubRubric;
    }
    m_subRubricVisible = false;
    // Without sub-rubrics skyrius2 becomes 0, written only if it differs, and focus moves to the
    // text.
    put(QStringLiteral("skyrius2"), 0);
    return Focus::Text;
}

void DetailWindowLogic::framedClicked(const QString& column)
{
    Dataset& detail = m_rules.dm().UdetaleTB;
    if (!hasDetail(detail))
        return;
    // Acts only when both iremintas and iremintasjuodai are 1 after the click: the box just
    // clicked wins. Clicking iremintasjuodai clears iremintas; clicking iremintas or
    // iremintasdarbo clears iremintasjuodai. Any other column still puts the detail into edit but
    // changes no value.
    const bool framed = eq(number(detail, QStringLiteral("iremintas")), 1);
    const bool marked = eq(number(detail, QStringLiteral("iremintasjuodai")), 1);
    if (!framed || !marked)
        return;
    ensureEdit(detail);
    if (column == QLatin1String("iremintasjuodai"))
        detail.setValue(QStringLiteral("iremintas"), 0);
    else if (column == QLatin1String("iremintas") || column == QLatin1String("iremintasdarbo"))
        detail.setValue(QStringLiteral("iremintasjuodai"), 0);
}

QString DetailWindowLogic::nextQuote()
{
    // The first call after a reset gives the opening mark, the next the closing one, and so on;
    // opening and resetQuotes restart at the opening mark.
    const QString mark = m_openQuote ? kOpenQuote : kCloseQuote;
    m_openQuote = !m_openQuote;
    return mark;
}

void DetailWindowLogic::appendQuotes()
{
    Dataset& detail = m_rules.dm().UdetaleTB;
    if (!hasDetail(detail))
        return;
    ensureEdit(detail);
    const QVariant v = detail.value(QStringLiteral("skelbimas"));
    // A null text counts as empty, giving " „“"; the nextQuote toggle is left unchanged.
    detail.setValue(QStringLiteral("skelbimas"), (v.isNull() ? QString() : v.toString()) + QStringLiteral(" ") + kOpenQuote + kCloseQuote);
}

void DetailWindowLogic::serviceQuantityEntered()
{
    Dataset& detail = m_rules.dm().UdetaleTB;
    // Only a count of exactly 0 is raised to 1; any other count is kept.
    if (!hasDetail(detail) || !eq(number(detail, QStringLiteral("parodymu_sk")), 0))
        return;
    ensureEdit(detail);
    detail.setValue(QStringLiteral("parodymu_sk"), 1);
}

void DetailWindowLogic::attachments()
{
    Dataset& detail = m_rules.dm().UdetaleTB;
    if (!hasDetail(detail))
        return;
    // A new detail that already has a place is posted first so it can get an id. If it is still
    // being inserted, has no id, or no attachedDocuments callback is set, nothing more happens.
    if (detail.state() == Dataset::State::Insert && !text(detail, QStringLiteral("vieta")).isEmpty())
        detail.post();
    if (detail.state() == Dataset::State::Insert || detail.isNull(QStringLiteral("id")) || !m_seams.attachedDocuments)
        return;
    const std::optional<int> count = m_seams.attachedDocuments(1, detail.value(QStringLiteral("id")).toLongLong());
    // Only a positive count is written into priedai_yra, and the layout note fills reklama only
    // when it is empty.
    if (!count || *count <= 0)
        return;
    ensureEdit(detail);
    detail.setValue(QStringLiteral("priedai_yra"), *count);
    if (text(detail, QStringLiteral("reklama")).isEmpty())
        detail.setValue(QStringLiteral("reklama"), kLayoutAttached);
}

bool DetailWindowLogic::fixDates(QList<QDate> selected)
{
    // Sorting here gives DetailDates the dates in date order, whatever order they were picked in;
    // a new DetailDates is built for each call.
    std::sort(selected.begin(), selected.end());
    return DetailDates(m_rules).fixDates(selected);
}

bool DetailWindowLogic::close()
{
    Dataset& detail = m_rules.dm().UdetaleTB;
    // With nothing pending the window may close at once. Yes to the question cancels the edits; No
    // tries to post them.
    if (!detail.isEditing())
        return true;
    if (m_rules.dialogs().confirm(kUnsavedQuestion)) {
        detail.cancel();
        return true;
    }
    try {
        detail.post();
    } catch (const Abort&) {
        return false; // refused after its own message: the detail stays in the window
    } catch (const DbError& e) {
        m_rules.dialogs().error(generalErrorText(e.text()));
        return false;
    }
    // If post returns and the detail is still being edited, the window stays open.
    return !detail.isEditing();
}

QStringList DetailWindowLogic::monthNames()
{
    // Twelve names in calendar order; index 0 is the first month.
    return {QStringLiteral("Sausis"), QStringLiteral("Vasaris"), QStringLiteral("Kovas"), QStringLiteral("Balandis"),
            QStringLiteral("Gegužė"), QStringLiteral("Birželis"), QStringLiteral("Liepa"), QStringLiteral("Rugpjūtis"),
            QStringLiteral("Rugsėjis"), QStringLiteral("Spalis"), QStringLiteral("Lapkritis"), QStringLiteral("Gruodis")};
}

} // namespace qav
