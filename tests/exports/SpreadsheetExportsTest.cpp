/*
 * Checks the spreadsheet exports by writing real xlsx files and reading them back through
 * XlsxBook. One test needs no database and covers the rounding rule and sheet-name cleaning. The
 * SpreadsheetDb fixture seeds two clients, two orders and three payments, then opens a Dataset
 * over imokos_view_sask for March 2025; the payments export walks that Dataset. The scripted
 * dialogs record every file an export asks to open and every message it shows, so tests read the
 * first opened file, and TearDown deletes them all unless QAV_KEEP_EXPORTS is set. The summary
 * tests give the writer Datasets with captions and left-out columns, then check the heading row
 * and the total row.
 */
#include "ExportFixture.h"
#include "common/XlsxReader.h"
#include "data/Dataset.h"
#include "exports/SpreadsheetExports.h"
#include "payments/PaymentSummaries.h"
#include <QDir>
#include <QFileInfo>

using namespace qav;
using namespace qav::test;
using namespace qav::test::exportfx;

TEST(SpreadsheetRulesTest, RoundingAndSheetNames)
{
    // Each pair is an input and its expected value at three decimals. Halves round away from zero
    // for both signs, so 0.9405 gives 0.941 and -0.0005 gives -0.001.
    const struct {
        double x, r;
    } cases[] = {{100.0006, 100.001}, {100.0004, 100}, {0.9405, 0.941}, {-100.0006, -100.001}, {-2.0004, -2}, {-0.0005, -0.001}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SpreadsheetExports::round3(c.x), c.r) << c.x;
    // The characters / [ ] : * ? and backslash are dropped, so the date range keeps only its
    // digits, spaces and the dash.
    EXPECT_EQ(SpreadsheetExports::sheetName(QStringLiteral("2025/03/01 - [2025:03*31?]\\")), QStringLiteral("20250301 - 20250331"));
    EXPECT_EQ(SpreadsheetExports::sheetName(QStringLiteral("Tarp. skolos")), QStringLiteral("Tarp. skolos"));
    // Names longer than 31 characters are cut to 31.
    EXPECT_EQ(SpreadsheetExports::sheetName(QString(40, u'x')).size(), 31);
}

