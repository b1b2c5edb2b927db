/*
 * Exercises the report engine without a database: reports are built from TableSource rows and
 * bands of items, laid out by layoutReport into pages of positioned items, and checked through
 * page text, item rectangles in millimetres and the list of clipped texts. The tests cover page
 * breaking, repeated column headers, groups and aggregates, masks and blanking, stretching and
 * shrinking text, print conditions, RTF and HTML conversion, and PDF output read back by the
 * external pdftotext tool. The helpers in the anonymous namespace build numbered rows and pick out
 * body items by their text.
 */
#include "ui/report/Report.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportPainter.h"
#include "ui/report/RichText.h"
#include "ui/report/RowSource.h"
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace qav::report;

namespace {

// Text of a PDF as pdftotext reads it (empty when the tool is missing).
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Waits up to 60 s; a timeout, a non-zero exit or a tool that never starts yields an empty
    // string, so the PDF test's contains checks fail instead of hanging.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Row i, counted from 0, gets id i+1, suma 1.5*(i+1) and tekstas "Eilutė i+1"; with perGroup 4,
// rows 1–4 fall in G1 and row 5 in G2, and with perGroup 0 grupe is null.
std::shared_ptr<TableSource> rows(int n, int perGroup = 0)
{
    auto t = std::make_shared<TableSource>(QStringList{QStringLiteral("id"), QStringLiteral("grupe"), QStringLiteral("suma"),
                                                       QStringLiteral("tekstas")});
    for (int i = 0; i < n; ++i)
        t->addRow({i + 1, perGroup > 0 ? QVariant(QStringLiteral("G%1").arg(i / perGroup + 1)) : QVariant(), 1.5 * (i + 1),
                   QStringLiteral("Eilutė %1").arg(i + 1)});
    return t;
}

// The band an item came from, told by the text prefixes the tests print.
bool startsWith(const PageItem& it, const char* prefix)
{
    // Only Text items can match, so lines, frames and images never count as a band's output.
    return it.kind == PageItem::Kind::Text && it.text.startsWith(QString::fromUtf8(prefix));
}

// Body items of a page (between the page header and footer), top to bottom.
std::vector<const PageItem*> bodyItems(const LaidOutPage& page)
{
    std::vector<const PageItem*> v;
    // Drops every non-text item and every text starting with "Puslapis", which is the page footer
    // these tests print; a page header is kept.
    for (const PageItem& it : page.items)
        if (it.kind == PageItem::Kind::Text && !it.text.startsWith(QLatin1String("Puslapis")))
            v.push_back(&it);
    // stable_sort keeps items with the same top in their order within page.items.
    std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->rect.top() < b->rect.top(); });
    return v;
}

} // namespace

