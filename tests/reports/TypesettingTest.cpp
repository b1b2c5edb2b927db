/*
 * Tests the pieces that turn execution-list rows into print material. Typesetting groups ads under
 * rubric headings as paragraphs and writes them as RTF, and RtfWriter escapes the text.
 * AdvertisementSheet writes an outlet's order list as a spreadsheet and picks an unused file name.
 * Rows feeds each test a Dataset built in memory rather than read from a database. The RTF is read
 * back through unrtf when it is installed, and spreadsheets through readXlsx.
 */
#include "XlsxRead.h"
#include "data/Dataset.h"
#include "reports/AdvertisementSheet.h"
#include "reports/Typesetting.h"
#include "ui/RtfWriter.h"
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qav::test {
namespace {

using Typesetting::Paragraph;

// A list of rows built in memory, as the execution list holds them.
struct Rows {
    QStringList columns;
    std::vector<QVariantList> rows;

    // A column is Integer unless some row holds a string (Text) or a double (Float) in it, and the
    // last such row decides: values "a" then 1.5 give Float. Null cells are not set and read back
    // as null. Every row needs one value per column, in column order.
    std::unique_ptr<Dataset> dataset() const
    {
        auto store = std::make_unique<RowStore>();
        for (const QString& c : columns) {
            FieldType t = FieldType::Integer;
            for (const QVariantList& r : rows) {
                const QVariant v = r[columns.indexOf(c)];
                if (v.metaType().id() == QMetaType::QString)
                    t = FieldType::Text;
                else if (v.metaType().id() == QMetaType::Double)
                    t = FieldType::Float;
            }
            store->addColumn(c, t);
        }
        for (const QVariantList& r : rows) {
            const int n = store->appendRow();
            for (int c = 0; c < columns.size(); ++c)
                if (!r[c].isNull())
                    store->setValue(n, c, r[c]);
        }
        auto ds = std::make_unique<Dataset>();
        ds->openRows(std::move(store));
        return ds;
    }
};

// The column order the Typesetting rows use: place, text, the two order numbers, then the marks
// and the frame text.
const QStringList kCols = {"vieta", "skelbimas", "uzs_nr", "Uzsak_nr", "paryskintas", "iremintas", "yra_foto", "reklama"};

TEST(Typesetting, RubricIsTheTextAfterTheFirstBackslash)
{
    // Only the first backslash splits, so "1\\2\\Butai" keeps "2\\Butai"; a place without one is
    // its own rubric.
    EXPECT_EQ(Typesetting::rubric("12\\Nekilnojamas turtas"), "Nekilnojamas turtas");
    EXPECT_EQ(Typesetting::rubric("Nekilnojamas turtas"), "Nekilnojamas turtas");
    EXPECT_EQ(Typesetting::rubric("1\\2\\Butai"), "2\\Butai");
}

TEST(Typesetting, HeadingsOncePerRubricMarksAndNumbers)
{
    // Rows: a plain ad; a bold, framed ad with frame text and a null number; and, under another
    // rubric, a bold ad with a photo and empty frame text.
    const Rows rows{kCols,
                    {{"12\\Nekilnojamas turtas", " Parduodu butą. ", 101, "U7", 0, 0, 0, QVariant()},
                     {"12\\Nekilnojamas turtas", "Nuomoju namą", QVariant(), "U8", 3, 1, 0, "Rėmelis A"},
                     {"Transportas", "Parduodu dviratį", 103, "X-1", 2, 0, 1, ""}}};
    const auto ds = rows.dataset();
    const QString e(8, ' ');
    // The flags are true,true for a heading, true,false for an ad with marks and false,false for a
    // plain ad; {} is a blank paragraph. Text is trimmed, and each rubric gets one heading, with
    // an extra blank before a new one. Newspaper numbering appends uzs_nr where it is not null.
    // Mark 3 reads "Paryšk./fiks.vieta" and mark 2 "Paryšk.", and empty frame text adds nothing.
    const std::vector<Paragraph> expected = {
        {"Nekilnojamas turtas", true, true}, {},
        {e + "Parduodu butą. (Užs.Nr. 101)", false, false}, {},
        {"[Paryšk./fiks.vieta, ĮRĖMINTAS, Rėmelis A]" + e + "Nuomoju namą", true, false}, {},
        {}, {"Transportas", true, true}, {},
        {"[Paryšk., FOTO]" + e + "Parduodu dviratį (Užs.Nr. 103)", true, false}, {},
    };
    EXPECT_EQ(Typesetting::build(*ds, Execution::Numbering::Newspaper), expected);

    struct Case {
        Execution::Numbering n;
        QString first, third;
    };
    // Neither mode numbers these rows. Order adds nothing for Uzsak_nr "U7" or "X-1" but does
    // number "123" below.
    for (const Case& c : {Case{Execution::Numbering::None, e + "Parduodu butą.", "[Paryšk., FOTO]" + e + "Parduodu dviratį"},
                          Case{Execution::Numbering::Order, e + "Parduodu butą.", "[Paryšk., FOTO]" + e + "Parduodu dviratį"}}) {
        const auto p = Typesetting::build(*ds, c.n);
        EXPECT_EQ(p[2].text, c.first);
        EXPECT_EQ(p[9].text, c.third);
    }
    const Rows numbered{kCols, {{"A", "Tekstas", 5, "123", 0, 0, 0, QVariant()}}};
    EXPECT_EQ(Typesetting::build(*numbered.dataset(), Execution::Numbering::Order)[2].text, e + "Tekstas (Užs.Nr. 123)");
    // An empty dataset yields no paragraphs, not even a heading.
    EXPECT_TRUE(Typesetting::build(Dataset(), Execution::Numbering::Order).empty());
}

TEST(Typesetting, HeadingIsTwoScreenPixelsLarger)
{
    // Converts points to pixels at the given dpi, adds 2 px and converts back: 9 × 96 / 72 = 12
    // px, and 14 px × 72 / 96 = 10.5 pt.
    EXPECT_DOUBLE_EQ(Typesetting::headingPointSize(9, 96), 10.5);  // 12 px + 2
    EXPECT_DOUBLE_EQ(Typesetting::headingPointSize(10, 72), 12);   // 10 px + 2
}

// Converts the RTF to HTML with unrtf and turns š/Š entities and numeric character references back
// into letters. Returns empty if unrtf does not finish within 30 seconds, which includes when it
// cannot be started.
QString unrtf(const QString& path)
{
    QProcess p;
    p.start("unrtf", {"--html", path});
    if (!p.waitForFinished(30000))
        return {};
    // unrtf writes letters outside ASCII as character references
    QString html = QString::fromUtf8(p.readAllStandardOutput());
    html.replace("&scaron;", "š").replace("&Scaron;", "Š");
    static const QRegularExpression ref("&#(\\d+);");
    QString out;
    qsizetype last = 0;
    for (auto it = ref.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Each reference becomes one QChar, which holds only code points up to 0xFFFF.
        out += html.mid(last, m.capturedStart() - last) + QChar(m.captured(1).toInt());
        last = m.capturedEnd();
    }
    return out + html.mid(last);
}

TEST(RtfWriter, LettersHeadingsBracesAndBackslashesReadBack)
{
    const std::vector<Paragraph> paras = {
        {"Nekilnojamas turtas", true, true}, {},
        {"ąčęėįšųūž ĄČĘĖĮŠŲŪŽ {skliaustai} C:\\kelias", false, false},
        {"Pirma eilutė\nantra eilutė", true, false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("m.rtf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Body text is 10 pt and headings use the fourth argument, 11.5 pt.
    const QByteArray doc = Typesetting::rtf(paras, "Arial", 10, 11.5);
    f.write(doc);
    f.close();
    EXPECT_TRUE(doc.startsWith("{\\rtf1\\ansi\\ansicpg1257"));
    EXPECT_TRUE(doc.contains("\\fcharset186"));
    EXPECT_TRUE(doc.contains("\\u261\\'e0")); // ą with its Windows-1257 byte
    EXPECT_TRUE(doc.contains("\\fs23"));      // 11.5 pt heading

    const QString html = unrtf(path);
    // Without unrtf the encoding checks above still ran; only the read-back is skipped.
    if (html.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (scripts/setup installs it)";
    EXPECT_TRUE(html.contains("ąčęėįšųūž ĄČĘĖĮŠŲŪŽ")) << html.toStdString();
    EXPECT_TRUE(html.contains("{skliaustai} C:\\kelias")) << html.toStdString();
    EXPECT_TRUE(html.contains("Pirma eilutė<br>")) << html.toStdString();
    // the heading in red and bold
    const int at = html.indexOf("Nekilnojamas turtas");
    ASSERT_GE(at, 0);
    // Searches up to 200 characters before the heading for the bold tag and red colour that open
    // it; the start is clamped to 0 near the top.
    const QString before = html.mid(std::max(0, int(at) - 200), 200);
    EXPECT_TRUE(before.contains("<b>")) << before.toStdString();
    EXPECT_TRUE(before.contains("#ff0000", Qt::CaseInsensitive)) << before.toStdString();
}

TEST(RtfWriter, EncodesOnlyWhatItMust)
{
    EXPECT_EQ(RtfWriter::encodeText("a\\b{c}d"), QByteArray("a\\\\b\\{c\\}d"));
    EXPECT_EQ(RtfWriter::encodeText("x\r\ny"), QByteArray("x\\line y"));
    EXPECT_EQ(RtfWriter::encodeText("Ž€"), QByteArray("\\u381\\'de\\u8364\\'80"));
    EXPECT_EQ(RtfWriter::encodeText("Я"), QByteArray("\\u1071?"));
}

const QStringList kSheetCols = {"Klientas", "vieta", "pastaba2", "plotis", "aukstis", "reklama", "spalvota",
                                "paryskintas", "uzs_nr", "Registratorius", "partnerisid", "partneris"};

TEST(AdvertisementSheet, RowsHeadingsBordersAndSignatureLabels)
{
    QLocale lt(QLocale::Lithuanian, QLocale::Lithuania);
    // Cells are trimmed and vieta shows its rubric. Area joins width and height with the locale's
    // decimal comma, as in 12,50x10,00, and a null height leaves it empty. Colour 1/0 gives
    // Spalvota/Nespalvota, and mark 2 adds Paryšk. A partner id of 5 shows the partner instead of
    // the registrar.
    const Rows rows{kSheetCols,
                    {{" UAB Alfa ", "12\\Pirmas puslapis", " viršus ", 12.5, 10.0, " Maketas 1 ", 1, 2, 14, "Jonas Jonaitis", 0, QVariant()},
                     {"UAB Beta", "Be kodo", QVariant(), 12.5, QVariant(), QVariant(), 0, 0, QVariant(), "Ona Onaitė", 5, "Tarpininkas UAB"}}};
    const auto ds = rows.dataset();
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    AdvertisementSheet::write(*ds, "Laikraštis", QDate(2025, 3, 31), path, lt);
    const XlsxContent x = readXlsx(path);
    EXPECT_EQ(x.text(1, 0), "Laikraštis reklamos užsakymai, 2025-03-31");
    EXPECT_TRUE(x.bold(1, 0));
    EXPECT_DOUBLE_EQ(x.size(1, 0), 12);
    const QStringList heads = {"Klientas", "Puslapiai/vieta", "Pozicija", "Plotis/aukštis", "Maketas", "Spalvotumas",
                               "Užsak. Nr.", "Registravo/tarpininkas"};
    // Eight headers on row 3, all bordered and all bold except the last.
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(x.text(3, c), heads[c]);
        EXPECT_EQ(x.bold(3, c), c < 7) << c;
        EXPECT_TRUE(x.border(3, c));
    }
    const QStringList row4 = {"UAB Alfa", "Pirmas puslapis", "viršus", "12,50x10,00", "Maketas 1", "Spalvota; Paryšk.", "14", "Jonas Jonaitis"};
    const QStringList row5 = {"UAB Beta", "Be kodo", "", "", "", "Nespalvota; ", "", "Tarpininkas UAB"};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(x.text(4, c), row4[c]) << c;
        EXPECT_EQ(x.text(5, c), row5[c]) << c;
        EXPECT_TRUE(x.border(5, c)) << c;
    }
    // The signature labels start four rows after the last data row: 5 + 4 = 9 here, and 3 + 4 = 7
    // for the empty list below.
    EXPECT_EQ(x.text(9, 0), "Reklamos sąrašą paruošė:");
    EXPECT_EQ(x.text(11, 0), "Reklamos sąrašą priėmė:");
    for (int r = 9; r <= 13; ++r)
        EXPECT_TRUE(x.bold(r, 2)) << r;
    EXPECT_TRUE(x.sheetXml.contains("orientation=\"landscape\""));
    // Column 5 holds the layout text ("Maketas") and gets its own width.
    EXPECT_TRUE(x.sheetXml.contains("<col min=\"5\" max=\"5\" width=\"30.7109375\""));
}

TEST(AdvertisementSheet, AnEmptyListAndNoOutlet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("e.xlsx");
    AdvertisementSheet::write(Dataset(), QString(), QDate(2025, 3, 31), path, QLocale(QLocale::Lithuanian, QLocale::Lithuania));
    const XlsxContent x = readXlsx(path);
    EXPECT_EQ(x.text(1, 0), "Reklamos užsakymai, 2025-03-31");
    EXPECT_EQ(x.text(7, 0), "Reklamos sąrašą paruošė:");
    EXPECT_EQ(x.text(9, 0), "Reklamos sąrašą priėmė:");
    // No data row is written when the list is empty.
    EXPECT_FALSE(x.has(4, 0));
}

TEST(AdvertisementSheet, NeverOverwritesAnEarlierExport)
{
    QTemporaryDir dir;
    const QString first = AdvertisementSheet::freeFileName(dir.path(), QDate(2025, 3, 1));
    EXPECT_EQ(QFileInfo(first).fileName(), "reklama_2025-03-01.xlsx");
    // Creating the file, even empty, makes the name taken; the temporary QFile closes at the end
    // of the statement.
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = AdvertisementSheet::freeFileName(dir.path(), QDate(2025, 3, 1));
    // A taken name gets " (2)" before the extension.
    EXPECT_EQ(QFileInfo(second).fileName(), "reklama_2025-03-01 (2).xlsx");
}

} // namespace
} // namespace qav::test
