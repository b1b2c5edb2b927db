/*
 * Renders the two invoice printouts to report pages and PDFs and checks their content and layout.
 * TqrSaskaitaNew is built from imokos payment rows with the company details read from db_info;
 * TqrSaskaitaP is built from an in-memory table of partner lines. Text checks go through the
 * pdftotext tool, while layout checks look at the laid-out page items for clipping, overlap, page
 * breaks, font sizes and the logo. The partner tests also check that logging to pvm_logas happens
 * only after printing, once per number, and never throws.
 */
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "invoicing/AmountInWords.h"
#include "invoicing/InvoiceNumbers.h"
#include "invoicing/TqrSaskaitaNew.h"
#include "invoicing/TqrSaskaitaP.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportPainter.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>

using namespace qav;

namespace {

// The text of a PDF as pdftotext reads it, blanks collapsed (grouping blanks included).
QString pdfText(const QString& path)
{
    QProcess p;
    // pdftotext runs in layout mode and writes UTF-8 text to stdout ("-") instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A failed run, a timeout after one minute or a missing tool gives the empty text, which the
    // callers assert against.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // No-break spaces become plain blanks before simplified(), so grouped amounts match the plain
    // strings the tests expect.
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x00A0), u' ').simplified();
}

// Writes the PDF, keeping a copy in $QAV_KEEP_PDF when set (to look at the pages).
QString renderPdf(const report::ReportPages& pages, const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    // EXPECT rather than ASSERT, because this helper returns a value; a failed write is reported
    // here and the later text check fails as well.
    EXPECT_TRUE(report::writePdf(pages, path));
    const QString keep = qEnvironmentVariable("QAV_KEEP_PDF");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        // QFile::copy does not overwrite an existing file, so the previous copy is removed first.
        QFile::remove(keep + u'/' + name);
        QFile::copy(path, keep + u'/' + name);
    }
    return path;
}

QByteArray logoBytes()
{
    // A 252x67 blue image with white bold text, saved as BMP bytes. fillCompany stores them in
    // db_logo and partnerInvoice decodes them with QImage::fromData.
    QImage img(252, 67, QImage::Format_RGB32);
    img.fill(QColor(0, 70, 140));
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(36);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("REKLAMA"));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

void fillCompany(Database& db)
{
    // Writes the supplier details into db_info. i2 is set to 21, the rate behind the "PVM 21%"
    // caption and the VAT amounts expected below. saskpastaba holds an RTF note whose plain text
    // the first test expects, and sistema_param1 holds the multi-line accounts list.
    db.exec(QStringLiteral("update db_info set pavadinimas=:n, adresas=:a, kodas=:k, pvm_kodas=:pk, saskaita=:s, bankas=:b, "
                           "sistema_param1=:acc, saskpastaba=:note, db_logo=:logo, i2=21"),
            {{QStringLiteral("n"), QStringLiteral("UAB „Reklamos agentūra“")},
             {QStringLiteral("a"), QStringLiteral("Gedimino pr. 1, LT-01103 Vilnius")},
             {QStringLiteral("k"), QStringLiteral("123456789")},
             {QStringLiteral("pk"), QStringLiteral("LT123456715")},
             {QStringLiteral("s"), QStringLiteral("LT12 7044 0600 0000 0001")},
             {QStringLiteral("b"), QStringLiteral("AB SEB bankas")},
             {QStringLiteral("acc"), QStringLiteral("Sąskaitos:\nLT12 7044 0600 0000 0001, AB SEB bankas\nLT55 7300 0100 0000 0002, "
                                                    "„Swedbank“, AB")},
             {QStringLiteral("note"), QStringLiteral("{\\rtf1\\ansi\\ansicpg1257{\\fonttbl{\\f0 Tahoma;}}\\f0\\b Apmok\\'ebti per "
                                                     "14 dien\\'f8.\\b0  Mok\\'ebjimo paskirtyje nurodykite s\\'e0skaitos "
                                                     "numer\\'e1.\\par}")},
             {QStringLiteral("logo"), logoBytes()}});
}