namespace {

class SpreadsheetDb : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // SetUp stops here, so nothing is inserted for a skipped test.
        if (IsSkipped())
            return;
        // The client name keeps its outer spaces, which shows where each export trims them. The
        // second client is marked as an intermediary (tarpininkas 1).
        const qint64 c = insert("klientai", {{"pavadinimas", " UAB Ąžuolas "}, {"tarpininkas", 0}});
        const qint64 p = insert("klientai", {{"pavadinimas", "UAB Tarpininkas"}, {"tarpininkas", 1}});
        const qint64 o1 = insert("uzsakymas", {{"klientasid", c}, {"partnerisid", p}, {"statusas", 0}, {"data", day(2025, 3, 1)}});
        // o2 has no partner, so its row leaves the Tarpininkas column empty.
        const qint64 o2 = insert("uzsakymas", {{"klientasid", c}, {"partnerisid", 0}, {"statusas", 0}, {"data", day(2025, 3, 1)}});
        // Two payments of o1 share invoice 00001, dated 2025-03-05. One was paid 121.0007 and the
        // other has a null paid amount. The o2 payment is negative and has no invoice, so
        // 'saskaita is null' in the ordering puts it last.
        pay(o1, day(2025, 3, 2), 100.0006, "00001", day(2025, 3, 5), 121.0007);
        pay(o1, day(2025, 3, 3), 100.0004, "00001", day(2025, 3, 5), QVariant());
        pay(o2, day(2025, 3, 4), -50.0006, QVariant(), QVariant(), QVariant());
        list.setDatabase(&db());
        // Uses the same period and ordering as the grouped query, so both exports list invoice
        // 00001 before the unnumbered payment.
        list.setSql(QStringLiteral("select * from imokos_view_sask where uid>0 and statusas<9 and data>=:d1 and data<=:d2 "
                                   "order by saskaita is null, saskaita, sask_data"));
        list.setParam(QStringLiteral("d1"), QDate(2025, 3, 1));
        list.setParam(QStringLiteral("d2"), QDate(2025, 3, 31));
        list.open();
    }
    void TearDown() override
    {
        // The Dataset is closed and the files are removed before the base fixture tears down the
        // database.
        list.close();
        if (!qEnvironmentVariableIsSet("QAV_KEEP_EXPORTS"))
            for (const QString& f : dialogs.openedFiles)
                QFile::remove(f);
        ExportFixture::TearDown();
    }
    // Every payment has the series ' AG ' with spaces, which the export trims to AG. Its discount
    // and agency discount are 0, so columns E and F total 0.
    void pay(qint64 o, const QDateTime& d, double suma, const QVariant& nr, const QVariant& date, const QVariant& paid)
    {
        insert("imokos", {{"uid", o}, {"data", d}, {"suma", suma}, {"suman", 0}, {"an", 0}, {"serija", " AG "},
                          {"saskaita", nr}, {"sask_data", date}, {"sumoketa_suma", paid}});
    }
    // Gives the from-date text, which is shown where an invoice date is missing, and the VAT
    // percent 21.
    SpreadsheetExports::PaymentsSheetInput input() const { return {QStringLiteral("2025-03-01"), 21}; }
    // Sums the amounts per invoice, client and partner. Its d1 and d2 values match the list's.
    SpreadsheetExports::GroupedQuery grouped() const
    {
        return {QStringLiteral("select sask_data, serija, saskaita,sum(suma) as sumat,sum(suman) as sumant,sum(an) as ant,"
                               "sum(sumoketa_suma) as sumoketa_sumat,klientas, partnerisid from imokos_view_sask "
                               "where uid>0 and statusas<9 and data>=:d1 and data<=:d2 "
                               "group by serija, saskaita, sask_data, klientas, partnerisid "
                               "order by saskaita is null, saskaita, sask_data"),
                {{QStringLiteral("d1"), QDate(2025, 3, 1)}, {QStringLiteral("d2"), QDate(2025, 3, 31)}}};
    }
    // Reads the cell at ref as text and converts it to a double.
    double num(const XlsxBook& b, const char* ref) const { return b.value(QString::fromLatin1(ref)).toDouble(); }

    // Built without a database; SetUp attaches it once the fixture database exists.
    Dataset list{nullptr};
};

} // namespace

