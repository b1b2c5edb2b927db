/*
 * Tests the orders list: the filter builder as a pure function, then searches, client lookup,
 * delete, restore, locking, state review and export against a database set up by the list fixture,
 * and finally row colouring, report-tab enabling, report dispatch and remembered settings. The
 * database tests share the fixture's list, scripted dialogs and the current user's access level,
 * and most of them fill the table with add() and read back what searchFor() or shown() lists.
 * Several tests change CurrentUser().accessLevel midway, so the assertions after each change
 * depend on that order.
 */
#include "ListFixture.h"
#include "common/XlsxReader.h"
#include "data/Settings.h"
#include <QTemporaryDir>
#include <zip.h>

#include <iostream>

namespace qav::test::listfx {
namespace {

using Kind = Dialogs::Kind;

// ---- the filter ----

struct FilterCase {
    // Label printed by SCOPED_TRACE, so a failing case names itself.
    const char* name;
    // Access level given to the user the filter is built for.
    int level;
    // Fills in the criteria for this case, starting from a default-constructed OrderListCriteria.
    std::function<void(OrderListCriteria&)> set;
    // Expected SQL fragment, compared as an exact string, including the doubled spaces between
    // parts.
    QString fragment;
    // Expected bound parameters; any user text must appear here and never inside the fragment.
    Params values;
};

// Builds the filter without a database, so this checks only the text and parameter order and the
// access-level rule for the registering employee.
TEST(OrderListFilterTable, FragmentsInOrderWithBoundValuesAndTheLevelRule)
{
    // Period bounds; they are expected back as QDateTime values at midnight, not as QDate.
    const QDate d1(2025, 1, 1), d2(2025, 3, 31);
    // The level cases show the rule: level 0 binds the user's own id 42 even though the box says
    // 7, level 2 drops the registrar part, and level 3 binds the box value 7. When both deleted
    // boxes are set, statusas=9 replaces statusas<10. The trimmed free text "a'b" is bound as
    // "%a'b%", with the quote left to the parameter.
    const std::vector<FilterCase> cases = {
        {"nothing, level 1", 1, [](auto&) {}, QStringLiteral(" where statusas<9 "), {}},
        {"level 0 always own", 0, [](auto& c) { c.registrarId = 7; },
         QStringLiteral(" where statusas<9  and registratoriusid=:registratoriusid"), {{"registratoriusid", 42}}},
        {"level 2 ignores registrar", 2, [](auto& c) { c.registrarId = 7; }, QStringLiteral(" where statusas<9 "), {}},
        {"level 3 by the box", 3, [](auto& c) { c.registrarId = 7; },
         QStringLiteral(" where statusas<9  and registratoriusid=:registratoriusid"), {{"registratoriusid", 7}}},
        {"include deleted", 1, [](auto& c) { c.includeDeleted = true; }, QStringLiteral(" where statusas<10 "), {}},
        {"only deleted wins", 1, [](auto& c) { c.includeDeleted = c.onlyDeleted = true; }, QStringLiteral(" where statusas=9 "), {}},
        {"every fragment in order", 3,
         [&](auto& c) {
             // Setting every criterion shows the fixed order in which the fragments are appended.
             c.interval = true;
             c.from = d1;
             c.to = d2;
             c.onlyUnformalised = c.onlyDebts = c.onlyUninvoiced = c.onlyBarter = true;
             c.responsibleId = 2;
             c.registrarId = 3;
             c.broughtById = 4;
             c.clientId = 5;
             c.partnerId = 6;
             // The surrounding spaces are trimmed before the % wrapping, as the expected "tekstas"
             // value shows.
             c.freeText = QStringLiteral("  a'b  ");
         },
         QStringLiteral(" where statusas<9  and data>=:d1 and data<=:d2  and busena=0 and Sumoketa=0 and (saskaita_isspausdinta=0 "
                        "and barteris=0) and barteris=1 and darbuotojasid=:darbuotojasid and registratoriusid=:registratoriusid "
                        "and priklausoid=:priklausoid and klientasid=:klientasid and partnerisid=:partnerisid and (numeris LIKE "
                        ":tekstas ESCAPE '\\' or kvitas LIKE :tekstas ESCAPE '\\' or CAST(saskaita AS TEXT) LIKE :tekstas "
                        "ESCAPE '\\' or pastabos LIKE :tekstas ESCAPE '\\')"),
         {{"d1", QDateTime(d1, QTime(0, 0))}, {"d2", QDateTime(d2, QTime(0, 0))}, {"darbuotojasid", 2}, {"registratoriusid", 3},
          {"priklausoid", 4}, {"klientasid", 5}, {"partnerisid", 6}, {"tekstas", QStringLiteral("%a'b%")}}},
        {"blank free text adds nothing", 1, [](auto& c) { c.freeText = QStringLiteral("   "); }, QStringLiteral(" where statusas<9 "), {}},
    };
    // Each case gets fresh criteria and a fresh user, so no setting carries over from one case
    // into the next.
    for (const FilterCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        OrderListCriteria c;
        fc.set(c);
        CurrentUserInfo user;
        // The same id appears in the level-0 case's expected parameters, which shows the user's id
        // is taken instead of the box.
        user.userId = 42;
        user.accessLevel = fc.level;
        // The comparison operator is passed in; here it is LIKE, which is why every free-text
        // column in the expected fragment uses LIKE with ESCAPE.
        const OrderListFilter f = BuildOrderListFilter(c, user, QStringLiteral("LIKE"));
        EXPECT_EQ(f.fragment, fc.fragment);
        EXPECT_EQ(f.values, fc.values);
    }
}

// ---- search ----

class OrdersListDb : public ListFixture {};

// Orders of one day come by client in Lithuanian alphabetical order, and the list's
// choices of partners, employees and outlets are sorted the same way.
TEST_F(OrdersListDb, OrdersOfADayAndTheChoicesComeInLithuanianOrder)
{
    // orderText wraps the column in a collation only when one is available, so an unchanged "x"
    // means the database falls back to its own ordering.
    const bool lithuanian = db().dialect().orderText("x") != "x";
    if (!lithuanian)
        std::cout << "[ NOTE     ] the PostgreSQL server has no \"lt-x-icu\" collation: the database's own order\n";
    // Inserts an active client; a non-zero partner flag is what puts the name among the partner
    // choices below.
    const auto person = [&](const char* name, int partner) {
        return insert("klientai", {{"pavadinimas", name}, {"tarpininkas", partner}, {"aktyvus", 1}});
    };
    // E has an earlier date, so it comes first. The three orders of April 1 are then ordered by
    // client name, so S, Š and T show the collation, with Š placed after S.
    add({.numeris = "T", .client = person("Tauras", 0), .date = {2025, 4, 1}});
    add({.numeris = "Š", .client = person("Šilas", 0), .date = {2025, 4, 1}});
    add({.numeris = "S", .client = person("Sala", 0), .date = {2025, 4, 1}});
    add({.numeris = "E", .client = person("Ėglė", 0), .date = {2025, 3, 31}});
    // These clients have no orders; they exist only to be checked among list->partners().
    person("Žalgiris", 1);
    person("Zuikis", 1);
    person("Čiobrelis", 1);
    // Each employee is expected in the choices as surname followed by first name, as the employees
    // list below spells out.
    for (const char* surname : {"Žukauskas", "Zabiela", "Ąžuolaitis"})
        insert("darbuotojai", {{"vardas", "Jonas"}, {"pavarde", surname}, {"aktyvus", 1}});
    for (const char* outlet : {"Vakaro žinios", "Šiaurės rytai", "Ūkininko patarėjas", "Utenis"})
        insert("skelbikai", {{"pavadinimas", outlet}});
    // the names among the choices that this test made, in the choices' order
    const auto mine = [](const OrdersList::Choices& choices, const QStringList& made) {
        QStringList out;
        for (const auto& c : choices)
            if (made.contains(c.second))
                out << c.second;
        return out.join(" | ").toStdString();
    };
    const QStringList partners{"Žalgiris", "Zuikis", "Čiobrelis"};
    const QStringList employees{"Žukauskas Jonas", "Zabiela Jonas", "Ąžuolaitis Jonas"};
    const QStringList outlets{"Vakaro žinios", "Šiaurės rytai", "Ūkininko patarėjas", "Utenis"};
    // The period covers March 31 and April 1 inclusive, so all four orders are found.
    const QStringList found = searchFor({.interval = true, .from = {2025, 3, 31}, .to = {2025, 4, 1}});
    // Without the collation the order is not defined, so only the count is checked.
    if (!lithuanian) {
        EXPECT_EQ(found.size(), 4);
        return;
    }
    EXPECT_EQ(found, (QStringList{"E", "S", "Š", "T"}));
    // Č sorts after C and Ž after Z, so Čiobrelis precedes Zuikis and Žalgiris comes last.
    EXPECT_EQ(mine(list->partners(), partners), "Čiobrelis | Zuikis | Žalgiris");
    EXPECT_EQ(mine(list->employees(), employees), "Ąžuolaitis Jonas | Zabiela Jonas | Žukauskas Jonas");
    // Ū ranks with U at first level, so "Ūkininko" precedes "Utenis" because k comes before t.
    EXPECT_EQ(mine(list->media(), outlets), "Šiaurės rytai | Ūkininko patarėjas | Utenis | Vakaro žinios");
}

TEST_F(OrdersListDb, EachCriterionFindsExactlyItsOrders)
{
    // A to E differ in one property each, so each criterion below can be checked to pick exactly
    // its orders.
    add({.numeris = "A", .date = {2025, 1, 5}});
    add({.numeris = "B", .client = client2Id, .date = {2025, 2, 5}, .busena = 1, .sumoketa = 2, .printed = 2});
    // statusas 9 makes C the only deleted order, listed only by the deleted criteria.
    add({.numeris = "C", .date = {2025, 3, 5}, .statusas = 9});
    add({.numeris = "D", .date = {2025, 1, 20}, .barteris = 1, .partner = partnerId});
    add({.numeris = "E", .date = {2024, 12, 31}, .busena = 1, .sumoketa = 1, .registrar = managerId, .responsible = managerId});

    using C = OrderListCriteria;
    struct Case {
        const char* name;
        C c;
        QStringList expected;
    };
    // With no criteria the orders come by date: E (2024-12-31), A, D, B. C is left out as deleted.
    // The debt and unformalised cases keep A and D because B and E were added with non-zero busena
    // and sumoketa. The uninvoiced case drops B, which is printed, and D, which is barter.
    const std::vector<Case> cases = {
        {"all not deleted, by date", {}, {"E", "A", "D", "B"}},
        {"period", {.interval = true, .from = {2025, 1, 1}, .to = {2025, 1, 31}}, {"A", "D"}},
        {"not formalised", {.onlyUnformalised = true}, {"A", "D"}},
        {"with deleted", {.includeDeleted = true}, {"E", "A", "D", "B", "C"}},
        {"only deleted", {.onlyDeleted = true}, {"C"}},
        {"debts", {.onlyDebts = true}, {"A", "D"}},
        {"no printed invoice, barter out", {.onlyUninvoiced = true}, {"E", "A"}},
        {"barter", {.onlyBarter = true}, {"D"}},
        {"responsible", {.responsibleId = managerId}, {"E"}},
        {"brought by", {.broughtById = bringerId}, {"B"}},
        {"client", {.clientId = client2Id}, {"B"}},
        {"partner", {.partnerId = partnerId}, {"D"}},
    };
    // Each search must also leave no dialog message; a message would mean the query failed.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(searchFor(k.c), k.expected);
        EXPECT_TRUE(dialogs.messages.empty());
    }