InvoiceLabels buyerLabels()
{
    // Buyer block shared by both printouts: a VAT-paying company (type 1), number line JP 00042,
    // the long date line, bank-transfer terms and a receipt.
    InvoiceLabels l;
    l.setBuyer(QStringLiteral("UAB „Žalgirio arena“"), QStringLiteral("Karaliaus Mindaugo pr. 50"), QStringLiteral("Kaunas"), 1,
               QStringLiteral("300000123"), QStringLiteral("LT100000001234"), QStringLiteral("LT60 4010 0510 0000 0003"),
               QStringLiteral("Luminor Bank AS"));
    l.numberLine = InvoiceNumberLine(QStringLiteral("JP"), FormatInvoiceNumber(5, 42));
    l.setDate(QDate(2024, 3, 31));
    l.paymentTermsLine = PaymentTermsLine(1);
    l.setReceipt(QStringLiteral("K-77"));
    l.issuerLine = QStringLiteral("Vadybininkė Rūta Žemaitytė");
    return l;
}

// Text boxes of a page that overlap: amounts too wide for their columns run into each other.
QStringList overlappingTexts(const report::ReportPages& pages)
{
    QStringList out;
    for (const report::LaidOutPage& page : pages.pages) {
        std::vector<const report::PageItem*> texts;
        for (const report::PageItem& it : page.items)
            if (it.kind == report::PageItem::Kind::Text)
                texts.push_back(&it);
        for (size_t a = 0; a < texts.size(); ++a)
            for (size_t b = a + 1; b < texts.size(); ++b)
                if (texts[a]->rect.adjusted(0.05, 0.05, -0.05, -0.05).intersects(texts[b]->rect))
                    out << texts[a]->text + QStringLiteral(" / ") + texts[b]->text;
    }
    return out;
}

// Amounts as the masks print them, grouped with no-break spaces.
QString printed(const char* text)
{
    // Laid-out items keep their no-break spaces, which pdfText turns into blanks, so this form is
    // only for searches in the pages themselves.
    return QString::fromUtf8(text).replace(u' ', QChar(0x00A0));
}

void expectContainsAll(const QString& text, const QStringList& parts)
{
    for (const QString& p : parts)
        EXPECT_TRUE(text.contains(p)) << "missing: " << p.toStdString();
}

class PaymentsInvoiceDb : public test::DbTest {
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        // If the base SetUp skipped the test, no fixture rows are written.
        if (IsSkipped())
            return;
        fillCompany(db());
        // A contract for pid 9 and sid 3 with 10, 15 and 5 for skelbimas, reklama and paslauga. As
        // the expected totals show, sid-3 payments of type 0 and type 1 take 10% and 15% AN, while
        // the sid-5 payment finds no contract and gets 0%.
        db().exec(QStringLiteral("insert into sut_su_partn (pid, sid, nuo, iki, skelbimas, reklama, paslauga) "
                                 "values (9, 3, :nuo, :iki, 10, 15, 5)"),
                  {{QStringLiteral("nuo"), QDateTime(QDate(2024, 1, 1), QTime())},
                   {QStringLiteral("iki"), QDateTime(QDate(2024, 12, 31), QTime())}});
        // One detail row with an area of 100 and a note that prints under its line; noArea has
        // zero area, so its lines print area and price per cm² empty.
        det = db().insertReturningId(QStringLiteral("insert into udetale (uid, plotas, pastaba) values (1, 100, :p)"),
                                     {{QStringLiteral("p"), QStringLiteral("Spalvota reklama, 2 puslapis, dešinėje pusėje")}});
        noArea = db().insertReturningId(QStringLiteral("insert into udetale (uid, plotas) values (1, 0)"));
    }
    // Inserts one March payment for uid 1: suma is the amount, suman the discount, dienu_sk the
    // day count (null allowed) and detales_tipas the line type.
    void payment(const QString& turinys, double suma, double suman, QVariant dienu, int type, int sid, qint64 detid, int day = 5)
    {
        db().exec(QStringLiteral("insert into imokos (uid, turinys, suma, suman, dienu_sk, detales_tipas, sid, data, detid, anpr, an) "
                                 "values (1, :t, :s, :sn, :d, :type, :sid, :data, :det, 0, 0)"),
                  {{QStringLiteral("t"), turinys}, {QStringLiteral("s"), suma}, {QStringLiteral("sn"), suman}, {QStringLiteral("d"), dienu},
                   {QStringLiteral("type"), type}, {QStringLiteral("sid"), sid},
                   {QStringLiteral("data"), QDateTime(QDate(2024, 3, day), QTime())}, {QStringLiteral("det"), detid}});
    }
    // Builds the payments invoice for uid 1 from the db_info company and the shared buyer labels;
    // note switches the additional note text on, and the 9 passed to openLines matches the pid of
    // the contract row.
    TqrSaskaitaNew invoice(bool note)
    {
        TqrSaskaitaNew inv;
        inv.company = CompanyDetails::load(db());
        inv.labels = buyerLabels();
        inv.showNote = note;
        inv.openLines(db(), QStringLiteral("select * from imokos where uid=:u order by id"), {{QStringLiteral("u"), 1}}, 9);
        return inv;
    }
    qint64 det = 0, noArea = 0;
    QTemporaryDir dir;
};

} // namespace