TEST_F(SpreadsheetDb, PaymentsListOneRowPerPayment)
{
    // Headings sit on row 4 and data starts on row 5, one row per payment, with a total row after
    // the data.
    ASSERT_TRUE(SpreadsheetExports::exportPayments(db(), dialogs, list, input()));
    ASSERT_EQ(dialogs.openedFiles.size(), 1);
    EXPECT_TRUE(dialogs.openedFiles[0].endsWith(QStringLiteral(".xlsx")));
    EXPECT_TRUE(dialogs.messages.empty());
    const XlsxBook b = XlsxBook::read(dialogs.openedFiles[0]);

    EXPECT_EQ(b.row(4, 12), (QStringList{"Sąsk. data", "Serija", "Nr.", "Suma", "Nuolaida", "Agent. nuol.", "PVM", "PVM suma",
                                         "Mokėti", "Sumokėta", "Klientas", "Tarpininkas"}));
    EXPECT_EQ(b.value("A5"), QStringLiteral("45721")); // 2025-03-05 as a date
    EXPECT_EQ(b.value("B5"), QStringLiteral("AG"));
    EXPECT_EQ(b.value("C5"), QStringLiteral("00001"));
    EXPECT_DOUBLE_EQ(num(b, "D5"), 100.001);
    // Column G holds the VAT percent as a text cell, while H holds the VAT. 100.001 × 0.21 =
    // 21.00021 rounds to 21, and I = 100.001 + 21 = 121.001.
    EXPECT_EQ(b.value("G5"), QStringLiteral("21"));
    EXPECT_EQ(b.at("G5").type, QStringLiteral("s")); // VAT as text
    EXPECT_DOUBLE_EQ(num(b, "H5"), 21);
    EXPECT_DOUBLE_EQ(num(b, "I5"), 121.001);
    // The paid amount 121.0007 rounds to 121.001.
    EXPECT_DOUBLE_EQ(num(b, "J5"), 121.001);
    EXPECT_EQ(b.value("K5"), QStringLiteral("UAB Ąžuolas"));
    EXPECT_EQ(b.value("L5"), QStringLiteral("UAB Tarpininkas"));
    // the second payment of the same invoice: 100.0004 -> 100, an unreadable "Sumokėta" -> 0
    EXPECT_DOUBLE_EQ(num(b, "D6"), 100);
    EXPECT_DOUBLE_EQ(num(b, "I6"), 121);
    EXPECT_EQ(b.value("J6"), QStringLiteral("0"));
    // no invoice date: the from-date text; a negative amount rounds as -R(-x)
    EXPECT_EQ(b.value("A7"), QStringLiteral("2025-03-01"));
    EXPECT_EQ(b.value("C7"), QString());
    // -50.0006 rounds to -50.001. The VAT of about -10.5001 rounds to -10.5, and the total is
    // -50.001 - 10.5 = -60.501.
    EXPECT_DOUBLE_EQ(num(b, "D7"), -50.001);
    EXPECT_DOUBLE_EQ(num(b, "H7"), -10.5);
    EXPECT_DOUBLE_EQ(num(b, "I7"), -60.501);
    EXPECT_EQ(b.value("L7"), QString());
    // the sums with their values
    const struct {
        const char* ref;
        const char* formula;
        double value;
    } sums[] = {{"D8", "SUM(D5:D7)", 150}, {"E8", "SUM(E5:E7)", 0},      {"F8", "SUM(F5:F7)", 0},
                {"H8", "SUM(H5:H7)", 31.5}, {"I8", "SUM(I5:I7)", 181.5}, {"J8", "SUM(J5:J7)", 121.001}};
    for (const auto& s : sums) {
        EXPECT_EQ(b.at(QString::fromLatin1(s.ref)).formula, QString::fromLatin1(s.formula)) << s.ref;
        EXPECT_DOUBLE_EQ(num(b, s.ref), s.value) << s.ref;
    }
    // The total row has no label in column A.
    EXPECT_FALSE(b.has(QStringLiteral("A8")));
    // bold headings, thin borders over A4:L7 only, the widths, landscape, margins 15 and 10 points
    EXPECT_TRUE(b.at(QStringLiteral("A4")).bold);
    EXPECT_TRUE(b.at(QStringLiteral("L4")).bold);
    EXPECT_FALSE(b.at(QStringLiteral("A5")).bold);
    for (const char* ref : {"A4", "L4", "A5", "G6", "L7"})
        EXPECT_EQ(b.at(QString::fromLatin1(ref)).border, QStringLiteral("thin")) << ref;
    // The total row lies outside the bordered table.
    EXPECT_EQ(b.at(QStringLiteral("D8")).border, QString());
    const double widths[12] = {10, 5, 7, 8, 8, 11, 5, 10, 8, 9, 27, 25};
    // widths is indexed from column 1, not 0.
    for (int c = 1; c <= 12; ++c)
        EXPECT_NEAR(b.widths.at(c), widths[c - 1], 0.72) << c; // the file adds the cell padding
    EXPECT_EQ(b.orientation, QStringLiteral("landscape"));
    // Margins are stored in inches, so 15 points is 15/72 inch.
    EXPECT_NEAR(b.leftMargin, 15.0 / 72, 1e-9);
    EXPECT_NEAR(b.rightMargin, 10.0 / 72, 1e-9);
}