    // registering employee: level 3 by the box, level 2 ignores it, level 0 sees his own
    CurrentUser().accessLevel = 3;
    EXPECT_EQ(searchFor({.registrarId = managerId}), QStringList{"E"});
    CurrentUser().accessLevel = 2;
    EXPECT_EQ(searchFor({.registrarId = managerId}), (QStringList{"E", "A", "D", "B"}));
    CurrentUser().accessLevel = 0;
    // Level 0 ignores the box and shows the user's own registrations, which leaves out E because E
    // was registered by managerId.
    EXPECT_EQ(searchFor({.registrarId = managerId}), (QStringList{"A", "D", "B"}));
}

TEST_F(OrdersListDb, FreeTextInEachColumnAnyCaseQuotesAndInjectionsChangeNothing)
{
    // Each order carries its text in a different searched column: number, receipt, invoice number
    // and notes.
    add({.numeris = "UZ-100"});
    add({.numeris = "X2", .kvitas = "KV-77"});
    add({.numeris = "X3", .saskaita = 45678});
    add({.numeris = "X4", .pastabos = "Skubus ŽIEMOS užsakymas"});
    add({.numeris = "X5", .pastabos = "Kliento \"Ąžuolo\" O'Brien"});

    // "uz-1" and "žiemos" show that case is ignored, including for non-ASCII letters. " kv-77 " is
    // trimmed. "567" matches inside invoice 45678 through the text cast.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"uz-1", {"UZ-100"}},
        {" kv-77 ", {"X2"}},
        {"567", {"X3"}},
        {"žiemos", {"X4"}},
        {"ąžuolo", {"X5"}},
        {"O'Brien", {"X5"}},
        {"X_", {"X2", "X3", "X4", "X5"}}, // a typed _ stays a wildcard
        {"nėra", {}},
    };
    // A failed query would show a message, so an empty result alone would not prove that no order
    // matched.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(searchFor({.freeText = text}), expected);
        EXPECT_TRUE(dialogs.messages.empty());
    }

    // Each string is bound as a LIKE pattern, so it only has to match no stored text.
    for (const char* attack : {"'; update uzsakymas set statusas=9; --", "' or '1'='1", "%' or 1=1) --", "\\'; drop table uzsakymas; --"}) {
        SCOPED_TRACE(attack);
        EXPECT_EQ(searchFor({.freeText = QString::fromUtf8(attack)}), QStringList{});
    }
    // All five orders added above still have statusas 0, so none of these strings ran as SQL.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from uzsakymas where statusas=0")).toInt(), 5);
}