TEST_F(PaymentsInvoiceDb, PdfHoldsCaptionsAmountsAndWords)
{
    // Worked example for the first line: 200 over 100 cm² and 4 days gives 0,5 per cm² per day and
    // 50 per day. The discount of 50 is 25% and leaves 150; AN at 15% is 22,5 and leaves 127,5;
    // VAT at 21% adds 26,775, for 154,275.
    payment(QStringLiteral("Reklama „Lietuvos rytas“, 2024-03-05, 03.12, 03.19, 03.26"), 200, 50, 4, 1, 3, det);
    payment(QStringLiteral("Skelbimai „Kauno diena“, 2024-03-06"), 300, 0, QVariant(), 0, 3, det);
    payment(QStringLiteral("Papildomos paslaugos: maketavimas"), 1234.5, 0, 1, 3, 5, noArea);

    const TqrSaskaitaNew inv = invoice(true);
    const auto report = inv.build();
    EXPECT_EQ(report->title, QStringLiteral("Sąskaita ..."));
    const report::ReportPages pages = report::layoutReport(*report);
    // Three lines must fit on one page, with nothing clipped.
    EXPECT_EQ(pages.pageCount(), 1);
    EXPECT_TRUE(pages.clippedTexts.isEmpty()) << pages.clippedTexts.join(u'|').toStdString();

    const QString text = pdfText(renderPdf(pages, dir, QStringLiteral("saskaita_imokos.pdf")));
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) missing?";
    // Totals: discounts 50; AN 22,5 + 30 = 52,5; amount 127,5 + 270 + 1234,5 = 1632; VAT 342,72;
    // total 1974,72, which is also the amount spelled out in words.
    expectContainsAll(text, {
        QStringLiteral("PVM SĄSKAITA FAKTŪRA"), QStringLiteral("Serija JP Nr. 00042"), QStringLiteral("2024 m. kovo mėn. 31 d."),
        QStringLiteral("2024-03-31"), QStringLiteral("Paslaugos tiekėjas:"), QStringLiteral("UAB „Reklamos agentūra“"),
        QStringLiteral("Adresas: Gedimino pr. 1, LT-01103 Vilnius"), QStringLiteral("Įmonės kodas: 123456789"),
        QStringLiteral("PVM mok. kodas: LT123456715"), QStringLiteral("LT55 7300 0100 0000 0002, „Swedbank“, AB"),
        QStringLiteral("Paslaugos užsakovas:"), QStringLiteral("UAB „Žalgirio arena“"),
        QStringLiteral("Adresas: Karaliaus Mindaugo pr. 50 Kaunas"), QStringLiteral("Ats. sąskaitos nr.: LT60 4010 0510 0000 0003"),
        QStringLiteral("Bankas: Luminor Bank AS"), QStringLiteral("Įmonės kodas: 300000123"),
        QStringLiteral("PVM mok. kodas: LT100000001234"),
        QStringLiteral("Eil.Nr.:"), QStringLiteral("Pavadinimas"), QStringLiteral("Plotas"), QStringLiteral("1cm"),
        QStringLiteral("Kiekis"), QStringLiteral("Kaina"), QStringLiteral("Nuol.%"), QStringLiteral("AN %"),
        QStringLiteral("PVM 21%"), QStringLiteral("Iš viso"),
        // line a: area, price per cm2 per day, days, unit price, discount %, discount, AN %, AN, amount, VAT, total
        QStringLiteral("100,000 0,500 4 50,000 25,00 50,000 15,00 22,500 127,500 26,775 154,275"),
        QStringLiteral("Spalvota reklama, 2 puslapis, dešinėje pusėje"),
        // line c has no area: area and price per cm2 print empty
        QStringLiteral("1 1 234,500 0,00 0,000 0,00 0,000 1 234,500 259,245 1 493,745"),
        QStringLiteral("Iš viso EUR: 50,00 52,50 1 632,00 342,72 1 974,72"),
        QStringLiteral("Mokėjimo sąlygos: PAVEDIMU"), QStringLiteral("Kvitas: K-77"),
        QStringLiteral("SUMA ŽODŽIAIS: VIENAS TŪKSTANTIS DEVYNI ŠIMTAI SEPTYNIASDEŠIMT KETURI EUR 72 ct."),
        QStringLiteral("Apmokėti per 14 dienų. Mokėjimo paskirtyje nurodykite sąskaitos numerį."),
        QStringLiteral("IŠRAŠĖ: Vadybininkė Rūta Žemaitytė"), QStringLiteral("GAVO:"),
    });
    // A zero-area line must not print 0,000 for area and price.
    EXPECT_FALSE(text.contains(QStringLiteral("0,000 0,000 1 1 234"))) << "zero area printed";

    // the additional text only when the caller enables it
    const report::ReportPages plain = report::layoutReport(*invoice(false).build());
    EXPECT_FALSE(plain.text().contains(QStringLiteral("Apmokėti per 14")));
    EXPECT_TRUE(plain.text().contains(QStringLiteral("SUMA ŽODŽIAIS:")));
}