// 120 rows, each printed by two detail bands, must never be split across pages, and the column
// header must open every page.
TEST(ReportLayout, PageBreaksKeepRowsWholeAndRepeatTheColumnHeader)
{
    Report r;
    r.setSource(rows(120));
    r.addBand(BandKind::Title, 20).text(QRectF(0, 0, 100, 8), QStringLiteral("Ataskaita")).bold().size(14);
    r.addBand(BandKind::ColumnHeader, 6).text(QRectF(0, 1, 40, 4), QStringLiteral("Stulpeliai"));
    Band& d = r.addBand(BandKind::Detail, 5);
    d.field(QRectF(0, 0, 20, 4), QStringLiteral("tekstas"));
    Band& second = r.addBand(BandKind::Detail, 5);
    second.expr(QRectF(0, 0, 60, 4), [](const Context& c) { return QStringLiteral("Antra %1").arg(c.rowNumber()); });
    r.addBand(BandKind::PageFooter, 6).expr(QRectF(0, 1, 60, 4), [](const Context& c) {
        return QStringLiteral("Puslapis %1 iš %2").arg(c.page).arg(c.pageCount);
    });

    const ReportPages pages = layoutReport(r);
    // More than two pages guarantees at least one page that is neither first nor last.
    ASSERT_GT(pages.pageCount(), 2);
    EXPECT_TRUE(pages.clippedTexts.isEmpty());
    // The 297 mm page height less the bottom margin and the 6 mm page footer band; no body item
    // may reach below it.
    const double bottomLimit = 297 - r.margins.bottom() - 6;
    for (int p = 0; p < pages.pageCount(); ++p) {
        const auto body = bodyItems(pages.pages[size_t(p)]);
        ASSERT_FALSE(body.empty());
        // the column header opens every page (after the title on the first)
        const PageItem* first = body.front();
        // The title prints only once, so only the first page has it above the column header.
        if (p == 0) {
            EXPECT_EQ(first->text, QStringLiteral("Ataskaita"));
            EXPECT_EQ(body[1]->text, QStringLiteral("Stulpeliai"));
        } else {
            EXPECT_EQ(first->text, QStringLiteral("Stulpeliai")) << "page " << p + 1;
        }
        for (const PageItem* it : body)
            EXPECT_LE(it->rect.bottom(), bottomLimit + 0.01) << it->text.toStdString();
        // both lines of a row are on one page: each "Eilutė n" is followed by "Antra n"
        for (size_t i = 0; i < body.size(); ++i)
            if (startsWith(*body[i], "Eilutė")) {
                // An "Eilutė" line last on a page would mean the row's second band went to the
                // next page.
                ASSERT_LT(i + 1, body.size()) << "row split at the end of page " << p + 1;
                // mid(7) drops the seven characters of "Eilutė ", so "Eilutė 12" must be followed
                // by "Antra 12".
                EXPECT_EQ(body[i + 1]->text, QStringLiteral("Antra ") + body[i]->text.mid(7));
            }
        // Each footer must carry the final page count, so the count has to be known before any
        // footer is written.
        const auto footer = pages.find(QStringLiteral("Puslapis %1 iš %2").arg(p + 1).arg(pages.pageCount()));
        EXPECT_EQ(footer.size(), 1u);
    }
    // every row printed once, in order
    int expected = 1;
    for (int p = 0; p < pages.pageCount(); ++p) {
        for (const PageItem* it : bodyItems(pages.pages[size_t(p)])) {
            if (startsWith(*it, "Eilutė")) {
                EXPECT_EQ(it->text, QStringLiteral("Eilutė %1").arg(expected++));
            }
        }
    }
    // 120 rows counted in order leave expected at 121.
    EXPECT_EQ(expected, 121);
}

TEST(ReportLayout, GroupHeaderNeverEndsAPage)
{
    // shift the rows down step by step so that group headers meet every page position
    for (double titleHeight = 1; titleHeight <= 31; titleHeight += 1.5) {
        Report r;
        // 90 rows in groups of four, so a 7 mm group header comes before every four 6.3 mm detail
        // rows.
        r.setSource(rows(90, 4));
        r.addBand(BandKind::Title, titleHeight);
        r.addBand(BandKind::ColumnHeader, 5).text(QRectF(0, 0, 40, 4), QStringLiteral("Stulpeliai"));
        const int g = r.addGroup(QStringLiteral("grupe"));
        r.addBand(BandKind::GroupHeader, 7, g).field(QRectF(0, 1, 40, 4), QStringLiteral("grupe"));
        r.addBand(BandKind::Detail, 6.3).field(QRectF(0, 1, 40, 4), QStringLiteral("tekstas"));
        const ReportPages pages = layoutReport(r);
        ASSERT_GT(pages.pageCount(), 1);
        for (int p = 0; p < pages.pageCount(); ++p) {
            const auto body = bodyItems(pages.pages[size_t(p)]);
            ASSERT_FALSE(body.empty());
            const QString last = body.back()->text;
            // A page whose last body item is a "G…" header would separate the header from its
            // first row.
            EXPECT_TRUE(last.startsWith(QStringLiteral("Eilutė")))
                << "page " << p + 1 << " ends with \"" << last.toStdString() << "\" (title " << titleHeight << " mm)";
        }
    }
}

