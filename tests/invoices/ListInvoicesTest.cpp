/*
 * Tests list invoices built from a client's or a partner's orders over a period. It covers the
 * lines per detail type, the agency discount refresh, number issuing, logging, and marking the
 * orders of the last search. The fixture seeds a partner-brought January order with four priced
 * details, a deleted order (statusas 9), and an order of the second partner with one stored agency
 * rate and one missing rate. ComputeListInvoiceLines is checked directly. ListInvoices runs the
 * whole flow with scripted dialogs and a queued preview, and the tests then read the db_info
 * counter, pvm_logas and uzsakymas.
 */
#include "InvoiceFixture.h"
#include "TestTriggers.h"
#include "invoicing/InvoiceIssue.h"
#include "invoicing/ListInvoices.h"
#include "orders/OrderListCriteria.h"

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

namespace {

class ListInvoicesDb : public invfx::InvoiceFixture {
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        if (IsSkipped())
            return;
        // January: an order of the client brought by the partner, with four details
        orderA = orderOn(QDate(2025, 1, 10), partnerId);
        // ads1 is 100 with 10 % worth 10, and adv is 200 with 5 % but an amount of 10. ads2 is
        // 50.5 with no discount, and services is 40 on the second media.
        ads1 = pricedDetail(orderA, 0, 100, 10, 10);
        adv = pricedDetail(orderA, 1, 200, 5, 10);
        ads2 = pricedDetail(orderA, 0, 50.5, 0, 0);
        services = pricedDetail(orderA, 3, 40, 0, 0, media2Id);
        // a deleted order
        deleted = orderOn(QDate(2025, 1, 12), partnerId, 9);
        pricedDetail(deleted, 0, 1000, 0, 0);
        // an order of the second partner (no agency discount applies)
        const qint64 otherClient = insert("klientai", {{"pavadinimas", "UAB Kitas"}, {"adresas", "A"}, {"miestas", "B"}, {"kodas", "9"}});
        orderB = orderOn(QDate(2025, 1, 20), partner2Id, 0, otherClient);
        oldRate = pricedDetail(orderB, 0, 80, 0, 0);
        // oldRate carries a stored 7 % agency discount; noRate has none.
        db().exec(QStringLiteral("update udetale set anp=7 where id=:id"), {{QStringLiteral("id"), oldRate}});
        noRate = pricedDetail(orderB, 1, 30, 0, 0);
    }

    // The period is January 2025 with the interval on. The invoice date 2025-02-03 later shows in
    // the log and in the order marks.
    ListInvoiceInput input(qint64 client, qint64 partner)
    {
        ListInvoiceInput in;
        in.criteria.clientId = client;
        in.criteria.partnerId = partner;
        in.criteria.interval = true;
        in.criteria.from = QDate(2025, 1, 1);
        in.criteria.to = QDate(2025, 1, 31);
        in.page.date = QDate(2025, 2, 3);
        return in;
    }

    // VAT is 21 on every line; taikytiAN says whether the payer's agency discount applies.
    std::vector<ListInvoiceLine> lines(ListInvoiceKind kind, const ListInvoiceInput& in, int taikytiAN)
    {
        return ComputeListInvoiceLines(db(), kind, in, CurrentUser(), taikytiAN, 21);
    }

    qint64 orderA = 0, deleted = 0, orderB = 0, ads1 = 0, adv = 0, ads2 = 0, services = 0, oldRate = 0, noRate = 0;
};

struct Line {
    QString turinys;
    int type;
    double suma;
    std::optional<double> nuolaidap, nuolaidalt;
    double anlt, sumat, mokesciailt, sumag;
};

// Compares field by field; the VAT percent must be 21 on every line.
void expectLines(const std::vector<ListInvoiceLine>& got, const std::vector<Line>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].turinys, want[i].turinys);
        EXPECT_EQ(got[i].detalesTipas, want[i].type);
        EXPECT_DOUBLE_EQ(got[i].suma, want[i].suma);
        EXPECT_EQ(got[i].nuolaidap, want[i].nuolaidap);
        EXPECT_EQ(got[i].nuolaidalt, want[i].nuolaidalt);
        EXPECT_DOUBLE_EQ(got[i].anlt, want[i].anlt);
        EXPECT_DOUBLE_EQ(got[i].sumat, want[i].sumat);
        EXPECT_DOUBLE_EQ(got[i].mokesciaip, 21);
        EXPECT_DOUBLE_EQ(got[i].mokesciailt, want[i].mokesciailt);
        EXPECT_DOUBLE_EQ(got[i].sumag, want[i].sumag);
    }
}

// The period text appended to every line while the interval is on.
const QString kJanuary = QStringLiteral("laikotarpiu nuo 2025-01-01 iki 2025-01-31");

} // namespace

