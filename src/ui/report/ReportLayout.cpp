/*
 * Turns a Report into ReportPages: items per page, positioned in millimetres. Layouter::run
 * computes each row's group runs, lays out the title, group headers, detail rows, group footers
 * and summary into Units with their heights, and paginate places those units down the pages,
 * starting new pages, repeating the column header and cutting oversized units between item edges.
 * Page headers and footers are laid out last, once the page count is known, into space reserved
 * from their designed heights. All text is measured on one image at the layout resolution, so the
 * result does not depend on the screen or printer, and texts that do not fit their box are listed
 * in clippedTexts.
 */
#include "ui/report/ReportLayout.h"
#include "ui/report/RichText.h"
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qav::report {

namespace {

constexpr double kMmPerInch = 25.4;
// Tolerance for comparing millimetre positions, so rounding in font metrics does not cause extra
// clipping or page breaks.
constexpr double kEps = 0.01; // mm
constexpr double kMinShrinkPt = 4; // smallest size a shrinking text takes

// The device text is measured on: an image at the layout resolution.
QPaintDevice* measureDevice()
{
    // A 1x1 image; only its resolution matters. The dots per metre are the dpi divided by 0.0254,
    // e.g. a 600 dpi layout gives 23622.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dpm = int(std::lround(layoutDpi() / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

// Millimetres to dots at the layout dpi and back, with 25.4 mm per inch.
double toDots(double mm) { return mm * layoutDpi() / kMmPerInch; }
double toMm(double dots) { return dots * kMmPerInch / layoutDpi(); }

// A band laid out: its height and its items, y relative to the band's top.
struct LaidBand {
    double height = 0;
    std::vector<PageItem> items;
};

// A run of bands placed as one piece; keepWithNext chains it to the following unit.
struct Unit {
    LaidBand band;
    // Set for group headers, footers and detail rows; paginate puts the column header before such
    // a unit on a page that has none yet.
    bool needsColumnHeader = false;
    bool keepWithNext = false;
};

QStringList splitParagraphs(const QString& text)
{
    QString t = text;
    // CRLF is replaced first so it becomes one break, not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

class Layouter {
public:
    Layouter(const Report& r, ReportPages& out) : m_report(r), m_out(out) {}

    LaidBand layoutBand(const Band& band, const Context& ctx);
    void run();

private:
    double layoutText(const Element& e, const Context& ctx, std::vector<PageItem>& items);
    double layoutRichText(const Element& e, std::vector<PageItem>& items);
    void paginate(std::vector<Unit>& units, const LaidBand& columnHeader, bool hasColumnHeader);
    void addPageBands();

    const Report& m_report;
    ReportPages& m_out;
    // Sums of the page header and footer bands' designed heights, taken in run before paginate;
    // growth of those bands is not reserved.
    double m_headerReserve = 0;
    double m_footerReserve = 0;
};

double Layouter::layoutText(const Element& e, const Context& ctx, std::vector<PageItem>& items)
{
    const QString text = e.displayText(ctx);
    // Empty text gives no items and keeps the designed height, even for a stretching element.
    if (text.isEmpty())
        return e.rect.height();
    QFont font = m_report.makeFont(e.font);
    const QFontMetricsF fm(font, measureDevice());
    // Wrapped lines step by the line spacing including leading; unwrapped text uses the font
    // height.
    const double lineMm = toMm(e.wrap ? fm.lineSpacing() : fm.height());
    const double widthDots = toDots(e.rect.width());

    // a shrinking text too wide for its box takes a smaller size, on the same baseline
    double baselineShift = 0;
    if (e.shrink && !e.wrap) {
        auto widest = [&](const QFontMetricsF& m) {
            double w = 0;
            for (const QString& para : splitParagraphs(text))
                w = std::max(w, m.horizontalAdvance(para));
            return w;
        };
        const double wide = widest(fm);
        // The size is first scaled by width and rounded down to 0.1 pt, then lowered by 0.1 pt
        // until the widest paragraph fits or 4 pt is reached. Example: 10 pt text 50 mm wide in a
        // 40 mm box starts at 8.0 pt.
        if (wide > widthDots + toDots(kEps)) {
            double pt = std::max(kMinShrinkPt, std::floor(font.pointSizeF() * widthDots / wide * 10) / 10);
            QFont smaller = font;
            smaller.setPointSizeF(pt);
            while (pt > kMinShrinkPt && widest(QFontMetricsF(smaller, measureDevice())) > widthDots + toDots(kEps)) {
                pt = std::max(kMinShrinkPt, pt - 0.1);
                smaller.setPointSizeF(pt);
            }
            // A smaller font has a smaller ascent, so the text moves down by the difference to
            // keep the original baseline, and the item is made that much shorter.
            baselineShift = toMm(fm.ascent() - QFontMetricsF(smaller, measureDevice()).ascent());
            font = smaller;
        }
    }
    const QFontMetricsF fitted(font, measureDevice());

    QStringList lines;
    bool clipped = false;
    for (const QString& para : splitParagraphs(text)) {
        if (!e.wrap) {
            // An unwrapped paragraph wider than the box is kept whole and recorded as clipped.
            if (fitted.horizontalAdvance(para) > widthDots + toDots(kEps))
                clipped = true;
            lines << para;
            continue;
        }
        // An empty paragraph still takes a line so blank lines stay.
        if (para.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout tl(para, font, measureDevice());
        QTextOption opt;
        // Breaks at word boundaries, or inside a word that is wider than the box.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(widthDots);
            QString piece = para.mid(line.textStart(), line.textLength());
            // Spaces left at the end of a broken line are dropped so right and centred lines line
            // up.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines << piece;
        }
        tl.endLayout();
    }

    double height = e.rect.height();
    const double block = lineMm * lines.size();
    // A stretching text grows to all its lines. Otherwise, when several lines overflow, only whole
    // lines that fit are kept, at least one: an 8 mm box with 3.5 mm lines keeps 2 of 4. A single
    // line is never cut.
    if (e.stretch) {
        height = std::max(height, block);
    } else if (block > height + kEps && lines.size() > 1) {
        const int fit = std::max(1, int(std::floor((height + kEps) / lineMm)));
        if (fit < lines.size()) {
            lines = lines.mid(0, fit);
            clipped = true;
        }
    }
    if (clipped)
        m_out.clippedTexts << text;

    const double used = lineMm * lines.size();
    double y = e.rect.top();
    // Vertical alignment uses the final height, so a stretched block that fills it starts at the
    // top.
    if (e.align & Qt::AlignBottom)
        y += height - used;
    else if (e.align & Qt::AlignVCenter)
        y += (height - used) / 2;
    for (const QString& l : lines) {
        // Empty lines move y down without adding an item.
        if (!l.isEmpty()) {
            PageItem it;
            it.kind = PageItem::Kind::Text;
            it.rect = QRectF(e.rect.left(), y + baselineShift, e.rect.width(), lineMm - baselineShift);
            it.text = l;
            it.font = font;
            it.color = e.color;
            it.align = e.align & Qt::AlignHorizontal_Mask;
            items.push_back(std::move(it));
        }
        y += lineMm;
    }
    return height;
}

double Layouter::layoutRichText(const Element& e, std::vector<PageItem>& items)
{
    if (e.text.trimmed().isEmpty())
        return e.rect.height();
    auto doc = std::make_shared<QTextDocument>();
    // Measured on the same device as plain text; a zero document margin puts the content at the
    // rect's corner.
    doc->documentLayout()->setPaintDevice(measureDevice());
    doc->setDefaultFont(m_report.makeFont(e.font));
    doc->setDocumentMargin(0);
    setRichText(*doc, e.text);
    doc->setTextWidth(toDots(e.rect.width()));
    const double docHeight = toMm(doc->size().height());
    double height = e.rect.height();
    if (e.stretch)
        height = std::max(height, docHeight);
    else if (docHeight > height + kEps)
        m_out.clippedTexts << doc->toPlainText();
    PageItem it;
    it.kind = PageItem::Kind::RichText;
    it.rect = QRectF(e.rect.left(), e.rect.top(), e.rect.width(), e.stretch ? docHeight : height);
    it.text = doc->toPlainText();
    // The laid-out document goes with the item and is shared by its copies.
    it.document = std::move(doc);
    items.push_back(std::move(it));
    return height;
}

LaidBand Layouter::layoutBand(const Band& band, const Context& ctx)
{
    LaidBand out;
    if (band.onPrint)
        band.onPrint(ctx);
    double height = band.height();
    struct Fill {
        size_t item;
        double top;
    };
    std::vector<Fill> fills;
    // A stretching text that grew pushes down what lies under it (below its box and
    // across its width), so that a two-line name never runs into the line printed below.
    struct Grown {
        QRectF box;   // as laid out, after its own push
        double growth;
    };
    std::vector<Grown> grown;
    // An element is pushed down by the largest growth of any grown element whose original bottom
    // is at or above its top and which overlaps it horizontally. Example: a name at 2 mm, 4 mm
    // high, grows to 8 mm (growth 4); a line at 7 mm across it moves to 11 mm.
    auto pushFor = [&](const QRectF& r) {
        double push = 0;
        for (const Grown& g : grown)
            if (r.top() >= g.box.top() + g.box.height() - g.growth - kEps && r.left() < g.box.right() - kEps
                && r.right() > g.box.left() + kEps)
                push = std::max(push, g.growth);
        return push;
    };
    // laid out top to bottom, so that whatever pushes comes first; painted in the band's
    // own order (ties and the stacking of the elements stay as designed)
    const std::deque<Element>& elements = band.elements();
    std::vector<size_t> order(elements.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorted by top so each grown element is known before anything under it; stable, so equal tops
    // keep the band's order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return elements[a].rect.top() < elements[b].rect.top(); });
    std::vector<std::vector<PageItem>> itemsOf(elements.size());
    std::vector<std::pair<size_t, size_t>> fillAt; // element, its item
    for (const size_t index : order) {
        // The element is copied so its rect can be moved without changing the band; e refers to
        // the moved copy.
        Element moved = elements[index];
        const Element& e = moved;
        std::vector<PageItem>& items = itemsOf[index];
        // fillBand elements are not pushed; their bottom is set to the final band height further
        // down.
        const double push = e.fillBand ? 0 : pushFor(e.rect);
        moved.rect.translate(0, push);
        if (push > 0) // what was under the pushed element stays under it
            height = std::max(height, band.height() + push);
        double h = e.rect.height();
        switch (e.kind) {
        case Element::Kind::Text:
            h = layoutText(e, ctx, items);
            break;
        case Element::Kind::RichText:
            h = layoutRichText(e, items);
            break;
        case Element::Kind::Image:
            if (!e.image.isNull()) {
                PageItem it;
                it.kind = PageItem::Kind::Image;
                it.rect = e.rect;
                it.image = e.image;
                items.push_back(std::move(it));
            }
            break;
        case Element::Kind::Line:
        case Element::Kind::Frame: {
            PageItem it;
            it.kind = e.kind == Element::Kind::Line ? PageItem::Kind::Line : PageItem::Kind::Frame;
            it.rect = e.rect;
            it.penWidth = e.penWidth;
            it.color = e.color;
            if (e.fillBand)
                fillAt.emplace_back(index, items.size());
            items.push_back(std::move(it));
            // A line or frame adds its lower edge to the band height, max covering one drawn
            // upward; a fillBand one adds nothing so it cannot hold the band open.
            h = e.fillBand ? 0 : std::max(e.rect.top(), e.rect.bottom()) - e.rect.top();
            break;
        }
        }
        // The band grows by the element's growth from the larger of the pushed band height and the
        // element's bottom, so space designed under it is kept. Example: band 10 mm, element 2 to
        // 6 mm grows to 10 mm: the band becomes 14 mm.
        if (e.stretch && h > e.rect.height() + kEps) {
            grown.push_back({QRectF(e.rect.left(), e.rect.top(), e.rect.width(), h), h - e.rect.height()});
            // the band grows by what the element grew: the space under it stays
            height = std::max(height, std::max(band.height() + push, e.rect.bottom()) + h - e.rect.height());
        } else {
            height = std::max(height, e.rect.top() + h);
        }
    }
    // Items are gathered back in element order so painting stacks them as designed; firstItem maps
    // each element to where its items begin.
    std::vector<size_t> firstItem(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        firstItem[i] = out.items.size();
        for (PageItem& it : itemsOf[i])
            out.items.push_back(std::move(it));
    }
    for (const auto& [element, item] : fillAt)
        fills.push_back({firstItem[element] + item, 0});
    for (const Fill& f : fills) {
        QRectF& r = out.items[f.item].rect;
        // A horizontal fillBand line moves to the band's bottom; a vertical or slanted line and a
        // frame get their bottom set there.
        if (out.items[f.item].kind == PageItem::Kind::Line && r.top() == r.bottom())
            r.moveTop(height); // a rule under the band
        else
            r.setBottom(height);
    }
    out.height = height;
    return out;
}

// Copies each item shifted by (dx, dy); used to stack bands and to place them on pages.
void appendItems(std::vector<PageItem>& to, const std::vector<PageItem>& from, double dx, double dy)
{
    for (PageItem it : from) {
        it.rect.translate(dx, dy);
        to.push_back(std::move(it));
    }
}

void Layouter::run()
{
    const RowSource* src = m_report.source();
    const int rows = src ? src->rowCount() : 0;
    const int groups = m_report.groupCount();

    Context all;
    all.report = &m_report;
    all.source = src;
    all.rangeFirst = 0;
    all.rangeLast = rows - 1;

    // Bands of a kind in the order added; group -1 takes bands of every group.
    auto bandsOf = [&](BandKind k, int group = -1) {
        std::vector<const Band*> v;
        for (const Band& b : m_report.bands())
            if (b.kind() == k && (group < 0 || b.group() == group))
                v.push_back(&b);
        return v;
    };
    auto printable = [](const Band& b, const Context& c) { return !b.printIf || b.printIf(c); };

    for (const Band* b : bandsOf(BandKind::PageHeader))
        m_headerReserve += b->height();
    for (const Band* b : bandsOf(BandKind::PageFooter))
        m_footerReserve += b->height();

    // group runs: start[g][r] is the first row of the level-g group holding row r
    std::vector<std::vector<int>> start(size_t(groups), std::vector<int>(size_t(rows), 0));
    std::vector<std::vector<int>> end(size_t(groups), std::vector<int>(size_t(rows), rows - 1));
    // Example with groups A and B and keys (1,x), (1,y), (2,y): firstChanged is 0, 1, 0; starts at
    // level B are 0, 1, 2 and at level A 0, 0, 2. A change at an outer level restarts every inner
    // level, even with an equal inner key.
    std::vector<int> firstChanged(size_t(rows), 0); // outermost level starting at row r; groups = none
    {
        std::vector<QVariant> prev(static_cast<size_t>(groups));
        for (int r = 0; r < rows; ++r) {
            const Context c = all.atRow(r);
            // Row 0 starts every level; later rows start at the first level whose key differs, or
            // none (groups).
            int changed = r == 0 ? 0 : groups;
            for (int g = 0; g < groups; ++g) {
                const QVariant k = m_report.groupKey(g, c);
                if (r > 0 && changed == groups && k != prev[size_t(g)])
                    changed = g;
                prev[size_t(g)] = k;
            }
            firstChanged[size_t(r)] = changed;
            for (int g = 0; g < groups; ++g)
                start[size_t(g)][size_t(r)] = (g >= changed) ? r : start[size_t(g)][size_t(r - 1)];
        }
        // Worked backward: a row's run ends at the last row before one that starts a new run at
        // that level.
        for (int g = 0; g < groups; ++g)
            for (int r = rows - 1; r >= 0; --r)
                end[size_t(g)][size_t(r)] = (r + 1 < rows && start[size_t(g)][size_t(r + 1)] == start[size_t(g)][size_t(r)])
                    ? end[size_t(g)][size_t(r + 1)]
                    : r;
    }

    std::vector<Unit> units;
    // A band whose printIf fails leaves no unit. keepWithPrevious sets keepWithNext on the unit
    // before; with no earlier unit it has no effect.
    auto addUnit = [&](const Band& b, const Context& c, bool tableBand) {
        if (!printable(b, c))
            return;
        Unit u;
        u.band = layoutBand(b, c);
        u.needsColumnHeader = tableBand;
        u.keepWithNext = b.keepWithNext;
        if (b.keepWithPrevious && !units.empty())
            units.back().keepWithNext = true;
        units.push_back(std::move(u));
    };

    Context titleCtx = all;
    // Titles see the first row, or none, and the whole report range.
    titleCtx.row = rows > 0 ? 0 : -1;
    for (const Band* b : bandsOf(BandKind::Title))
        addUnit(*b, titleCtx, false);

    const std::vector<const Band*> details = bandsOf(BandKind::Detail);
    auto groupCtx = [&](int g, int r) {
        Context c = all.atRow(r);
        c.rangeFirst = start[size_t(g)][size_t(r)];
        c.rangeLast = end[size_t(g)][size_t(r)];
        return c;
    };
    for (int r = 0; r < rows; ++r) {
        const int changed = firstChanged[size_t(r)];
        // Footers close the previous row's groups innermost first, for every level from the one
        // that changed inward, with that group's range.
        if (r > 0)
            for (int g = groups - 1; g >= changed; --g)
                for (const Band* b : bandsOf(BandKind::GroupFooter, g))
                    addUnit(*b, groupCtx(g, r - 1), true);
        for (int g = changed; g < groups; ++g)
            for (const Band* b : bandsOf(BandKind::GroupHeader, g))
                addUnit(*b, groupCtx(g, r), true);
        // all detail bands of a row stay together
        Context c = groups > 0 ? groupCtx(groups - 1, r) : all.atRow(r);
        Unit row;
        row.needsColumnHeader = true;
        bool any = false;
        for (const Band* b : details) {
            if (!printable(*b, c))
                continue;
            LaidBand lb = layoutBand(*b, c);
            appendItems(row.band.items, lb.items, 0, row.band.height);
            row.band.height += lb.height;
            // A detail row's keepWithNext comes from the last detail band printed for it.
            row.keepWithNext = b->keepWithNext;
            any = true;
        }
        if (any)
            units.push_back(std::move(row));
    }
    // The last runs are closed after the final row.
    if (rows > 0)
        for (int g = groups - 1; g >= 0; --g)
            for (const Band* b : bandsOf(BandKind::GroupFooter, g))
                addUnit(*b, groupCtx(g, rows - 1), true);

    Context summaryCtx = all;
    summaryCtx.row = rows > 0 ? rows - 1 : -1;
    for (const Band* b : bandsOf(BandKind::Summary))
        addUnit(*b, summaryCtx, false);

    LaidBand columnHeader;
    const std::vector<const Band*> colBands = bandsOf(BandKind::ColumnHeader);
    // The column header is laid out once with the title context, so every page repeats the same
    // items and its fields show the first row.
    for (const Band* b : colBands) {
        if (!printable(*b, titleCtx))
            continue;
        LaidBand lb = layoutBand(*b, titleCtx);
        appendItems(columnHeader.items, lb.items, 0, columnHeader.height);
        columnHeader.height += lb.height;
    }
    paginate(units, columnHeader, !columnHeader.items.empty() || columnHeader.height > 0);
    addPageBands();
}

void Layouter::paginate(std::vector<Unit>& units, const LaidBand& columnHeader, bool hasColumnHeader)
{
    const QSizeF page = m_report.pageSizeMm();
    const double left = m_report.margins.left();
    const double bodyTop = m_report.margins.top() + m_headerReserve;
    const double bodyBottom = page.height() - m_report.margins.bottom() - m_footerReserve;

    // The first page always exists, so a report without rows still has one page.
    m_out.pages.emplace_back();
    double y = bodyTop;
    bool columnHeaderHere = false;
    auto newPage = [&] {
        m_out.pages.emplace_back();
        y = bodyTop;
        columnHeaderHere = false;
    };
    auto place = [&](const std::vector<PageItem>& items, double height) {
        appendItems(m_out.pages.back().items, items, left, y);
        y += height;
    };

    for (size_t i = 0; i < units.size(); ++i) {
        Unit& u = units[i];
        const bool wantHeader = hasColumnHeader && u.needsColumnHeader;
        // the height this unit needs together with the units it keeps with
        auto chainHeight = [&](bool headerHere) {
            double h = 0;
            bool headerPlaced = headerHere;
            for (size_t j = i; j < units.size(); ++j) {
                if (hasColumnHeader && units[j].needsColumnHeader && !headerPlaced) {
                    h += columnHeader.height;
                    headerPlaced = true;
                }
                h += units[j].band.height;
                if (!units[j].keepWithNext)
                    break;
            }
            return h;
        };
        // A new page starts only when the page already holds something, so a chain taller than a
        // page starts where it is instead of leaving an empty page.
        if (y > bodyTop + kEps && y + chainHeight(columnHeaderHere) > bodyBottom + kEps)
            newPage();
        if (wantHeader && !columnHeaderHere) {
            place(columnHeader.items, columnHeader.height);
            columnHeaderHere = true;
        }
        // a unit taller than what is left of an empty page is cut between its lines
        std::vector<PageItem> items = u.band.items;
        double height = u.band.height;
        while (y + height > bodyBottom + kEps) {
            const double room = bodyBottom - y;
            double cut = 0;
            std::vector<double> candidates;
            // A cut may fall at any item's top or bottom within the room left; the lowest that no
            // text, rich text or image crosses is taken. Lines and frames may cross and are cut
            // below.
            for (const PageItem& it : items) {
                candidates.push_back(it.rect.top());
                candidates.push_back(it.rect.bottom());
            }
            for (double c : candidates) {
                if (c <= cut || c > room + kEps)
                    continue;
                bool straddles = false;
                for (const PageItem& it : items)
                    if (it.kind != PageItem::Kind::Line && it.kind != PageItem::Kind::Frame && it.rect.top() < c - kEps
                        && it.rect.bottom() > c + kEps) {
                        straddles = true;
                        break;
                    }
                if (!straddles)
                    cut = c;
            }
            // Without a cut, a page holding more than the column header gives way to a new page
            // and the unit is tried again; on an otherwise empty page it is placed whole.
            if (cut <= kEps) {
                if (y > bodyTop + kEps + (columnHeaderHere ? columnHeader.height : 0)) {
                    newPage();
                    if (wantHeader) {
                        place(columnHeader.items, columnHeader.height);
                        columnHeaderHere = true;
                    }
                    continue;
                }
                break; // nothing fits even alone: print it over the margin
            }
            std::vector<PageItem> here, rest;
            for (PageItem it : items) {
                if (it.rect.top() < cut - kEps) {
                    if (it.rect.bottom() > cut)
                        it.rect.setBottom(cut); // a grid line or frame crossing the cut
                    here.push_back(std::move(it));
                } else {
                    // What lies below the cut moves up by it, to start at the top of the next
                    // page's body.
                    it.rect.translate(0, -cut);
                    rest.push_back(std::move(it));
                }
            }
            place(here, cut);
            newPage();
            if (wantHeader) {
                place(columnHeader.items, columnHeader.height);
                columnHeaderHere = true;
            }
            items = std::move(rest);
            height -= cut;
        }
        place(items, height);
    }
}

void Layouter::addPageBands()
{
    const QSizeF page = m_report.pageSizeMm();
    // Pagination is complete here, so every page can show the final page count.
    const int count = int(m_out.pages.size());
    Context c;
    c.report = &m_report;
    c.source = m_report.source();
    c.rangeFirst = 0;
    // Page bands see the whole report range and no current row.
    c.rangeLast = c.source ? c.source->rowCount() - 1 : -1;
    c.pageCount = count;
    for (int p = 0; p < count; ++p) {
        c.page = p + 1;
        // Headers stack down from the top margin; footers below start at the top of the reserved
        // footer area. Both are laid out per page so page numbers differ.
        double y = m_report.margins.top();
        for (const Band& b : m_report.bands()) {
            if (b.kind() != BandKind::PageHeader || (b.printIf && !b.printIf(c)))
                continue;
            const LaidBand lb = layoutBand(b, c);
            appendItems(m_out.pages[size_t(p)].items, lb.items, m_report.margins.left(), y);
            y += lb.height;
        }
        y = page.height() - m_report.margins.bottom() - m_footerReserve;
        for (const Band& b : m_report.bands()) {
            if (b.kind() != BandKind::PageFooter || (b.printIf && !b.printIf(c)))
                continue;
            const LaidBand lb = layoutBand(b, c);
            appendItems(m_out.pages[size_t(p)].items, lb.items, m_report.margins.left(), y);
            y += lb.height;
        }
    }
}

} // namespace

QString ReportPages::pageText(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    std::vector<const PageItem*> texts;
    for (const PageItem& it : pages[size_t(page)].items)
        if ((it.kind == PageItem::Kind::Text || it.kind == PageItem::Kind::RichText) && !it.text.isEmpty())
            texts.push_back(&it);
    // Reading order: tops more than 0.5 mm apart sort top to bottom, otherwise left to right;
    // stable, so ties keep item order.
    std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QString out;
    double lastTop = -1000;
    for (const PageItem* it : texts) {
        // A newline between items on different lines, a space between items on the same line.
        if (!out.isEmpty())
            out += std::abs(it->rect.top() - lastTop) > 0.5 ? u'\n' : u' ';
        out += it->text;
        lastTop = it->rect.top();
    }
    return out;
}

QString ReportPages::text() const
{
    QStringList all;
    for (int p = 0; p < pageCount(); ++p)
        all << pageText(p);
    // Pages are separated by form feeds.
    return all.join(u'\f');
}

std::vector<const PageItem*> ReportPages::find(const QString& text) const
{
    std::vector<const PageItem*> out;
    for (const auto& [p, it] : findWithPage(text))
        out.push_back(it);
    return out;
}

// Exact match on an item's text over all pages; the page index is 0-based.
std::vector<std::pair<int, const PageItem*>> ReportPages::findWithPage(const QString& text) const
{
    std::vector<std::pair<int, const PageItem*>> out;
    for (int p = 0; p < pageCount(); ++p)
        for (const PageItem& it : pages[size_t(p)].items)
            if (it.text == text)
                out.emplace_back(p, &it);
    return out;
}

ReportPages layoutReport(const Report& report)
{
    ReportPages out;
    out.pageLayout = report.pageLayout();
    out.title = report.title;
    // The layouter fills out directly; the pages are returned by value.
    Layouter(report, out).run();
    return out;
}

} // namespace qav::report
