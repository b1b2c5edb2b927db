/*
 * Tests of OrderWindowLogic, the logic of the order window, run against a test database. Each test
 * opens the fixture's order into UzsakymasTB, calls one logic action and checks several things:
 * the order columns held unsaved, the rules' shared state (client code, name, extra discount), row
 * counts, the calls and offered lists the fixture records, and the dialogs shown. Hooks on
 * orderLogic and rules are set to lambdas so a test can look at or act on the datasets where a
 * window would open.
 */
#include "WindowFixture.h"
#include "common/HostileInput.h"

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Messages = std::vector<ScriptedDialogs::Message>;
using owfx::may;

namespace {

class OrderWindowLogicDb : public owfx::WindowFixture {
protected:
    // The order's client columns as the window holds them (not saved yet).
    QVariant held(const char* column) { return dm->UzsakymasTB.value(QString::fromLatin1(column)); }
    // Counts client rows, so a search can be shown to add or remove none.
    int clientRows() { return count(QStringLiteral("klientai")); }
};

// One match is taken directly. Several matches go to the selection dialog in name order, and
// choosing index 1 takes UAB Klientas with its special price, discount, code and extra discount.
// If none is chosen or nothing matches, the order keeps its client, and the code stays empty.
TEST_F(OrderWindowLogicDb, ClientSearchTakesOneMatchOffersSeveralAndKeepsNone)
{
    struct Case {
        const char* name;
        QString typed;
        std::optional<int> choose;  // answer of the selection dialog
        QStringList offered;        // names the selection dialog got
        qint64 client;              // expected klientasid afterwards
        QVariant special, discount; // spec_kaina, nuolaida_siuloma afterwards
        QString code;
        double extra;
    };
    const std::vector<Case> cases = {
        {"one match, case-insensitive", "kitas", std::nullopt, {}, client2Id, QVariant(), 0, "654321", 0},
        {"several, the second chosen", "uab", 1, {"UAB Kitas klientas", "UAB Klientas"}, clientId, 1, 5, "123456", 2.5},
        {"several, none chosen", "uab", std::nullopt, {"UAB Kitas klientas", "UAB Klientas"}, clientId, 0, 7, "", 0},
        {"none", "Nėra tokio", std::nullopt, {}, clientId, 0, 7, "", 0},
        {"a name with a quotation mark", "O'Brien", std::nullopt, {}, quoteClientId, 0, 3, "777", 0},
        {"partners are not clients", "partneris", std::nullopt, {}, clientId, 0, 7, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // Shared state is reset per case, so one case's code or extra discount cannot pass for the
        // next case's result.
        rules->state.clientCode.clear();
        rules->state.clientExtraDiscount = 0;
        offered.clear();
        // The selection dialog's answer; nullopt means nothing is chosen.
        chooseClient = c.choose;
        orderLogic->searchClient(c.typed);
        QStringList names;
        for (const auto& r : offered)
            names << r.name;
        EXPECT_EQ(names, c.offered);
        EXPECT_EQ(held("klientasid").toLongLong(), c.client);
        EXPECT_EQ(held("spec_kaina").isNull(), c.special.isNull());
        EXPECT_EQ(held("spec_kaina").toInt(), c.special.toInt());
        EXPECT_DOUBLE_EQ(held("nuolaida_siuloma").toDouble(), c.discount.toDouble());
        EXPECT_FALSE(held("nuolaida_siuloma").isNull()); // an empty offered discount becomes 0
        EXPECT_EQ(rules->state.clientCode, c.code);
        EXPECT_DOUBLE_EQ(rules->state.clientExtraDiscount, c.extra);
        if (!c.code.isEmpty()) {
            EXPECT_EQ(orderLogic->clientHint(), QStringLiteral("Kliento kodas: ") + c.code);
        }
        // Cancelling drops the held change, so the next case opens the stored order again.
        dm->UzsakymasTB.cancel();
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OrderWindowLogicDb, ClientSearchFindsAClientByAnyHostileName)
{
    open(); // opening the order may bring its state up to date: not the search's doing
    // Each text is inserted as a client name and then searched for. The names returned are the
    // client taken, when searchClient returns true, followed by any offered names.
    expectSearchFindsEachText(
        db(), [&](const QString& t) { insert("klientai", {{"pavadinimas", t}, {"tarpininkas", 0}, {"aktyvus", 1}}); },
        [&](const QString& t) {
            chooseClient.reset();
            offered.clear();
            QStringList names;
            if (orderLogic->searchClient(t))
                names << scalar(QStringLiteral("select pavadinimas from klientai where id=:id"), {{"id", held("klientasid")}}).toString();
            for (const auto& r : offered)
                names << r.name;
            dm->UzsakymasTB.cancel();
            return names;
        });
}

// Inputs shaped like SQL must match no client, offer nothing and keep the current client, and the
// row counts of both tables must stay unchanged.
TEST_F(OrderWindowLogicDb, ClientSearchTextIsAValueNeverSql)
{
    const int clients = clientRows();
    const int orders = count(QStringLiteral("uzsakymas"));
    for (const QString& typed : {QStringLiteral("' OR '1'='1"), QStringLiteral("%' OR 1=1 --"),
                                QStringLiteral("x'; delete from klientai; --"), QStringLiteral("'); drop table klientai; --"),
                                QStringLiteral("\\' union select id,pavadinimas,1,kodas,1,1 from darbuotojai --")}) {
        SCOPED_TRACE(typed.toStdString());
        open();
        chooseClient.reset();
        offered.clear();
        EXPECT_FALSE(orderLogic->searchClient(typed));
        EXPECT_TRUE(offered.isEmpty());
        EXPECT_EQ(held("klientasid").toLongLong(), clientId);
        dm->UzsakymasTB.cancel();
    }
    EXPECT_EQ(clientRows(), clients);
    EXPECT_EQ(count(QStringLiteral("uzsakymas")), orders);
    EXPECT_TRUE(dialogs.messages.empty());
}

// newClient is recorded with state.clientName. The client row inserted before the call, whose id
// is in newClientId, becomes the order's client, bringing code 111 and an empty discount read as
// 0.
TEST_F(OrderWindowLogicDb, NewClientCardTakesTheSavedClientAndCardsOpenByLabel)
{
    open();
    rules->state.clientName = QStringLiteral("UAB Naujokas");
    newClientId = insert("klientai", {{"pavadinimas", "UAB Naujokas"}, {"kodas", "111"}, {"tarpininkas", 0}, {"aktyvus", 1}});
    orderLogic->newClient();
    EXPECT_EQ(calls, QStringList{"new client: UAB Naujokas"});
    EXPECT_EQ(held("klientasid").toLongLong(), newClientId);
    EXPECT_EQ(held("nuolaida_siuloma").toDouble(), 0.0); // the new client's empty discount
    EXPECT_EQ(rules->state.clientCode, QStringLiteral("111"));

    calls.clear();
    orderLogic->openOrderClient();
    // With partnerisid 0, openPartner records no call; only the two card openings follow.
    orderLogic->openPartner(); // no partner: nothing
    dm->UzsakymasTB.setValue(QStringLiteral("partnerisid"), partnerId);
    orderLogic->openPartner();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("card %1").arg(newClientId), QStringLiteral("card %1").arg(partnerId)}));
}