TEST_F(ListInvoicesDb, ClientInvoiceSumsDiscountsAndVatPerDetailType)
{
    ListInvoiceInput in = input(clientId, 0);
    // Ads: 100 + 50.5 = 150.5 with a discount of 10, so the percent is 10 / 150.5 × 100 ≈ 6.6445,
    // the net 140.5, the VAT 29.505 and the gross 170.005. Advertising: 10 / 200 = 5 %, with a net
    // of 190 and VAT of 39.9.
    expectLines(lines(ListInvoiceKind::Client, in, 0),
                {{"Už skelbimus " + kJanuary, 0, 150.5, 6.6445, 10, 0, 140.5, 29.505, 170.005},
                 {"Už reklamą " + kJanuary, 1, 200, 5, 10, 0, 190, 39.9, 229.9},
                 {"Už papildomas paslaugas " + kJanuary, 3, 40, 0, 0, 0, 40, 8.4, 48.4}});

    // deleted orders only with "Įtraukti ištrintus"; without "Intervalas" no period text
    in.criteria.includeDeleted = true;
    in.criteria.interval = false;
    in.report.skTipas = 0;
    // With the deleted order the ads total 1150.5, so 10 / 1150.5 × 100 ≈ 0.8692 %, the net is
    // 1140.5 and the gross 1380.005. Without the interval the text ends in a blank.
    expectLines(lines(ListInvoiceKind::Client, in, 0),
                {{"Už skelbimus ", 0, 1150.5, 0.8692, 10, 0, 1140.5, 239.505, 1380.005}});

    // a media chosen: its name before the text, no blank after the point; its rows only
    in = input(clientId, 0);
    in.report.mediaId = mediaId;
    in.report.mediaText = QStringLiteral(" Laikraštis ");
    in.report.skTipas = 5;
    // skTipas 5 keeps types 1 and 3, and the media filter drops the services detail on the other
    // media. The padded media name is trimmed.
    expectLines(lines(ListInvoiceKind::Client, in, 0), {{"Laikraštis.Už reklamą " + kJanuary, 1, 200, 5, 10, 0, 190, 39.9, 229.9}});
    // the media box's own prompt is no media name
    in.report.mediaText = QStringLiteral("Pasirinkite media");
    EXPECT_EQ(lines(ListInvoiceKind::Client, in, 0).at(0).turinys, "Už reklamą " + kJanuary);

    // a type summing to 0 shows a 0 % discount; services priced apart (55) read as services
    const qint64 more = orderOn(QDate(2025, 1, 25));
    pricedDetail(more, 2, 0, 10, 0);
    pricedDetail(more, 55, 12.5, 0, 0);
    in = input(clientId, 0);
    in.criteria.from = in.criteria.to = QDate(2025, 1, 25);
    const QString day = QStringLiteral("laikotarpiu nuo 2025-01-25 iki 2025-01-25");
    // A zero total gives 0 % instead of dividing by zero. Type 55 is titled like type 3, and 12.5
    // × 1.21 = 15.125.
    expectLines(lines(ListInvoiceKind::Client, in, 0), {{"Už tekstinę reklamą " + day, 2, 0, 0, 0, 0, 0, 0, 0},
                                                        {"Už papildomas paslaugas " + day, 55, 12.5, 0, 0, 0, 12.5, 2.625, 15.125}});
}

