/*
 * Tests the client-card rules against a real database through the people fixture. Most tests open
 * the client list with ClientRules, edit the KlientaiTB dataset, and then check both the stored
 * row and the messages recorded by the scripted dialogs. ClientRules is built from the fixture's
 * data module and attached in SetUp, and it is destroyed in TearDown before the fixture itself is
 * torn down. Table-driven tests clear the dialogs and reopen the list for every case, then cancel
 * any pending edit so the next case starts from browsing. The last tests cover ClientSelection's
 * choose and canTake rules, and the previousMonth helper, which needs no database.
 */
#include "PeopleFixture.h"
#include "reference/ClientRules.h"
#include "reference/ClientSelection.h"

#include <iostream>

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

namespace {

// Fixture that puts a ClientRules instance on top of the people fixture's data module and scripted
// dialogs.
class ClientRulesDb : public people::PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        // When the base fixture has skipped the test, dm is not usable, so no rules object is
        // built.
        if (IsSkipped())
            return;
        rules = std::make_unique<ClientRules>(*dm, dialogs);
        rules->attach();
    }
    void TearDown() override
    {
        // rules was built from *dm, so it is released before the base fixture tears the data
        // module down.
        rules.reset();
        PeopleFixture::TearDown();
    }

    // Walks KlientaiTB from its first row to eof and collects each name in dataset order, so tests
    // can check the order as well as which rows are there. It leaves the cursor at eof.
    QStringList names()
    {
        QStringList out;
        Dataset& k = dm->KlientaiTB;
        for (k.first(); !k.eof(); k.next())
            out << k.asString("pavadinimas");
        return out;
    }

    std::unique_ptr<ClientRules> rules;
};

// A new row gets its defaults on insert. Posting stores the tax code and account in upper case, so
// "lt100" becomes "LT100". tipas_str reads 0 as natural person and 1 as legal person, and any
// other value or null as empty.
TEST_F(ClientRulesDb, NewClientDefaultsAndTypeText)
{
    rules->openList({});
    Dataset& k = dm->KlientaiTB;
    k.insert();
    EXPECT_EQ(k.value("tipas").toInt(), 0);
    EXPECT_EQ(k.value("nuolaida").toDouble(), 0);
    EXPECT_EQ(k.value("papildoma_nuolaida").toDouble(), 0);
    EXPECT_EQ(k.value("tarpininkas").toInt(), 0);
    EXPECT_EQ(k.value("priklausoid").toLongLong(), adminId);
    EXPECT_EQ(k.value("vip").toInt(), 0);
    EXPECT_EQ(k.value("spec_kaina").toInt(), 0);
    EXPECT_EQ(k.value("aktyvus").toInt(), 1);
    EXPECT_EQ(k.value("salis").toString(), "Lietuva");
    EXPECT_EQ(k.value("miestas").toString(), "Zedivevoz");
    EXPECT_EQ(k.value("sutartis_yra").toInt(), 0);
    EXPECT_EQ(k.value("kterminas").toInt(), 0);
    EXPECT_EQ(k.value("sutartis_kredito_suma").toDouble(), 0);
    k.setValue("pavadinimas", "Jonas Jonaitis");
    k.setValue("kodas", "38001010000");
    k.setValue("adresas", "Laisvės al. 1");
    k.setValue("pvmkodas", "lt100");
    k.setValue("saskaita", "lt12 7300");
    k.post();
    // A natural person (tipas 0) with a code and an address passes every check before saving, so
    // no dialog appears.
    EXPECT_TRUE(dialogs.messages.empty());
    const Params id{{"id", k.value("id")}};
    // These values are read back from the table rather than the dataset, so they prove that the
    // defaults and the upper-casing reach the stored row.
    EXPECT_EQ(scalar("select miestas from klientai where id=:id", id).toString(), "Zedivevoz");
    EXPECT_EQ(scalar("select salis from klientai where id=:id", id).toString(), "Lietuva");
    EXPECT_EQ(scalar("select priklausoid from klientai where id=:id", id).toLongLong(), adminId);
    EXPECT_EQ(scalar("select pvmkodas from klientai where id=:id", id).toString(), "LT100");
    EXPECT_EQ(scalar("select saskaita from klientai where id=:id", id).toString(), "LT12 7300");
    EXPECT_EQ(k.value("tipas_str").toString(), "Fizinis");
    k.edit();
    k.setValue("tipas", 1);
    // A legal person with an empty asmuo would trigger the confirmation checked in the next test,
    // so a person is filled in here.
    k.setValue("asmuo", "Ona");
    k.post();
    EXPECT_EQ(k.value("tipas_str").toString(), "Juridinis");
    EXPECT_EQ(ClientRules::typeText(2), "");
    EXPECT_EQ(ClientRules::typeText(QVariant()), "");
}