TEST_F(SpreadsheetDb, GroupedExportOneRowPerInvoice)
{
    // The grouped export uses the same layout, but writes one row per invoice instead of one per
    // payment.
    ASSERT_TRUE(SpreadsheetExports::exportGrouped(db(), dialogs, grouped(), input()));
    ASSERT_EQ(dialogs.openedFiles.size(), 1);
    const XlsxBook b = XlsxBook::read(dialogs.openedFiles[0]);
    EXPECT_EQ(b.value("C5"), QStringLiteral("00001"));
    // The SQL sum of 100.0006 and 100.0004 gives 200.001. The paid sum is 121.0007 because the
    // null paid amount adds nothing, and it rounds to 121.001.
    EXPECT_DOUBLE_EQ(num(b, "D5"), 200.001);
    EXPECT_DOUBLE_EQ(num(b, "J5"), 121.001);
    EXPECT_EQ(b.value("L5"), QStringLiteral("UAB Tarpininkas"));
    EXPECT_EQ(b.value("A6"), QStringLiteral("2025-03-01"));
    EXPECT_DOUBLE_EQ(num(b, "D6"), -50.001);
    // There are two data rows, so the total covers D5:D6: 200.001 - 50.001 = 150.
    EXPECT_EQ(b.at(QStringLiteral("D7")).formula, QStringLiteral("SUM(D5:D6)"));
    EXPECT_DOUBLE_EQ(num(b, "D7"), 150);
    EXPECT_FALSE(b.has(QStringLiteral("A8")));

    // before the first search there is no grouped query: nothing is written or opened
    QFile::remove(dialogs.openedFiles[0]);
    dialogs.openedFiles.clear();
    // A default GroupedQuery stands for the state before any search: the export returns false and
    // opens no file.
    EXPECT_FALSE(SpreadsheetExports::exportGrouped(db(), dialogs, {}, input()));
    EXPECT_TRUE(dialogs.openedFiles.isEmpty());
}

TEST_F(SpreadsheetDb, SummaryThroughTheDatasetWriter)
{
    // Debts per client over all payments: 100.0006 + 100.0004 - 50.0006 = 150.0004, which B2 keeps
    // unrounded.
    Dataset debts(&db());
    debts.setSql(QStringLiteral("select klientasid, klientas, sum(suma) as skola from imokos_view_sask "
                                "where uid>0 and statusas<9 group by klientasid, klientas"));
    debts.open();
    // The captions have a leading space, which row 1 shows trimmed.
    debts.setCaption(QStringLiteral("klientas"), QStringLiteral(" Klientas"));
    debts.setCaption(QStringLiteral("skola"), QStringLiteral(" Skola"));
    debts.setDisplayFormat(QStringLiteral("skola"), QStringLiteral("#,##0.00"));

    // The summary writer leaves out klientasid, named in the last argument, and names the sheet
    // from clientDebtsSheet().
    ASSERT_TRUE(SpreadsheetExports::exportSummary(dialogs, debts, SpreadsheetExports::clientDebtsSheet(), {QStringLiteral("klientasid")}));
    const XlsxBook b = XlsxBook::read(dialogs.openedFiles.value(0));
    EXPECT_EQ(b.sheetName, QStringLiteral("Skolos"));
    // The empty third cell shows that only two columns were written.
    EXPECT_EQ(b.row(1, 3), (QStringList{"Klientas", "Skola", ""})); // klientasid left out
    EXPECT_TRUE(b.at(QStringLiteral("A1")).bold);
    // Cell values are written as they are, while the payments export trims the same client name.
    EXPECT_EQ(b.value("A2"), QStringLiteral(" UAB Ąžuolas "));
    EXPECT_NEAR(num(b, "B2"), 150.0004, 1e-9);
    // Even a one-row list gets a bold SUM total with a thick top border.
    EXPECT_EQ(b.at(QStringLiteral("B3")).formula, QStringLiteral("SUM(B2:B2)"));
    EXPECT_TRUE(b.at(QStringLiteral("B3")).bold);
    EXPECT_EQ(b.at(QStringLiteral("B3")).topBorder, QStringLiteral("thick"));
    EXPECT_TRUE(debts.hasColumn(QStringLiteral("klientasid"))); // the list keeps its column

    // turnover: Partneris only while its grid column shows
    EXPECT_EQ(SpreadsheetExports::turnoverLeaveOut(false), (QStringList{"klientasid", "Partneris"}));
    EXPECT_EQ(SpreadsheetExports::turnoverLeaveOut(true), QStringList{"klientasid"});
}