TEST_F(ListInvoicesDb, DetailTypeChoiceSelectsTheLines)
{
    // Maps each skTipas value to the detail types returned for the January client order; value 2
    // yields nothing because no type 2 detail falls in January.
    const struct {
        int skTipas;
        std::vector<int> types;
    } cases[] = {{0, {0}}, {1, {1}}, {2, {}}, {3, {0, 1, 3}}, {4, {0}}, {5, {1, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skTipas);
        ListInvoiceInput in = input(clientId, 0);
        in.report.skTipas = c.skTipas;
        std::vector<int> got;
        for (const ListInvoiceLine& l : lines(ListInvoiceKind::Client, in, 0))
            got.push_back(l.detalesTipas);
        EXPECT_EQ(got, c.types);
    }
}

TEST_F(ListInvoicesDb, PartnerInvoiceRefreshesAgencyDiscountsAndDeductsThem)
{
    // an earlier contract with a higher id for the same outlet and dates: the lowest id wins
    contract(partnerId, mediaId, QDate(2025, 1, 1), QDate(2025, 6, 30), 12, 12, 12);
    // a December order: before the list's start it keeps its stored discount
    const qint64 december = orderOn(QDate(2024, 12, 20), partnerId);
    const qint64 decDetail = pricedDetail(december, 0, 60, 0, 0);
    db().exec(QStringLiteral("update udetale set anp=3, anlt=99 where id=:id"), {{QStringLiteral("id"), decDetail}});

    // Refreshing from 2025-01-01 takes the percent from the contract and the amount from the
    // discounted sum. ads1 gets 10 % of 90 = 9, adv 15 % of 190 = 28.5 and ads2 10 % of 50.5 =
    // 5.05; the services rate is 0.
    RefreshAgencyDiscounts(db(), ListInvoiceKind::Partner, partnerId, QDate(2025, 1, 1));
    auto an = [&](qint64 id) {
        return std::pair{num(QStringLiteral("select anp from udetale where id=:id"), {{QStringLiteral("id"), id}}),
                         num(QStringLiteral("select anlt from udetale where id=:id"), {{QStringLiteral("id"), id}})};
    };
    EXPECT_EQ(an(ads1), std::pair(10.0, 9.0));
    EXPECT_EQ(an(adv), std::pair(15.0, 28.5));
    EXPECT_EQ(an(ads2), std::pair(10.0, 5.05));
    EXPECT_EQ(an(services), std::pair(0.0, 0.0));
    // The December detail lies before the refresh start, so it keeps 3 and 99.
    EXPECT_EQ(an(decDetail), std::pair(3.0, 99.0));

    ListInvoiceInput in = input(0, partnerId);
    // Partner lines leave the client discount fields empty and subtract the agency amount. 140.5 -
    // 14.05 = 126.45 with VAT 26.5545, and 190 - 28.5 = 161.5 with VAT 33.915.
    expectLines(lines(ListInvoiceKind::Partner, in, 1),
                {{"Už skelbimus " + kJanuary, 0, 140.5, std::nullopt, std::nullopt, 14.05, 126.45, 26.5545, 153.0045},
                 {"Už reklamą " + kJanuary, 1, 190, std::nullopt, std::nullopt, 28.5, 161.5, 33.915, 195.415},
                 {"Už papildomas paslaugas " + kJanuary, 3, 40, std::nullopt, std::nullopt, 0, 40, 8.4, 48.4}});
    in.report.mediaId = mediaId;
    in.report.mediaText = QStringLiteral("Laikraštis");
    // On partner invoices a blank follows the point after the media name, unlike on client lines.
    EXPECT_EQ(lines(ListInvoiceKind::Partner, in, 1).at(0).turinys, "Laikraštis. Už skelbimus " + kJanuary);

    // from December on: no 2024 contract, the percentage stays, its amount is recomputed
    RefreshAgencyDiscounts(db(), ListInvoiceKind::Partner, partnerId, QDate(2024, 12, 1));
    // The amount becomes 3 % of 60 = 1.8.
    EXPECT_EQ(an(decDetail), std::pair(3.0, 1.8));

    // second partner: no contract; an earlier percentage is kept, none gives 0; the
    // stored discount is deducted even though its agency discount does not apply
    RefreshAgencyDiscounts(db(), ListInvoiceKind::Partner, partner2Id, QDate(2025, 1, 1));
    // The amount is recomputed from the kept percent: 7 % of 80 = 5.6. noRate keeps a null percent
    // with an amount of 0.
    EXPECT_EQ(an(oldRate), std::pair(7.0, 5.6));
    EXPECT_EQ(text(QStringLiteral("select anp from udetale where id=:id"), {{QStringLiteral("id"), noRate}}), "<null>");
    EXPECT_EQ(an(noRate).second, 0.0);
    // With taikytiAN 0 the percent shows as 0, yet 5.6 is still deducted: 80 - 5.6 = 74.4, with
    // VAT 15.624.
    expectLines(lines(ListInvoiceKind::Partner, input(0, partner2Id), 0),
                {{"Už skelbimus " + kJanuary, 0, 80, 0, std::nullopt, 5.6, 74.4, 15.624, 90.024},
                 {"Už reklamą " + kJanuary, 1, 30, 0, std::nullopt, 0, 30, 6.3, 36.3}});
}

TEST_F(ListInvoicesDb, PartnerInvoiceByFactUsesDayPricesAndItsDiscounts)
{
    date(adv, QDate(2025, 1, 15), 100, 10);
    date(adv, QDate(2025, 2, 1), 50, 0);
    date(adv, QDate(2024, 12, 30), 70, 0); // before the start: untouched
    const qint64 b = date(oldRate, QDate(2025, 1, 21), 80, 0);
    // The second partner's day carries a stored 5 %.
    db().exec(QStringLiteral("update udatos set uanp=5 where id=:id"), {{QStringLiteral("id"), b}});

    RefreshAgencyDiscounts(db(), ListInvoiceKind::PartnerByFact, partnerId, QDate(2025, 1, 1));
    RefreshAgencyDiscounts(db(), ListInvoiceKind::PartnerByFact, partner2Id, QDate(2025, 1, 1));
    // a day before the start keeps its percentage; its missing amount becomes 0
    EXPECT_EQ(text(QStringLiteral("select uanlt from udatos where did=:d order by data"), {{QStringLiteral("d"), adv}}), "0");
    // With the partner's 15 % advertising rate, the two 2025 days give 15 % of 90 = 13.5 and 15 %
    // of 50 = 7.5, which makes 21.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select sum(uanlt) from udatos where did=:d"), {{QStringLiteral("d"), adv}}), 21);
    // 5 % of 80 = 4.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select uanlt from udatos where id=:id"), {{QStringLiteral("id"), b}}), 4);

    ListInvoiceInput in = input(0, partnerId);
    in.criteria.to = QDate(2025, 2, 28);
    in.report.mediaText = QStringLiteral("Laikraštis");
    const QString period = QStringLiteral("laikotarpiu nuo 2025-01-01 iki 2025-02-28");
    // By fact, the line adds up the January and February days, 90 + 50 = 140, then subtracts the
    // refreshed 21: 119 net and 24.99 VAT.
    expectLines(lines(ListInvoiceKind::PartnerByFact, in, 1),
                {{"Laikraštis.Už reklamą " + period, 1, 140, std::nullopt, std::nullopt, 21, 119, 24.99, 143.99}});
    // a partner whose agency discount does not apply is invoiced the full amount
    in.criteria.partnerId = partner2Id;
    expectLines(lines(ListInvoiceKind::PartnerByFact, in, 0),
                {{"Laikraštis.Už skelbimus " + period, 0, 80, 0, std::nullopt, 0, 80, 16.8, 96.8}});
}

TEST_F(ListInvoicesDb, MissingChoicesDateOrLinesStopBeforeANumber)
{
    int firstTab = 0;
    QStringList memo;
    // The first callback counts requests to show the first tab; the second collects the memo text.
    ListInvoices inv(db(), dialogs, preview.hook(), {[&] { ++firstTab; }, [&](const QString& s) { memo << s; }});
    db().exec(QStringLiteral("update db_info set sask_nr=4"));

    // A client invoice without a client, and partner invoices without a partner, each fail and ask
    // for the first tab.
    EXPECT_EQ(inv.SaskaitaKlientuiClick(input(0, partnerId)), IssueOutcome::Failed);
    EXPECT_EQ(inv.SaskaitaPartneriuiClick(input(clientId, 0)), IssueOutcome::Failed);
    EXPECT_EQ(inv.SaskPartPglFaktasClick(input(clientId, 0)), IssueOutcome::Failed);
    EXPECT_EQ(firstTab, 3);
    ListInvoiceInput noDate = input(clientId, 0);
    noDate.page.date = QDate();
    EXPECT_EQ(inv.SaskaitaKlientuiClick(noDate), IssueOutcome::Failed);
    ListInvoiceInput nothing = input(clientId, 0);
    // A period in 2026 has no lines, so there is nothing to print.
    nothing.criteria.from = nothing.criteria.to = QDate(2026, 5, 1);
    EXPECT_EQ(inv.SaskaitaKlientuiClick(nothing), IssueOutcome::Failed);
    // a payer without its city
    db().exec(QStringLiteral("update klientai set miestas=null where id=:id"), {{QStringLiteral("id"), clientId}});
    EXPECT_EQ(inv.SaskaitaKlientuiClick(input(clientId, 0)), IssueOutcome::Failed);

    EXPECT_EQ(dialogs.messages,
              (std::vector<Msg>{{Kind::Error, kChooseClient},
                                {Kind::Error, kChoosePartner},
                                {Kind::Error, kChoosePartner},
                                {Kind::Error, kNoInvoiceDate},
                                {Kind::Warning, kNothingToPrint},
                                {Kind::Error, generalErrorText(QStringLiteral("klientai: laukas 'miestas' neturi reikšmės (NULL)"))}}));
    // None of these failures took a number, wrote a log row or showed a preview.
    EXPECT_EQ(counter(), 4);
    EXPECT_EQ(count("pvm_logas", "1=1"), 0);
    EXPECT_TRUE(preview.shown.isEmpty());
    // the memo shows the bound statement, never a value inside its text
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_TRUE(memo.last().contains(QStringLiteral("klientasid=:klientasid")));
}

TEST_F(ListInvoicesDb, IssuedInvoiceIsLoggedWithItsBuyerAndTheListsFirstFifteenOrders)
{
    QList<qint64> ids;
    // Sixteen orders, so the list is longer than the fifteen p columns of the log.
    for (int i = 0; i < 16; ++i)
        ids << orderOn(QDate(2025, 1, 1 + i));
    db().exec(QStringLiteral("update db_info set sask_nr=41"));

    const struct {
        ListInvoiceKind kind;
        QList<qint64> list;
        std::optional<qint64> current;
        qint64 buyer;
    } cases[] = {
        {ListInvoiceKind::Client, ids, ids[3], clientId},
        {ListInvoiceKind::Partner, {}, std::nullopt, partnerId},
        {ListInvoiceKind::PartnerByFact, ids.mid(0, 2), ids[1], partnerId},
    };
    // Counter values 41, 42 and 43 in turn, padded to five digits as AG 00041.
    int n = 41;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        dialogs.clear();
        ListInvoiceInput in = input(c.kind == ListInvoiceKind::Client ? clientId : 0, c.kind == ListInvoiceKind::Client ? 0 : partnerId);
        in.listOrderIds = c.list;
        in.currentOrderId = c.current;
        // Gives the by-fact invoice a day of 100 in the period, which becomes its logged amount.
        if (c.kind == ListInvoiceKind::PartnerByFact)
            date(adv, QDate(2025, 1, 15), 100, 0);
        dialogs.answerConfirm(true); // no marking question: the list was not searched
        ListInvoices inv(db(), dialogs, preview.hook());
        EXPECT_EQ(inv.run(c.kind, in), IssueOutcome::Issued);
        const QString number = QStringLiteral("AG 000%1").arg(n);
        auto row = db().query(QStringLiteral("select * from pvm_logas where saskaita=:s"), {{QStringLiteral("s"), number}});
        ASSERT_EQ(row->rowCount(), 1);
        EXPECT_EQ(row->value(0, row->columnIndex(QStringLiteral("draudejasid"))).toLongLong(), c.buyer);
        EXPECT_EQ(row->value(0, row->columnIndex(QStringLiteral("vadybininkasid"))).toLongLong(), userId);
        // uid holds the current order, or 0 when there is none.
        EXPECT_EQ(row->value(0, row->columnIndex(QStringLiteral("uid"))).toLongLong(), c.current.value_or(0));
        EXPECT_EQ(row->value(0, row->columnIndex(QStringLiteral("komentaras"))).toString(), QString());
        EXPECT_EQ(row->value(0, row->columnIndex(QStringLiteral("data"))).toDateTime(), QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
        // p1 to p15 hold the first fifteen list ids in order, and 0 past the end of the list.
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ(row->value(0, row->columnIndex(QStringLiteral("p%1").arg(k + 1))).toString(),
                      k < c.list.size() ? QString::number(c.list[k]) : QStringLiteral("0"));
        EXPECT_TRUE(preview.shown.last().contains(QStringLiteral("Serija AG  Nr.  000%1").arg(n))) << preview.shown.last().toStdString();
        EXPECT_TRUE(preview.shown.last().contains(QStringLiteral("Vadybininkas Jonas Jonaitis")));
        ++n;
    }
    // the amounts: Σ suma of the lines
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select suma from pvm_logas where saskaita='AG 00041'")), 390.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select suma from pvm_logas where saskaita='AG 00042'")), 370.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select suma from pvm_logas where saskaita='AG 00043'")), 100);
    EXPECT_EQ(counter(), 44);
}