TEST_F(PaymentsInvoiceDb, ManyLinesBreakIntoPagesWithoutCuttingAnything)
{
    // 45 payments, every third one on the zero-area detail, spread over days 1 to 28.
    for (int i = 1; i <= 45; ++i)
        payment(QStringLiteral("Eilutė %1: reklama „Lietuvos rytas“, 2024-03-05, 03.12, 03.19, 03.26, 04.02, 04.09").arg(i), 100 + i,
                10, 5, 1, 3, i % 3 ? det : noArea, 1 + i % 28);
    const report::ReportPages pages = report::layoutReport(*invoice(true).build());
    renderPdf(pages, dir, QStringLiteral("saskaita_imokos_daug.pdf"));
    ASSERT_GT(pages.pageCount(), 1);
    EXPECT_TRUE(pages.clippedTexts.isEmpty()) << pages.clippedTexts.join(u'|').toStdString();
    // Every page repeats the column header, and no item reaches below 287, the page height of 297
    // less a 10 bottom margin.
    for (int p = 0; p < pages.pageCount(); ++p) {
        const QString t = pages.pageText(p);
        EXPECT_TRUE(t.contains(QStringLiteral("Pavadinimas"))) << "no column header on page " << p + 1;
        for (const report::PageItem& it : pages.pages[size_t(p)].items)
            EXPECT_LE(it.rect.bottom(), 297 - 10 + 0.01) << it.text.toStdString();
    }
    // every line once, the totals and signatures together on the last page
    std::vector<int> numbered;
    for (int p = 0; p < pages.pageCount(); ++p) {
        EXPECT_TRUE(pages.pageText(p).contains(QStringLiteral("Puslapis %1 iš %2").arg(p + 1).arg(pages.pageCount())));
        for (const report::PageItem& it : pages.pages[size_t(p)].items)
            if (it.rect.left() == 10 && it.align & Qt::AlignRight) // the line number column
                numbered.push_back(it.text.toInt());
    }
    std::vector<int> expected(45);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbered, expected);
    const QString last = pages.pageText(pages.pageCount() - 1);
    EXPECT_TRUE(last.contains(QStringLiteral("Iš viso EUR:")));
    EXPECT_TRUE(last.contains(QStringLiteral("SUMA ŽODŽIAIS:")));
    EXPECT_TRUE(last.contains(QStringLiteral("GAVO:")));
}