// The checks before saving, in their order.
TEST_F(ClientRulesDb, ChecksBeforeSaving)
{
    // answer is scripted only for cases that reach the confirmation; saved is what saveCard must
    // return.
    struct Case {
        const char* name;
        QString kodas, adresas;
        int tipas;
        QString asmuo;
        std::optional<bool> answer;
        std::vector<Msg> messages;
        bool saved;
    };
    const Msg noCode{Kind::Error, "Nurodykite kodą..."};
    const Msg noAddress{Kind::Error, "Nurodykite adresą..."};
    const Msg ask{Kind::Confirm, "Nenurodytas atsakingas asmuo.... Tęsti?"};
    // The order of the checks is: code, then address, then the person confirmation. The "blank
    // code" case also has no address, yet only noCode appears, so the first failure stops the
    // checks. A code of spaces counts as missing.
    const std::vector<Case> cases = {
        {"no code", "", "Gatvė", 1, "", std::nullopt, {noCode}, false},
        {"blank code", "  ", "", 1, "", std::nullopt, {noCode}, false},
        {"no address", "123456789", "", 1, "", std::nullopt, {noAddress}, false},
        {"legal, no person, yes", "123456789", "Gatvė", 1, "", true, {ask}, true},
        {"legal, no person, no", "123456789", "Gatvė", 1, "", false, {ask}, false},
        {"legal with person", "123456789", "Gatvė", 1, "Ona", std::nullopt, {}, true},
        {"natural person", "38001010000", "Gatvė", 0, "", std::nullopt, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        rules->openList({});
        Dataset& k = dm->KlientaiTB;
        k.insert();
        k.setValue("pavadinimas", "X");
        k.setValue("kodas", c.kodas);
        k.setValue("adresas", c.adresas);
        k.setValue("tipas", c.tipas);
        k.setValue("asmuo", c.asmuo);
        if (c.answer)
            dialogs.answerConfirm(*c.answer);
        // saveCard returns true only when the row was posted. Saying no to the confirmation
        // refuses the save just as an error does.
        EXPECT_EQ(rules->saveCard(), c.saved);
        EXPECT_EQ(dialogs.messages, c.messages);
        // A refused save leaves the row in edit mode so the user can correct it. A successful one
        // has posted it.
        EXPECT_EQ(k.isEditing(), !c.saved);
        // Discards a refused insert. After a successful save there is nothing pending, so cancel
        // leaves the dataset browsing.
        k.cancel();
    }
}

// Each correspondence column (the n-prefixed one) takes the value of its main column only when it
// is empty on save. nmiestas "Kaunas" is kept, while ntelefonas "" counts as empty and becomes
// "111".
TEST_F(ClientRulesDb, CorrespondenceColumnsCopiedOnlyWhenEmpty)
{
    rules->openList({});
    Dataset& k = dm->KlientaiTB;
    k.insert();
    k.setValue("pavadinimas", "X");
    k.setValue("kodas", "38001010000");
    k.setValue("adresas", "Gatvė 1");
    k.setValue("miestas", "Vilnius");
    k.setValue("pasto_indeksas", "LT-01001");
    k.setValue("telefonas", "111");
    k.setValue("mobtelefonas", "222");
    k.setValue("faksas", "333");
    k.setValue("namutel", "444");
    k.setValue("nmiestas", "Kaunas");
    k.setValue("ntelefonas", "");
    k.post();
    auto row = db().query("select nadresas, nmiestas, npasto_indeksas, ntelefonas, nmobtelefonas, nfaksas, nnamutel "
                          "from klientai where id=:id",
                          {{"id", k.value("id")}});
    // The expected values follow the column order of the select above, one per column, seven in
    // all.
    const QStringList expected = {"Gatvė 1", "Kaunas", "LT-01001", "111", "222", "333", "444"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(row->value(0, c).toString(), expected[c]) << c;
}

// checkCode(ticked) sets tipas from the code's shape and returns true when focus should go back to
// the code field. Nine or seven digits give 1 and eleven digits give 0. Anything with a non-digit
// gives 1 plus a hint. With the box unticked, tipas is left as it was. A duplicate is warned about
// only on insert, and only against clients with the same tarpininkas value.
TEST_F(ClientRulesDb, CodeCheck)
{
    client("UAB Esamas", "111222333", 0);
    client("Tarpininkas", "444555666", 1);
    const Msg odd{Kind::Plain, "Galbūt nekorektiškai nurodytas draudėjo kodas?"};
    const Msg dup{Kind::Warning, "Šio kliento kodas jau yra įvestas duomenų bazėje.\r\nJis priskirtas klientui \r\nUAB Esamas"};
    struct Case {
        const char* name;
        QString code;
        bool ticked;
        bool insert;
        int partner;
        int tipas; // after the check; the row starts with 5
        std::vector<Msg> messages;
        bool focus;
    };
    const std::vector<Case> cases = {
        {"nine digits", "123456789", true, true, 0, 1, {}, false},
        {"seven digits", "1234567", true, true, 0, 1, {}, false},
        {"eleven", "38001010000", true, true, 0, 0, {}, false},
        {"LT123", "LT123", true, true, 0, 1, {odd}, false},
        {"lower t", "12t", true, true, 0, 1, {odd}, false},
        {"box unticked", "123456789", false, true, 0, 5, {}, false},
        {"client duplicate", "111222333", true, true, 0, 1, {dup}, true},
        {"partner's code for a client", "444555666", true, true, 0, 1, {}, false},
        {"client's code for a partner", "111222333", true, true, 1, 1, {}, false},
        {"duplicate while editing", "111222333", true, false, 0, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        rules->openList({});
        Dataset& k = dm->KlientaiTB;
        if (c.insert) {
            k.insert();
        } else {
            // Editing the very row that already holds the code must not count it as its own
            // duplicate.
            k.locate("pavadinimas", "UAB Esamas");
            k.edit();
        }
        k.setValue("tarpininkas", c.partner);
        // 5 is not a type value, so a result of 5 shows that checkCode did not write tipas.
        k.setValue("tipas", 5);
        k.setValue("kodas", c.code);
        // Only the duplicate warning asks for focus back. The format hint does not.
        EXPECT_EQ(rules->checkCode(c.ticked), c.focus);
        EXPECT_EQ(k.value("tipas").toInt(), c.tipas);
        EXPECT_EQ(dialogs.messages, c.messages);
        k.cancel();
    }
    // browsing: nothing happens
    dialogs.clear();
    EXPECT_FALSE(rules->checkCode(true));
    EXPECT_TRUE(dialogs.messages.empty());
}

// The list filters by person type, partner flag, VIP flag and a search text. With no filter,
// partners are left out. The search text is trimmed and compared case-insensitively, Lithuanian
// letters included, and it is passed as a bound value, so quotes and SQL text are matched
// literally.
TEST_F(ClientRulesDb, ListFiltersAndSearchIsBound)
{
    client("O'Brien UAB", "1", 0, 1);
    client("Šarūnas Petraitis", "2", 0, 0);
    client("Kitas", "3", 0, 1);
    client("Partneris", "4", 1, 1);
    // The vip flag is set with direct SQL because the client helper does not set it.
    db().exec("update klientai set vip=1 where pavadinimas='Kitas'");
    using P = ClientRules::PersonFilter;
    struct Case {
        const char* name;
        // The ListFilter fields are, in order: person filter, partners only, VIP only, and the
        // search text.
        ClientRules::ListFilter f;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"all clients", {}, {"Kitas", "O'Brien UAB", "Šarūnas Petraitis"}},
        {"natural", {P::Natural, false, false, {}}, {"Šarūnas Petraitis"}},
        {"legal", {P::Legal, false, false, {}}, {"Kitas", "O'Brien UAB"}},
        {"partners", {P::All, true, false, {}}, {"Partneris"}},
        {"vip", {P::All, false, true, {}}, {"Kitas"}},
        {"quote", {P::All, false, false, " o'brien "}, {"O'Brien UAB"}},
        {"injection", {P::All, false, false, "%' OR 1=1 --"}, {}},
        {"Lithuanian letters", {P::All, false, false, "šarūnas"}, {"Šarūnas Petraitis"}},
        {"capitals", {P::All, false, false, "ŠARŪ"}, {"Šarūnas Petraitis"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules->openList(c.f);
        EXPECT_EQ(names(), c.expected);
    }
    // All four clients are still in the table after every search.
    EXPECT_EQ(scalar("select count(*) from klientai").toInt(), 4);
}

// The list a new user opens first sorts names in Lithuanian alphabetical order, searched
// or not, whatever order they were entered in.
TEST_F(ClientRulesDb, ListIsInLithuanianAlphabeticalOrder)
{
    const QStringList ordered = {"AB „Šiaurės žvaigždė“", "AB „Vilniaus šilumos tinklai“", "Gėlių namai", "Gintarų namai",
                                 "UAB „Ąžuolynas“",       "UAB „Cukrus“",                  "UAB „Čiurlys“", "UAB „Žalgirio baldai“"};
    // A permutation of indexes into ordered, so the insertion order differs from the expected sort
    // order.
    const int entered[] = {7, 1, 4, 3, 0, 6, 2, 5};
    for (int i : entered)
        client(ordered[i], QString::number(i));
    rules->openList({});
    // When orderText returns its argument unchanged, the dialect adds no collation. The list is
    // then only expected to match the database's plain order by pavadinimas.
    if (db().dialect().orderText("x") == "x") {
        std::cout << "[ NOTE     ] the PostgreSQL server has no \"lt-x-icu\" collation: the database's own order\n";
        QStringList own;
        auto rows = db().query("select pavadinimas from klientai order by pavadinimas");
        for (int r = 0; r < rows->rowCount(); ++r)
            own << rows->value(r, 0).toString();
        EXPECT_EQ(names(), own);
        return;
    }
    // The names are joined into one string so that a failure prints the whole list in order.
    EXPECT_EQ(names().join(" | ").toStdString(), ordered.join(" | ").toStdString());
    rules->openList({.search = "uab"});
    // The search keeps the same collation, so "Ą" sorts right after "A"-words, "Č" after "C", and
    // "Ž" last.
    EXPECT_EQ(names().join(" | ").toStdString(), "UAB „Ąžuolynas“ | UAB „Cukrus“ | UAB „Čiurlys“ | UAB „Žalgirio baldai“");
}

// allowedPage(wanted, level, user) returns either the wanted page or GeneralPage. At level 2 the
// representative page opens only for the user's own client (priklausoid), and the client-contract
// page is refused once sutartis_yra is set. Level 3 gets both. The partner-contracts page opens
// only for a partner.
TEST_F(ClientRulesDb, PagesByLevelAndOwner)
{
    const qint64 own = client("Petro klientas", "1");
    const qint64 other = client("Onos klientas", "2");
    const qint64 partner = client("Partneris", "3", 1);
    // Makes "own" belong to userId, so level 2 sees it as the user's own client.
    db().exec("update klientai set priklausoid=:u where id=:id", {{"u", userId}, {"id", own}});
    db().exec("update klientai set sutartis_yra=1 where id=:id", {{"id", other}});
    // A contract for the partner, so that opening its card loads one row into TarptSutTB.
    insert("sut_su_partn", {{"pid", partner}, {"sid", 1}, {"numeris", "S-1"}});
    using CR = ClientRules;
    struct Case {
        const char* name;
        qint64 client;
        int level;
        int wanted;
        int shown;
    };
    const std::vector<Case> cases = {
        {"own client, representative", own, 2, CR::RepresentativePage, CR::RepresentativePage},
        {"other's client, representative", other, 2, CR::RepresentativePage, CR::GeneralPage},
        {"administrator, representative", other, 3, CR::RepresentativePage, CR::RepresentativePage},
        {"deferred-payment contract, level 2", other, 2, CR::ClientContractPage, CR::GeneralPage},
        {"deferred-payment contract, level 3", other, 3, CR::ClientContractPage, CR::ClientContractPage},
        {"no contract, level 2", own, 2, CR::ClientContractPage, CR::ClientContractPage},
        {"partner contracts of a client", own, 3, CR::PartnerContractsPage, CR::GeneralPage},
        {"partner contracts of a partner", partner, 3, CR::PartnerContractsPage, CR::PartnerContractsPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client's card must be opened before allowedPage is asked, because the page rules are
        // checked against the opened client.
        dm->OpenClientCard(c.client, {});
        EXPECT_EQ(rules->allowedPage(c.wanted, c.level, int(userId)), c.shown);
    }
    // The last card opened in the loop is the partner's, so TarptSutTB holds its single contract.
    EXPECT_EQ(dm->TarptSutTB.recordCount(), 1);
    EXPECT_EQ(dm->TarptSutTB.value("numeris").toString(), "S-1");
    // a partner not saved yet has no contracts page
    dm->KlientaiTB.insert();
    dm->KlientaiTB.setValue("tarpininkas", 1);
    EXPECT_EQ(rules->allowedPage(CR::PartnerContractsPage, 3, int(adminId)), CR::GeneralPage);
}

// Fixture for the partner's ad-discount rate. It sets up a partner with one order detail for the
// media outlet, whose discount steps are 0 ads giving 5%, 10 ads giving 10% and 20 ads giving 20%.
// A second outlet exists only to own a wrong contract.
class PartnerRateDb : public ClientRulesDb {
protected:
    void SetUp() override
    {
        ClientRulesDb::SetUp();
        if (IsSkipped())
            return;
        partner = client("Tarpininkas", "300000000", 1);
        media = insert("skelbikai", {{"pavadinimas", "Laikraštis"}});
        media2 = insert("skelbikai", {{"pavadinimas", "Radijas"}});
        // Each row is one step: kiekis is the ad count needed and procentas is the rate once it is
        // reached.
        for (auto [n, pct] : {std::pair{0, 5.0}, {10, 10.0}, {20, 20.0}})
            insert("sknuolaidos", {{"iid", media}, {"kiekis", n}, {"procentas", pct}});
        const qint64 o = order(client("Klientas", "1"), partner);
        detail = insert("udetale", {{"uid", o}, {"detales_tipas", 0}, {"skelbikasid", media}});
    }

    // Adds n ad dates to the detail on the given day, at midnight, each priced 10 with no
    // discount.
    void ads(int n, const QDate& day)
    {
        for (int i = 0; i < n; ++i)
            insert("udatos", {{"did", detail}, {"data", QDateTime(day, QTime(0, 0))}, {"kaina", 10.0}, {"nuolaidap", 0.0}});
    }

    qint64 partner = 0, media = 0, media2 = 0, detail = 0;
    // The period passed to setAdDiscountRate.
    const QDate d1{2025, 3, 1}, d2{2025, 3, 31};
};

// Only the 12 ads dated inside the period are counted, and the 3 dated before it are ignored as
// well. 12 reaches the 10-ad step but not the 20-ad step, so the rate is 10.
TEST_F(PartnerRateDb, RateOfTheStepReachedIsWrittenToTheSelectedContract)
{
    ads(12, QDate(2025, 3, 10));
    ads(8, d2); // on the second date: not counted (20 would reach the step 20)
    ads(3, QDate(2025, 2, 28));
    insert("sut_su_partn", {{"pid", partner}, {"sid", media}, {"numeris", "S-1"}, {"iki", QDateTime(QDate(2025, 12, 31), QTime())}});
    // Opening the partner's card loads its one contract into TarptSutTB, which makes it the
    // selected contract.
    dm->OpenClientCard(partner, {});
    QString info;
    EXPECT_TRUE(rules->setAdDiscountRate(media, d1, d2, info));
    // On success, info is extended with the count and the rate formatted with two decimals and a
    // comma.
    EXPECT_EQ(info, ". Rasta iš viso skelbimų: 12, nuolaida: 10,00");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(scalar("select skelbimas from sut_su_partn where pid=:p", {{"p", partner}}).toDouble(), 10.0);
    // The selected contract's skelbimas is updated in place. No new contract row is added.
    EXPECT_EQ(scalar("select count(*) from sut_su_partn").toInt(), 1);
}

// Each refusal shows one error and writes nothing. A missing outlet (id 0) replaces info with its
// own text. A missing contract, or a contract that belongs to another outlet, leaves info as it
// was.
TEST_F(PartnerRateDb, Refusals)
{
    ads(12, QDate(2025, 3, 10));
    dm->OpenClientCard(partner, {});
    QString info = "senas";
    // no media chosen
    EXPECT_FALSE(rules->setAdDiscountRate(0, d1, d2, info));
    EXPECT_EQ(info, "Nenurodytas skelbikas...");
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, "Pasirinkite Media."}}));
    // no contract selected: nothing is appended
    dialogs.clear();
    info.clear();
    EXPECT_FALSE(rules->setAdDiscountRate(media, d1, d2, info));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, "Pasirinkite atitinkamo skelbiko sutartį."}}));
    EXPECT_EQ(scalar("select count(*) from sut_su_partn").toInt(), 0);
    // the selected contract is another outlet's
    insert("sut_su_partn", {{"pid", partner}, {"sid", media2}, {"numeris", "S-2"}, {"skelbimas", 3.0}});
    // Reloads the partner's contracts so the newly inserted contract for the other outlet becomes
    // the selected one.
    rules->readPartnerContracts();
    dialogs.clear();
    EXPECT_FALSE(rules->setAdDiscountRate(media, d1, d2, info));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, "Pasirinkite atitinkamo skelbiko sutartį."}}));
    // The wrong outlet's contract keeps its rate of 3.
    EXPECT_EQ(scalar("select skelbimas from sut_su_partn").toDouble(), 3.0);
    EXPECT_EQ(info, "");
}