TEST_F(ListInvoicesDb, DeclinedInvoiceTakesAndLogsNothingAndIsNotMarked)
{
    db().exec(QStringLiteral("update db_info set sask_nr=7"));
    ListInvoiceInput in = input(0, partnerId);
    // A last search exists, yet declining the number asks nothing about marking.
    in.lastFilter = BuildOrderListFilter(in.criteria, CurrentUser(), db().like());
    dialogs.answerConfirm(false);
    ListInvoices inv(db(), dialogs, preview.hook());
    EXPECT_EQ(inv.SaskaitaPartneriuiClick(in), IssueOutcome::Unnumbered);
    EXPECT_EQ(dialogs.texts(), QStringList{kAskUseInvoiceNumber});
    EXPECT_EQ(counter(), 7);
    EXPECT_EQ(count("pvm_logas", "1=1"), 0);
    EXPECT_EQ(count("uzsakymas", "saskaita is not null"), 0);
    ASSERT_EQ(preview.shown.size(), 1);
    // No number was issued, so the previewed text has no series line.
    EXPECT_FALSE(preview.shown[0].contains(QStringLiteral("Serija")));
}

TEST_F(ListInvoicesDb, TypedNumberIsReusedAndLoggedOnceWhenPrinted)
{
    db().exec(QStringLiteral("update db_info set sask_nr=5"));
    ListInvoiceInput in = input(clientId, 0);
    in.page.typedNumber = QStringLiteral(" 5 ");
    ListInvoices inv(db(), dialogs, preview.hook());
    // A typed 5, equal to the counter 5, is not given yet, so no preview is shown.
    EXPECT_EQ(inv.SaskaitaKlientuiClick(in), IssueOutcome::Failed);
    EXPECT_EQ(dialogs.texts(), QStringList{TypedNumberNotGivenText(5, 5)});
    EXPECT_TRUE(preview.shown.isEmpty());

    dialogs.clear();
    in.page.typedNumber = QStringLiteral("3");
    // Four clicks meet a Closed preview, a Failed one and two Printed ones. Only the first print
    // logs AG 00003.
    preview.outcomes = {PreviewOutcome::Closed, PreviewOutcome::Failed, PreviewOutcome::Printed, PreviewOutcome::Printed};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(inv.SaskaitaKlientuiClick(in), IssueOutcome::Reused);
    EXPECT_TRUE(dialogs.messages.empty()); // no question for a typed number
    EXPECT_EQ(counter(), 5);
    EXPECT_EQ(count("pvm_logas", "saskaita='AG 00003'"), 1);
    EXPECT_EQ(count("pvm_logas", "1=1"), 1);
    EXPECT_TRUE(preview.shown[0].contains(QStringLiteral("Serija AG  Nr.  00003")));
}

