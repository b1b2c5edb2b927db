/*
 * Tests the order printouts: the dates line, the order sheet's addressee, header, rows and totals,
 * the forms of the phone line, and the media sheets with their order numbers. Each report is laid
 * out, written to a PDF and read back as text with pdftotext, so the checks look for substrings in
 * the flattened text. The OrderPrintoutsDb fixture fills in client, partner, company and manager
 * details. load reloads an order into the data module, and printouts() turns every report the code
 * shows into text and adds it to shown.
 */
#include "data/Format.h"
#include "orders/OrderFixture.h"
#include "orders/OrderPrintouts.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportPainter.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace qav::test::orderfx {
namespace {

using Kind = Dialogs::Kind;

// The text of a report as pdftotext reads it from its PDF, blanks collapsed. A copy is
// kept in $QAV_KEEP_PDF when set (to look at the pages).
QString pdfText(const report::Report& r, const QString& name)
{
    // The temporary directory and its PDF are removed when the function returns, so the copy in
    // QAV_KEEP_PDF is the only file that stays.
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    EXPECT_TRUE(report::writePdf(report::layoutReport(r), path));
    const QString keep = qEnvironmentVariable("QAV_KEEP_PDF");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::remove(keep + u'/' + name);
        QFile::copy(path, keep + u'/' + name);
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A timeout of 60 seconds or a failing exit returns an empty string, and the callers' contains
    // checks then fail.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // No-break spaces become plain spaces and simplified collapses runs of blanks, so expected
    // strings can use single spaces.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x00A0), u' ').simplified();
    text.replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl")); // ligatures
    EXPECT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) missing?";
    return text;
}

class OrderPrintoutsDb : public OrderFixture {
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        // Nothing is added when the base fixture skipped the test.
        if (IsSkipped())
            return;
        partnerId = insert("klientai", {{"pavadinimas", "Agentūra Ąžuolas"}, {"kodas", "555"}, {"tarpininkas", 1}, {"aktyvus", 1},
                                        {"adresas", "Gedimino pr. 1"}, {"miestas", "Vilnius"}, {"telefonas", "8 5 2000000"}});
        db().exec(QStringLiteral("update klientai set adresas='Laisvės al. 5', miestas='Kaunas', telefonas='8 37 111111', "
                                 "faksas='8 37 222222', email='info@klientas.lt' where id=:id"),
                  {{"id", clientId}});
        db().exec(QStringLiteral("update db_info set pavadinimas='UAB Reklamos agentūra', kodas='300000000', adresas='Vilniaus g. 3', "
                                 "telefonas='8 5 2123456', saskaita='LT12 3456', uzsakymas_pastaba='Ačiū už bendradarbiavimą.'"));
        db().exec(QStringLiteral("update darbuotojai set pareigos='Vadybininkė', telefonas1='+370 600 00000' where id=:id"), {{"id", managerId}});
    }

    // Every report the printouts show is turned into text at once and added to shown, in the order
    // the reports are shown.
    OrderPrintouts printouts() { return OrderPrintouts(*dm, dialogs, [this](const report::Report& r) { shown << pdfText(r, "sheet.pdf"); }); }

    void load(qint64 orderId)
    {
        rules->ReloadOrder(orderId);
        // The reloaded order must be row 0 of the dataset for the printouts to read it.
        ASSERT_EQ(dm->UzsakymasTB.recNo(), 0);
    }

    qint64 partnerId = 0;
    QStringList shown;
};

TEST(OrderPrintoutDates, FirstDateInFullTheRestAsMonthAndDayThenTheNote)
{
    const QList<QDate> jan = {QDate(2025, 1, 8), QDate(2025, 1, 15), QDate(2025, 1, 22)};
    // The first date is written in full through formatShortDate and later ones as month.day, and
    // the note follows after a comma; a note of only blanks is dropped, and with no dates only the
    // heading and its trailing space are left.
    EXPECT_EQ(OrderPrintouts::datesLine(true, jan, QStringLiteral("kas savaitę")),
              "Reklama bus skelbiama šiomis dienomis: " + formatShortDate(jan[0]) + ", 01.15, 01.22, kas savaitę");
    EXPECT_EQ(OrderPrintouts::datesLine(false, jan, QStringLiteral("  ")),
              "Skelbimai bus skelbiami šiomis dienomis: " + formatShortDate(jan[0]) + ", 01.15, 01.22");
    EXPECT_EQ(OrderPrintouts::datesLine(false, {}, {}), "Skelbimai bus skelbiami šiomis dienomis: ");
}

