/*
 * Tests TurnoverReport against the report fixture. Its open call fills a Dataset either by orders,
 * one row per order detail, or by fact, one row per publication day. The rows are filtered by a
 * ReportInput and by the current user's access level. Further tests trace the calculated money
 * columns and the agency discount taken from partner contracts. Others check the title lines, the
 * columns of the exported spreadsheet, and the text of the printed report, read back from a PDF
 * with pdftotext.
 */
#include "ReportsFixture.h"
#include "XlsxRead.h"
#include "data/Dataset.h"
#include "reports/TurnoverReport.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportPainter.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace qav::test::reportsfx {
namespace {

using Kind = TurnoverReport::Kind;

class TurnoverReportDb : public ReportsFixture {
protected:
    // Runs the report and collects the vieta of each row in the dataset's own order, so a case
    // fails if rows are missing, extra or reordered.
    QStringList places(Kind kind, const ReportInput& in)
    {
        Dataset ds;
        TurnoverReport::open(ds, db(), kind, in, CurrentUser());
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.asString(QStringLiteral("vieta"));
        return out;
    }
};

// One criteria case: name shows in the failure trace, set changes the input, and expected lists
// the places in report order.
struct RowCase {
    const char* name;
    std::function<void(ReportInput&, const TurnoverReportDb&)> set;
    QStringList expected;
};

TEST_F(TurnoverReportDb, CriteriaChooseTheRowsOfTheReportByOrders)
{
    const QStringList all = {"1\\Reklama A", "2\\Skelbimas B", "4\\Tekstas D"};
    // Copied into locals so the case lambdas can capture ids by value instead of capturing the
    // fixture.
    const qint64 ja = jonas, on = ona, be = beta, pa = partner, ra = radio;
    // Traces with the fixture: d3 belongs to o2, the deleted order, so only onlyDeleted or
    // includeDeleted show it. March to April keeps o1 only, since o2 is deleted and o3 is in May.
    // 2025-02-30 is invalid, so that period is dropped and all three rows return. Detail type 4
    // keeps types 0 and 2 (d2, d4), and type 5 keeps type 1 (d1). alfa belongs to ona, so
    // broughtById ona gives o1's details.
    const std::vector<RowCase> cases = {
        {"default: not deleted, every type, whole history", [](ReportInput&, auto&) {}, all},
        {"Tik ištrinti", [](ReportInput& i, auto&) { i.list.onlyDeleted = true; }, {"3\\Paslauga C"}},
        {"Įtraukti ištrintus", [](ReportInput& i, auto&) { i.list.includeDeleted = true; },
         {"1\\Reklama A", "2\\Skelbimas B", "3\\Paslauga C", "4\\Tekstas D"}},
        {"period on", [](ReportInput& i, auto&) { i.list.interval = true; i.list.from = {2025, 3, 1}; i.list.to = {2025, 4, 30}; },
         {"1\\Reklama A", "2\\Skelbimas B"}},
        {"period with an invalid date is not applied",
         [](ReportInput& i, auto&) { i.list.interval = true; i.list.from = {2025, 3, 1}; i.list.to = QDate(2025, 2, 30); }, all},
        {"period off", [](ReportInput& i, auto&) { i.list.from = {2025, 3, 1}; i.list.to = {2025, 3, 2}; }, all},
        {"SkTipas 0", [](ReportInput& i, auto&) { i.detailType = 0; }, {"2\\Skelbimas B"}},
        {"SkTipas 1", [](ReportInput& i, auto&) { i.detailType = 1; }, {"1\\Reklama A"}},
        {"SkTipas 2", [](ReportInput& i, auto&) { i.detailType = 2; }, {"4\\Tekstas D"}},
        {"SkTipas 4", [](ReportInput& i, auto&) { i.detailType = 4; }, {"2\\Skelbimas B", "4\\Tekstas D"}},
        {"SkTipas 5", [](ReportInput& i, auto&) { i.detailType = 5; }, {"1\\Reklama A"}},
        {"Tik savireklama, barteris", [](ReportInput& i, auto&) { i.list.onlyBarter = true; }, {"4\\Tekstas D"}},
        {"Tik neišspausdintos sąsk. leaves barter out", [](ReportInput& i, auto&) { i.list.onlyUninvoiced = true; },
         {"1\\Reklama A", "2\\Skelbimas B"}},
        {"Tik neapiforminti does not restrict", [](ReportInput& i, auto&) { i.list.onlyUnformalised = true; }, all},
        {"responsible employee", [on](ReportInput& i, auto&) { i.list.responsibleId = on; }, {"4\\Tekstas D"}},
        {"registering employee", [ja](ReportInput& i, auto&) { i.list.registrarId = ja; }, {"1\\Reklama A", "2\\Skelbimas B"}},
        {"media outlet", [ra](ReportInput& i, auto&) { i.mediaId = ra; }, {"4\\Tekstas D"}},
        {"partner", [pa](ReportInput& i, auto&) { i.list.partnerId = pa; }, {"1\\Reklama A", "2\\Skelbimas B"}},
        {"client", [be](ReportInput& i, auto&) { i.list.clientId = be; }, {"4\\Tekstas D"}},
        {"employee who brought the client", [on](ReportInput& i, auto&) { i.list.broughtById = on; },
         {"1\\Reklama A", "2\\Skelbimas B"}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReportInput in;
        c.set(in, *this);
        EXPECT_EQ(places(Kind::ByOrders, in), c.expected);
    }
}

TEST_F(TurnoverReportDb, AUserOfLevelZeroSeesOnlyTheOrdersHeRegistered)
{
    // ona registered o2 and o3, so with deleted rows included she gets d3 and d4 in both kinds;
    // jonas's o1 is hidden.
    CurrentUser().userId = int(ona);
    CurrentUser().accessLevel = 0;
    ReportInput in;
    in.list.includeDeleted = true;
    EXPECT_EQ(places(Kind::ByOrders, in), (QStringList{"3\\Paslauga C", "4\\Tekstas D"}));
    EXPECT_EQ(places(Kind::ByFact, in), (QStringList{"3\\Paslauga C", "4\\Tekstas D"}));
}

TEST_F(TurnoverReportDb, ByOrdersCarriesNamesAndCalculatedColumnsWithNullOperandsAsZero)
{
    Dataset ds;
    ReportInput in;
    TurnoverReport::open(ds, db(), Kind::ByOrders, in, CurrentUser());
    // The three details of orders that are not deleted: d1, d2 and d4.
    ASSERT_EQ(ds.recordCount(), 3);
    ds.first();
    EXPECT_EQ(ds.asString("klientas"), "UAB Alfa");
    EXPECT_EQ(ds.asString("partneris"), "Tarpininkas UAB");
    EXPECT_EQ(ds.asString("skelbikas"), "Laikraštis");
    EXPECT_EQ(ds.asString("registravo"), "Jonas Jonaitis");
    EXPECT_EQ(ds.asString("atsakingas"), "Jonas Jonaitis");
    // atvedeid comes from the client alfa, whose priklausoid is ona, not from the order's
    // employees.
    EXPECT_EQ(ds.asInt64("atvedeid"), ona);
    EXPECT_EQ(ds.asString("uzs_nr_pagr"), "U1");
    EXPECT_EQ(ds.asInteger("uzs_nr"), 11);
    // d1 traced: discount 100 × 10% = 10 and subtotal 90. Tax is 90 × 21% = 18.9 and commission 90
    // × 5% = 4.5. The total is 90 + 18.9 = 108.9, so commission is not in it.
    EXPECT_DOUBLE_EQ(ds.asFloat("nuolaidaLT"), 10);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_tarpine"), 90);
    EXPECT_DOUBLE_EQ(ds.asFloat("mokesciaiLT"), 18.9);
    EXPECT_DOUBLE_EQ(ds.asFloat("komisasLT"), 4.5);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_total"), 108.9);
    ds.next(); // d2: no discount percentage at all
    // A null discount stays null in its own column but counts as 0 in the sums: 20 + 20 × 21% =
    // 24.2.
    EXPECT_TRUE(ds.isNull("nuolaida"));
    EXPECT_DOUBLE_EQ(ds.asFloat("nuolaidaLT"), 0);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_tarpine"), 20);
    EXPECT_DOUBLE_EQ(ds.asFloat("mokesciaiLT"), 4.2);
    EXPECT_DOUBLE_EQ(ds.asFloat("komisasLT"), 0);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_total"), 24.2);
}

TEST_F(TurnoverReportDb, ByFactWithoutTheDiscountBoxCountsNoAgencyDiscount)
{
    // A contract that would apply, to show that the discount box alone decides.
    contract(partner, paper, at(2025, 3, 1), at(2025, 3, 31), 12.345, 7.5, 0);
    Dataset ds;
    ReportInput in;
    in.netOfAgency = false;
    TurnoverReport::open(ds, db(), Kind::ByFact, in, CurrentUser());
    ASSERT_EQ(ds.recordCount(), 4); // one row per day, ordered by client, date, place
    QStringList days;
    for (ds.first(); !ds.eof(); ds.next()) {
        days << ds.asString("klientas") + " " + ds.asDate("data").toString(Qt::ISODate);
        EXPECT_DOUBLE_EQ(ds.asFloat("anpr"), 0);
        EXPECT_DOUBLE_EQ(ds.asFloat("an"), 0);
    }
    EXPECT_EQ(days, (QStringList{"UAB Alfa 2025-03-03", "UAB Alfa 2025-03-05", "UAB Alfa 2025-03-12", "UAB Beta 2025-05-03"}));
    ds.first();
    // d1 on 2025-03-03: discount 60 × 10% = 6, subtotal 54, tax 54 × 21% = 11.34, total 65.34.
    // kvcm is the day's price per unit of area: 60 / 50 = 1.2.
    EXPECT_DOUBLE_EQ(ds.asFloat("suma"), 60);
    EXPECT_DOUBLE_EQ(ds.asFloat("nuolaidalt"), 6);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_tarpine"), 54);
    EXPECT_DOUBLE_EQ(ds.asFloat("mokesciailt"), 11.34);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_total"), 65.34);
    EXPECT_DOUBLE_EQ(ds.asFloat("kvcm"), 1.2);
    EXPECT_TRUE(ds.isNull("maketas"));
    ds.next(); // the ad has no area: kvcm stays empty
    EXPECT_TRUE(ds.isNull("kvcm"));
}

TEST_F(TurnoverReportDb, ByFactSubtractsThePartnersPercentageByTypeFromTheContractOfTheDay)
{
    contract(partner, radio, at(2025, 3, 1), at(2025, 3, 31), 12.345, 7.5, 0); // any outlet: this one counts
    contract(partner, paper, at(2025, 3, 1), at(2025, 3, 31), 50, 50, 0);      // a later contract of the same days
    contract(partner, paper, at(2025, 3, 10), at(2025, 3, 31), 1, 1, 0);
    Dataset ds;
    ReportInput in;
    in.netOfAgency = true;
    TurnoverReport::open(ds, db(), Kind::ByFact, in, CurrentUser());
    ASSERT_EQ(ds.recordCount(), 4);
    ds.first(); // advertising, 2025-03-03
    // d1 is advertising (type 1), so the reklama percentage 7.5 of the first matching contract
    // applies, not 50 or 1. Traced: discount 54 × 7.5% = 4.05, subtotal 49.95, tax 49.95 × 21% =
    // 10.4895, total 60.4395.
    EXPECT_DOUBLE_EQ(ds.asFloat("anpr"), 7.5);
    EXPECT_DOUBLE_EQ(ds.asFloat("an"), 4.05);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_tarpine"), 49.95);
    EXPECT_DOUBLE_EQ(ds.asFloat("mokesciailt"), 10.4895);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_total"), 60.4395);
    ds.next(); // the ad, 2025-03-05: the ads percentage to two decimals
    // d2 is type 0, so skelbimas 12.345 becomes 12.35. Traced: 20 × 12.35% = 2.47, leaving 17.53;
    // tax 17.53 × 21% = 3.6813; total 21.2113.
    EXPECT_DOUBLE_EQ(ds.asFloat("anpr"), 12.35);
    EXPECT_DOUBLE_EQ(ds.asFloat("an"), 2.47);
    EXPECT_DOUBLE_EQ(ds.asFloat("mokesciailt"), 3.6813);
    EXPECT_DOUBLE_EQ(ds.asFloat("suma_total"), 21.2113);
    ds.last(); // no partner: no contract, 0
    EXPECT_DOUBLE_EQ(ds.asFloat("anpr"), 0);
    EXPECT_DOUBLE_EQ(ds.asFloat("an"), 0);

    // "Netraukti barterio, savireklamos" applies only with the discount box
    in.noBarter = true;
    Dataset noBarter;
    TurnoverReport::open(noBarter, db(), Kind::ByFact, in, CurrentUser());
    // Only d4's day belongs to a barter order, so 4 − 1 = 3.
    EXPECT_EQ(noBarter.recordCount(), 3);
    // With the box disabled, both noBarter and the agency discount are ignored.
    in.netOfAgencyEnabled = false;
    Dataset disabled;
    TurnoverReport::open(disabled, db(), Kind::ByFact, in, CurrentUser());
    EXPECT_EQ(disabled.recordCount(), 4);
    disabled.first();
    EXPECT_DOUBLE_EQ(disabled.asFloat("an"), 0);
}

TEST(TurnoverTitle, LinesByPeriodTypeAndBoxes)
{
    ReportInput in;
    // The default input has no period, type, partner or brought-by text, so only the general title
    // line remains.
    EXPECT_EQ(TurnoverReport::titleLines(Kind::ByOrders, in), QStringList{"Bendra ataskaita"});
    in.list.interval = true;
    in.list.from = {2025, 3, 1};
    in.list.to = {2025, 3, 31};
    in.detailType = 2;
    in.list.partnerId = 5;
    in.partnerText = "Tarpininkas UAB";
    in.list.broughtById = 3;
    in.broughtByText = "Onaitė Ona";
    // Line order is period, report type for detailType 2, partner, then who brought the client.
    // ByOrders and ByFact name type 2 differently, as the next check shows.
    EXPECT_EQ(TurnoverReport::titleLines(Kind::ByOrders, in),
              (QStringList{"Laikotarpis: 2025-03-01 - 2025-03-31", "Modulinės reklamos ataskaita",
                           "Tarpininkas: Tarpininkas UAB", "Klientą surado: Onaitė Ona"}));
    EXPECT_EQ(TurnoverReport::titleLines(Kind::ByFact, in)[1], "Tekstinės reklamos ataskaita");
    // Month 13 makes the end date invalid, so the period line is dropped and the type line moves
    // to index 0.
    in.list.to = QDate(2025, 13, 1);
    EXPECT_EQ(TurnoverReport::titleLines(Kind::ByFact, in)[0], "Tekstinės reklamos ataskaita");
    // The mask has as many zeros after the point as the precision asks.
    EXPECT_EQ(TurnoverReport::precisionMask(1), "##0.0");
    EXPECT_EQ(TurnoverReport::precisionMask(4), "##0.0000");
}

TEST_F(TurnoverReportDb, SpreadsheetHasTheReportsColumnsInOrder)
{
    QTemporaryDir dir;
    for (Kind kind : {Kind::ByOrders, Kind::ByFact}) {
        Dataset ds;
        TurnoverReport::open(ds, db(), kind, ReportInput{}, CurrentUser());
        const QString path = dir.filePath(kind == Kind::ByOrders ? "o.xlsx" : "f.xlsx");
        TurnoverReport::writeSheet(ds, kind, path);
        const XlsxContent x = readXlsx(path);
        EXPECT_EQ(x.sheetName, TurnoverReport::sheetName(kind));
        QStringList heads;
        // Row 1 holds the headers; reading stops at the first empty header cell.
        for (int c = 0; !x.text(1, c).isEmpty(); ++c)
            heads << x.text(1, c);
        EXPECT_EQ(heads, TurnoverReport::sheetColumns(kind));
        EXPECT_EQ(heads.size(), kind == Kind::ByOrders ? 18 : 27);
        // In both kinds the first data row belongs to alfa.
        EXPECT_EQ(x.text(2, 0), "UAB Alfa");
    }
    EXPECT_EQ(TurnoverReport::sheetColumns(Kind::ByOrders).mid(0, 4),
              (QStringList{"klientas", "partneris", "vieta", "suma"}));
    EXPECT_EQ(TurnoverReport::sheetColumns(Kind::ByFact).mid(23),
              (QStringList{"skelbikas", "saskaita_isspausdinta", "komisas", "komisaslt"}));
}

// Lays out the report, writes it as a PDF and returns its text as pdftotext prints it. The -layout
// option keeps each printed line on one text line, which the line count below depends on. If
// pdftotext is missing or runs past 30 seconds, the text is empty or partial and the content
// checks fail.
QString pdfText(const report::Report& r, const QString& path)
{
    EXPECT_TRUE(report::writePdf(report::layoutReport(r), path));
    // A copy is kept only when QAV_SCREENSHOTS names a folder.
    if (const QString dir = qEnvironmentVariable("QAV_SCREENSHOTS"); !dir.isEmpty())
        QFile::copy(path, dir + "/" + QFileInfo(path).fileName());
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(TurnoverReportDb, PrintoutByFactCollapsedPrintsOneLinePerClientAndTheTotals)
{
    QTemporaryDir dir;
    ReportInput in;
    // Collapsed prints client totals without detail lines.
    in.collapsed = true;
    Dataset ds;
    TurnoverReport::open(ds, db(), Kind::ByFact, in, CurrentUser());
    ReportCompany company;
    company.footer = "Dorvel Software";
    company.web = "www.agentura.lt";
    auto r = TurnoverReport::layout(ds, Kind::ByFact, in, company);
    const QString text = pdfText(*r, dir.filePath("fact.pdf"));
    EXPECT_TRUE(text.contains("Ataskaita pagal faktą"));
    EXPECT_TRUE(text.contains("Bendra ataskaita"));
    EXPECT_FALSE(text.contains("Laikotarpis"));
    // One record count per client: alfa has 3 days (d1 twice, d2 once) and beta has 1 (d4).
    EXPECT_EQ(text.count("Įrašų sk.:"), 2);
    EXPECT_TRUE(text.contains("Įrašų sk.: 3"));
    EXPECT_TRUE(text.contains("Įrašų sk.: 1"));
    EXPECT_FALSE(text.contains("Reklama A")); // no detail line
    EXPECT_TRUE(text.contains("Iš viso EUR:"));
    EXPECT_TRUE(text.contains("Neskaičiuota."));
    EXPECT_TRUE(text.contains("www.agentura.lt"));
    // one line per client: the client's total line holds its sum (60+20+40 = 120)
    const QStringList lines = text.split('\n');
    int alfaLines = 0;
    for (const QString& l : lines)
        if (l.contains("UAB Alfa"))
            ++alfaLines;
    EXPECT_EQ(alfaLines, 1);
    EXPECT_TRUE(text.contains("120,00"));
}

TEST_F(TurnoverReportDb, PrintoutByOrdersListsEveryDetailWithTotals)
{
    QTemporaryDir dir;
    ReportInput in;
    in.list.interval = true;
    in.list.from = {2025, 3, 1};
    in.list.to = {2025, 3, 31};
    Dataset ds;
    // The March period keeps only d1 and d2 of o1.
    TurnoverReport::open(ds, db(), Kind::ByOrders, in, CurrentUser());
    auto r = TurnoverReport::layout(ds, Kind::ByOrders, in, ReportCompany{});
    const QString text = pdfText(*r, dir.filePath("orders.pdf"));
    EXPECT_TRUE(text.contains("Apyvartos ataskaita pagal užsakymus"));
    EXPECT_TRUE(text.contains("Laikotarpis: 2025-03-01 - 2025-03-31"));
    EXPECT_TRUE(text.contains("Reklama A"));
    EXPECT_TRUE(text.contains("Skelbimas B"));
    EXPECT_TRUE(text.contains("Iš viso:"));
    EXPECT_TRUE(text.contains("133,10")); // 108,90 + 24,20
    EXPECT_TRUE(text.contains("Puslapis 1 iš 1"));
}

TEST_F(TurnoverReportDb, NothingFoundLeavesAnEmptyDataset)
{
    ReportInput in;
    // No client has this id, so no row matches.
    in.list.clientId = 999999;
    Dataset ds;
    TurnoverReport::open(ds, db(), Kind::ByFact, in, CurrentUser());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(TurnoverReport::nothingFoundText(), "Nieko nerasta....");
}

} // namespace
} // namespace qav::test::reportsfx