TEST_F(ListInvoicesDb, MarkingWritesTheInvoiceOnTheOrdersOfTheLastSearch)
{
    db().exec(QStringLiteral("update db_info set sask_nr=20"));
    // The deleted order already carries number 77 of another series.
    db().exec(QStringLiteral("update uzsakymas set saskaita=77, serija='OLD' where id=:id"), {{QStringLiteral("id"), deleted}});
    const qint64 other = orderOn(QDate(2025, 1, 5)); // no partner
    auto marks = [&] {
        QStringList out;
        auto r = db().query(QStringLiteral("select id, serija, saskaita, saskaita_isspausdinta, kvitas, mok_budas, saskaita_isspausdinta_kada "
                                           "from uzsakymas where id in (:a, :b, :c, :d) order by id"),
                            {{QStringLiteral("a"), orderA}, {QStringLiteral("b"), deleted}, {QStringLiteral("c"), orderB}, {QStringLiteral("d"), other}});
        for (int i = 0; i < r->rowCount(); ++i)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(r->value(i, 1).toString(), r->value(i, 2).toString(), r->value(i, 3).toString(), r->value(i, 4).toString(),
                            r->value(i, 5).toString(), r->value(i, 6).toDateTime().date().toString(Qt::ISODate));
        return out;
    };
    const QStringList before = marks();

    ListInvoiceInput in = input(0, partnerId);
    in.criteria.includeDeleted = true;
    in.page.receipt = QStringLiteral("KV-1");
    in.page.paymentMethod = 0;
    ListInvoices inv(db(), dialogs, preview.hook());

    // never searched: no question, nothing marked
    dialogs.answerConfirm(true);
    // Without a last search the number is still issued, but marking is skipped with a warning.
    EXPECT_EQ(inv.SaskaitaPartneriuiClick(in), IssueOutcome::Issued);
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Confirm, kAskUseInvoiceNumber}, {Kind::Warning, kNoLastSearch}}));
    EXPECT_EQ(marks(), before);

    // searched: only the orders without a number, then all with "Perrašyti"
    in.lastFilter = BuildOrderListFilter(in.criteria, CurrentUser(), db().like());
    in.page.typedNumber = QStringLiteral("19");
    dialogs.clear();
    dialogs.answerConfirm(true);
    EXPECT_EQ(inv.SaskaitaPartneriuiClick(in), IssueOutcome::Reused);
    EXPECT_EQ(dialogs.texts(), QStringList{kAskMarkOrders});
    QStringList expected = before;
    // Only orderA is marked: the deleted order already had a number, orderB belongs to the other
    // partner, and other has no partner. The fields read: series, the number 19 unpadded, printed
    // flag 1, receipt, payment method 0 and the invoice date.
    expected[0] = QStringLiteral("AG 19 1 KV-1 0 2025-02-03");
    EXPECT_EQ(marks(), expected);

    // Overwriting also replaces the deleted order's OLD 77.
    in.page.overwriteOrderNumbers = true;
    dialogs.answerConfirm(true);
    EXPECT_EQ(inv.SaskaitaPartneriuiClick(in), IssueOutcome::Reused);
    expected[1] = QStringLiteral("AG 19 1 KV-1 0 2025-02-03");
    EXPECT_EQ(marks(), expected);

    // declined: the filter goes to the memo
    QStringList memo;
    ListInvoices inv2(db(), dialogs, preview.hook(), {{}, [&](const QString& s) { memo << s; }});
    dialogs.clear();
    dialogs.answerConfirm(false);
    // Declining the marking question writes the search filter to the memo; includeDeleted shows up
    // there as statusas<10.
    inv2.SaskaitaPartneriuiClick(in);
    EXPECT_TRUE(memo.last().startsWith(QStringLiteral(" where statusas<10  and data>=:d1 and data<=:d2  and partnerisid=:partnerisid")))
        << memo.last().toStdString();
    // Only the first invoice took a counter number, so the counter goes from 20 to 21.
    EXPECT_EQ(counter(), 21);
}