TEST_F(OrderPrintoutsDb, AddresseeByClientPartnerAndInvoiceFlag)
{
    struct Case {
        const char* name;
        bool client;
        bool partner;
        int toPartner;
        QString expected; // addressee, or the error
    };
    // The loop treats an expected text ending in '.' as an error message. Without a client and a
    // partner, or with a partner and no client, there is no sheet; with both, sask_tarp_klientui 1
    // makes the partner the addressee and 0 the client.
    const std::vector<Case> cases = {
        {"neither", false, false, 1, OrderPrintouts::kNoClientOrPartner},
        {"partner only", false, true, 1, OrderPrintouts::kNoClient},
        {"partner invoiced", true, true, 1, "Agentūra Ąžuolas"},
        {"partner, client invoiced", true, true, 0, "UAB Klientas"},
        {"client only", true, false, 1, "UAB Klientas"},
    };
    const qint64 id = order(100, 10, 108.9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("update uzsakymas set klientasid=:k, partnerisid=:p, sask_tarp_klientui=:s where id=:id"),
                  {{"k", c.client ? clientId : 0}, {"p", c.partner ? partnerId : 0}, {"s", c.toPartner}, {"id", id}});
        load(id);
        dialogs.clear();
        auto r = printouts().orderSheet();
        if (c.expected.endsWith(u'.')) {
            EXPECT_FALSE(r);
            EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Error, c.expected}}));
        } else {
            ASSERT_TRUE(r);
            EXPECT_TRUE(pdfText(*r, "order.pdf").contains("Užsakovas: " + c.expected)) << pdfText(*r, "order.pdf").toStdString();
        }
    }

    // klientasid 999 with no partner leaves the sheet without an addressee, and it fails with
    // kNoAddressee.
    db().exec(QStringLiteral("update uzsakymas set klientasid=999, partnerisid=0 where id=:id"), {{"id", id}});
    load(id);
    dialogs.clear();
    EXPECT_FALSE(printouts().orderSheet());
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Error, OrderPrintouts::kNoAddressee}}));
}

