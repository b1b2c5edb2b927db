/*
 * Tests the partner report. compute() turns a partner's order details into one line per distinct
 * day price, with the detail's dates, showing count, sum, and discount rate from the contract in
 * force. totals() adds the discount and 21 % VAT, and headers() and layout() build the printable
 * page, checked through its PDF text. Type 2 picks detail d1 and type 3 picks d2 from the shared
 * fixture data.
 */
#include "ReportsFixture.h"
#include "reports/PartnerReport.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/ReportPainter.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace qav::test::reportsfx {
namespace {

class PartnerReportDb : public ReportsFixture {
protected:
    // Names the fixture's partner and sets no interval, so every dated day of the details counts.
    ReportInput input()
    {
        ReportInput in;
        in.list.partnerId = partner;
        in.partnerText = "Tarpininkas UAB";
        return in;
    }
};

TEST_F(PartnerReportDb, WithoutAPartnerTellsTheUserAndStops)
{
    ReportInput in;
    EXPECT_FALSE(PartnerReport::compute(db(), 2, in, CurrentUser(), dialogs));
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Dialogs::Kind::Error, "Nurodykite tarpininką-agentūrą..."}}));
}

TEST_F(PartnerReportDb, TwoDayPricesGiveTwoLinesWithOneDaysTextAndTheContractOfTheLastDay)
{
    // two contracts over the period: the one valid on the last day read counts for all rows
    contract(partner, paper, at(2025, 3, 1), at(2025, 3, 10), 3, 5, 0);
    contract(partner, paper, at(2025, 3, 11), at(2025, 3, 31), 4, 8, 0);
    contract(partner, radio, at(2025, 3, 11), at(2025, 3, 31), 40, 80, 0); // another outlet
    const auto res = PartnerReport::compute(db(), 2, input(), CurrentUser(), dialogs);
    ASSERT_TRUE(res);
    EXPECT_TRUE(dialogs.messages.empty());
    // The last day read is 3.12, and the second contract is valid then, so its 8 % applies to both
    // lines, including the 3.3 price.
    EXPECT_EQ(res->contractDate, QDate(2025, 3, 12));
    ASSERT_EQ(res->rows.size(), 2u);
    const PartnerReport::Row& a = res->rows[0];
    const PartnerReport::Row& b = res->rows[1];
    EXPECT_EQ(a.id, d1);
    EXPECT_EQ(b.id, d1);
    // Each line lists all dates of the detail, not just its own day.
    EXPECT_EQ(a.datos, "3.3, 3.12, ");
    EXPECT_EQ(b.datos, "3.3, 3.12, ");
    EXPECT_EQ(a.parodymuSk, 1);
    EXPECT_DOUBLE_EQ(a.suma.toDouble(), 54); // 60 less the client's 10 %
    EXPECT_DOUBLE_EQ(b.suma.toDouble(), 36);
    EXPECT_DOUBLE_EQ(a.komisas, 8);
    EXPECT_DOUBLE_EQ(b.komisas, 8);
    // The discount is 8 % of each line's sum: 54 × 0.08 = 4.32 and 36 × 0.08 = 2.88.
    EXPECT_DOUBLE_EQ(a.nuolaida.toDouble(), 4.32);
    EXPECT_DOUBLE_EQ(b.nuolaida.toDouble(), 2.88);
    EXPECT_EQ(a.skelbikas, "Laikraštis „Žinios“");

    const PartnerReport::Totals t = PartnerReport::totals(res->rows);
    // 54 + 36 = 90; less the 7.2 discount gives 82.8; 21 % VAT on that is 17.388, for a total of
    // 100.188.
    EXPECT_DOUBLE_EQ(t.suma, 90);
    EXPECT_DOUBLE_EQ(t.nuolaida, 7.2);
    EXPECT_DOUBLE_EQ(t.beforeVat, 82.8);
    EXPECT_DOUBLE_EQ(t.vat, 17.388);
    EXPECT_DOUBLE_EQ(t.total, 100.188);

    auto src = PartnerReport::source(res->rows);
    EXPECT_DOUBLE_EQ(src->value(0, "kaina").toDouble(), 54);
    EXPECT_DOUBLE_EQ(src->value(0, "1cmkaina").toDouble(), 1.08); // 54 / 1 / 50
}