TEST_F(OrdersListDb, StatementMemoLastFilterCalculatedColumnsAndDetails)
{
    // A has suma 200 and discount 30, which gives a nuolaidap of 30 / 200 × 100 = 15.
    const qint64 a = add({.numeris = "A", .sumoketa = 1, .printed = 1, .suma = 200, .nuolaidaLT = 30});
    const qint64 b = add({.numeris = "B", .date = {2025, 2, 1}, .statusas = 1, .sumoketa = 3, .printed = 2, .suma = 0, .nuolaidaLT = 5});
    // The nulls and statusas 5 on B are set directly, because they test how missing values and a
    // status with no text are displayed.
    db().exec(QStringLiteral("update uzsakymas set Sumoketa=null, saskaita_isspausdinta=null, statusas=5 where id=:id"), {{"id", b}});
    // The detail added first gets "Vieta B", so the details listed by place show the second detail
    // first.
    const qint64 d1 = detail(a, QStringLiteral("Vieta B"));
    detail(a, QStringLiteral("Vieta A"));
    // For this detail the amounts below work out as: area 2 × 3 = 6; discount 10 % of 100 = 10;
    // subtotal 90; taxes 21 % of 90 = 18.9; commission 15 % of 90 = 13.5; total 90 + 18.9 = 108.9.
    db().exec(QStringLiteral("update udetale set suma=100, nuolaida=10, mokesciai=21, komisas=15, plotis=2, aukstis=3 where id=:id"),
              {{"id", d1}});

    QStringList memo;
    int afterSearch = 0;
    // The statement shown to the user includes the ORDER BY, while baseQuery() below stops at the
    // WHERE part.
    list->hooks.showStatement = [&](const QString& s) { memo << s; };
    list->hooks.afterSearch = [&] { ++afterSearch; };
    EXPECT_EQ(searchFor({.interval = true, .from = {2025, 1, 1}, .to = {2025, 12, 31}}), (QStringList{"A", "B"}));
    EXPECT_EQ(memo, QStringList{"select * from uzsakymai_view  where statusas<9  and data>=:d1 and data<=:d2  order by data, "
                                + db().dialect().orderText("klientas") + ", id"});
    EXPECT_EQ(list->baseQuery(), "select * from uzsakymai_view  where statusas<9  and data>=:d1 and data<=:d2 ");
    ASSERT_TRUE(list->lastFilter());
    // Only the two period bounds are bound, because no other criterion was set.
    EXPECT_EQ(list->lastFilter()->values.size(), 2);
    EXPECT_EQ(list->listOrderIds(), (QList<qint64>{a, b}));
    EXPECT_EQ(afterSearch, 1);

    // The current order is A, the first by date and id, so the calculated columns below are A's.
    Dataset& o = list->orders();
    EXPECT_EQ(o.value("Statusas_aiskiau").toString(), "Naujas");
    EXPECT_EQ(o.value("Saskaita_ya").toString(), "Dalinai");
    EXPECT_EQ(o.value("sumoketa_aiskiau").toString(), "Dalinai ats.");
    EXPECT_DOUBLE_EQ(o.value("nuolaidap").toDouble(), 15.0);
    // details of the current order by place, with their amounts
    Dataset& d = list->details();
    ASSERT_EQ(d.recordCount(), 2);
    EXPECT_EQ(d.value("vieta").toString(), "Vieta A");
    d.next();
    EXPECT_DOUBLE_EQ(d.value("plotass").toDouble(), 6.0);
    EXPECT_DOUBLE_EQ(d.value("nuolaidaLT").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(d.value("mokesciaiLT").toDouble(), 18.9);
    EXPECT_DOUBLE_EQ(d.value("suma_tarpine").toDouble(), 90.0);
    EXPECT_DOUBLE_EQ(d.value("komisaslt").toDouble(), 13.5);
    EXPECT_DOUBLE_EQ(d.value("suma_total").toDouble(), 108.9);
    // Display text is formatted by the current locale with two decimals, so the test builds the
    // expectation the same way.
    EXPECT_EQ(d.displayText("suma_total"), QLocale().toString(108.9, 'f', 2));

    // nulls stay empty, a status without a text is empty, a zero sum gives 0 %
    o.next();
    EXPECT_TRUE(o.value("Saskaita_ya").isNull());
    EXPECT_TRUE(o.value("sumoketa_aiskiau").isNull());
    EXPECT_EQ(o.value("Statusas_aiskiau").toString(), "");
    EXPECT_DOUBLE_EQ(o.value("nuolaidap").toDouble(), 0.0);
    EXPECT_EQ(list->details().recordCount(), 0);

    // a failing search: the message, the list closed, the report tab still refreshed
    db().execScript(QStringLiteral("DROP VIEW uzsakymai_view"));
    dialogs.clear();
    EXPECT_FALSE(list->search());
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Error, "Blogai nurodyti užklausos parametrai...."}}));
    EXPECT_FALSE(o.isOpen());
    // afterSearch runs even on failure, so the report tab is refreshed after every search.
    EXPECT_EQ(afterSearch, 2);
}

