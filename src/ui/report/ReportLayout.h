#pragma once
#include "ui/report/Report.h"
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QTextDocument;

namespace qav::report {

// One thing to paint, placed on its page in millimetres from the paper's corner.
struct PageItem {
    enum class Kind { Text, RichText, Image, Line, Frame };
    Kind kind = Kind::Text;
    QRectF rect;          // text: one line's box; line: from topLeft to bottomRight
    QString text;         // one line of text; rich text: its plain text
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
    std::shared_ptr<QTextDocument> document; // rich text, laid out at layoutDpi()
    QImage image;
    double penWidth = 0.2;
};

struct LaidOutPage {
    std::vector<PageItem> items;
};

// A report laid out into pages. The layout is measured once, independent of the device
// it is painted on: text is broken into lines here and painted line by line.
class ReportPages {
public:
    std::vector<LaidOutPage> pages;
    QPageLayout pageLayout;
    QString title;
    // Texts that did not fit their element (single-line text wider than its box, or
    // lines beyond a fixed-height box). A correct layout leaves this empty.
    QStringList clippedTexts;

    int pageCount() const { return int(pages.size()); }
    // The text of a page, lines in reading order (top to bottom, left to right).
    QString pageText(int page) const;
    QString text() const;
    // Items whose text equals `text` (tests of positions and alignment).
    std::vector<const PageItem*> find(const QString& text) const;
    std::vector<std::pair<int, const PageItem*>> findWithPage(const QString& text) const;
};

// Resolution the layout measures text at (dots per inch).
constexpr double layoutDpi() { return 1200.0; }

// Lays the report out: runs the band hooks and element values over the rows.
ReportPages layoutReport(const Report& report);

} // namespace qav::report