TEST_F(OrderPrintoutsDb, OrderSheetHeaderRowsDatesAndTotals)
{
    const qint64 id = order(0, 0, 0);
    const qint64 ad = detail(id, QStringLiteral("Laikraštis, 3 psl."), 1);
    db().exec(QStringLiteral("update udetale set reklama='Pavasario akcija', plotis=10, aukstis=5, plotas=50, spalvota=1, suma=200, "
                             "nuolaida=10, nuolaidaLT=20, pastaba2='kas trečiadienį' where id=:id"),
              {{"id", ad}});
    for (int day : {8, 15, 22})
        date(ad, QDate(2025, 1, day));
    const qint64 small = detail(id, QStringLiteral("Laikraštis, skelbimai"), 0);
    db().exec(QStringLiteral("update udetale set skelbimas='Parduodu dviratį', zsk=3, suma=10, nuolaida=0, nuolaidaLT=0 where id=:id"),
              {{"id", small}});
    date(small, QDate(2025, 2, 3));
    load(id);
    // The current detail is moved to row 1 so that the test can check the sheet puts it back
    // afterwards.
    dm->UdetaleTB.moveTo(1);

    auto r = printouts().orderSheet();
    ASSERT_TRUE(r);
    // Both details add into the totals line checked below: sums 200 + 10 = 210, discount 20, net
    // 190, tax 39.9 and 229.9 in all, next to the area 50 and zsk 3.
    const QString text = pdfText(*r, "order.pdf");
    for (const QString& part : {
             QStringLiteral("Reklamos užsakymas"),
             QStringLiteral("Adresas: Laisvės al. 5 Kaunas"),
             QStringLiteral("Telefonas, faksas: 8 37 111111, 8 37 222222"),
             QStringLiteral("Elektr. paštas: info@klientas.lt"),
             QStringLiteral("Užsakymo numeris: %1").arg(id),
             QStringLiteral("Užsakymo data: ") + formatShortDate(QDate(2025, 1, 10)),
             QStringLiteral("Atsakingas asmuo: Jonas Jonaitis"),
             QStringLiteral("Pavasario akcija"),
             QStringLiteral("TAIP"),
             QStringLiteral("Reklama bus skelbiama šiomis dienomis: ") + formatShortDate(QDate(2025, 1, 8))
                 + QStringLiteral(", 01.15, 01.22, kas trečiadienį"),
             QStringLiteral("Parduodu dviratį"),
             QStringLiteral("Skelbimai bus skelbiami šiomis dienomis: ") + formatShortDate(QDate(2025, 2, 3)),
             QStringLiteral("Užsakymą priėmė Jonas Jonaitis"),
         })
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // totals: 200 − 20 = 180 + 21 % = 217.80 and 10 + 2.10 = 12.10
    EXPECT_TRUE(text.contains(QStringLiteral("Iš viso: ") + formatMask(50, "#,##0.0000") + " " + formatMask(3, "#,##0.0000") + " "
                              + formatMask(210, "#,##0.00") + " " + formatMask(20, "#,##0.00") + " " + formatMask(190, "#,##0.00") + " "
                              + formatMask(39.9, "#,##0.00") + " " + formatMask(229.9, "#,##0.00")))
        << text.toStdString();
    EXPECT_EQ(dm->UdetaleTB.recNo(), 1) << "the window's current detail stays put";
}

TEST_F(OrderPrintoutsDb, TelephoneLineVariants)
{
    const qint64 id = order();
    struct Case {
        QVariant phone, fax;
        QString line, absent;
    };
    // A phone or fax that is null or only blanks counts as missing, so the line names only what is
    // left; with neither there is no such line.
    const std::vector<Case> cases = {
        {"111", "222", "Telefonas, faksas: 111, 222", ""},
        {"111", QVariant(), "Telefonas: 111", "faksas"},
        {" ", "222", "Faksas: 222", "Telefonas"},
        {QVariant(), QVariant(), "", "Telefonas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        db().exec(QStringLiteral("update klientai set telefonas=:t, faksas=:f where id=:id"), {{"t", c.phone}, {"f", c.fax}, {"id", clientId}});
        load(id);
        auto r = printouts().orderSheet();
        ASSERT_TRUE(r);
        const QString text = pdfText(*r, "phone.pdf");
        EXPECT_TRUE(text.contains(c.line));
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(text.contains(c.absent + ":")) << text.toStdString();
        }
    }
}