TEST_F(OrdersListDb, ExclusionsAndClientLookup)
{
    // The checks exclude each other. OnlyDeleted clears IncludeDeleted and OnlyUnformalised,
    // IncludeDeleted clears OnlyDeleted again, and OnlyBarter clears OnlyUninvoiced.
    list->setCheck(OrdersList::Check::IncludeDeleted, true);
    list->setCheck(OrdersList::Check::OnlyUnformalised, true);
    list->setCheck(OrdersList::Check::OnlyDeleted, true);
    EXPECT_TRUE(list->criteria.onlyDeleted);
    EXPECT_FALSE(list->criteria.includeDeleted || list->criteria.onlyUnformalised);
    list->setCheck(OrdersList::Check::IncludeDeleted, true);
    EXPECT_FALSE(list->criteria.onlyDeleted);
    list->setCheck(OrdersList::Check::OnlyUninvoiced, true);
    list->setCheck(OrdersList::Check::OnlyBarter, true);
    EXPECT_FALSE(list->criteria.onlyUninvoiced);
    list->criteria.freeText = QStringLiteral("  ");
    // Free text of only spaces counts as empty, so the clear button stays disabled.
    EXPECT_FALSE(list->freeTextClearEnabled());

    // Its code starts with the same "123" as the fixture's "UAB Klientas", so a code search finds
    // two rows.
    insert("klientai", {{"pavadinimas", "UAB Klientas Du"}, {"kodas", "1239"}, {"tarpininkas", 0}, {"aktyvus", 1}});
    QList<QStringList> offered;
    std::optional<int> answer = 1;
    // Records the names offered and returns the scripted answer: an index into the rows, or
    // nullopt for a declined dialog.
    list->hooks.selectClient = [&](const QList<OrderSeams::ClientRow>& rows) {
        QStringList names;
        for (const auto& r : rows)
            names << r.name;
        offered << names;
        return answer;
    };

    // one match by name, any case: taken without the dialog
    OrdersList::ClientLookup r = list->lookupClient(OrdersList::ClientBox::Name, QStringLiteral("šilas"));
    EXPECT_TRUE(r.taken && r.clearEnabled && r.focusFreeText);
    EXPECT_EQ(r.name, "AB Šilas");
    EXPECT_EQ(r.code, "999");
    EXPECT_EQ(list->criteria.clientId, client2Id);
    EXPECT_TRUE(offered.isEmpty());

    // several by code: the dialog's choice
    r = list->lookupClient(OrdersList::ClientBox::Code, QStringLiteral("123"));
    EXPECT_EQ(offered, (QList<QStringList>{{"UAB Klientas", "UAB Klientas Du"}}));
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(r.code, "1239");

    // declined: nothing taken, the clear button still enabled, the code box keeps the client
    answer.reset();
    const qint64 before = list->criteria.clientId;
    r = list->lookupClient(OrdersList::ClientBox::Code, QStringLiteral("123"));
    EXPECT_FALSE(r.taken);
    EXPECT_TRUE(r.clearEnabled);
    EXPECT_EQ(list->criteria.clientId, before);

    // none by name: the name box has forgotten the client already
    r = list->lookupClient(OrdersList::ClientBox::Name, QStringLiteral("' or 1=1 --"));
    EXPECT_FALSE(r.taken || r.clearEnabled);
    EXPECT_EQ(list->criteria.clientId, 0);
}