TEST_F(PartnerReportDb, SameDayAmountsAddUpOnOneLine)
{
    // A third day at the first day's price joins that line: two showings, 54 + 54 = 108, and its
    // date joins the list.
    day(d1, at(2025, 5, 12), 60, 10, 21); // the first day's price again
    const auto res = PartnerReport::compute(db(), 2, input(), CurrentUser(), dialogs);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->rows.size(), 2u);
    EXPECT_EQ(res->rows[0].parodymuSk, 2);
    EXPECT_DOUBLE_EQ(res->rows[0].suma.toDouble(), 108);
    EXPECT_EQ(res->rows[0].datos, "3.3, 3.12, 5.12, ");
    // no contract on 2025-05-12: no discount
    EXPECT_DOUBLE_EQ(res->rows[0].komisas, 0);
    EXPECT_DOUBLE_EQ(res->rows[0].nuolaida.toDouble(), 0);
}

TEST_F(PartnerReportDb, APartnerWithoutAgencyDiscountGetsNone)
{
    contract(partner, paper, at(2025, 3, 1), at(2025, 3, 31), 4, 8, 0);
    // With taikytiAN 0 on the partner, the valid contract gives no discount on any line or in the
    // totals.
    db().exec("update klientai set taikytiAN=0 where id=:id", {{"id", partner}});
    const auto res = PartnerReport::compute(db(), 2, input(), CurrentUser(), dialogs);
    ASSERT_TRUE(res);
    for (const auto& r : res->rows) {
        EXPECT_DOUBLE_EQ(r.komisas, 0);
        EXPECT_DOUBLE_EQ(r.nuolaida.toDouble(), 0);
    }
    EXPECT_DOUBLE_EQ(PartnerReport::totals(res->rows).nuolaida, 0);
}

TEST_F(PartnerReportDb, TypesChooseTheirDetailsAndThePeriodLimitsTheDays)
{
    contract(partner, paper, at(2025, 3, 1), at(2025, 3, 31), 4, 8, 0);
    auto ads = PartnerReport::compute(db(), 3, input(), CurrentUser(), dialogs);
    ASSERT_TRUE(ads);
    ASSERT_EQ(ads->rows.size(), 1u);
    // Type 3 picks d2 and takes the contract's rate for that type, 4.
    EXPECT_EQ(ads->rows[0].id, d2);
    EXPECT_DOUBLE_EQ(ads->rows[0].komisas, 4);

    ReportInput in = input();
    // Starting the period at 3.4 drops the 3.3 day, leaving one line whose dates show only 3.12.
    in.list.interval = true;
    in.list.from = {2025, 3, 4};
    in.list.to = {2025, 3, 31};
    auto adv = PartnerReport::compute(db(), 2, in, CurrentUser(), dialogs);
    ASSERT_TRUE(adv);
    ASSERT_EQ(adv->rows.size(), 1u);
    EXPECT_EQ(adv->rows[0].datos, "3.12, ");

    // Type 8 finds no details here and reports "nothing found" as information, not as an error.
    EXPECT_FALSE(PartnerReport::compute(db(), 8, input(), CurrentUser(), dialogs));
    EXPECT_EQ(dialogs.texts(Dialogs::Kind::Info), QStringList{"Nieko nerasta...."});
}