TEST_F(PaymentsInvoiceDb, LargeAmountsPrintSmallerInsteadOfRunningIntoEachOther)
{
    // Amounts in the millions with three decimals, chosen so that some cells are wider than their
    // columns.
    payment(QStringLiteral("Reklama „Lietuvos rytas“ visus metus, pirmas puslapis"), 1234567.891, 123456.789, 365, 1, 3, det);
    payment(QStringLiteral("Skelbimai „Kauno diena“"), 99999.999, 9999.999, QVariant(), 0, 3, det);
    payment(QStringLiteral("Maketavimas"), 50, 0, 1, 3, 5, noArea);
    const report::ReportPages pages = report::layoutReport(*invoice(true).build());
    EXPECT_TRUE(pages.clippedTexts.isEmpty()) << pages.clippedTexts.join(u'|').toStdString();
    EXPECT_EQ(overlappingTexts(pages).join(u'|').toStdString(), "");
    renderPdf(pages, dir, QStringLiteral("saskaita_imokos_didele.pdf"));

    // only what does not fit is smaller: "1 025 494,44" is the total of the amount column
    struct Case {
        const char* text;
        bool smaller;
        double size;
    };
    const Case cases[] = {{"123 456,789", true, 7}, {"1 025 494,44", true, 8}, {"175 666,67", false, 8},
                          {"50,000", false, 7}, {"10,00", false, 7}};
    for (const Case& c : cases) {
        // find searches the laid-out items, so the text must carry the no-break spaces.
        const auto found = pages.find(printed(c.text));
        ASSERT_FALSE(found.empty()) << c.text;
        if (c.smaller)
            EXPECT_LT(found[0]->font.pointSizeF(), c.size) << c.text;
        else
            EXPECT_DOUBLE_EQ(found[0]->font.pointSizeF(), c.size) << c.text;
    }
}

namespace {

std::shared_ptr<report::TableSource> partnerLines()
{
    // Two partner lines. The first: 1000 with a 10% discount of 100 leaves 900, plus VAT of 189
    // gives 1089. The second has no discount: 2500,5 plus VAT of 525,105 gives 3025,605.
    auto t = std::make_shared<report::TableSource>(QStringList{QStringLiteral("turinys"), QStringLiteral("detales_tipas"),
                                                               QStringLiteral("suma"), QStringLiteral("nuolaidap"),
                                                               QStringLiteral("anlt"), QStringLiteral("sumat"),
                                                               QStringLiteral("mokesciailt"), QStringLiteral("sumag")});
    t->addRow({QStringLiteral("Lietuvos rytas. Už skelbimus laikotarpiu nuo 2024-03-01 iki 2024-03-31"), 0, 1000.0, 10.0, 100.0,
               900.0, 189.0, 1089.0});
    t->addRow({QStringLiteral("Už reklamą laikotarpiu nuo 2024-03-01 iki 2024-03-31"), 1, 2500.5, 0.0, 0.0, 2500.5, 525.105,
               3025.605});
    return t;
}

TqrSaskaitaP partnerInvoice()
{
    // The partner invoice is filled directly in memory, numbered JP 00043, with an HTML note and
    // the same logo bytes.
    TqrSaskaitaP inv;
    inv.labels = buyerLabels();
    inv.labels.numberLine = InvoiceNumberLine(QStringLiteral("JP"), FormatInvoiceNumber(5, 43));
    inv.company.name = QStringLiteral("UAB „Reklamos agentūra“");
    inv.company.address = QStringLiteral("Gedimino pr. 1, Vilnius");
    inv.company.account = QStringLiteral("LT12 7044 0600 0000 0001");
    inv.company.bank = QStringLiteral("AB SEB bankas");
    inv.company.code = QStringLiteral("123456789");
    inv.company.vatCode = QStringLiteral("LT123456715");
    inv.company.accounts = QStringLiteral("Sąskaitų sąrašas");
    inv.company.note = QStringLiteral("<b>Ačiū</b>, kad naudojatės mūsų paslaugomis.");
    inv.company.logo = QImage::fromData(logoBytes());
    inv.setLines(partnerLines());
    inv.numberText = InvoiceNumberText(QStringLiteral("JP"), FormatInvoiceNumber(5, 43));
    return inv;
}

} // namespace