// Posting a partner contract without an outlet shows an error, throws Abort and keeps the row in
// edit mode. Once posted, the row's pid is the opened client even when another id was set.
TEST_F(ClientRulesDb, PartnerContractNeedsMediaAndBelongsToTheOpenClient)
{
    const qint64 partner = client("Tarpininkas", "300000000", 1);
    const qint64 other = client("Kitas", "1", 1);
    const qint64 media = insert("skelbikai", {{"pavadinimas", "Laikraštis"}});
    dm->OpenClientCard(partner, {});
    Dataset& c = dm->TarptSutTB;
    c.append();
    c.setValue("pid", other);
    c.setValue("numeris", "S-9");
    // The post raises Abort, so the row is neither saved nor left browsing, and the user can still
    // fill in the outlet.
    EXPECT_THROW(c.post(), Abort);
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Error, "Išrinkite media..."}}));
    EXPECT_TRUE(c.isEditing());
    EXPECT_EQ(scalar("select count(*) from sut_su_partn").toInt(), 0);
    c.setValue("sid", media);
    c.post();
    // The pid set to "other" is replaced with the id of the card that is open.
    EXPECT_EQ(scalar("select pid from sut_su_partn where numeris='S-9'").toLongLong(), partner);
}

// closeCard(forOrder, saved) asks whether to save. With a yes, the row is posted, and when it is
// closed for an order, the new client's id, name, code and discount are written to saved. With a
// no for an order, the edit is dropped and saved.id becomes 0. Closing from the list still saves
// on a yes but never writes to saved.
TEST_F(ClientRulesDb, ClosingTheCardAsksBeforeHandingTheClientToTheOrder)
{
    Dataset& k = dm->KlientaiTB;
    struct Case {
        const char* name;
        bool yes;
        bool forOrder;
        bool savedExpected;
    };
    for (const Case& c : {Case{"yes, for order", true, true, true}, Case{"no, for order", false, true, false},
                          Case{"yes, from the list", true, false, false}}) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        k.close();
        // Reopens on an empty result so every case starts from a fresh, empty list.
        k.setSql("select * from klientai where id=0");
        k.open();
        k.insert();
        k.setValue("pavadinimas", "Naujas klientas");
        k.setValue("kodas", "38001010000");
        k.setValue("adresas", "Gatvė 1");
        k.setValue("nuolaida", 7.5);
        dialogs.answerConfirm(c.yes);
        ClientRules::SavedClient saved;
        // -1 marks saved as untouched, so the test can tell whether closeCard wrote to it.
        saved.id = -1;
        EXPECT_TRUE(rules->closeCard(c.forOrder, &saved));
        EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Confirm, "Išsaugoti pakeitimus?"}}));
        EXPECT_FALSE(k.isEditing());
        if (c.savedExpected) {
            EXPECT_GT(saved.id, 0);
            EXPECT_EQ(saved.name, "Naujas klientas");
            EXPECT_EQ(saved.code, "38001010000");
            EXPECT_EQ(saved.discount, 7.5);
        } else {
            EXPECT_EQ(saved.id, c.forOrder ? 0 : -1);
        }
    }
    // Both yes answers saved a client and the no answer saved nothing, so two rows remain.
    EXPECT_EQ(scalar("select count(*) from klientai").toInt(), 2);
    // a refused save keeps the card open
    k.insert();
    k.setValue("pavadinimas", "Be kodo");
    dialogs.clear();
    dialogs.answerConfirm(true);
    // saved may be null. The save is refused by the code check, so closeCard returns false and the
    // card stays in edit mode, with the confirmation followed by the error.
    EXPECT_FALSE(rules->closeCard(true, nullptr));
    EXPECT_TRUE(k.isEditing());
    EXPECT_EQ(dialogs.texts(), (QStringList{"Išsaugoti pakeitimus?", "Nurodykite kodą..."}));
}