TEST_F(OrdersListDb, DeleteRestoreAndTheLockRuleBelowLevelThree)
{
    const qint64 a = add({.numeris = "A"});
    // B is locked and dated after A, which decides both the lock rule and the row order below.
    const qint64 b = add({.numeris = "B", .date = {2025, 1, 11}, .locked = 1});
    add({.numeris = "C", .date = {2025, 1, 12}});
    searchFor({});
    // Row 0 is A: not deleted and not locked, so only delete and lock are enabled.
    list->orders().moveTo(0);
    EXPECT_TRUE(list->menuState().remove);
    EXPECT_FALSE(list->menuState().restore);
    EXPECT_TRUE(list->menuState().lock);
    EXPECT_FALSE(list->menuState().unlock);

    // A declined confirmation leaves the order's status untouched.
    dialogs.answerConfirm(false);
    EXPECT_FALSE(list->deleteCurrent());
    EXPECT_EQ(column(a, "statusas").toInt(), 0);

    dialogs.answerConfirm(true);
    EXPECT_TRUE(list->deleteCurrent());
    // The question text is recorded twice, once for the declined attempt and once for the accepted
    // one.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Ar tikrai pašalinti užsakymą? ", "Ar tikrai pašalinti užsakymą? "}));
    EXPECT_EQ(shown(), (QStringList{"B", "C"}));
    // The list is searched again and row 0 is kept, which now holds B.
    EXPECT_EQ(list->currentOrderId(), b) << "back to the same place";

    // B is locked: a level-2 user can neither delete nor restore it
    dialogs.clear();
    // At level 2 the locked order is refused with a warning before any confirmation is asked, so
    // the warning is the only message.
    EXPECT_FALSE(list->deleteCurrent());
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Warning, OrderRules::kLockedMessage}}));
    EXPECT_EQ(column(b, "statusas").toInt(), 0);
    // B is marked deleted directly, so that restoring it can be tested.
    db().exec(QStringLiteral("update uzsakymas set statusas=9 where id=:id"), {{"id", b}});
    EXPECT_EQ(searchFor({.onlyDeleted = true}), (QStringList{"A", "B"}));
    ASSERT_TRUE(list->orders().locate("id", b));
    EXPECT_TRUE(list->menuState().restore);
    // Restore is enabled in the menu, but the lock rule still refuses it below level 3.
    EXPECT_FALSE(list->restoreCurrent());
    EXPECT_EQ(column(b, "statusas").toInt(), 9);

    // level 3 may; restoring does not search again
    CurrentUser().accessLevel = 3;
    dialogs.clear();
    dialogs.answerConfirm(true);
    EXPECT_TRUE(list->restoreCurrent());
    // The second text is an information message shown after the restore.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Ar tikrai atstatyti užsakymą? ", "Užsakymo statusas pasikeis iš naujo suformavus ataskaitą."}));
    EXPECT_EQ(column(b, "statusas").toInt(), 0);
    // The list still shows A and B, because restoring does not search again.
    EXPECT_EQ(shown(), (QStringList{"A", "B"}));
}