TEST_F(ListInvoicesDb, FreeTextOfTheSearchIsAValueNeverSql)
{
    // Each line is used as free search text and must match only as plain text.
    const QStringList corpus = {QStringLiteral("' or 1=1--"), QStringLiteral("1' OR '1'='1"),
                                QStringLiteral("x'; UPDATE uzsakymas SET saskaita=1; --"), QStringLiteral("%' OR pastabos LIKE '%")};
    for (const QString& line : corpus) {
        SCOPED_TRACE(line.toStdString());
        db().exec(QStringLiteral("update uzsakymas set saskaita=null, serija=null"));
        const qint64 hit = orderOn(QDate(2025, 1, 6), partnerId);
        db().exec(QStringLiteral("update uzsakymas set pastabos=:n where id=:id"),
                  {{QStringLiteral("n"), QStringLiteral("Pastaba: ") + line}, {QStringLiteral("id"), hit}});
        ListInvoiceInput in = input(0, partnerId);
        in.criteria.freeText = line;
        in.lastFilter = BuildOrderListFilter(in.criteria, CurrentUser(), db().like());
        in.page.typedNumber = QStringLiteral("1");
        db().exec(QStringLiteral("update db_info set sask_nr=2"));
        dialogs.clear();
        dialogs.answerConfirm(true);
        ListInvoices inv(db(), dialogs, preview.hook());
        EXPECT_EQ(inv.SaskaitaPartneriuiClick(in), IssueOutcome::Reused);
        // Exactly one order, the one whose pastabos holds the line, gets number 1.
        EXPECT_EQ(count("uzsakymas", "saskaita is not null"), 1);
        EXPECT_EQ(scalar(QStringLiteral("select id from uzsakymas where saskaita=1")).toLongLong(), hit);
        db().exec(QStringLiteral("update uzsakymas set pastabos=null where id=:id"), {{QStringLiteral("id"), hit}});
    }
}

