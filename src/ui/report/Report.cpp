/*
 * Implements the report model: Context's field lookups and aggregates over a row range, Element's
 * conversion of a value to printed text, Band's builders that append elements, and Report's
 * groups, bands, page geometry and fonts. Aggregates read the source row by row from rangeFirst to
 * rangeLast, so the same element gives a group's totals in a group band and the report's totals
 * elsewhere, depending on the context it is printed with. Bands keep elements, and the report
 * keeps bands, in deques, so the references the builders return stay valid while more are added
 * and callers can chain setters on them.
 */
#include "ui/report/Report.h"
#include "data/Format.h"
#include <QDateTime>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSize>
#include <QtDebug>
#include <cmath>

namespace qav::report {

namespace {

// Wraps numberFromValue so callers test and read in one step; out is left untouched when the value
// is not a number.
bool readNumber(const QVariant& v, double& out)
{
    const std::optional<double> d = numberFromValue(v);
    if (d)
        out = *d;
    return d.has_value();
}

} // namespace

QVariant Context::value(const QString& field) const
{
    // Without a source or a current row (row -1, as in a title over an empty source) every field
    // reads as null.
    if (!source || row < 0)
        return {};
    return source->value(row, field);
}

double Context::sum(const QString& field) const
{
    if (!source)
        return 0;
    // An unknown field sums to 0 rather than failing.
    const int c = source->columnIndex(field);
    if (c < 0)
        return 0;
    double total = 0;
    // The range is inclusive; when rangeLast is below rangeFirst (0 to -1 for an empty source)
    // nothing is added and the sum is 0.
    for (int r = rangeFirst; r <= rangeLast; ++r) {
        double v;
        if (readNumber(source->value(r, c), v))
            total += v;
    }
    return total;
}

double Context::sum(const std::function<QVariant(const Context&)>& fn) const
{
    double total = 0;
    for (int r = rangeFirst; r <= rangeLast; ++r) {
        double v;
        // fn is called with a copy of this context moved to each row, so its value() calls read
        // that row; the range stays the same.
        if (readNumber(fn(atRow(r)), v))
            total += v;
    }
    return total;
}

Context Context::atRow(int r) const
{
    Context c = *this;
    c.row = r;
    return c;
}

QString Element::displayText(const Context& ctx) const
{
    QString s;
    // Static text is used only when neither a value function nor a field is set; a value function
    // wins over a field.
    if (!value && field.isEmpty()) {
        s = text;
    } else {
        const QVariant v = value ? value(ctx) : ctx.value(field);
        double number;
        if (v.isNull() || !v.isValid()) {
            s.clear();
        } else if (!mask.isEmpty() && readNumber(v, number)) {
            s = formatMask(number, mask);
        } else if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // A datetime at midnight prints as a date alone.
            s = dt.time() == QTime(0, 0) ? formatShortDate(dt.date()) : formatShortDateTime(dt);
        } else if (v.typeId() == QMetaType::QDate) {
            s = formatShortDate(v.toDate());
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            QLocale l;
            // Doubles use the current locale without grouping and with the shortest digits that
            // give back the same double, e.g. 1234.5 prints as "1234.5" or "1234,5".
            l.setNumberOptions(QLocale::OmitGroupSeparator);
            s = l.toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
        } else {
            s = v.toString();
        }
    }
    // Blanking compares the final text, so a masked result such as a zero amount can be listed to
    // print empty.
    if (!blankTexts.isEmpty() && blankTexts.contains(s))
        s.clear();
    return s;
}

Element& Band::add(Element e)
{
    // The returned reference points into the deque and stays valid as later elements are added.
    m_elements.push_back(std::move(e));
    return m_elements.back();
}

Element& Band::text(const QRectF& r, const QString& text)
{
    Element e;
    e.rect = r;
    e.text = text;
    return add(std::move(e));
}

Element& Band::field(const QRectF& r, const QString& field)
{
    Element e;
    e.rect = r;
    e.field = field;
    return add(std::move(e));
}

Element& Band::expr(const QRectF& r, ValueFn fn)
{
    Element e;
    e.rect = r;
    e.value = std::move(fn);
    return add(std::move(e));
}

Element& Band::sum(const QRectF& r, const QString& field)
{
    // The field is captured by value and summed in the context the band is printed with, so a
    // group band totals its group and other bands the whole report.
    return expr(r, [field](const Context& c) { return QVariant(c.sum(field)); });
}

Element& Band::count(const QRectF& r)
{
    return expr(r, [](const Context& c) { return QVariant(c.count()); });
}

Element& Band::richText(const QRectF& r, const QString& textOrHtml)
{
    Element e;
    e.kind = Element::Kind::RichText;
    e.rect = r;
    e.text = textOrHtml;
    // Rich text is always laid out wrapped to the rect's width.
    e.wrap = true;
    return add(std::move(e));
}

Element& Band::image(const QRectF& r, const QImage& img)
{
    Element e;
    e.kind = Element::Kind::Image;
    e.rect = r;
    e.image = img;
    return add(std::move(e));
}

Element& Band::line(double x1, double y1, double x2, double y2, double penMm)
{
    Element e;
    e.kind = Element::Kind::Line;
    // The rect goes from the first point to the second without normalising, so a line drawn upward
    // or leftward has a negative height or width.
    e.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    e.penWidth = penMm;
    return add(std::move(e));
}

Element& Band::frame(const QRectF& r, double penMm)
{
    Element e;
    e.kind = Element::Kind::Frame;
    e.rect = r;
    e.penWidth = penMm;
    return add(std::move(e));
}

Report::Report() : fontFamily(reportFontFamily()) {}

int Report::addGroup(const QString& field)
{
    // A field group is a key function that reads the field of the context's current row.
    return addGroup([field](const Context& c) { return c.value(field); });
}

int Report::addGroup(ValueFn key)
{
    m_groups.push_back(std::move(key));
    // The returned index is the group's level (0 outermost), which addBand takes as its group
    // argument.
    return int(m_groups.size()) - 1;
}

QVariant Report::groupKey(int group, const Context& ctx) const
{
    // group must be a level returned by addGroup.
    return m_groups[size_t(group)](ctx);
}

Band& Report::addBand(BandKind kind, double heightMm, int group)
{
    m_bands.emplace_back(kind, heightMm, group);
    return m_bands.back();
}

QSizeF Report::pageSizeMm() const
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    // Landscape swaps the A4 width and height.
    return orientation == QPageLayout::Landscape ? a4.transposed() : a4;
}

QPageLayout Report::pageLayout() const
{
    // The page layout has zero margins; the report's own margins are added by the layout when it
    // places items.
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QFont Report::makeFont(const FontStyle& style) const
{
    // An empty family or a size of 0 or less falls back to the report's family and size.
    QFont f(style.family.isEmpty() ? fontFamily : style.family);
    f.setPointSizeF(style.pointSize > 0 ? style.pointSize : fontSize);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    // Metrics measured once must hold on every device: no hinting.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString reportFontFamily()
{
    // Resolved once per process; later calls return the cached family.
    static const QString family = [] {
        const QString wanted = QStringLiteral("DejaVu Sans");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        // When the family is unknown, the four DejaVu Sans styles are registered from this system
        // directory and the check is repeated.
        const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"})
            QFontDatabase::addApplicationFont(dir + QLatin1String(file));
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        qWarning("Reports: font \"DejaVu Sans\" not found (package fonts-dejavu-core); using the application font, "
                 "Lithuanian letters may not print");
        return QGuiApplication::font().family();
    }();
    return family;
}

} // namespace qav::report