TEST(ReportLayout, GroupFootersSumAndCountTheirRowsAndTheSummaryAll)
{
    Report r;
    r.setSource(rows(7, 3)); // G1: 1..3, G2: 4..6, G3: 7
    const int g = r.addGroup(QStringLiteral("grupe"));
    // c.count() in the header already gives the group's row count, so the group's rows must be
    // known before it prints: "Grupė G1 (3)".
    r.addBand(BandKind::GroupHeader, 5, g).expr(QRectF(0, 0, 80, 4), [](const Context& c) {
        return QStringLiteral("Grupė %1 (%2)").arg(c.value(QStringLiteral("grupe")).toString()).arg(c.count());
    });
    r.addBand(BandKind::Detail, 5).expr(QRectF(0, 0, 80, 4), [](const Context& c) {
        // rowNumber runs through the whole report, while groupRowNumber starts again at 1 in each
        // group.
        return QStringLiteral("Eil. %1/%2").arg(c.rowNumber()).arg(c.groupRowNumber());
    });
    Band& foot = r.addBand(BandKind::GroupFooter, 5, g);
    foot.text(QRectF(0, 0, 30, 4), QStringLiteral("Suma:"));
    foot.sum(QRectF(30, 0, 30, 4), QStringLiteral("suma")).withMask(QStringLiteral("#,##0.00"));
    foot.count(QRectF(60, 0, 20, 4));
    Band& sum = r.addBand(BandKind::Summary, 5);
    sum.text(QRectF(0, 0, 30, 4), QStringLiteral("Iš viso:"));
    sum.sum(QRectF(30, 0, 30, 4), QStringLiteral("suma")).withMask(QStringLiteral("#,##0.00"));
    sum.count(QRectF(60, 0, 20, 4));
    // c.sum applies the function to every row in scope; in the summary that is all seven rows, so
    // -2 × 42 gives -84,00.
    sum.expr(QRectF(80, 0, 30, 4), [](const Context& c) {
           return c.sum([](const Context& row) { return row.value(QStringLiteral("suma")).toDouble() * -2; });
       })
        .withMask(QStringLiteral("#,##0.00"));

    const QString text = layoutReport(r).text();
    // G1 is 1.5+3+4.5 = 9,00, G2 is 6+7.5+9 = 22,50, G3 is 10,50, and the total is 42,00.
    const QString expected = QStringLiteral(
        "Grupė G1 (3)\nEil. 1/1\nEil. 2/2\nEil. 3/3\nSuma: 9,00 3\n"
        "Grupė G2 (3)\nEil. 4/1\nEil. 5/2\nEil. 6/3\nSuma: 22,50 3\n"
        "Grupė G3 (1)\nEil. 7/1\nSuma: 10,50 1\n"
        "Iš viso: 42,00 7 -84,00");
    EXPECT_EQ(text, expected);
}

TEST(ReportLayout, MasksBlankingAndAlignment)
{
    auto t = std::make_shared<TableSource>(QStringList{QStringLiteral("v")});
    t->addRow({1234567.891});
    t->addRow({0.0});
    t->addRow({QVariant()});
    Report r;
    r.setSource(t);
    Band& d = r.addBand(BandKind::Detail, 5);
    // blankWhen lists zero with both decimal separators; the 0.0 row leaves this field blank while
    // the second field prints "0,00", and the null row prints nothing in either.
    d.field(QRectF(0, 0, 40, 4), QStringLiteral("v")).withMask(QStringLiteral("#,##0.000")).alignRight()
        .blankWhen({QStringLiteral("0,000"), QStringLiteral("0.000")});
    d.field(QRectF(50, 0, 40, 4), QStringLiteral("v")).withMask(QStringLiteral("#,##0.00"));

    const ReportPages pages = layoutReport(r);
    const QChar nbsp(0x00A0);
    // The mask groups thousands with a non-breaking space and uses a decimal comma, so 1234567.891
    // becomes "1 234 567,891".
    const QString big3 = QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,891");
    const QString big2 = QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89");
    EXPECT_EQ(pages.pageText(0), big3 + u' ' + big2 + QStringLiteral("\n0,00"));
    const auto right = pages.find(big3);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_TRUE(right[0]->align & Qt::AlignRight);
    // The right-aligned item's box ends at the left margin plus the field's 40 mm width.
    EXPECT_DOUBLE_EQ(right[0]->rect.right(), r.margins.left() + 40);
}

