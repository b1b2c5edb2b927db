/*
 * Tests ClientReplacement::run, which moves orders from a source client to a typed target id.
 * SetUp makes three clients and three orders: one with the source as client, one with the source
 * as partner, and one with neither. Each test scripts the confirm answers and then checks the
 * outcome, the exact dialogs shown in order, the client and partner ids of the orders, and whether
 * the source row still exists. Refusals and a failing update must leave every order as it was; a
 * completed move deletes the source only when nothing else refers to it and the second confirm is
 * answered yes.
 */
#include "PeopleFixture.h"
#include "common/TestDb.h"
#include "reference/ClientReplacement.h"

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;
using Outcome = ClientReplacement::Outcome;

namespace {

class ClientReplacementDb : public people::PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        if (IsSkipped())
            return;
        source = client("Senas", "111");
        target = client("Naujas", "222");
        bystander = client("Trečias", "333");
        asClient = order(source);
        // The bystander is the client and the source is the partner, so this order tests moving
        // the partner role.
        asPartner = order(bystander, source);
        untouched = order(bystander);
    }

    // (klientasid, partnerisid) of an order
    std::pair<qint64, qint64> ids(qint64 orderId)
    {
        auto r = db().query("select klientasid, partnerisid from uzsakymas where id=:id", {{"id", orderId}});
        // An empty partnerisid reads as 0, so (source, 0) means an order with no partner.
        return {r->value(0, 0).toLongLong(), r->value(0, 1).toLongLong()};
    }

    // The lookup yields a valid value only when the row is found.
    bool exists(qint64 clientId) { return scalar("select id from klientai where id=:id", {{"id", clientId}}).isValid(); }

    qint64 source = 0, target = 0, bystander = 0, asClient = 0, asPartner = 0, untouched = 0;
};

const Msg kAsk{Kind::Confirm, ClientReplacement::confirmText(), Kind::Warning};
const Msg kDone{Kind::Confirm, ClientReplacement::doneText()};

// Refusals: nothing moves, nothing is deleted.
TEST_F(ClientReplacementDb, RefusedTargets)
{
    struct Case {
        const char* name;
        int level;
        // At level 2 the refusal comes before the question, so no answer is scripted and only the
        // warning is shown.
        QString typed; // "#" = the source's id
        std::optional<bool> answer;
        std::vector<Msg> messages;
    };
    const QString forbidden = "Ši operacija jums yra uždrausta. \r\n\r\n          Kreipkitės į vadovą.";
    const QString same = "Pasirinkite kitą klientą, kuriam norite perduoti užsakymus...";
    const std::vector<Case> cases = {
        {"level 2", 2, "222", std::nullopt, {{Kind::Warning, forbidden}}},
        {"answered No", 3, "222", false, {kAsk}},
        {"same id", 3, "#", true, {kAsk, {Kind::Plain, same}}},
        {"same id with blanks", 3, " # ", true, {kAsk, {Kind::Plain, same}}},
        {"injection", 3, "5 or 1=1", true,
         {kAsk, {Kind::Error, "Kliento, kurio sisteminis kodas \"5 or 1=1\", nėra. Nurodykite esamo kliento sisteminį kodą."}}},
        {"unknown target", 3, "99999", true,
         {kAsk, {Kind::Error, "Kliento, kurio sisteminis kodas \"99999\", nėra. Nurodykite esamo kliento sisteminį kodą."}}},
        {"empty", 3, "", true,
         {kAsk, {Kind::Error, "Kliento, kurio sisteminis kodas \"\", nėra. Nurodykite esamo kliento sisteminį kodą."}}},
    };
    // Dialogs are cleared per case; after each refusal both orders still point at the source and
    // the source row remains.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        if (c.answer)
            dialogs.answerConfirm(*c.answer);
        QString typed = c.typed;
        // Replacing "#" lets the "same id" cases type the source's own id, blanks around it
        // included, and still be refused.
        typed.replace("#", QString::number(source));
        EXPECT_EQ(ClientReplacement::run(db(), dialogs, source, typed, c.level), Outcome::Refused);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(ids(asClient), std::make_pair(source, qint64(0)));
        EXPECT_EQ(ids(asPartner), std::make_pair(bystander, source));
        EXPECT_TRUE(exists(source));
    }
}