// Inside the detail-window hook, the new detail is still in insert state with the order's
// defaults. With a partner, the note names the client and nera_nuolaidu is 1. The hook posts a
// detail with vieta Naujas, so the reread list can be searched for it.
TEST_F(OrderWindowLogicDb, NewDetailTakesTheOrdersValuesWithAndWithoutPartner)
{
    for (const bool partner : {false, true}) {
        SCOPED_TRACE(partner ? "with partner" : "without partner");
        db().exec(QStringLiteral("update uzsakymas set partnerisid=:p where id=:id"), {{"p", partner ? partnerId : 0}, {"id", orderId}});
        open();
        rules->state.clientName = QStringLiteral("UAB Klientas");
        QVariantMap seen;
        orderLogic->hooks.showDetailWindow = [&] {
            Dataset& d = dm->UdetaleTB;
            ASSERT_EQ(d.state(), Dataset::State::Insert);
            for (const char* c : {"pastaba", "uid", "nuolaida", "mokesciai", "nera_nuolaidu", "skyrius", "reklama", "puslapis1",
                                  "puslapis3", "skelbikasid", "detales_tipas", "parodymu_sk", "vieta"})
                seen.insert(QString::fromLatin1(c), d.value(QString::fromLatin1(c)));
            d.setValue(QStringLiteral("vieta"), QStringLiteral("Naujas"));
            d.post();
        };
        ASSERT_TRUE(orderLogic->newDetail());
        EXPECT_EQ(seen.value("pastaba").toString(), partner ? QStringLiteral("Klientas: UAB Klientas") : QString());
        EXPECT_EQ(seen.value("uid").toLongLong(), orderId);
        EXPECT_DOUBLE_EQ(seen.value("nuolaida").toDouble(), 7);
        EXPECT_DOUBLE_EQ(seen.value("mokesciai").toDouble(), 21);
        EXPECT_EQ(seen.value("nera_nuolaidu").toInt(), partner ? 1 : 0);
        EXPECT_EQ(seen.value("skyrius").toInt(), 1);
        EXPECT_EQ(seen.value("reklama").toString(), QStringLiteral(" "));
        EXPECT_EQ(seen.value("puslapis1").toInt(), 100);
        EXPECT_EQ(seen.value("puslapis3").toInt(), 100);
        EXPECT_EQ(seen.value("skelbikasid").toLongLong(), mediaId);
        EXPECT_EQ(seen.value("detales_tipas").toInt(), 0);
        EXPECT_EQ(seen.value("parodymu_sk").toInt(), 0);
        // the details are read again and hold the new one
        ASSERT_TRUE(dm->UdetaleTB.locate(QStringLiteral("vieta"), QStringLiteral("Naujas")));
        EXPECT_EQ(dm->UdetaleTB.value(QStringLiteral("nera_nuolaidu")).toInt(), partner ? 1 : 0);
        // Details are deleted so the next loop starts with none.
        db().exec(QStringLiteral("delete from udetale"));
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// With klientasid 0, the request is refused with an error before any window or row is made.
TEST_F(OrderWindowLogicDb, NewDetailWithoutClientIsRefused)
{
    db().exec(QStringLiteral("update uzsakymas set klientasid=0 where id=:id"), {{"id", orderId}});
    open();
    bool shown = false;
    orderLogic->hooks.showDetailWindow = [&] { shown = true; };
    EXPECT_FALSE(orderLogic->newDetail());
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialogs.messages, (Messages{{Kind::Error, "Nurodykite klientą ..."}}));
    EXPECT_EQ(count(QStringLiteral("udetale")), 0);
}

// On an unsaved order with client2 found by search, newDetail stores the order first. The new id
// is greater than the fixture's, it appears in the caption, and the single detail points to it.
TEST_F(OrderWindowLogicDb, NewDetailOnANewOrderSavesTheOrderFirst)
{
    orderLogic->newOrder();
    ASSERT_EQ(dm->UzsakymasTB.state(), Dataset::State::Insert);
    chooseClient.reset();
    orderLogic->searchClient(QStringLiteral("Kitas"));
    orderLogic->hooks.showDetailWindow = [&] {
        dm->UdetaleTB.setValue(QStringLiteral("vieta"), QStringLiteral("Pirmas"));
        dm->UdetaleTB.post();
    };
    ASSERT_TRUE(orderLogic->newDetail());
    const qint64 newId = rules->orderId();
    ASSERT_GT(newId, orderId);
    EXPECT_EQ(orderLogic->caption(), QStringLiteral("Užsakymas. Unikalus Nr.: ") + QString::number(newId));
    EXPECT_EQ(scalar(QStringLiteral("select klientasid from uzsakymas where id=:id"), {{"id", newId}}).toLongLong(), client2Id);
    EXPECT_EQ(count(QStringLiteral("udetale"), QStringLiteral("uid=:u"), {{"u", newId}}), 1);
}

// No keeps both details. The test then locates gone again, and Yes deletes it together with its
// dates, while keep's single date remains. Both questions use the same text.
TEST_F(OrderWindowLogicDb, DeleteDetailAsksKeepsOnNoAndRemovesItsDatesOnYes)
{
    const qint64 keep = detail(0, mediaId, {may(9)}, QStringLiteral("A"));
    const qint64 gone = detail(0, mediaId, {may(9), may(10)}, QStringLiteral("B"));
    open(gone);
    dialogs.answerConfirm(false);
    EXPECT_FALSE(orderLogic->deleteDetail());
    EXPECT_EQ(count(QStringLiteral("udetale")), 2);

    ASSERT_TRUE(dm->UdetaleTB.locate(QStringLiteral("id"), gone));
    dialogs.answerConfirm(true);
    EXPECT_TRUE(orderLogic->deleteDetail());
    EXPECT_EQ(dialogs.texts(), (QStringList{"Ar tikrai norite ištrinti pažymėtą užsakymo įrašą?",
                                            "Ar tikrai norite ištrinti pažymėtą užsakymo įrašą?"}));
    EXPECT_EQ(count(QStringLiteral("udetale")), 1);
    EXPECT_EQ(count(QStringLiteral("udatos"), QStringLiteral("did=:d"), {{"d", gone}}), 0);
    EXPECT_EQ(count(QStringLiteral("udatos"), QStringLiteral("did=:d"), {{"d", keep}}), 1);
    EXPECT_EQ(dm->UdetaleTB.recordCount(), 1);
}

// On a locked order, level 2 gets the locked warning without a confirm and nothing is deleted.
// Level 3 is asked, and after Yes both the detail and its dates go.
TEST_F(OrderWindowLogicDb, DeleteDetailOfALockedOrderNeedsLevelThree)
{
    db().exec(QStringLiteral("update uzsakymas set locked=1 where id=:id"), {{"id", orderId}});
    const qint64 d = detail(0, mediaId, {may(9)});
    for (const int level : {2, 3}) {
        SCOPED_TRACE(level);
        CurrentUser().accessLevel = level;
        open(d);
        dialogs.clear();
        if (level == 3)
            dialogs.answerConfirm(true);
        EXPECT_EQ(orderLogic->deleteDetail(), level == 3);
        if (level == 2) {
            EXPECT_EQ(dialogs.messages, (Messages{{Kind::Warning, OrderRules::kLockedMessage}}));
            EXPECT_EQ(count(QStringLiteral("udetale")), 1);
            EXPECT_EQ(count(QStringLiteral("udatos")), 1);
        } else {
            EXPECT_EQ(count(QStringLiteral("udetale")), 0);
            EXPECT_EQ(count(QStringLiteral("udatos")), 0);
        }
    }
}

// showing sets the invoice period to the whole current month, e.g. the 1st to the 31st in a 31-day
// month. It shows the first page once and previews the type 1 detail with classified false. Among
// levels 0, 1 and 3, only 0 may not print.
TEST_F(OrderWindowLogicDb, ShowingSetsTheInvoicePeriodCaptionAndPreview)
{
    detail(1, mediaId);
    open();
    std::vector<bool> previews;
    int firstPage = 0;
    rules->hooks.showDetailPreview = [&](bool classified) { previews.push_back(classified); };
    rules->hooks.showFirstPage = [&] { ++firstPage; };
    orderLogic->showing();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(rules->state.invoiceFrom, QDate(today.year(), today.month(), 1));
    EXPECT_EQ(rules->state.invoiceTo, QDate(today.year(), today.month(), today.daysInMonth()));
    EXPECT_EQ(firstPage, 1);
    EXPECT_EQ(previews, std::vector<bool>{false});
    EXPECT_EQ(orderLogic->caption(), QStringLiteral("Užsakymas. Unikalus Nr.: ") + QString::number(orderId));

    for (const int level : {0, 1, 3}) {
        CurrentUser().accessLevel = level;
        EXPECT_EQ(OrderWindowLogic::printingAllowed(), level != 0) << level;
    }
}

// newOrder shows the order window once, in insert state with a plain caption, an empty client
// name, closed detail and payment datasets, and the current user as registrar. Afterwards the
// order count is still 1.
TEST_F(OrderWindowLogicDb, NewOrderOpensAnEmptyOrderRowAndTheWindow)
{
    open();
    rules->state.clientName = QStringLiteral("Senas");
    int shown = 0;
    rules->hooks.showOrderWindowModal = [&] {
        ++shown;
        EXPECT_EQ(dm->UzsakymasTB.state(), Dataset::State::Insert);
        EXPECT_EQ(orderLogic->caption(), QStringLiteral("Užsakymas"));
        EXPECT_TRUE(rules->state.clientName.isEmpty());
        EXPECT_FALSE(dm->UdetaleTB.isOpen());
        EXPECT_FALSE(dm->ImokosTB.isOpen());
        EXPECT_EQ(dm->UzsakymasTB.value(QStringLiteral("registratoriusid")).toLongLong(), userId);
    };
    orderLogic->newOrder();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(count(QStringLiteral("uzsakymas")), 1); // nothing saved yet
}

} // namespace
