#pragma once
#include "ui/report/RowSource.h"
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qav::report {

class Report;

// Band kinds in the order a page is built: the page header on every page, the title on
// the first, the column header above the first row band of every page, group headers,
// detail bands (all detail bands of one row stay together), group footers, the summary
// after the last row, and the page footer at the bottom of every page.
enum class BandKind { PageHeader, Title, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

// What an element's value or a band's hook sees: the row being printed, the rows an
// aggregate covers (a group's rows in its header and footer, all rows elsewhere) and,
// in page headers and footers, the page number and the page count.
class Context {
public:
    const Report* report = nullptr;
    const RowSource* source = nullptr;
    int row = -1;        // current row, -1 when none
    int rangeFirst = 0;  // rows of the aggregate scope: [rangeFirst, rangeLast]
    int rangeLast = -1;
    int page = 0;        // 1-based in page headers and footers
    int pageCount = 0;

    // Value of a field of the current row; null without a row or field.
    QVariant value(const QString& field) const;
    // 1-based number of the current row in the report and in its innermost group.
    int rowNumber() const { return row + 1; }
    int groupRowNumber() const { return row - rangeFirst + 1; }
    // Sums skip nulls and values that are not numbers; count is the scope's row count.
    double sum(const QString& field) const;
    double sum(const std::function<QVariant(const Context&)>& fn) const;
    int count() const { return rangeLast >= rangeFirst ? rangeLast - rangeFirst + 1 : 0; }
    // The same context moved to another row of the source.
    Context atRow(int r) const;
};

using ValueFn = std::function<QVariant(const Context&)>;

struct FontStyle {
    QString family;       // empty: the report's family
    double pointSize = 0; // 0: the report's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// One thing printed in a band. Geometry is in millimetres from the band's top-left
// corner (the left page margin).
class Element {
public:
    enum class Kind { Text, RichText, Image, Line, Frame };

    Kind kind = Kind::Text;
    QRectF rect;
    // Text: the static text, or the field of the current row, or a computed value.
    QString text;
    QString field;
    ValueFn value;
    QString mask;            // display mask for numbers ("#,##0.00")
    QStringList blankTexts;  // a printed text equal to one of these prints empty
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    FontStyle font;
    QColor color = Qt::black;
    bool wrap = false;       // break long text into lines inside the width
    bool stretch = false;    // grow downward to fit the whole text (the band grows too)
    bool shrink = false;     // one line: a text wider than the box prints smaller to fit
    // Image: stretched to the rect.
    QImage image;
    // Line (from the rect's top-left to its bottom-right) and frame border width.
    double penWidth = 0.2;
    // The element follows the band's bottom when the band stretches: a frame or a
    // vertical line reaches down to it, a horizontal line moves to it.
    bool fillBand = false;

    Element& bold(bool on = true) { font.bold = on; return *this; }
    Element& italic(bool on = true) { font.italic = on; return *this; }
    Element& underline(bool on = true) { font.underline = on; return *this; }
    Element& size(double pt) { font.pointSize = pt; return *this; }
    Element& family(const QString& f) { font.family = f; return *this; }
    Element& alignRight() { align = Qt::AlignRight | (align & Qt::AlignVertical_Mask); return *this; }
    Element& alignCenter() { align = Qt::AlignHCenter | (align & Qt::AlignVertical_Mask); return *this; }
    Element& alignVCenter() { align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter; return *this; }
    Element& alignBottom() { align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignBottom; return *this; }
    Element& withMask(const QString& m) { mask = m; return *this; }
    Element& blankWhen(const QStringList& texts) { blankTexts = texts; return *this; }
    Element& wrapped(bool on = true) { wrap = on; return *this; }
    Element& stretching(bool on = true) { stretch = on; wrap = wrap || on; return *this; }
    Element& shrinking(bool on = true) { shrink = on; return *this; }
    Element& pen(double mm) { penWidth = mm; return *this; }
    Element& toBandBottom(bool on = true) { fillBand = on; return *this; }

    // The text this element prints in a context (value, mask, blanking applied).
    QString displayText(const Context& ctx) const;
};

class Band {
public:
    Band(BandKind kind, double heightMm, int group)
        : keepWithNext(kind == BandKind::ColumnHeader || kind == BandKind::GroupHeader), m_kind(kind), m_height(heightMm), m_group(group)
    {
    }

    BandKind kind() const { return m_kind; }
    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }
    int group() const { return m_group; }
    const std::deque<Element>& elements() const { return m_elements; }

    // A band is printed only when this says so (unset: always).
    std::function<bool(const Context&)> printIf;
    // Called each time the band is laid out for printing, before its elements are read.
    std::function<void(const Context&)> onPrint;
    // Keep this band on one page with the band that follows (set for column and group
    // headers, so that a header never ends a page alone).
    bool keepWithNext = false;
    // Keep this band on one page with the band before it (a totals band under its lines).
    bool keepWithPrevious = false;

    Element& text(const QRectF& r, const QString& text);
    Element& field(const QRectF& r, const QString& field);
    Element& expr(const QRectF& r, ValueFn fn);
    Element& sum(const QRectF& r, const QString& field);
    Element& count(const QRectF& r);
    Element& richText(const QRectF& r, const QString& textOrHtml);
    Element& image(const QRectF& r, const QImage& img);
    Element& line(double x1, double y1, double x2, double y2, double penMm = 0.2);
    Element& frame(const QRectF& r, double penMm = 0.2);

private:
    Element& add(Element e);
    BandKind m_kind;
    double m_height;
    int m_group;
    std::deque<Element> m_elements;
};

// A banded report: page setup, a row source, groups and bands. Build it, then lay it
// out (ReportLayout) and paint the pages (ReportPainter).
class Report {
public:
    Report();

    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm
    QString fontFamily;                // set from reportFontFamily()
    double fontSize = 8;

    // Called by whoever sends the report to a printer (never on preview).
    std::function<void()> afterPrint;

    void setSource(std::shared_ptr<const RowSource> source) { m_source = std::move(source); }
    const RowSource* source() const { return m_source.get(); }

    // Groups nest in the order they are added (outer first). A group starts a new run of
    // rows whenever its key changes from one row to the next.
    int addGroup(const QString& field);
    int addGroup(ValueFn key);
    int groupCount() const { return int(m_groups.size()); }
    QVariant groupKey(int group, const Context& ctx) const;

    // Bands of one kind print in the order they were added.
    Band& addBand(BandKind kind, double heightMm, int group = -1);
    const std::deque<Band>& bands() const { return m_bands; }

    // A4 in the report's orientation, in millimetres.
    QSizeF pageSizeMm() const;
    double bodyWidthMm() const { return pageSizeMm().width() - margins.left() - margins.right(); }
    QPageLayout pageLayout() const;
    QFont makeFont(const FontStyle& style) const;

private:
    std::shared_ptr<const RowSource> m_source;
    std::vector<ValueFn> m_groups;
    std::deque<Band> m_bands;
};

// The family reports print in: DejaVu Sans (it has the Lithuanian letters), loaded from
// the system fonts when fontconfig does not know it; the application font otherwise.
QString reportFontFamily();

} // namespace qav::report
