/*
 * Exercises EmployeeRules against the people fixture database. Each test opens the employee list
 * with openList and moves the VadybADS dataset. It then edits or inserts a row and calls
 * proposeLogin, save, removeCurrent, setSignature or closeCard, checking both the dataset and the
 * stored darbuotojai row. Answers to questions are queued on the scripted dialogs with
 * answerConfirm before the call that asks, and the recorded messages are compared afterwards. The
 * last test adds a trigger that makes the database reject updates, to check how a failed save is
 * reported.
 */
#include "PeopleFixture.h"
#include "app/Login.h"
#include "app/Passwords.h"
#include "reference/EmployeeRules.h"
#include <QBuffer>
#include <QImage>

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

namespace {

// Fixture that builds one EmployeeRules on the fixture's data module and scripted dialogs and
// attaches it before each test.
class EmployeeRulesDb : public people::PeopleFixture {
protected:
    // The base setup must run first because it provides dm and dialogs. When it marks the test
    // skipped, no rules object is made, so nothing touches the data module.
    void SetUp() override
    {
        PeopleFixture::SetUp();
        if (IsSkipped())
            return;
        rules = std::make_unique<EmployeeRules>(*dm, dialogs);
        rules->attach();
    }
    // The rules are destroyed before the base teardown so they never outlive the data module they
    // were attached to.
    void TearDown() override
    {
        rules.reset();
        PeopleFixture::TearDown();
    }

    // Walks VadybADS from first to eof and collects "first-name surname" in list order. This
    // leaves the cursor past the last row, so a caller that needs a current row must locate it
    // again.
    QStringList listed()
    {
        QStringList out;
        Dataset& v = dm->VadybADS;
        for (v.first(); !v.eof(); v.next())
            out << v.asString("vardas") + " " + v.asString("pavarde");
        return out;
    }

    // Reads the password column straight from the table, because the opened list has no such
    // column (the password test asserts that).
    QString stored(qint64 id) { return scalar("select slaptazodis from darbuotojai where id=:id", {{"id", id}}).toString(); }