TEST(ReportLayout, StretchingTextPushesTheNextBandDownAndFixedTextIsReportedCut)
{
    const QString longText = QStringLiteral("Labai ilgas skelbimo tekstas, kuris netelpa vienoje eilutėje. ").repeated(6);
    auto t = std::make_shared<TableSource>(QStringList{QStringLiteral("t")});
    t->addRow({longText});
    Report r;
    r.setSource(t);
    r.addBand(BandKind::Detail, 5).field(QRectF(0, 0, 60, 4), QStringLiteral("t")).stretching();
    r.addBand(BandKind::Summary, 5).text(QRectF(0, 0, 60, 4), QStringLiteral("Pabaiga"));
    ReportPages pages = layoutReport(r);
    // A stretching field wraps into more lines instead of being cut.
    EXPECT_TRUE(pages.clippedTexts.isEmpty());
    double lastTextBottom = 0;
    int lines = 0;
    for (const PageItem& it : pages.pages[0].items)
        if (it.text != QStringLiteral("Pabaiga")) {
            lastTextBottom = std::max(lastTextBottom, it.rect.bottom());
            ++lines;
            EXPECT_LE(it.rect.width(), 60.0);
        }
    EXPECT_GT(lines, 4);
    const auto end = pages.find(QStringLiteral("Pabaiga"));
    ASSERT_EQ(end.size(), 1u);
    // The summary band starts no higher than the bottom of the last wrapped line.
    EXPECT_GE(end[0]->rect.top(), lastTextBottom - 0.01);
    // the words come back whole, in order
    EXPECT_EQ(pages.pageText(0).section(u'\n', 0, lines - 1).replace(u'\n', u' ').simplified(), longText.simplified());

    Report fixed;
    fixed.setSource(t);
    fixed.addBand(BandKind::Detail, 5).field(QRectF(0, 0, 60, 4), QStringLiteral("t"));
    // Without stretching() the field keeps its 4 mm box, and the whole text is reported once in
    // clippedTexts.
    EXPECT_EQ(layoutReport(fixed).clippedTexts, QStringList{longText});
}