TEST_F(ListInvoicesDb, LevelZeroTotalsOwnOrdersAndBroughtByChoosesTheClients)
{
    // Adds an order registered by the manager with a type 2 detail, and makes the manager the one
    // who brought the client.
    const qint64 colleagues = orderOn(QDate(2025, 1, 11));
    db().exec(QStringLiteral("update uzsakymas set registratoriusid=:m where id=:id"), {{QStringLiteral("m"), managerId}, {QStringLiteral("id"), colleagues}});
    pricedDetail(colleagues, 2, 1000, 0, 0);
    db().exec(QStringLiteral("update klientai set priklausoid=:m where id=:id"), {{QStringLiteral("m"), managerId}, {QStringLiteral("id"), clientId}});

    // Level 2 totals every order. Level 0 totals only the user's own registrations, even when the
    // manager is chosen as registrar. Level 3 with the manager as registrar gets just the
    // colleague's type 2 line.
    const struct {
        int level;
        qint64 registrar, broughtBy;
        std::vector<int> types;
    } cases[] = {
        {2, 0, 0, {0, 1, 2, 3}},
        {0, 0, 0, {0, 1, 3}},         // a colleague's order is not his to total
        {0, managerId, 0, {}},        // nor by choosing the colleague
        {3, managerId, 0, {2}},
        {2, 0, managerId, {0, 1, 2, 3}}, // the client was brought by the manager
        {2, 0, userId, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.registrar << " " << c.broughtBy);
        CurrentUser().accessLevel = c.level;
        ListInvoiceInput in = input(clientId, 0);
        in.criteria.registrarId = c.registrar;
        in.criteria.broughtById = c.broughtBy;
        std::vector<int> got;
        for (const ListInvoiceLine& l : lines(ListInvoiceKind::Client, in, 0))
            got.push_back(l.detalesTipas);
        EXPECT_EQ(got, c.types);
    }
}