TEST_F(OrdersListDb, LockingNeedsThePasswordAndLocksWhatTheSearchLists)
{
    const qint64 a = add({.numeris = "A"});
    const qint64 b = add({.numeris = "B", .client = client2Id});
    const qint64 c = add({.numeris = "C", .statusas = 9});
    auto locks = [&] { return QList<int>{column(a, "locked").toInt(), column(b, "locked").toInt(), column(c, "locked").toInt()}; };

    // wrong password, cancelled prompt, declined question: nothing changes
    dialogs.answerConfirm(true).answerPassword(QStringLiteral("Raktas"));
    EXPECT_FALSE(list->lockAll(true));
    EXPECT_EQ(dialogs.messages.back(),
              (ScriptedDialogs::Message{Kind::Error, "Slaptažodis užrakinimui netinka. \r\nKreipkitės į vadovą arba administratorių."}));
    // Only the first attempt has been made at this point, so exactly one password prompt was
    // shown.
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].caption, "Slaptažodis");
    EXPECT_EQ(dialogs.prompts[0].prompt, "Įveskite slaptažodį:");
    dialogs.answerConfirm(true).answerPassword(std::nullopt);
    EXPECT_FALSE(list->lockAll(true));
    dialogs.answerConfirm(false);
    EXPECT_FALSE(list->lockAll(true));
    EXPECT_EQ(locks(), (QList<int>{0, 0, 0}));

    // "Klientą atvedė": the client's employee, not a column of the order table
    list->criteria.broughtById = bringerId;
    dialogs.clear();
    dialogs.answerConfirm(true).answerPassword(QStringLiteral("raktas"));
    EXPECT_TRUE(list->lockAll(true));
    EXPECT_EQ(dialogs.texts(), (QStringList{"Ar tikrai vykdyti užsakymų užrakinimo operaciją \r\npagal pasirinktus parametrus?",
                                            "Užsakymai užrakinti..."}));
    EXPECT_EQ(locks(), (QList<int>{0, 1, 0}));
    // After locking the list is closed, but the filter that was used is kept.
    EXPECT_FALSE(list->orders().isOpen());
    ASSERT_TRUE(list->lastFilter());

    // no criteria: every order not deleted
    list->criteria = {};
    dialogs.answerConfirm(true).answerPassword(QStringLiteral("raktas"));
    EXPECT_TRUE(list->lockAll(true));
    EXPECT_EQ(locks(), (QList<int>{1, 1, 0}));

    // single unlock: the password, the list searched again on the same order
    searchFor({});
    ASSERT_TRUE(list->orders().locate("id", b));
    EXPECT_TRUE(list->menuState().unlock);
    dialogs.answerPassword(QStringLiteral("blogas"));
    EXPECT_FALSE(list->lockCurrent(false));
    // A wrong password gives the unlock message, which differs from the lock message above.
    EXPECT_EQ(dialogs.texts().last(), "Slaptažodis atrakinimui netinka. \r\nKreipkitės į vadovą arba administratorių.");
    dialogs.clear();
    dialogs.answerPassword(QStringLiteral("raktas"));
    EXPECT_TRUE(list->lockCurrent(false));
    EXPECT_EQ(dialogs.texts(), QStringList{"Atrakinimo operacija baigėsi sėkmingai!"});
    EXPECT_EQ(locks(), (QList<int>{1, 0, 0}));
    // The list is searched again, and the cursor returns to B, whose menu now offers lock.
    EXPECT_EQ(list->currentOrderId(), b);
    EXPECT_TRUE(list->menuState().lock);
}