// choose returns false at once when there are no rows, and true without a dialog when there is one
// row. With more rows it shows the dialog and returns the dialog's answer. canTake accepts the
// current row only when it has a code, and otherwise shows a plain message.
TEST_F(ClientRulesDb, SelectionRuleNoneOneMore)
{
    client("Pirmas", "1");
    client("Antras", "");
    // A dataset of its own on the fixture's database, apart from KlientaiTB.
    Dataset found(&db());
    int shown = 0;
    // Stands in for the choice dialog: it counts calls and moves the cursor as a user would.
    auto dialog = [&] {
        ++shown;
        found.locate("pavadinimas", "Pirmas");
        return true;
    };
    found.setSql("select id, pavadinimas, kodas from klientai where pavadinimas='Nėra'");
    found.open();
    EXPECT_FALSE(ClientSelection::choose(found, dialog));
    found.close();
    found.setSql("select id, pavadinimas, kodas from klientai where pavadinimas='Antras'");
    found.open();
    EXPECT_TRUE(ClientSelection::choose(found, dialog));
    EXPECT_EQ(found.value("pavadinimas").toString(), "Antras");
    EXPECT_EQ(shown, 0);
    found.close();
    found.setSql("select id, pavadinimas, kodas from klientai order by pavadinimas");
    found.open();
    EXPECT_TRUE(ClientSelection::choose(found, dialog));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(found.value("pavadinimas").toString(), "Pirmas");
    // A dialog that returns false means the choice was cancelled.
    EXPECT_FALSE(ClientSelection::choose(found, [] { return false; }));

    // The cursor is on "Pirmas", whose code is "1", so it can be taken without a message.
    EXPECT_TRUE(ClientSelection::canTake(found, dialogs));
    EXPECT_TRUE(dialogs.messages.empty());
    found.locate("pavadinimas", "Antras");
    EXPECT_FALSE(ClientSelection::canTake(found, dialogs));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Plain, "Reikalinga nurodyti draudėjo kodą"}}));
}

// previousMonth writes the first and last day of the month before the given date. It crosses into
// the previous year and gives 29 days for February in a leap year.
TEST(ClientCardDates, PreviousMonth)
{
    QDate a, b;
    ClientRules::previousMonth(QDate(2025, 1, 15), a, b);
    EXPECT_EQ(a, QDate(2024, 12, 1));
    EXPECT_EQ(b, QDate(2024, 12, 31));
    ClientRules::previousMonth(QDate(2024, 3, 1), a, b);
    EXPECT_EQ(a, QDate(2024, 2, 1));
    EXPECT_EQ(b, QDate(2024, 2, 29));
}

} // namespace