TEST_F(SpreadsheetDb, SummarySheetsAreTitledLikeTheirGrids)
{
    // Runs the three summary searches for March 2025. Each grid is then written through
    // writeSummarySheet, which returns the file path instead of opening it.
    PaymentSummaries summaries(db());
    const QDate from(2025, 3, 1), to(2025, 3, 31);
    summaries.searchClientDebts({from, to});
    summaries.searchPartnerDebts({from, to});
    summaries.searchTurnover({from, to});
    const struct {
        const Dataset& list;
        QString sheet;
        QStringList leaveOut;
        QStringList titles;
    } cases[] = {
        {summaries.clientDebts, SpreadsheetExports::clientDebtsSheet(), SpreadsheetExports::clientDebtsLeaveOut(),
         {"Klientas", "Užsak. suma", "Sumokėta", "Skola", "PVM", "Sumok. PVM", "Užsak. PVM", "Skola iš viso"}},
        {summaries.partnerDebts, SpreadsheetExports::partnerDebtsSheet(), SpreadsheetExports::partnerDebtsLeaveOut(),
         {"Sumokėta (su PVM)", "Suma", "Nuolaida", "Agent. nuolaida", "Skola", "PVM", "Partneris", "Skola iš viso"}},
        {summaries.turnover, SpreadsheetExports::turnoverSheet(), SpreadsheetExports::turnoverLeaveOut(false),
         {"Klientas", "Suteikta paslaugų", "Nuolaida", "Agent. nuolaida", "Prieš PVM", "PVM", "Iš viso, EUR"}},
    };
    for (const auto& c : cases) {
        // No dialogs object records these files, so the test deletes each one itself.
        const QString file = SpreadsheetExports::writeSummarySheet(c.list, c.sheet, c.leaveOut);
        const XlsxBook b = XlsxBook::read(file);
        QFile::remove(file);
        // Row 1 must hold exactly the grid titles, followed by one empty cell.
        EXPECT_EQ(b.row(1, int(c.titles.size()) + 1), c.titles + QStringList{QString()}) << c.sheet.toStdString();
    }
}

TEST_F(SpreadsheetDb, NoSpreadsheetProgramLeavesTheFile)
{
    // The scripted dialogs report that no spreadsheet program could open the file.
    dialogs.programOpens = false;
    // The export returns false, yet the file was written and its path is recorded.
    EXPECT_FALSE(SpreadsheetExports::exportPayments(db(), dialogs, list, input()));
    ASSERT_EQ(dialogs.openedFiles.size(), 1);
    // The single plain message ends with the saved path in native separators.
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{
                                    {Dialogs::Kind::Plain, QStringLiteral("Jūsų kompiuteryje nėra įdiegtas Microsoft Office "
                                                                          "paketas, todėl eksportuoti į Excel neįmanoma.\nFailas išsaugotas: ")
                                                               + QDir::toNativeSeparators(dialogs.openedFiles[0])}}));
    EXPECT_TRUE(QFileInfo::exists(dialogs.openedFiles[0]));
}