TEST(ReportLayout, AGrownTextPushesDownWhatLiesUnderItOnly)
{
    // a name that wraps over a second text below it, a number beside it, a rule under the row
    auto t = std::make_shared<TableSource>(QStringList{QStringLiteral("vieta"), QStringLiteral("tekstas"), QStringLiteral("suma")});
    t->addRow({QStringLiteral("Dienraštis „Žinių upė“\\Parduoda ir perka, nuomoja"), QStringLiteral("Skelbimo tekstas"), 5.7});
    Report r;
    r.setSource(t);
    Band& d = r.addBand(BandKind::Detail, 10);
    d.field(QRectF(0, 1, 30, 4), QStringLiteral("vieta")).bold().stretching();
    d.field(QRectF(0, 5, 30, 4), QStringLiteral("tekstas")).stretching();
    d.field(QRectF(40, 1, 20, 4), QStringLiteral("suma")).alignRight();
    d.line(0, 9.5, 60, 9.5, 0.2);
    r.addBand(BandKind::Summary, 5).text(QRectF(0, 0, 60, 4), QStringLiteral("Pabaiga"));
    const ReportPages pages = layoutReport(r);
    const LaidOutPage& page = pages.pages[0];
    double nameBottom = 0, nameTop = 1e9;
    const PageItem *text = nullptr, *sum = nullptr, *rule = nullptr;
    int nameLines = 0;
    for (const PageItem& it : page.items) {
        if (it.kind == PageItem::Kind::Line)
            rule = &it;
        else if (it.text == QStringLiteral("Skelbimo tekstas"))
            text = &it;
        else if (it.text == QStringLiteral("5.7") || it.text == QStringLiteral("5,7"))
            sum = &it;
        else if (it.kind == PageItem::Kind::Text && it.text != QStringLiteral("Pabaiga")) {
            nameTop = std::min(nameTop, it.rect.top());
            nameBottom = std::max(nameBottom, it.rect.bottom());
            ++nameLines;
        }
    }
    ASSERT_GE(nameLines, 2) << "the name must wrap for this test";
    ASSERT_TRUE(text && sum && rule);
    // The name's height beyond its 4 mm box; it must exceed 2 mm so that the push-down checks test
    // something.
    const double growth = nameBottom - nameTop - 4; // beyond its one-line box
    EXPECT_GE(text->rect.top(), nameBottom - 0.01) << "the text under the name is pushed below it";
    // The number beside the name stays within 0.6 mm of the name's first line.
    EXPECT_NEAR(sum->rect.top(), nameTop, 0.6) << "the number beside it stays on the first line";
    EXPECT_GE(rule->rect.top(), text->rect.bottom() - 0.01) << "the rule stays under the row";
    const auto end = pages.find(QStringLiteral("Pabaiga"));
    ASSERT_EQ(end.size(), 1u);
    EXPECT_GE(end[0]->rect.top(), rule->rect.top());
    EXPECT_GT(growth, 2.0);
}

// A single stretching detail of 150 lines on landscape pages must break between lines, repeat the
// column header and keep every line in order.
TEST(ReportLayout, ABandTallerThanAPageBreaksBetweenLines)
{
    QStringList paras;
    for (int i = 1; i <= 150; ++i)
        paras << QStringLiteral("Pastraipa %1").arg(i);
    auto t = std::make_shared<TableSource>(QStringList{QStringLiteral("t")});
    t->addRow({paras.join(u'\n')});
    Report r;
    r.orientation = QPageLayout::Landscape;
    r.setSource(t);
    r.addBand(BandKind::ColumnHeader, 5).text(QRectF(0, 0, 60, 4), QStringLiteral("Antraštė"));
    r.addBand(BandKind::Detail, 5).field(QRectF(0, 0, 100, 4), QStringLiteral("t")).stretching();
    const ReportPages pages = layoutReport(r);
    EXPECT_EQ(pages.pageLayout.orientation(), QPageLayout::Landscape);
    ASSERT_GT(pages.pageCount(), 2);
    int next = 1;
    for (int p = 0; p < pages.pageCount(); ++p) {
        const auto body = bodyItems(pages.pages[size_t(p)]);
        EXPECT_EQ(body.front()->text, QStringLiteral("Antraštė"));
        for (const PageItem* it : body) {
            // On landscape pages the height is 210 mm; nothing may cross it less the bottom
            // margin.
            EXPECT_LE(it->rect.bottom(), 210 - r.margins.bottom() + 0.01);
            if (startsWith(*it, "Pastraipa")) {
                EXPECT_EQ(it->text, QStringLiteral("Pastraipa %1").arg(next++));
            }
        }
    }
    // 150 paragraphs seen in order leave next at 151.
    EXPECT_EQ(next, 151);
}