TEST_F(PartnerReportDb, HeadersAndPrintout)
{
    contract(partner, paper, at(2025, 3, 1), at(2025, 3, 31), 4, 8, 0);
    ReportInput in = input();
    PartnerReport::Headers h = PartnerReport::headers(db(), 2, in, CurrentUser());
    EXPECT_EQ(h.title, "Reklamos ataskaita");
    // Without an interval the period line is empty.
    EXPECT_EQ(h.period, "");
    EXPECT_EQ(h.customer, (QStringList{"Užsakovas: Tarpininkas UAB", "Įmonės kodas: 300123", "Adresas: Gedimino pr. 1, Vilnius"}));
    EXPECT_EQ(h.signName, "Jonas Jonaitis");
    EXPECT_EQ(h.signPosition, "Vadybininkas");
    // With the partner's town cleared, the whole address line becomes empty, not just its town
    // part.
    db().exec("update klientai set nmiestas=NULL where id=:id", {{"id", partner}});
    in.list.interval = true;
    in.list.from = {2025, 3, 1};
    in.list.to = {2025, 3, 31};
    h = PartnerReport::headers(db(), 3, in, CurrentUser());
    EXPECT_EQ(h.title, "Skelbimų ataskaita");
    EXPECT_EQ(h.period, "Laikotarpis: 2025-03-01 - 2025-03-31");
    EXPECT_EQ(h.customer[2], "");

    const auto res = PartnerReport::compute(db(), 2, input(), CurrentUser(), dialogs);
    ASSERT_TRUE(res);
    ReportCompany company;
    company.orderRemark = "Ačiū, kad renkatės mus!";
    // layout takes the line source, the type, the headers and the company data; the company's
    // order remark must appear on the page.
    auto r = PartnerReport::layout(PartnerReport::source(res->rows), 2, PartnerReport::headers(db(), 2, input(), CurrentUser()), company);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("p.pdf");
    ASSERT_TRUE(report::writePdf(report::layoutReport(*r), pdf));
    // Setting QAV_SCREENSHOTS keeps a copy of the PDF in that directory.
    if (const QString shots = qEnvironmentVariable("QAV_SCREENSHOTS"); !shots.isEmpty())
        QFile::copy(pdf, shots + "/partner.pdf");
    QProcess p;
    // pdftotext -layout writes the page text to standard output. The checks look for totals
    // rounded to two decimals with a comma: 17,39 from 17.388 and 100,19 from 100.188.
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Reklamos ataskaita"));
    EXPECT_TRUE(text.contains("3.3, 3.12,"));
    EXPECT_TRUE(text.contains("Nuolaida %:"));
    EXPECT_TRUE(text.contains("PVM, 21%:"));
    EXPECT_TRUE(text.contains("17,39"));
    EXPECT_TRUE(text.contains("100,19"));
    EXPECT_TRUE(text.contains("Pagarbiai,"));
    EXPECT_TRUE(text.contains("Ačiū, kad renkatės mus!"));
}

TEST_F(PartnerReportDb, ADetailRunningAllYearPrintsEveryDay)
{
    const qint64 o = order(alfa, partner, jonas, at(2024, 1, 1), 0, 0);
    const qint64 d = detail(o, "9\\Metinė", 1, radio, 0, 0, 21, 0, 10, 366, 20);
    QString all;
    {
        // One transaction wraps the 366 inserts of leap year 2024. all builds the expected
        // "month.day, " text in the same order.
        Transaction t(db());
        for (QDate x(2024, 1, 1); x.year() == 2024; x = x.addDays(1)) {
            day(d, QDateTime(x, QTime(0, 0)), 10, 0, 21);
            all += QStringLiteral("%1.%2, ").arg(x.month()).arg(x.day());
        }
        t.commit();
    }
    ReportInput in = input();
    in.mediaId = radio;
    const auto res = PartnerReport::compute(db(), 2, in, CurrentUser(), dialogs);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->rows.size(), 1u);
    // The full date list is over 600 characters, so this checks that it is not cut short; 366 days
    // at 10 each sum to 3660.
    EXPECT_GT(all.size(), 600);
    EXPECT_EQ(res->rows[0].datos, all);
    EXPECT_EQ(res->rows[0].parodymuSk, 366);
    EXPECT_DOUBLE_EQ(res->rows[0].suma.toDouble(), 3660);
}

} // namespace
} // namespace qav::test::reportsfx