TEST(PartnerInvoice, PdfHoldsCaptionsAmountsAndWords)
{
    QTemporaryDir dir;
    TqrSaskaitaP inv = partnerInvoice();
    const auto report = inv.build();
    EXPECT_EQ(report->title, QStringLiteral("Sąskaita partneriui"));
    const report::ReportPages pages = report::layoutReport(*report);
    EXPECT_TRUE(pages.clippedTexts.isEmpty()) << pages.clippedTexts.join(u'|').toStdString();
    // amountForLog is the sum of the suma column: 1000 + 2500,5.
    EXPECT_DOUBLE_EQ(inv.amountForLog(), 3500.5);
    EXPECT_EQ(inv.comment(), QString());

    const QString text = pdfText(renderPdf(pages, dir, QStringLiteral("saskaita_partneriui.pdf")));
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) missing?";
    // Totals: 3500,50 before discount, minus 100 gives 3400,50; VAT 714,105 prints as 714,11, and
    // the total 4114,605 prints as 4114,61, the amount given in words.
    expectContainsAll(text, {
        QStringLiteral("PVM SĄSKAITA FAKTŪRA"), QStringLiteral("Serija JP Nr. 00043"), QStringLiteral("Paslaugos tiekėjas:"),
        QStringLiteral("Ats. sąskaitos nr.: LT12 7044 0600 0000 0001"), QStringLiteral("Bankas: AB SEB bankas"),
        QStringLiteral("Paslaugos užsakovas:"), QStringLiteral("Sąskaitos turinys"), QStringLiteral("Nuol. %, EUR"),
        QStringLiteral("PVM 21%"), QStringLiteral("Iš viso"),
        QStringLiteral("Lietuvos rytas. Už skelbimus laikotarpiu nuo"), QStringLiteral("Už reklamą laikotarpiu nuo"),
        QStringLiteral("1 000,00 10,0 100,00 900,000 189,000 1 089,000"),
        // a zero percentage prints empty
        QStringLiteral("2 500,50 0,00 2 500,500 525,105 3 025,605"),
        QStringLiteral("Iš viso, EUR: 3 500,50 100,00 3 400,50 714,11 4 114,61"),
        QStringLiteral("SUMA ŽODŽIAIS: KETURI TŪKSTANČIAI VIENAS ŠIMTAS KETURIOLIKA EUR 61 ct."),
        QStringLiteral("Ačiū, kad naudojatės mūsų paslaugomis."), QStringLiteral("IŠRAŠĖ:"), QStringLiteral("GAVO:"),
    });
    // the partner invoice shows no accounts list
    EXPECT_FALSE(text.contains(QStringLiteral("Sąskaitų sąrašas")));
}

TEST(PartnerInvoice, ManyLinesNeverLeaveTheTotalsAloneAndLargeAmountsFit)
{
    QTemporaryDir dir;
    // every count of lines puts the end of the lines at another place on the page
    for (int n = 20; n <= 44; ++n) {
        TqrSaskaitaP inv = partnerInvoice();
        auto t = partnerLines();
        for (int i = 1; i <= n; ++i)
            t->addRow({QStringLiteral("Eilutė %1. Už skelbimus laikotarpiu nuo 2024-03-01 iki 2024-03-31").arg(i), 0, 1234567.5, 12.5,
                       154320.94, 1080246.56, 226851.778, 1307098.338});
        inv.setLines(t);
        const report::ReportPages pages = report::layoutReport(*inv.build());
        ASSERT_GT(pages.pageCount(), 1);
        if (n == 44)
            renderPdf(pages, dir, QStringLiteral("saskaita_partneriui_daug.pdf"));
        EXPECT_TRUE(pages.clippedTexts.isEmpty()) << n << ": " << pages.clippedTexts.join(u'|').toStdString();
        EXPECT_EQ(overlappingTexts(pages).join(u'|').toStdString(), "") << n;
        // The totals caption must appear exactly once, on the last page, and that page must also
        // hold line n, so the totals never start a page alone.
        const auto totals = pages.findWithPage(QStringLiteral("Iš viso, EUR:"));
        ASSERT_EQ(totals.size(), 1u);
        const int last = totals[0].first;
        EXPECT_EQ(last, pages.pageCount() - 1);
        EXPECT_TRUE(pages.pageText(last).contains(QStringLiteral("Eilutė %1.").arg(n)))
            << n << " lines: the totals start page " << last + 1 << " without a line above them";
        // the logo heads the first page only
        for (int p = 0; p < pages.pageCount(); ++p) {
            const auto& items = pages.pages[size_t(p)].items;
            // Only the first page may have an image item.
            const bool logo = std::any_of(items.begin(), items.end(),
                                          [](const report::PageItem& it) { return it.kind == report::PageItem::Kind::Image; });
            EXPECT_EQ(logo, p == 0) << "page " << p + 1;
        }
    }
}