// The page header prints first, the title whose printIf returns false leaves no text, and onPrint
// of the other title runs exactly once.
TEST(ReportLayout, HeaderBandsAndPrintConditions)
{
    Report r;
    r.setSource(rows(3));
    r.addBand(BandKind::PageHeader, 5).text(QRectF(0, 0, 40, 4), QStringLiteral("Viršus"));
    Band& hidden = r.addBand(BandKind::Title, 5);
    hidden.text(QRectF(0, 0, 40, 4), QStringLiteral("Nematomas"));
    hidden.printIf = [](const Context&) { return false; };
    int titlePrinted = 0;
    Band& title = r.addBand(BandKind::Title, 5);
    title.text(QRectF(0, 0, 40, 4), QStringLiteral("Pavadinimas"));
    title.onPrint = [&](const Context&) { ++titlePrinted; };
    r.addBand(BandKind::Detail, 5).field(QRectF(0, 0, 40, 4), QStringLiteral("id"));
    const ReportPages pages = layoutReport(r);
    EXPECT_EQ(pages.text(), QStringLiteral("Viršus\nPavadinimas\n1\n2\n3"));
    EXPECT_EQ(titlePrinted, 1);
}

TEST(ReportRichText, HtmlRtfAndPlainText)
{
    QTextDocument doc;
    setRichText(doc, QStringLiteral("<b>Banko</b> sąskaita"));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Banko sąskaita"));

    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1257\\deff0{\\fonttbl{\\f0\\fnil\\fcharset186 Tahoma;}}\r\n"
        "\\viewkind4\\uc1\\pard\\lang1063\\b\\f0\\fs16 Apmok\\'ebti iki m\\'ebnesio pabaigos\\b0 , \\u381?inom\\'e0.\\par\r\n"
        "Antra eilut\\'eb\\par\r\n}");
    EXPECT_EQ(rtfToPlainText(rtf), QStringLiteral("Apmokėti iki mėnesio pabaigos, Žinomą.\nAntra eilutė"));
    setRichText(doc, rtf);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Apmokėti iki mėnesio pabaigos, Žinomą.\nAntra eilutė"));
    // the first run is bold, the rest not
    QTextCursor c(&doc);
    // Position 2 lies inside "Apmokėti" in the \b run, and position 33 lies inside "Žinomą", after
    // \b0.
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    c.setPosition(33);
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(ReportPdf, LithuanianLettersSurviveInThePdf)
{
    QTemporaryDir dir;
    Report r;
    r.title = QStringLiteral("Bandymas");
    Band& b = r.addBand(BandKind::Title, 30);
    b.text(QRectF(0, 0, 150, 6), QStringLiteral("ĄČĘĖĮŠŲŪŽ ąčęėįšųūž")).bold().size(12);
    b.richText(QRectF(0, 10, 150, 6), QStringLiteral("<i>Papildoma</i> informacija sąskaitoje"));
    b.text(QRectF(0, 20, 150, 6), QStringLiteral("1 234,56")).alignRight();
    b.frame(QRectF(0, 0, 190, 28));
    QImage logo(252, 67, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    b.image(QRectF(150, 0, 40, 10), logo);
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    ASSERT_TRUE(writePdf(layoutReport(r), path));
    const QString text = pdfText(path);
    // When pdftotext is missing the text is empty and these checks fail, so the test needs the
    // tool installed.
    EXPECT_TRUE(text.contains(QStringLiteral("ĄČĘĖĮŠŲŪŽ ąčęėįšųūž"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Papildoma informacija sąskaitoje"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 234,56")));
    // writePdf returns false for a path whose folder does not exist.
    EXPECT_FALSE(writePdf(layoutReport(r), dir.filePath(QStringLiteral("nėra/t.pdf"))));
}

TEST(ReportLayout, ShrinkingTextTakesASmallerSizeOnTheSameBaselineOnlyWhenTooWide)
{
    auto t = std::make_shared<TableSource>(QStringList{QStringLiteral("v")});
    t->addRow({12.5});
    t->addRow({123456789.125});
    Report r;
    r.setSource(t);
    Band& d = r.addBand(BandKind::Detail, 6);
    // The box is 14 mm wide at 8 pt: "12,500" fits, but "123 456 789,125" does not.
    d.field(QRectF(0, 1, 14, 4), QStringLiteral("v")).withMask(QStringLiteral("#,##0.000")).alignRight().size(8).shrinking();
    d.text(QRectF(20, 1, 30, 4), QStringLiteral("Kaimynas")).size(8);
    const ReportPages pages = layoutReport(r);
    EXPECT_TRUE(pages.clippedTexts.isEmpty()) << pages.clippedTexts.join(u'|').toStdString();

    const QChar nbsp(0x00A0);
    const auto fits = pages.find(QStringLiteral("12,500"));
    const auto wide = pages.find(QStringLiteral("123") + nbsp + QStringLiteral("456") + nbsp + QStringLiteral("789,125"));
    const auto neighbours = pages.find(QStringLiteral("Kaimynas"));
    ASSERT_EQ(fits.size(), 1u);
    ASSERT_EQ(wide.size(), 1u);
    ASSERT_EQ(neighbours.size(), 2u);
    EXPECT_DOUBLE_EQ(fits[0]->font.pointSizeF(), 8);
    EXPECT_LT(wide[0]->font.pointSizeF(), 8);
    // The shrunk size lies between 4 and 8 pt.
    EXPECT_GE(wide[0]->font.pointSizeF(), 4);
    // the smaller text stays inside its box and on the baseline of its row
    EXPECT_DOUBLE_EQ(wide[0]->rect.right(), r.margins.left() + 14);
    QImage device(1, 1, QImage::Format_ARGB32);
    // layoutDpi is converted to dots per metre (÷ 0.0254 m per inch) so the metrics below match
    // the layout's resolution.
    device.setDotsPerMeterX(int(layoutDpi() / 0.0254));
    device.setDotsPerMeterY(int(layoutDpi() / 0.0254));
    // Baseline in mm = top + ascent in device pixels × 25.4 / dpi.
    auto baseline = [&](const PageItem* it) { return it->rect.top() + QFontMetricsF(it->font, &device).ascent() * 25.4 / layoutDpi(); };
    EXPECT_NEAR(baseline(wide[0]), baseline(neighbours[1]), 0.05);
    // neighbours[1] is the second row's "Kaimynas"; the smaller font has a smaller ascent, so its
    // box starts lower to share that baseline.
    EXPECT_GT(wide[0]->rect.top(), neighbours[1]->rect.top());

    // without shrinking the same text is reported cut
    Report fixed;
    fixed.setSource(t);
    fixed.addBand(BandKind::Detail, 6).field(QRectF(0, 1, 14, 4), QStringLiteral("v")).withMask(QStringLiteral("#,##0.000")).size(8);
    // With the same value and no shrinking(), exactly one text, the wide number, is reported cut.
    EXPECT_EQ(layoutReport(fixed).clippedTexts.size(), 1);
}

TEST(ReportLayout, ABandKeptWithThePreviousNeverStartsAPageAlone)
{
    // shift the rows down step by step so that the end of the rows meets every page position
    for (double titleHeight = 1; titleHeight <= 13; titleHeight += 0.75) {
        Report r;
        r.setSource(rows(40));
        r.addBand(BandKind::Title, titleHeight);
        r.addBand(BandKind::ColumnHeader, 5).text(QRectF(0, 0, 40, 4), QStringLiteral("Stulpeliai"));
        r.addBand(BandKind::Detail, 6.5).field(QRectF(0, 1, 40, 4), QStringLiteral("tekstas"));
        Band& totals = r.addBand(BandKind::Summary, 8);
        totals.keepWithPrevious = true;
        totals.text(QRectF(0, 1, 40, 4), QStringLiteral("Iš viso"));
        const ReportPages pages = layoutReport(r);
        const auto found = pages.findWithPage(QStringLiteral("Iš viso"));
        ASSERT_EQ(found.size(), 1u);
        const auto body = bodyItems(pages.pages[size_t(found[0].first)]);
        ASSERT_GE(body.size(), 2u);
        // The summary must share its page with the last detail row, directly after "Eilutė 40".
        EXPECT_EQ(body[body.size() - 2]->text, QStringLiteral("Eilutė 40")) << "title " << titleHeight << " mm";
    }
}
