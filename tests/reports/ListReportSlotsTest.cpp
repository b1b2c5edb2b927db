// The orders list's "&Spausdinti" reaching the turnover and partner reports.
#include "ReportsFixture.h"
#include "orders/OrdersList.h"
#include "reports/ListReportInput.h"
#include "reports/PartnerReport.h"
#include "reports/TurnoverReport.h"
#include "reports/windows/ListReportSlots.h"

namespace qav::test::reportsfx {
namespace {

using Kind = Dialogs::Kind;
using Message = ScriptedDialogs::Message;

TEST(ListReportInput, TakesTheListBoxesAndTheReportsTabControls)
{
    OrdersListReportRequest r;
    r.type = 1;
    r.criteria.partnerId = 7;
    r.criteria.responsibleId = 3;
    r.criteria.interval = true;
    r.criteria.from = QDate(2025, 3, 1);
    r.criteria.to = QDate(2025, 3, 31);
    r.criteria.onlyDebts = true;
    r.mediaId = 12;
    r.skTipas = 5;
    r.minusPartnerDiscounts = true;
    r.noBarter = true;
    r.summarised = true;
    r.precision = 4;
    r.xls = true;
    r.partnerText = QStringLiteral("Tarpininkas UAB");
    r.responsibleText = QStringLiteral("Jonaitis Jonas");
    r.registrarText = QStringLiteral("Onaitė Ona");
    r.broughtByText = QStringLiteral("Pasirinkite darbuotoją");

    // ReportInputFor copies the list criteria and the report-tab choices across, several under
    // other names. summarised becomes collapsed, skTipas becomes detailType, minusPartnerDiscounts
    // drives subtractAgency(), and the interval flag makes periodOn() true.
    const ReportInput in = ReportInputFor(r);
    EXPECT_EQ(in.list.partnerId, 7);
    EXPECT_EQ(in.list.responsibleId, 3);
    EXPECT_TRUE(in.list.onlyDebts);
    EXPECT_TRUE(in.periodOn());
    EXPECT_EQ(in.mediaId, 12);
    EXPECT_EQ(in.detailType, 5);
    EXPECT_TRUE(in.subtractAgency());
    EXPECT_TRUE(in.noBarter);
    EXPECT_TRUE(in.collapsed);
    EXPECT_EQ(in.precision, 4);
    EXPECT_TRUE(in.xls);
    EXPECT_EQ(in.partnerText, QStringLiteral("Tarpininkas UAB"));
    EXPECT_EQ(in.responsibleText, QStringLiteral("Jonaitis Jonas"));
    EXPECT_EQ(in.registrarText, QStringLiteral("Onaitė Ona"));

    // "minus the agencies' discounts" left off (or disabled): nothing is subtracted
    r.minusPartnerDiscounts = false;
    EXPECT_FALSE(ReportInputFor(r).subtractAgency());
}

class ListReportSlotsDb : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        if (IsSkipped())
            return;
        // The reports get the database through a callback and pass each statement text to the
        // logger, which collects it in statements. The tests can then see whether a report queried
        // at all.
        fillListReportSlots(reports, [this]() -> Database& { return db(); }, dialogs, nullptr,
                            [this](const QString& s) { statements << s; });
    }
    // byType holds one callable per report type; only the filled ones can run.
    OrdersListReports reports;
    ScriptedDialogs dialogs;
    QStringList statements;
};

TEST_F(ListReportSlotsDb, FillsTheReportTypesOnlyAndRunsThemOnTheRequest)
{
    for (int t : {0, 1, 2, 3, 8})
        EXPECT_TRUE(bool(reports.byType[t])) << t;
    for (int t : {4, 5, 6, 7})
        EXPECT_FALSE(bool(reports.byType[t])) << t;

    // a period without orders: the turnover report runs its search and finds nothing
    OrdersListReportRequest r;
    r.type = 0;
    r.criteria.interval = true;
    r.criteria.from = QDate(2024, 1, 1);
    r.criteria.to = QDate(2024, 1, 31);
    // January 2024 holds no orders. Type 0 runs exactly one query, which contains the period's
    // start date, then reports nothing found as information.
    reports.printBtnClick(r, dialogs);
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{{Kind::Info, TurnoverReport::nothingFoundText()}}));
    ASSERT_EQ(statements.size(), 1);
    EXPECT_TRUE(statements[0].contains(QStringLiteral("2024-01-01"))) << statements[0].toStdString();

    // the partner reports need the partner box
    dialogs.clear();
    statements.clear();
    // Partner types 2, 3 and 8 with no partnerId each give the no-partner error and run no
    // statement, so that check comes before any query.
    for (int t : {2, 3, 8}) {
        r.type = t;
        reports.printBtnClick(r, dialogs);
    }
    const Message noPartner{Kind::Error, PartnerReport::noPartnerText()};
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{noPartner, noPartner, noPartner}));
    EXPECT_TRUE(statements.isEmpty());
}

} // namespace
} // namespace qav::test::reportsfx