    std::unique_ptr<EmployeeRules> rules;
};

TEST_F(EmployeeRulesDb, NewEmployeeDefaultsAndLoginProposal)
{
    // One pass of the defaults check: a label for the trace, a statement that shapes db_info, and
    // the series a new row should receive.
    struct Case {
        const char* name;
        const char* settings; // statement run on db_info first
        QString series;
    };
    // With a series in db_info, a new employee gets "SER". With no db_info row at all, the series
    // is an empty string. The delete persists, so the cases must stay in this order.
    for (const Case& c : {Case{"company series", "update db_info set serija='SER'", "SER"},
                          Case{"no settings row", "delete from db_info", ""}}) {
        SCOPED_TRACE(c.name);
        db().exec(QString::fromLatin1(c.settings));
        rules->openList(true);
        Dataset& v = dm->VadybADS;
        // A freshly inserted row must already carry active = 1 and level 0 before anything is
        // typed.
        v.insert();
        EXPECT_EQ(v.value("aktyvus").toInt(), 1);
        EXPECT_EQ(v.value("lygis").toInt(), 0);
        EXPECT_EQ(v.value("serija").toString(), c.series);
        v.setValue("vardas", "Jonas");
        // On a new row with no login, proposeLogin copies the first name as typed ("Jonas", not
        // lower-cased).
        rules->proposeLogin();
        EXPECT_EQ(v.value("loginas").toString(), "Jonas");
        // Cancelling drops the unsaved row so the next case inserts into a clean list.
        v.cancel();
    }
    // an existing employee keeps the login
    rules->openList(true);
    Dataset& v = dm->VadybADS;
    // On an existing row the login "petras" survives a changed first name, so proposeLogin leaves
    // an existing login alone.
    v.locate("vardas", "Petras");
    v.edit();
    v.setValue("vardas", "Petras Jr.");
    rules->proposeLogin();
    EXPECT_EQ(v.value("loginas").toString(), "petras");
    // Five level names, the last one empty.
    EXPECT_EQ(EmployeeRules::levelNames(),
              (QStringList{"Informacijos įvedimas", "Darbuotojas", "Dizaineris", "Administratorius", ""}));
}

TEST_F(EmployeeRulesDb, ShowAllListsInactiveEmployeesByName)
{
    // Two employees with the same first name: the inactive "Zuikis" and the active "Albinas". The
    // list is ordered by first name then surname, so "Antanas Albinas" comes first.
    insert("darbuotojai", {{"vardas", "Antanas"}, {"pavarde", "Zuikis"}, {"aktyvus", 0}, {"lygis", 0}});
    insert("darbuotojai", {{"vardas", "Antanas"}, {"pavarde", "Albinas"}, {"aktyvus", 1}, {"lygis", 0}});
    // Without the all flag the inactive row is hidden; with it, the row appears in name order.
    rules->openList(false);
    EXPECT_EQ(listed(), (QStringList{"Antanas Albinas", "Ona Onaitė", "Petras Petraitis"}));
    rules->openList(true);
    EXPECT_EQ(listed(), (QStringList{"Antanas Albinas", "Antanas Zuikis", "Ona Onaitė", "Petras Petraitis"}));
}

TEST_F(EmployeeRulesDb, TypedPasswordIsStoredAsHashAndAnEmptyOneKeepsIt)
{
    // Neither list mode may load the password hashes into the dataset.
    for (const bool all : {false, true}) {
        rules->openList(all);
        EXPECT_FALSE(dm->VadybADS.hasColumn("slaptazodis")) << "the list never holds the hashes";
    }
    Dataset& v = dm->VadybADS;
    ASSERT_TRUE(v.locate("id", userId));
    // The hash as stored before any save, for comparison.
    const QString before = stored(userId);
    // untouched password: the hash stays, the other fields are saved
    v.edit();
    v.setValue("telefonas1", "+370 600");
    // An empty password argument keeps the stored hash untouched while the edited phone number is
    // still written.
    ASSERT_TRUE(rules->save(QString()));
    EXPECT_EQ(stored(userId), before);
    EXPECT_EQ(scalar("select telefonas1 from darbuotojai where id=:id", {{"id", userId}}).toString(), "+370 600");
    // a typed password
    v.edit();
    // A typed password is replaced by a hash that does not contain the plain text. Login then
    // accepts the new password and refuses the old one.
    ASSERT_TRUE(rules->save("naujas Ž1"));
    const QString after = stored(userId);
    EXPECT_NE(after, before);
    EXPECT_TRUE(Passwords::isHash(after));
    EXPECT_FALSE(after.contains("naujas"));
    EXPECT_EQ(Login::check(db(), dialogs, "petras", "naujas Ž1").outcome, Login::Outcome::LoggedIn);
    EXPECT_EQ(Login::check(db(), dialogs, "petras", "slaptas").outcome, Login::Outcome::Refused);

    // a new employee's card with a password
    v.insert();
    // A new card saved with a password: the id is read from the dataset after the save, and that
    // row's password is a hash usable for login.
    v.setValue("vardas", "Rūta");
    v.setValue("pavarde", "Rūtaitė");
    v.setValue("loginas", "ruta");
    ASSERT_TRUE(rules->save("rūtos"));
    EXPECT_TRUE(Passwords::isHash(stored(v.value("id").toLongLong())));
    EXPECT_EQ(Login::check(db(), dialogs, "ruta", "rūtos").outcome, Login::Outcome::LoggedIn);
}

TEST_F(EmployeeRulesDb, HigherLevelIsKept)
{
    // Level 7 lies beyond the named levels, which end at index 4. Saving another field must not
    // lower it.
    db().exec("update darbuotojai set lygis=7 where id=:id", {{"id", userId}});
    rules->openList(true);
    Dataset& v = dm->VadybADS;
    v.locate("id", userId);
    v.edit();
    v.setValue("pareigos", "Vadybininkas");
    ASSERT_TRUE(rules->save({}));
    EXPECT_EQ(scalar("select lygis from darbuotojai where id=:id", {{"id", userId}}).toInt(), 7);
}

TEST_F(EmployeeRulesDb, SeriesFollowsOnlyTheUsersOwnCard)
{
    rules->openList(true);
    Dataset& v = dm->VadybADS;
    // Each case edits a card's series and then checks the logged-in user's invoice series.
    struct Case {
        const char* name;
        qint64 id;
        QVariant series;
        QString expected;
    };
    // Editing another employee's card to "XX" leaves the user's series "ON". Editing one's own
    // card to "OW" takes effect, and clearing it yields "SER". The cases share the list and run in
    // this order.
    const std::vector<Case> cases = {
        {"another employee's card", userId, "XX", "ON"},
        {"own card", adminId, "OW", "OW"},
        {"own card without series", adminId, QVariant(), "SER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.locate("id", c.id);
        v.edit();
        v.setValue("serija", c.series);
        ASSERT_TRUE(rules->save({}));
        EXPECT_EQ(CurrentUser().invoiceSeries, c.expected);
    }
}

TEST_F(EmployeeRulesDb, DeletionRefusedWhileReferred)
{
    struct Case {
        const char* name;
        std::function<void(qint64)> refer;
    };
    // Each case ties a fresh employee to one table that refers to staff: orders by registrar or by
    // manager, clients by owner, documents, and the VAT log.
    const std::vector<Case> cases = {
        {"registered an order", [&](qint64 id) { insert("uzsakymas", {{"registratoriusid", id}, {"darbuotojasid", 0}}); }},
        {"manages an order", [&](qint64 id) { insert("uzsakymas", {{"registratoriusid", 0}, {"darbuotojasid", id}}); }},
        {"owns a client", [&](qint64 id) { insert("klientai", {{"pavadinimas", "K"}, {"priklausoid", id}}); }},
        {"attached a document", [&](qint64 id) { insert("dokumentai", {{"kam_priklauso", 2}, {"vadybininkasid", id}}); }},
        {"in the VAT log", [&](qint64 id) { insert("pvm_logas", {{"vadybininkasid", id}, {"saskaita", "1"}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new employee per case, so one case's reference cannot block another case's delete.
        const qint64 id = insert("darbuotojai", {{"vardas", "Laikinas"}, {"pavarde", "L"}, {"aktyvus", 1}});
        c.refer(id);
        rules->openList(true);
        dm->VadybADS.locate("id", id);
        // Earlier messages are cleared and a yes is queued, so the only messages are the delete
        // question followed by the referred warning. removeCurrent returns false and the row
        // stays.
        dialogs.clear();
        dialogs.answerConfirm(true);
        EXPECT_FALSE(rules->removeCurrent(true));
        EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Confirm, EmployeeRules::deleteQuestion()},
                                                      {Kind::Warning, EmployeeRules::referredText()}}));
        EXPECT_TRUE(scalar("select id from darbuotojai where id=:id", {{"id", id}}).isValid());
    }
}

TEST_F(EmployeeRulesDb, UnreferencedEmployeeIsDeletedEvenTheLoggedInOne)
{
    // The logged-in administrator has no references, so only the confirmation stands between it
    // and deletion.
    rules->openList(false);
    dm->VadybADS.locate("id", adminId);
    // Answering no keeps the row and makes removeCurrent return false. Answering yes deletes it
    // and returns true.
    dialogs.answerConfirm(false);
    EXPECT_FALSE(rules->removeCurrent(false));
    EXPECT_TRUE(scalar("select id from darbuotojai where id=:id", {{"id", adminId}}).isValid());
    dialogs.answerConfirm(true);
    EXPECT_TRUE(rules->removeCurrent(false));
    EXPECT_FALSE(scalar("select id from darbuotojai where id=:id", {{"id", adminId}}).isValid());
    // The list is reopened without inactive rows and now shows only the remaining employee.
    EXPECT_EQ(listed(), QStringList{"Petras Petraitis"});
    // Deleting one's own card does not end the session: CurrentUser still holds the deleted id.
    EXPECT_EQ(CurrentUser().userId, adminId); // the login goes on
}

TEST_F(EmployeeRulesDb, Signature)
{
    rules->openList(true);
    Dataset& v = dm->VadybADS;
    v.locate("id", userId);
    // Builds a small white PNG in memory through QBuffer, so setSignature receives real image
    // bytes.
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // A valid picture is stored in the table, and the dataset is left out of editing.
    EXPECT_TRUE(rules->setSignature(png));
    EXPECT_FALSE(v.isEditing());
    EXPECT_EQ(scalar("select parasas from darbuotojai where id=:id", {{"id", userId}}).toByteArray(), png);
    // not a picture: refused, the stored one stays
    EXPECT_FALSE(rules->setSignature("not a picture"));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Plain, "Pasirinktas netinkamas parašo formatas. Išsaugoti negalima."}}));
    EXPECT_FALSE(v.isEditing());
    EXPECT_EQ(v.value("parasas").toByteArray(), png);
    EXPECT_EQ(scalar("select parasas from darbuotojai where id=:id", {{"id", userId}}).toByteArray(), png);
}