class PartnerInvoiceLogDb : public test::DbTest {
protected:
    int logged() { return db().scalar(QStringLiteral("select count(*) from pvm_logas")).toInt(); }
};

TEST_F(PartnerInvoiceLogDb, LogsWhenPrintedOncePerNumberAndSwallowsFailures)
{
    // User 4 becomes the manager column of the log row.
    CurrentUser().userId = 4;
    TqrSaskaitaP inv = partnerInvoice();
    inv.log.db = &db();
    inv.log.currentOrderId = 77;
    inv.log.partnerKey = QStringLiteral("12");
    inv.log.invoiceDate = QDateTime(QDate(2024, 3, 31), QTime());
    // In the row checked below, currentOrderId goes to uid, partnerKey to draudejasid and
    // listOrderIds to the p columns.
    inv.log.listOrderIds = {77, 78};

    // laid out (previewed) only: nothing is logged
    auto report = inv.build();
    // Building and laying out alone write nothing; only afterPrint logs.
    report::layoutReport(*report);
    EXPECT_EQ(logged(), 0);
    // printed twice: one row, with the printed total of suma
    report->afterPrint();
    // A second afterPrint with the same number adds no row, and suma holds 3500,5.
    report->afterPrint();
    EXPECT_EQ(logged(), 1);
    auto r = db().query(QStringLiteral("select saskaita, suma, draudejasid, uid, vadybininkasid, p1, p2, p3, komentaras from pvm_logas"));
    EXPECT_EQ(r->value(0, 0).toString(), QStringLiteral("JP 00043"));
    EXPECT_DOUBLE_EQ(r->value(0, 1).toDouble(), 3500.5);
    EXPECT_EQ(r->value(0, 2).toInt(), 12);
    EXPECT_EQ(r->value(0, 3).toInt(), 77);
    EXPECT_EQ(r->value(0, 4).toInt(), 4);
    EXPECT_EQ(r->value(0, 5).toString(), QStringLiteral("77"));
    // p3 is "0" because only two ids are listed.
    EXPECT_EQ(r->value(0, 7).toString(), QStringLiteral("0"));
    // the comment is the empty text, not null
    EXPECT_FALSE(r->isNull(0, 8));
    EXPECT_EQ(r->value(0, 8).toString(), QString());

    // without a number, without a partner, without a list result: not logged
    inv.numberText = QStringLiteral("B/N");
    auto bn = inv.build();
    report::layoutReport(*bn);
    bn->afterPrint();
    inv.numberText = QStringLiteral("JP 00044");
    inv.log.partnerKey = QStringLiteral("Pasirinkite tarpininką");
    auto noPartner = inv.build();
    report::layoutReport(*noPartner);
    noPartner->afterPrint();
    inv.log.partnerKey = 12;
    inv.log.currentOrderId.reset();
    auto noList = inv.build();
    report::layoutReport(*noList);
    noList->afterPrint();
    EXPECT_EQ(logged(), 1);

    // a failing log is swallowed
    inv.log.currentOrderId = 77;
    // With pvm_logas dropped the insert inside afterPrint fails, and the error must not escape.
    db().exec(QStringLiteral("drop table pvm_logas"));
    auto failing = inv.build();
    report::layoutReport(*failing);
    EXPECT_NO_THROW(failing->afterPrint());
}