TEST_F(OrdersListDb, StateReviewReloadsFromTheCurrentRowAndWarnsOnceForLockedOrders)
{
    // orders whose stored states disagree with their (absent) payments
    add({.numeris = "A", .sumoketa = 2, .printed = 2});
    const qint64 b = add({.numeris = "B", .date = {2025, 1, 11}, .sumoketa = 2, .printed = 2, .locked = 1});
    const qint64 c = add({.numeris = "C", .date = {2025, 1, 12}, .sumoketa = 2, .printed = 2, .locked = 1});
    const qint64 d = add({.numeris = "D", .date = {2025, 1, 13}, .sumoketa = 2, .printed = 2});
    searchFor({});
    // Row 1 is B, and the review runs from there to the end: B, C and D, which gives the total of
    // 3.
    list->orders().moveTo(1);
    int steps = 0;
    list->hooks.progress = [&](int done, int total) {
        EXPECT_EQ(total, 3);
        steps = done;
        return true;
    };
    // B and C are locked and keep their states, with a single warning for both. Only D is changed,
    // which gives the return value 1.
    EXPECT_EQ(list->reviewStates(), 1);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Warning, OrderRules::kLockedMessage}}));
    EXPECT_EQ(column(b, "Sumoketa").toInt(), 2);
    EXPECT_EQ(column(c, "Sumoketa").toInt(), 2);
    EXPECT_EQ(column(d, "Sumoketa").toInt(), 0);
    // The list is not read again, so all four rows are still shown.
    EXPECT_EQ(shown().size(), 4) << "the list is not read again";
}

// Reads one named member of the written xlsx archive and decodes it as UTF-8 text.
QString zipEntry(const QString& path, const char* name)
{
    return QString::fromUtf8(XlsxBook::entry(path, name));
}

TEST_F(OrdersListDb, ExportWritesTheShownRowsWithoutTheHiddenColumnsAndASumsRow)
{
    // A and B are listed and C is deleted, so the expected sum is 100 + 250.5 = 350.5, and C's 999
    // must not appear.
    add({.numeris = "A", .suma = 100, .nuolaidaLT = 10});
    add({.numeris = "B", .date = {2025, 1, 11}, .suma = 250.5, .nuolaidaLT = 0});
    add({.numeris = "C", .statusas = 9, .suma = 999});
    searchFor({});
    QTemporaryDir dir;
    const QString path = dir.filePath("u.xlsx");
    OrdersList::exportList(list->orders(), path);
    EXPECT_TRUE(zipEntry(path, "xl/workbook.xml").contains("name=\"Uzsakymai\""));
    const QString strings = zipEntry(path, "xl/sharedStrings.xml");
    // Captions such as "Mokėti, EUR" must be in the shared strings, and so must a column name left
    // as it is and two cell values.
    for (const char* shown : {"Klientas", "Mokėti, EUR", "Suma EUR", "Statusas_aiskiau", "UAB Klientas", "Naujas"})
        EXPECT_TRUE(strings.contains(QStringLiteral(">%1<").arg(QString::fromUtf8(shown)))) << shown;
    // These columns exist in the dataset but are hidden, so their names must not reach the sheet.
    for (const char* hidden : {"numeris", "klientasid", "darbuotojasid", "registratoriusid", "statusas", "busena", "pozymis"})
        EXPECT_FALSE(strings.contains(QStringLiteral(">%1<").arg(QString::fromUtf8(hidden)))) << hidden;
    const QString sheet = zipEntry(path, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("SUM(")) << "a sums row";
    EXPECT_TRUE(sheet.contains("<v>350.5</v>")) << "the sum of suma over the two listed orders";
    EXPECT_FALSE(sheet.contains("999")) << "the deleted order is not listed";
}

