/*
 * Exercises OrderSteps, built on an OrderRules after OpenOrder has loaded an order. It covers the
 * credit check, recalculation of totals, payment plans and media order numbers, formalising with
 * or without printing, and the checks made when the order window closes. pricedDetail adds a
 * detail with one date, so each detail feeds both the totals and the plan. Hooks on rules stand in
 * for windows and printouts and record their calls, while ScriptedDialogs records messages and
 * answers confirmations. Most cases set rules->state.cashOnly explicitly, because the steps read
 * and change it.
 */
#include "OrderFixture.h"
#include "data/Format.h"
#include "orders/OrderSteps.h"

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Messages = std::vector<ScriptedDialogs::Message>;

namespace {

class OrderStepsDb : public orderfx::OrderFixture {
protected:
    // The column name is spliced into the query; only the id is bound.
    QVariant orderValue(qint64 o, const char* column)
    {
        return scalar(QStringLiteral("select %1 from uzsakymas where id=:id").arg(QLatin1String(column)), {{"id", o}});
    }
    qint64 pricedDetail(qint64 o, const QString& vieta, qint64 media, double suma, double discount, double komisas,
                        const QVariant& mediaPrice, const QDate& day)
    {
        const qint64 d = insert("udetale", {{"uid", o}, {"vieta", vieta}, {"skelbikasid", media}, {"detales_tipas", 0},
                                            {"suma", suma}, {"nuolaidaLT", discount}, {"mokesciai", 21}, {"komisas", komisas},
                                            {"media_kaina", mediaPrice}, {"parodymu_sk", 1}});
        // The date's price is suma, and its percent is the discount as a share of suma: 10 of 100
        // gives 10. A zero suma gives 0, so nothing is divided by zero.
        date(d, day, suma, suma > 0 ? discount * 100 / suma : 0);
        return d;
    }
};

const QString kCashOnly = QStringLiteral("Klientas gali atsiskaityti tik grynais arba sumokėti iš anksto.");

TEST_F(OrderStepsDb, CreditCheck)
{
    struct Case {
        const char* name;
        QVariant contract;
        double limit;
        QVariant i1;
        int i3;
        double cardDebt;
        int debtAgeDays; // age of an unpaid payment of 100 (0 = none)
        bool barter;
        QString warning; // "" = none; "%D" = the date, "%A" = the debt with VAT
        bool cashOnly;
        int clientTerm = 0;   // the client's kterminas; 0 = the settings' 14 days
        bool prepaid = false; // the current payment is "Išankstinis mokėjimas"
    };
    // %D and %A are filled in per case below.
    const QString overLimit = "Klientas yra skolingas daugiau nei jam suteiktas kredito limitas... \nSkola su PVM %D -ai yra %A\n" + kCashOnly;
    const QString noContract = "Klientas yra skolingas ir neturi sutarties dėl atidėtų mokėjimų. Skola su PVM %D -ai yra %A\n" + kCashOnly;
    const QString noContractNoDebt = "Klientas neturi sutarties dėl atidėtų mokėjimų...";
    // The unpaid 100 counts as 121 with 21 % VAT: a limit of 150 allows it, a limit of 100 does
    // not. Debt counts only past the term: 3 days within the default 14 is none, 3 days past a
    // client term of 2 is debt, and 20 days within 30 is none. i1 0 gives no warning and clears
    // cashOnly; barter or a prepayment give none but keep it. i3 1 takes skola 200 as the debt,
    // shown as 242,00.
    const std::vector<Case> cases = {
        {"within the limit", 1, 150, 1, 0, 0, 60, false, "", false},
        {"over the limit", 1, 100, 1, 0, 0, 60, false, overLimit, true},
        {"debt without a contract", 0, 0, 1, 0, 0, 60, false, noContract, true},
        {"no debt, no contract", 0, 0, 1, 0, 0, 0, false, noContractNoDebt, false},
        {"debt within the term is no debt", 0, 0, 1, 0, 0, 3, false, noContractNoDebt, false},
        {"no debt, contract", 1, 0, 1, 0, 0, 0, false, "", false},
        {"check switched off", 0, 0, 0, 0, 0, 60, false, "", false},
        {"debt from the client card", 1, 100, 1, 1, 200, 0, false, overLimit, true},
        {"barter: no check", 0, 0, 1, 0, 0, 60, true, "", true},
        {"prepayment: no check", 0, 0, 1, 0, 0, 60, false, "", true, 0, true},
        {"the client's own term", 0, 0, 1, 0, 0, 3, false, noContract, true, 2},
        {"debt within the client's own term", 0, 0, 1, 0, 0, 20, false, noContractNoDebt, false, 30},
        {"contract flag not set: no contract warning", QVariant(), 0, 1, 0, 0, 0, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no payments and no orders, so the only debt is this case's.
        db().exec("delete from imokos");
        db().exec("delete from uzsakymas");
        db().exec("update db_info set i1=:i1, i3=:i3", {{"i1", c.i1}, {"i3", c.i3}});
        db().exec("update klientai set sutartis_yra=:c, sutartis_kredito_suma=:l, skola=:s, kterminas=:t",
                  {{"c", c.contract}, {"l", c.limit}, {"s", c.cardDebt}, {"t", c.clientTerm}});
        dm->InfoTB.refresh();
        // An older order with an unpaid payment of 100, dated debtAgeDays back, forms the debt.
        if (c.debtAgeDays > 0) {
            const qint64 old = order();
            insert("imokos", {{"uid", old}, {"suma", 100}, {"suman", 0}, {"sumoketa", 0},
                              {"data", QDateTime::currentDateTime().addDays(-c.debtAgeDays)}});
        }
        const qint64 o = order();
        // sask_tarp_klientui is set to 1 so the check can be seen resetting it to 0, since the
        // order has no partner.
        db().exec("update uzsakymas set barteris=:b, sask_tarp_klientui=1 where id=:id", {{"b", c.barter ? 1 : 0}, {"id", o}});
        if (c.prepaid)
            insert("imokos", {{"uid", o}, {"suma", 10}, {"mok_budas", 3}});
        rules->OpenOrder(o);
        dialogs.clear();
        // Set to true so each case shows whether the check keeps or clears it.
        rules->state.cashOnly = true;
        OrderSteps(*rules).creditCheck();

        EXPECT_EQ(dm->UzsakymasTB.value("sask_tarp_klientui").toInt(), 0); // no partner
        Messages expected;
        if (!c.warning.isEmpty()) {
            QString w = c.warning;
            // The date in the warning is today minus the term, either the client's own or the
            // settings' 14 days.
            w.replace("%D", formatShortDate(QDate::currentDate().addDays(c.clientTerm ? -c.clientTerm : -14)));
            w.replace("%A", c.i3 ? "242,00" : "121,00");
            expected.push_back({Kind::Warning, w});
        }
        EXPECT_EQ(dialogs.messages, expected);
        EXPECT_EQ(rules->state.cashOnly, c.cashOnly);
        dm->UzsakymasTB.cancel();
    }
}

TEST_F(OrderStepsDb, CreditCheckWithoutStrictTrackingSwitchesItOff)
{
    // A null i1 is written back as 0; the test expects no warning and cashOnly cleared.
    db().exec("update db_info set i1=null");
    dm->InfoTB.refresh();
    const qint64 o = order();
    rules->OpenOrder(o);
    rules->state.cashOnly = true;
    OrderSteps(*rules).creditCheck();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(rules->state.cashOnly);
    EXPECT_EQ(scalar("select i1 from db_info").toInt(), 0);
    EXPECT_FALSE(scalar("select i1 from db_info").isNull());
}

TEST_F(OrderStepsDb, RecalculatingTotalsPlansAndNumbers)
{
    // A partner with tarpininkas and taikytiAN both 1; the test expects
    // nuolaida_is_agenturines_sutarties to become 1.
    const qint64 partner = insert("klientai", {{"pavadinimas", "Partneris"}, {"tarpininkas", 1}, {"taikytiAN", 1}});
    const qint64 o = order();
    db().exec("update uzsakymas set partnerisid=:p, sask_tarp_klientui=1 where id=:id", {{"p", partner}, {"id", o}});
    const qint64 a = pricedDetail(o, "A", mediaId, 100, 10, 15, 50, QDate(2025, 1, 10));
    const qint64 b = pricedDetail(o, "B", mediaId, 50, 0, 0, QVariant(), QDate(2025, 1, 11));
    const qint64 c = pricedDetail(o, "C", media2Id, 20, 0, 0, QVariant(), QDate(2025, 2, 1));
    rules->OpenOrder(o);
    bool paymentsPage = false;
    rules->hooks.showPaymentsPage = [&] { paymentsPage = true; };
    OrderSteps(*rules).recalculateOrder();

    EXPECT_TRUE(paymentsPage);
    // From the three details: suma 100 + 50 + 20 = 170 and nuolaidaLT 10. mokesciaiLT is 21 % of
    // 160 = 33.6, so suma_total is 193.6. komisasLT 13.5 comes from A alone (15 % of 90), as does
    // media_kaina 50, and pelnas removes the VAT share from 108.9 − 50.
    EXPECT_NEAR(orderValue(o, "suma").toDouble(), 170, 1e-9);
    EXPECT_NEAR(orderValue(o, "nuolaidaLT").toDouble(), 10, 1e-9);
    EXPECT_NEAR(orderValue(o, "mokesciaiLT").toDouble(), 33.6, 1e-9);
    EXPECT_NEAR(orderValue(o, "komisasLT").toDouble(), 13.5, 1e-9);
    EXPECT_NEAR(orderValue(o, "suma_total").toDouble(), 193.6, 1e-9);
    EXPECT_NEAR(orderValue(o, "media_kaina").toDouble(), 50, 1e-9);
    EXPECT_NEAR(orderValue(o, "pelnas").toDouble(), 58.9 - 58.9 * 21 / 121, 1e-4);
    EXPECT_EQ(orderValue(o, "nuolaida_is_agenturines_sutarties").toInt(), 1);
    EXPECT_EQ(orderValue(o, "sask_tarp_klientui").toInt(), 1);
    // Three payments whose suma adds up to the order's 170.
    EXPECT_EQ(count("imokos", "uid=:id", {{"id", o}}), 3);
    EXPECT_NEAR(scalar("select sum(suma) from imokos where uid=:id", {{"id", o}}).toDouble(), 170, 1e-9);
    // consecutive media order numbers from each outlet's counter
    auto number = [&](qint64 d) { return scalar("select uzs_nr from udetale where id=:id", {{"id", d}}).toInt(); };
    // Each outlet's numeris is the next number to hand out. The first outlet starts at 7, giving A
    // 7 and B 8 and leaving 9; the second starts at 1, giving C 1 and leaving 2.
    EXPECT_EQ(number(a), 7);
    EXPECT_EQ(number(b), 8);
    EXPECT_EQ(number(c), 1);
    EXPECT_EQ(scalar("select numeris from skelbikai where id=:id", {{"id", mediaId}}).toInt(), 9);
    EXPECT_EQ(scalar("select numeris from skelbikai where id=:id", {{"id", media2Id}}).toInt(), 2);

    // again: numbers and plan stay, no question
    OrderSteps(*rules).recalculateOrder();
    EXPECT_EQ(number(a), 7);
    EXPECT_EQ(number(c), 1);
    EXPECT_EQ(scalar("select numeris from skelbikai where id=:id", {{"id", mediaId}}).toInt(), 9);
    EXPECT_EQ(count("imokos", "uid=:id", {{"id", o}}), 3);
    EXPECT_TRUE(dialogs.messages.empty());

    // cash only: every payment's method becomes cash
    rules->state.cashOnly = true;
    // sumoketa_suma 5 on each of the three payments makes paidTotal 15 after reopening.
    db().exec("update imokos set sumoketa_suma=5 where uid=:id", {{"id", o}});
    rules->OpenOrder(o);
    OrderSteps(*rules).recalculateOrder();
    EXPECT_EQ(count("imokos", "uid=:id and mok_budas=0", {{"id", o}}), 3);
    EXPECT_DOUBLE_EQ(rules->state.paidTotal, 15);
}

// The single payment of an order without dates carries the zero date, so it counts as a
// plan: recalculating again neither asks nor rebuilds.
TEST_F(OrderStepsDb, AnOrderWithoutDatesKeepsItsSinglePayment)
{
    const qint64 o = order();
    // With detales_tipas 3 and no udatos rows, the plan is a single payment.
    insert("udetale", {{"uid", o}, {"vieta", "A"}, {"skelbikasid", mediaId}, {"detales_tipas", 3}, {"suma", 40},
                       {"nuolaidaLT", 0.5}, {"mokesciai", 21}, {"komisas", 0}, {"parodymu_sk", 0}});
    rules->OpenOrder(o);
    rules->state.cashOnly = false;
    OrderSteps(*rules).recalculateOrder();
    auto plan = [&] {
        auto r = db().query("select id, data, suma, suman, dienu_sk from imokos where uid=:id", {{"id", o}});
        EXPECT_EQ(r->rowCount(), 1);
        return r->rowCount() == 1 ? QVariantList{r->value(0, 0), r->value(0, 1).toDate(), r->value(0, 2).toDouble(),
                                                 r->value(0, 3).toDouble(), r->value(0, 4).toInt()}
                                  : QVariantList{};
    };
    const QVariantList first = plan();
    ASSERT_FALSE(first.isEmpty());
    // The zero date, suma 40 and suman 0.5 taken from the detail's nuolaidaLT, and dienu_sk 0.
    EXPECT_EQ(first.mid(1), (QVariantList{QDate(1899, 12, 30), 40.0, 0.5, 0}));
    rules->OpenOrder(o);
    OrderSteps(*rules).recalculateOrder();
    // The same id and values show the payment was neither deleted nor rebuilt.
    EXPECT_EQ(plan(), first);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OrderStepsDb, RecalculatingALockedOrderDoesNothing)
{
    // Level 2 may not change a locked order, so nothing is totalled, planned or numbered.
    CurrentUser().accessLevel = 2;
    const qint64 o = order();
    db().exec("update uzsakymas set locked=1 where id=:id", {{"id", o}});
    pricedDetail(o, "A", mediaId, 100, 10, 15, 50, QDate(2025, 1, 10));
    rules->OpenOrder(o);
    OrderSteps(*rules).recalculateOrder();
    EXPECT_EQ(orderValue(o, "suma").toDouble(), 0);
    EXPECT_EQ(count("imokos", "uid=:id", {{"id", o}}), 0);
    EXPECT_EQ(count("udetale", "uzs_nr is not null"), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A cash-only client must have paid the order (less one euro) before it is formalised.
TEST_F(OrderStepsDb, FormalisingACashOnlyOrder)
{
    for (double paid : {98.0, 99.5}) {
        SCOPED_TRACE(paid);
        // Accepted only when paid is above 99 of the suma_total of 100: 99.5 passes, 98 does not.
        const bool accepted = paid > 99;
        const qint64 o = order(100, 0, 100);
        // A null numeris lets the test see that formalising sets a number.
        db().exec("update uzsakymas set numeris=null where id=:id", {{"id", o}});
        const qint64 d = detail(o, "A");
        insert("imokos", {{"uid", o}, {"suma", 100}, {"sumoketa_suma", paid}, {"mok_budas", 1},
                          {"data", QDateTime(QDate(2025, 1, 2), QTime(0, 0))}});
        rules->OpenOrder(o);
        rules->state.clientName = "UAB Klientas";
        rules->state.cashOnly = true;
        rules->state.quickFormalise = true;
        dialogs.clear();
        EXPECT_EQ(OrderSteps(*rules).formalise(), accepted);

        // In both cases the payment's mok_budas has been switched from 1 to 0 for the cash-only
        // client, and paidTotal holds its sumoketa_suma.
        EXPECT_EQ(count("imokos", "uid=:id and mok_budas=0", {{"id", o}}), 1);
        EXPECT_DOUBLE_EQ(rules->state.paidTotal, paid);
        EXPECT_EQ(orderValue(o, "busena").toInt(), accepted ? 1 : 0);
        // Media order numbers are given only when formalising succeeds.
        EXPECT_EQ(scalar("select uzs_nr from udetale where id=:id", {{"id", d}}).isNull(), !accepted);
        if (accepted) {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_FALSE(orderValue(o, "numeris").toString().trimmed().isEmpty());
            // On success the window moves on to a fresh order row, closes the details and
            // payments, and clears clientName.
            EXPECT_EQ(dm->UzsakymasTB.state(), Dataset::State::Insert); // ready for the next order
            EXPECT_FALSE(dm->UdetaleTB.isOpen());
            EXPECT_FALSE(dm->ImokosTB.isOpen());
            EXPECT_TRUE(rules->state.clientName.isEmpty());
            dm->UzsakymasTB.cancel();
        } else {
            EXPECT_EQ(dialogs.messages,
                      (Messages{{Kind::Warning, "Reikia įvesti apmokėjimo dokumento numerį ir sumą. Kitaip apiforminti negalima...."}}));
            EXPECT_TRUE(orderValue(o, "numeris").isNull());
        }
    }
}

TEST_F(OrderStepsDb, FormalisingPrintsThroughTheWindowUnlessQuick)
{
    struct Case {
        int level;
        std::optional<bool> answer;
        QStringList calls;
        bool formalised;
    };
    // At level 2 the confirmation comes after the order printout. A refusal stops there;
    // acceptance goes on to the invoice, the first page and the media printouts. Level 0 asks
    // nothing, prints nothing and turns quickFormalise on.
    const std::vector<Case> cases = {
        {2, false, {"order"}, false},
        {2, true, {"order", "invoice", "first page", "media"}, true},
        {0, std::nullopt, {}, true}, // level 0 always formalises quickly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CurrentUser().accessLevel = c.level;
        const qint64 o = order(100, 0, 100);
        const qint64 d = detail(o, "A");
        rules->OpenOrder(o);
        rules->state.cashOnly = false;
        rules->state.quickFormalise = false;
        QStringList calls;
        rules->hooks.printOrder = [&] { calls << "order"; };
        rules->hooks.issueClientInvoice = [&] { calls << "invoice"; };
        rules->hooks.showFirstPage = [&] { calls << "first page"; };
        rules->hooks.printMediaOrders = [&] { calls << "media"; };
        dialogs.clear();
        // Only the level 2 cases script an answer; the level 0 case expects no confirmation at
        // all.
        if (c.answer)
            dialogs.answerConfirm(*c.answer);
        EXPECT_EQ(OrderSteps(*rules).formalise(), c.formalised);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(dialogs.texts(Kind::Confirm), c.answer ? QStringList{"Ar tęsti forminimą?"} : QStringList());
        EXPECT_EQ(orderValue(o, "busena").toInt(), c.formalised ? 1 : 0);
        EXPECT_EQ(rules->state.quickFormalise, c.level == 0);
        // the quick path numbers the details itself; otherwise the media printout does
        EXPECT_EQ(scalar("select uzs_nr from udetale where id=:id", {{"id", d}}).isNull(), c.level != 0);
        dm->UzsakymasTB.cancel();
    }
}

TEST_F(OrderStepsDb, ClosingFormalisesQuicklyWithoutPrinting)
{
    const qint64 o = order();
    const qint64 d = pricedDetail(o, "A", mediaId, 100, 10, 15, QVariant(), QDate(2025, 1, 10));
    rules->OpenOrder(o);
    rules->state.cashOnly = false;
    bool printed = false;
    // One recorder is used for all three printing hooks, so any printout sets printed.
    rules->hooks.printOrder = rules->hooks.printMediaOrders = rules->hooks.issueClientInvoice = [&] { printed = true; };
    EXPECT_TRUE(OrderSteps(*rules).closeWindow());
    EXPECT_FALSE(printed);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(orderValue(o, "busena").toInt(), 1);
    // Closing numbered the detail from the first outlet's 7 and built a plan with one payment for
    // its one date.
    EXPECT_EQ(scalar("select uzs_nr from udetale where id=:id", {{"id", d}}).toInt(), 7);
    EXPECT_EQ(count("imokos", "uid=:id", {{"id", o}}), 1);
    EXPECT_EQ(dm->UzsakymasTB.state(), Dataset::State::Browse); // the next order's row was cancelled
    EXPECT_EQ(dm->UzsakymasTB.value("id").toLongLong(), o);
    // Only o exists, so the new order row that formalising started was never saved.
    EXPECT_EQ(count("uzsakymas", "1=1"), 1);
}

TEST_F(OrderStepsDb, ClosingChecksThePaymentsAgainstTheOrder)
{
    struct Payment {
        double suma, suman;
        QVariant invoice;
        bool dated = false; // the invoice has its date
    };
    struct Case {
        const char* name;
        std::vector<Payment> payments; // the first is current when closing starts
        Messages messages;
        QStringList focused; // invoice numbers whose date field got the focus
        bool closes;
    };
    const Messages noDate = {{Kind::Info, "Nurodykite sąskaitos išrašymo datą!"}};
    // The detail gives suma 100 and discount 10. Payments totalling 90 differ by 10 and stop the
    // close; 99.99 differs by only a cent and passes; suman 0 against 10 stops it too. An invoice
    // number without sask_data gets an info message and the date focus, yet the close goes on. A
    // blank number needs no date.
    const std::vector<Case> cases = {
        {"amount differs", {{90, 10, {}}}, {{Kind::Error, "Neatitinka bendra įmokų suma ir užsakymo suma. \nPerkurkite įmokas. Skirtumas (10)"}}, {}, false},
        {"amount differs by a cent", {{99.99, 10, {}}}, {}, {}, true},
        {"discount differs", {{100, 0, {}}}, {{Kind::Error, "Neatitinka bendra įmokų nuolaidos suma ir užsakymo nuolaida. \nPerkurkite įmokas."}}, {}, false},
        {"invoice without a date", {{100, 10, "17"}}, noDate, {"17"}, true},
        {"the payment without a date gets the focus", {{50, 5, "17", true}, {50, 5, "18"}}, noDate, {"18"}, true},
        {"blank invoice number needs no date", {{50, 5, "  "}, {50, 5, {}}}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 o = order();
        pricedDetail(o, "A", mediaId, 100, 10, 0, QVariant(), QDate(2025, 1, 10));
        const QDateTime day(QDate(2025, 1, 10), QTime(0, 0));
        // Inserted in order, so the first payment is current when closing starts.
        for (const Payment& p : c.payments)
            insert("imokos", {{"uid", o}, {"suma", p.suma}, {"suman", p.suman}, {"saskaita", p.invoice},
                              {"sask_data", p.dated ? QVariant(day) : QVariant()}, {"data", day}, {"mok_budas", 1}});
        rules->OpenOrder(o);
        rules->state.cashOnly = false;
        QStringList focused;
        // Records which payment was current when the date field was given the focus.
        rules->hooks.focusInvoiceDate = [&] { focused << dm->ImokosTB.value("saskaita").toString(); };
        dialogs.clear();
        EXPECT_EQ(OrderSteps(*rules).closeWindow(), c.closes);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(focused, c.focused);
        EXPECT_EQ(orderValue(o, "busena").toInt(), c.closes ? 1 : 0);
        // A refused close leaves the order in edit, and cancelling keeps it from carrying into the
        // next case.
        if (dm->UzsakymasTB.isEditing())
            dm->UzsakymasTB.cancel();
    }
}

} // namespace