TEST_F(OrderPrintoutsDb, MediaSheetsPerTypeNumberTheNeverNumberedDetails)
{
    const qint64 id = order();
    // The skyriai, sutartis, skikainiai and skikainiai_skirstymas rows link detail a to the
    // heading 'Nekilnojamas turtas / Butai' that its sheet must show.
    const qint64 rubric = insert("skyriai", {{"Pavadinimas", "Nekilnojamas turtas"}});
    const qint64 contract = insert("sutartis", {{"mid", mediaId}});
    const qint64 tariff = insert("skikainiai", {{"iid", contract}, {"paslid", rubric}});
    const qint64 sub = insert("skikainiai_skirstymas", {{"skiid", tariff}, {"smulkiau", "Butai"}});
    const qint64 a = detail(id, QStringLiteral("A skelbimas"), 0);
    db().exec(QStringLiteral("update udetale set skyrius=:t, skyrius2=:s, skelbimas='Parduodu butą', komisas=15, iremintas=1, "
                             "paryskintas=3, nera_nuolaidu=1 where id=:id"),
              {{"t", tariff}, {"s", sub}, {"id", a}});
    date(a, QDate(2025, 1, 8));
    date(a, QDate(2025, 1, 15));
    const qint64 b = detail(id, QStringLiteral("B reklama"), 1, media2Id);
    db().exec(QStringLiteral("update udetale set reklama='Maketas X', plotis=10, aukstis=5, suma=100, nuolaida=10, mokesciai=21, "
                             "komisas=20, akcija=1, spalvota=1, pastaba2='Tik 3 psl.', uzs_nr=42 where id=:id"),
              {{"id", b}});
    // Detail c, of type 3, gets no sheet but still takes an order number.
    const qint64 c = detail(id, QStringLiteral("C paslauga"), 3);
    load(id);
    // Row 2 is made current so that the test can check the printing puts it back.
    dm->UdetaleTB.moveTo(2);

    // One sheet per detail that has one: the classified ad comes first and the advert second.
    printouts().MediaPrintBtnClick();
    ASSERT_EQ(shown.size(), 2) << "additional services have no sheet";
    const QString& classified = shown[0];
    for (const QString& part : {
             QStringLiteral("Dėl skelbimų spausdinimo Jūsų laikraštyje"),
             QStringLiteral("Užsakymas Nr.: 7"),
             QStringLiteral("UAB Reklamos agentūra"),
             QStringLiteral("Įmonės kodas: 300000000"),
             QStringLiteral("Nekilnojamas turtas / Butai"),
             QStringLiteral("Parduodu butą"),
             formatShortDate(QDate(2025, 1, 8)) + ", " + formatShortDate(QDate(2025, 1, 15)),
             QStringLiteral("Agentūrinė nuolaida: 15 %"),
             QStringLiteral("Skelbimas įrėmintas; Paryškintas, fiksuota vieta; Kartojimo ir kaupiamosios nuolaidos netaikomos;"),
             QStringLiteral("Apmokėjimą pagal pateiktą sąskaitą faktūrą garantuojame."),
             QStringLiteral("Užsakymą gavau:"),
             QStringLiteral("Ačiū už bendradarbiavimą."),
             QStringLiteral("Pagarbiai, Jonas Jonaitis"),
         })
        EXPECT_TRUE(classified.contains(part)) << part.toStdString() << "\n" << classified.toStdString();
    const QString& advert = shown[1];
    // For b, 100 less 10 % is 90, and with mokesciai 21 it becomes 108.9, printed in the current
    // locale.
    for (const QString& part : {
             QStringLiteral("Dėl reklamos spausdinimo Jūsų laikraštyje"),
             QStringLiteral("Užsakymas Nr.: 42"),
             QStringLiteral("Radijas"),
             QStringLiteral("Maketas X"),
             QLocale().toString(108.9, 'f', QLocale::FloatingPointShortest),
             QStringLiteral("Reklama spalvota; AKCIJA; Tik 3 psl."),
             QStringLiteral("Užsakymo gavimą prašome patvirtinti faksu: 8 5 2123456"),
         })
        EXPECT_TRUE(advert.contains(part)) << part.toStdString() << "\n" << advert.toStdString();

    // the classified ad took its outlet's number 7; the numbered one kept 42
    EXPECT_EQ(db().scalar(QStringLiteral("select uzs_nr from udetale where id=:id"), {{"id", a}}).toInt(), 7);
    EXPECT_EQ(db().scalar(QStringLiteral("select uzs_nr from udetale where id=:id"), {{"id", b}}).toInt(), 42);
    EXPECT_EQ(db().scalar(QStringLiteral("select uzs_nr from udetale where id=:id"), {{"id", c}}).toInt(), 8)
        << "numbered like every detail, though it has no sheet";
    EXPECT_EQ(dm->UdetaleTB.recNo(), 2);

    // printed again: no new numbers
    shown.clear();
    // The outlet's numeris counter is read before the second print to show that details already
    // numbered take nothing more from it.
    const QVariant counter = db().scalar(QStringLiteral("select numeris from skelbikai where id=:id"), {{"id", mediaId}});
    printouts().MediaPrintBtnClick();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select numeris from skelbikai where id=:id"), {{"id", mediaId}}), counter);
}

} // namespace
} // namespace qav::test::orderfx