TEST(OrdersListRows, ColoursAndBold)
{
    using R = OrdersList::RowColour;
    // Red when the first argument is 0 and the second is 0 or 1, LightRed for (1, 1), and None
    // when either argument is 2 or the first is null.
    EXPECT_EQ(OrdersList::rowColour(0, 0), R::Red);
    EXPECT_EQ(OrdersList::rowColour(0, 1), R::Red);
    EXPECT_EQ(OrdersList::rowColour(1, 1), R::LightRed);
    EXPECT_EQ(OrdersList::rowColour(0, 2), R::None);
    EXPECT_EQ(OrdersList::rowColour(2, 0), R::None);
    EXPECT_EQ(OrdersList::rowColour(QVariant(), 0), R::None);
    // Bold depends on one value: 1 is bold and null is not.
    EXPECT_TRUE(OrdersList::rowBold(1));
    EXPECT_FALSE(OrdersList::rowBold(QVariant()));
}

TEST(ReportTab, EnablingByType)
{
    struct Case {
        int type;
        bool partner;
        ReportTabState s;
    };
    // Types -1, 4 and 8 leave the default state. With the partner flag set, type 1 drops
    // minusPartnerDiscounts and noBarter. Types 2 and 3 disable the detail type, and types 5 and 7
    // enable the invoice date and page.
    const std::vector<Case> cases = {
        {-1, false, {}},
        {0, false, {.xls = true}},
        {1, false, {.minusPartnerDiscounts = true, .summarised = true, .precision = true, .xls = true, .noBarter = true}},
        {1, true, {.summarised = true, .precision = true, .xls = true}},
        {2, false, {.detailTypeEnabled = false}},
        {3, false, {.detailTypeEnabled = false}},
        {4, false, {}},
        {5, false, {.invoiceDateEnabled = true, .invoicePage = true}},
        {7, true, {.invoiceDateEnabled = true, .invoicePage = true}},
        {8, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const ReportTabState s = ReportTabFor(c.type, c.partner);
        // The eight fields are compared as one tuple, so a failure prints all of them together.
        EXPECT_EQ(std::tie(s.invoiceDateEnabled, s.invoicePage, s.detailTypeEnabled, s.minusPartnerDiscounts, s.summarised,
                           s.precision, s.xls, s.noBarter),
                  std::tie(c.s.invoiceDateEnabled, c.s.invoicePage, c.s.detailTypeEnabled, c.s.minusPartnerDiscounts,
                           c.s.summarised, c.s.precision, c.s.xls, c.s.noBarter));
    }
}

TEST(ReportTab, PrintDispatchesByType)
{
    ScriptedDialogs dialogs;
    OrdersListReports reports;
    QList<int> ran;
    // Only type 7 has a handler, and it is expected to run exactly once.
    reports.byType[7] = [&](const OrdersListReportRequest& r) { ran << r.type; };
    for (int type : {-1, 4, 7, 0}) {
        OrdersListReportRequest r;
        r.type = type;
        reports.printBtnClick(r, dialogs);
    }
    EXPECT_EQ(ran, QList<int>{7});
    // The three info texts follow the loop order of -1, 4 and 0; type 7 ran its handler and showed
    // nothing.
    EXPECT_EQ(dialogs.texts(Kind::Info), (QStringList{"Pasirinkite ataskaitos tipą!!!", "Dar nerealizuota...",
                                                     OrderSeams::notAvailableText("Apyvartos ataskaita (užsak.)")}));
}

TEST(OrdersListSettings, RememberedUnderUzsakymas)
{
    QTemporaryDir dir;
    // Points the settings at a fresh temporary file, so the first restore returns the defaults.
    Settings::useFile(dir.filePath(QStringLiteral("s.ini")));
    const OrdersList::Remembered defaults = OrdersList::restoreSettings();
    EXPECT_EQ(defaults.precision, 3);
    EXPECT_FALSE(defaults.interval);
    // The fields are given in the order from, to, interval, markLocked, precision, as the checks
    // below read them back.
    OrdersList::saveSettings({QDate(2024, 2, 1), QDate(2024, 2, 29), true, true, 4});
    const OrdersList::Remembered r = OrdersList::restoreSettings();
    EXPECT_EQ(r.from, QDate(2024, 2, 1));
    EXPECT_EQ(r.to, QDate(2024, 2, 29));
    EXPECT_TRUE(r.interval && r.markLocked);
    EXPECT_EQ(r.precision, 4);
    // The precision is stored as the text "4" under group "Uzsakymas", key "Tikslumas".
    EXPECT_EQ(Settings::read(QStringLiteral("Uzsakymas"), QStringLiteral("Tikslumas")), "4");
    // Resets the settings file so later tests do not use the file in the temporary directory,
    // which is removed with dir.
    Settings::useFile({});
}

} // namespace
} // namespace qav::test::listfx