TEST_F(ClientReplacementDb, MovesBothRolesAndDeletesTheUnusedSource)
{
    std::vector<bool> busy;
    // Two answers are scripted: one for the move question and one for deleting the source.
    dialogs.answerConfirm(true).answerConfirm(true);
    EXPECT_EQ(ClientReplacement::run(db(), dialogs, source, QString::number(target), 3, [&](bool b) { busy.push_back(b); }),
              Outcome::Deleted);
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{kAsk, kDone}));
    // The callback is told true before the work and false after it.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(ids(asClient), std::make_pair(target, qint64(0)));
    EXPECT_EQ(ids(asPartner), std::make_pair(bystander, target));
    EXPECT_EQ(ids(untouched), std::make_pair(bystander, qint64(0)));
    EXPECT_FALSE(exists(source));
    EXPECT_TRUE(exists(target));
}

TEST_F(ClientReplacementDb, SourceStillReferredIsKept)
{
    const QString kept = ClientReplacement::stillReferredText();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The three tables are emptied each round, so only the one row inserted below refers to
        // the new client.
        db().exec("delete from sut_su_partn");
        db().exec("delete from dokumentai");
        db().exec("delete from pvm_logas");
        const qint64 src = client("Šaltinis", "9");
        if (i == 0)
            insert("sut_su_partn", {{"pid", src}, {"sid", 1}});
        else if (i == 1)
            insert("dokumentai", {{"kam_priklauso", 2}, {"objektasid", src}, {"pavadinimas", "a.pdf"}});
        else
            insert("pvm_logas", {{"draudejasid", src}, {"saskaita", "1"}});
        dialogs.clear();
        dialogs.answerConfirm(true).answerConfirm(true);
        // Any one of the three references keeps the source, so the orders move, the source stays
        // and the warning follows the done message.
        EXPECT_EQ(ClientReplacement::run(db(), dialogs, src, QString::number(target), 3), Outcome::Moved);
        EXPECT_EQ(dialogs.messages, (std::vector<Msg>{kAsk, kDone, {Kind::Warning, kept}}));
        EXPECT_TRUE(exists(src));
    }
    // answered No to the deletion
    dialogs.clear();
    // A No to the second question keeps the source even with nothing referring to it, while the
    // orders still move.
    dialogs.answerConfirm(true).answerConfirm(false);
    EXPECT_EQ(ClientReplacement::run(db(), dialogs, source, QString::number(target), 3), Outcome::Moved);
    EXPECT_TRUE(exists(source));
    EXPECT_EQ(ids(asClient), std::make_pair(target, qint64(0)));
}

// A failure in the second update leaves the first undone too.
TEST_F(ClientReplacementDb, FailureInTheSecondUpdateMovesNothing)
{
    // The trigger rejects any change to partnerisid. Each backend gets its own trigger syntax, so
    // the second update fails on both.
    if ((db().backend() == Backend::PostgreSQL)) {
        db().execScript("CREATE FUNCTION no_partner_move() RETURNS trigger AS $$ BEGIN "
                        "IF NEW.partnerisid IS DISTINCT FROM OLD.partnerisid THEN RAISE EXCEPTION 'partneris užrakintas'; END IF; "
                        "RETURN NEW; END $$ LANGUAGE plpgsql;"
                        "CREATE TRIGGER no_partner_move BEFORE UPDATE ON uzsakymas FOR EACH ROW EXECUTE FUNCTION no_partner_move();");
    } else {
        db().execScript("CREATE TRIGGER no_partner_move BEFORE UPDATE OF partnerisid ON uzsakymas "
                        "WHEN NEW.partnerisid IS NOT OLD.partnerisid BEGIN SELECT RAISE(ABORT, 'partneris užrakintas'); END;");
    }
    dialogs.answerConfirm(true);
    EXPECT_THROW(ClientReplacement::run(db(), dialogs, source, QString::number(target), 3), DbError);
    // A depth of 0 shows the transaction was closed, and the first update was undone along with
    // the failed one.
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(ids(asClient), std::make_pair(source, qint64(0)));
    EXPECT_EQ(ids(asPartner), std::make_pair(bystander, source));
    EXPECT_TRUE(exists(source));
}

TEST(ClientReplacementText, SourceLine)
{
    // The source line reads "ID <id>, <name>".
    EXPECT_EQ(ClientReplacement::sourceText(42, "UAB Senas"), "ID 42, UAB Senas");
}

} // namespace