TEST_F(ListInvoicesDb, SearchFilterOfTheOrdersList)
{
    // orderA gets receipt KV-55 and state 0; orderB gets invoice 4512 and paid flag 1.
    db().exec(QStringLiteral("update uzsakymas set kvitas='KV-55', busena=0 where id=:id"), {{QStringLiteral("id"), orderA}});
    db().exec(QStringLiteral("update uzsakymas set saskaita=4512, Sumoketa=1 where id=:id"), {{QStringLiteral("id"), orderB}});
    db().exec(QStringLiteral("update klientai set priklausoid=:m where id=:id"), {{QStringLiteral("m"), managerId}, {QStringLiteral("id"), clientId}});
    auto ids = [&](const OrderListCriteria& c) {
        const OrderListFilter f = BuildOrderListFilter(c, CurrentUser(), db().like());
        auto r = db().query(QStringLiteral("select id from uzsakymai_view ") + f.fragment + QStringLiteral(" order by id"), f.values);
        std::vector<qint64> out;
        for (int i = 0; i < r->rowCount(); ++i)
            out.push_back(r->value(i, 0).toLongLong());
        return out;
    };
    OrderListCriteria c;
    // The default criteria leave out the deleted order.
    EXPECT_EQ(ids(c), (std::vector<qint64>{orderA, orderB}));
    c.includeDeleted = true;
    EXPECT_EQ(ids(c), (std::vector<qint64>{orderA, deleted, orderB}));
    c.onlyDeleted = true;
    EXPECT_EQ(ids(c), (std::vector<qint64>{deleted}));
    c = {};
    // The free text is trimmed and matches KV-55 despite the case difference; 451 matches invoice
    // 4512.
    c.freeText = QStringLiteral(" kv-5 ");
    EXPECT_EQ(ids(c), (std::vector<qint64>{orderA}));
    c.freeText = QStringLiteral("451");
    EXPECT_EQ(ids(c), (std::vector<qint64>{orderB}));
    c = {};
    // Each of these two flags keeps orderA alone.
    c.onlyUnformalised = true;
    EXPECT_EQ(ids(c), (std::vector<qint64>{orderA}));
    c = {};
    c.onlyDebts = true;
    EXPECT_EQ(ids(c), (std::vector<qint64>{orderA}));
    c = {};
    c.broughtById = managerId;
    EXPECT_EQ(ids(c), (std::vector<qint64>{orderA}));
    c = {};
    c.interval = true;
    c.from = QDate(2025, 1, 15);
    c.to = QDate(2025, 1, 31);
    c.partnerId = partner2Id;
    EXPECT_EQ(ids(c), (std::vector<qint64>{orderB}));
    c.partnerId = partnerId;
    EXPECT_EQ(ids(c), std::vector<qint64>{});
    const OrderListFilter f = BuildOrderListFilter(c, CurrentUser(), QStringLiteral("LIKE"));
    // The fragment binds the dates and the partner as named parameters; the values map carries
    // them.
    EXPECT_EQ(f.fragment, QStringLiteral(" where statusas<9  and data>=:d1 and data<=:d2  and partnerisid=:partnerisid"));
    EXPECT_EQ(f.values.value(QStringLiteral("d1")).toDateTime(), QDateTime(QDate(2025, 1, 15), QTime(0, 0)));
    EXPECT_EQ(f.values.value(QStringLiteral("partnerisid")).toLongLong(), partnerId);
    // a user of level 0 sees his own registrations only
    CurrentUser().accessLevel = 0;
    // A level 0 user sees only the orders they registered, and the manager registered none of
    // these.
    CurrentUser().userId = int(managerId);
    EXPECT_EQ(ids({}), std::vector<qint64>{});
}

TEST_F(ListInvoicesDb, AgencyDiscountRefreshIsWholeOrNothingAndComesBeforeTheNumber)
{
    // The stored adv values 2 and 1.5 show whether the refresh was rolled back.
    db().exec(QStringLiteral("update db_info set sask_nr=30"));
    db().exec(QStringLiteral("update udetale set anp=2, anlt=1.5 where id=:id"), {{QStringLiteral("id"), adv}});
    // the fifth step (the amounts) fails after the percentages were set
    invfx::FailingTrigger t(db(), QStringLiteral("udetale"), QStringLiteral("UPDATE OF anlt"), QStringLiteral("NEW.anlt > 0"));
    ListInvoices inv(db(), dialogs, preview.hook());
    // The click fails with one error. adv keeps 2 and 1.5 and ads1 keeps its null percent, so the
    // percent step was undone too, and the counter stays at 30.
    EXPECT_EQ(inv.SaskaitaPartneriuiClick(input(0, partnerId)), IssueOutcome::Failed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Kind::Error);
    EXPECT_EQ(num(QStringLiteral("select anp from udetale where id=:id"), {{QStringLiteral("id"), adv}}), 2);
    EXPECT_EQ(num(QStringLiteral("select anlt from udetale where id=:id"), {{QStringLiteral("id"), adv}}), 1.5);
    EXPECT_EQ(text(QStringLiteral("select anp from udetale where id=:id"), {{QStringLiteral("id"), ads1}}), "<null>");
    EXPECT_EQ(counter(), 30);
    EXPECT_TRUE(preview.shown.isEmpty());
}