TEST_F(EmployeeRulesDb, ClosingWithPendingChangesAsks)
{
    rules->openList(true);
    Dataset& v = dm->VadybADS;
    v.locate("id", userId);
    v.edit();
    v.setValue("pareigos", "Direktorius");
    // Answering no discards the pending position: closeCard still returns true, editing ends, and
    // the column stays null.
    dialogs.answerConfirm(false);
    EXPECT_TRUE(rules->closeCard({}));
    EXPECT_FALSE(v.isEditing());
    EXPECT_TRUE(scalar("select pareigos from darbuotojai where id=:id", {{"id", userId}}).isNull());
    v.edit();
    v.setValue("pareigos", "Direktorius");
    // Answering yes saves the edit. The same question is asked on both closings.
    dialogs.answerConfirm(true);
    EXPECT_TRUE(rules->closeCard({}));
    EXPECT_EQ(scalar("select pareigos from darbuotojai where id=:id", {{"id", userId}}).toString(), "Direktorius");
    EXPECT_EQ(dialogs.texts(), (QStringList{"Išsaugoti pakeitimus?", "Išsaugoti pakeitimus?"}));
}

} // namespace

namespace {

// A save the database rejects is shown, and the row stays in editing.
TEST_F(EmployeeRulesDb, RejectedSaveIsShownAndTheRowStaysInEditing)
{
    // PostgreSQL needs a plpgsql trigger function, while SQLite raises inside the trigger body.
    // Either way every update of darbuotojai aborts with the text "pakeitimas atmestas".
    if ((db().backend() == Backend::PostgreSQL)) {
        db().execScript("CREATE FUNCTION no_staff_change() RETURNS trigger AS $$ BEGIN "
                        "RAISE EXCEPTION 'pakeitimas atmestas'; END $$ LANGUAGE plpgsql;"
                        "CREATE TRIGGER no_staff_change BEFORE UPDATE ON darbuotojai FOR EACH ROW EXECUTE FUNCTION no_staff_change();");
    } else {
        db().execScript("CREATE TRIGGER no_staff_change BEFORE UPDATE ON darbuotojai "
                        "BEGIN SELECT RAISE(ABORT, 'pakeitimas atmestas'); END;");
    }
    rules->openList(true);
    Dataset& v = dm->VadybADS;
    v.locate("id", userId);
    v.edit();
    v.setValue("pareigos", "Vadovas");
    // The failed save returns false and shows exactly one error containing the database text. The
    // row stays in editing with the typed value, so nothing typed is lost.
    EXPECT_FALSE(rules->save({}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, Kind::Error);
    EXPECT_TRUE(dialogs.messages[0].text.contains("pakeitimas atmestas")) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(v.isEditing());
    EXPECT_EQ(v.value("pareigos").toString(), "Vadovas");
}

} // namespace
