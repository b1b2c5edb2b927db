/*
 * Checks the login rules against a test database: each test inserts employee rows into darbuotojai
 * through the LoginDb fixture, then calls Login::check or Login::run with a ScriptedDialogs that
 * records messages instead of showing them. It compares the outcome, the loaded user fields and
 * the recorded messages. A case table covers blank input, exact matching, duplicate logins, NULL
 * columns and the master password. Further tests cover rehashing a clear-text password, changing
 * the master password through LockPassword::changeMaster, and ensureFirstAdministrator seeding an
 * empty table.
 */
#include "app/FirstRun.h"
#include "app/LockPassword.h"
#include "app/Login.h"
#include "app/Passwords.h"
#include "app/Version.h"
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/Settings.h"

namespace qav::test {

namespace {

using Kind = Dialogs::Kind;
using Outcome = Login::Outcome;

// Hashes made once with the minimum Argon2id limits: verifying them is instant.
const char* const kSlaptas = "$argon2id$v=19$m=8,t=1,p=1$+nFZbTLXzRm1ltMcaSLocg$Oa6j4DikTQyKpy/OTZ2UQpvInF5A4Tts1gc6Q4+BDM4";
const char* const kAntras = "$argon2id$v=19$m=8,t=1,p=1$qMKfDwBRacXxS5QU0G94Zw$zaksGq6oJeTlT9LZ67WRbJpZLMvQ8YydO3q4mQU7ANc";
const char* const kKitas = "$argon2id$v=19$m=8,t=1,p=1$I1WqHDbVyWjR7uiB8F8/Cg$u89slbVJqS9HuSpvt3fvdSiXHsaBqc4DXRY8GjATUhY";

// Every test leaves the built-in password settings as it found them.
class PasswordSettings {
public:
    // Clearing on construction as well as on destruction means a key left behind by an aborted
    // earlier run cannot change this test's result.
    PasswordSettings() { reset(); }
    ~PasswordSettings() { reset(); }
    // MasterPassword is written by the master-password test and FirstAdminPassword by
    // AdministratorPasswordComesFromItsSetting. All three keys are removed, not restored to any
    // earlier value.
    static void reset()
    {
        Settings::remove(QStringLiteral("Security"), QStringLiteral("MasterPassword"));
        Settings::remove(QStringLiteral("Security"), QStringLiteral("FirstAdminPassword"));
        Settings::remove(QStringLiteral("Security"), QStringLiteral("FirstAdminReminded"));
    }
};

// Fixture for the login tests: the DbTest base provides db(), and the two members give each test
// cleared password settings and a fresh message recorder.
class LoginDb : public DbTest {
protected:
    // Builds the column list and the matching named placeholders in one pass over the map, so they
    // always line up. For example, the keys loginas and vardas yield INSERT INTO darbuotojai
    // (loginas,vardas) VALUES (:loginas,:vardas). The same map binds the values, and the returned
    // row id is what the cases later expect as userId.
    qint64 addEmployee(const QVariantMap& values)
    {
        QStringList cols, params;
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            params << QLatin1Char(':') + it.key();
        }
        return db().insertReturningId(
            QStringLiteral("INSERT INTO darbuotojai (%1) VALUES (%2)").arg(cols.join(u','), params.join(u',')), values);
    }
    // Gives every row the six columns the tests rely on, with aktyvus set to 1. The hash and level
    // are QVariant so a caller can pass a null QVariant to store NULL; callers then change single
    // keys in the returned map.
    QVariantMap person(const char* login, const QVariant& hash, const char* first, const char* last, const QVariant& level)
    {
        return {{"loginas", QString::fromUtf8(login)}, {"slaptazodis", hash}, {"vardas", QString::fromUtf8(first)},
                {"pavarde", QString::fromUtf8(last)}, {"lygis", level}, {"aktyvus", 1}};
    }

    PasswordSettings m_settings;
    ScriptedDialogs m_dialogs;
};

TEST_F(LoginDb, Matrix)
{
    QVariantMap jonas = person("jonas", kSlaptas, "Jonas", "Jonaitis", 1);
    // Only jonas gets a series and a position. For every other row that logs in, the cases expect
    // "JP" and "Vadybininkas " with its trailing space.
    jonas["serija"] = QStringLiteral("AB");
    jonas["pareigos"] = QStringLiteral("Vadybininkė");
    const qint64 jonasId = addEmployee(jonas);
    QVariantMap ona = person("ona", kAntras, "Ona", "Onaitė", 2);
    ona["aktyvus"] = 0; // inactive, still logs in
    const qint64 onaId = addEmployee(ona);
    // Three rows share the login dvyn: the first two have the same hash and the third has its own.
    // The cases show that the password picks the row and, where two rows match, the first inserted
    // wins. So the case matching the shared hash and the master-password case both expect
    // firstTwin, while the other hash gives thirdTwin.
    const qint64 firstTwin = addEmployee(person("dvyn", kSlaptas, "Pirmas", "Dvynys", 0));
    addEmployee(person("dvyn", kSlaptas, "Antras", "Dvynys", 3));
    const qint64 thirdTwin = addEmployee(person("dvyn", kKitas, "Trečias", "Dvynys", 1));
    // A NULL access level, and below it a NULL first name or surname, make a matching login end as
    // Failed with the database-error warning instead of LoggedIn.
    addEmployee(person("belygio", kSlaptas, "Be", "Lygio", QVariant()));
    QVariantMap noFirst = person("bevardis", kSlaptas, "", "Bevardis", 1);
    noFirst["vardas"] = QVariant();
    addEmployee(noFirst);
    // This row has no password and no surname. The master password gets past the password check
    // and then fails on the NULL surname, while any other password is refused.
    QVariantMap noLast = person("bepavardis", QVariant(), "Be", "", 1);
    noLast["pavarde"] = QVariant();
    addEmployee(noLast);

    // Fetched once because most failing cases expect this same text.
    const QString wrong = Login::wrongCredentialsText();
    // Cases that do not log in fill only the first five fields; the rest are value-initialized and
    // never read, since user fields are compared only for LoggedIn.
    struct Case {
        const char* name;
        const char* password;
        Outcome outcome;
        Kind kind;
        QString message;
        qint64 userId;
        QString fullName;
        int level;
        QString series;
        QString position;
    };
    // A name or password made only of blanks is caught first. Matching itself is exact, so a
    // changed letter case or an extra space on either side of the name or password is refused. An
    // unknown login is refused with the same text as a wrong password, even with the master
    // password "tykmo", which otherwise opens any existing login.
    const Case cases[] = {
        {"   ", "slaptas", Outcome::FocusName, Kind::Warning, Login::emptyNameText()},
        {"jonas", "  ", Outcome::FocusPassword, Kind::Warning, Login::emptyPasswordText()},
        {"jonas", "slaptas", Outcome::LoggedIn, Kind::Info, {}, jonasId, "Jonas Jonaitis", 1, "AB", "Vadybininkė"},
        {"jonas", "Slaptas", Outcome::Refused, Kind::Error, wrong},
        {"jonas", "slaptas ", Outcome::Refused, Kind::Error, wrong},
        {"jonas ", "slaptas", Outcome::Refused, Kind::Error, wrong},
        {"nera", "slaptas", Outcome::Refused, Kind::Error, wrong},
        {"nera", "tykmo", Outcome::Refused, Kind::Error, wrong},
        {"jonas", "tykmo", Outcome::LoggedIn, Kind::Info, {}, jonasId, "Jonas Jonaitis", 1, "AB", "Vadybininkė"},
        {"jonas", " tykmo", Outcome::Refused, Kind::Error, wrong},
        {"jonas", "TYKMO", Outcome::Refused, Kind::Error, wrong},
        {"ona", "antras", Outcome::LoggedIn, Kind::Info, {}, onaId, "Ona Onaitė", 2, "JP", "Vadybininkas "},
        {"dvyn", "slaptas", Outcome::LoggedIn, Kind::Info, {}, firstTwin, "Pirmas Dvynys", 0, "JP", "Vadybininkas "},
        {"dvyn", "kitas", Outcome::LoggedIn, Kind::Info, {}, thirdTwin, "Trečias Dvynys", 1, "JP", "Vadybininkas "},
        {"dvyn", "tykmo", Outcome::LoggedIn, Kind::Info, {}, firstTwin, "Pirmas Dvynys", 0, "JP", "Vadybininkas "},
        {"belygio", "slaptas", Outcome::Failed, Kind::Warning, Login::databaseErrorText()},
        {"bevardis", "slaptas", Outcome::Failed, Kind::Warning, Login::databaseErrorText()},
        {"bepavardis", "tykmo", Outcome::Failed, Kind::Warning, Login::databaseErrorText()},
        {"bepavardis", "slaptas", Outcome::Refused, Kind::Error, wrong}, // no password stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        // Cleared per case so the assertions below see only the messages of this call.
        m_dialogs.clear();
        const Login::Result r = Login::check(db(), m_dialogs, QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        EXPECT_EQ(r.outcome, c.outcome);
        // A successful login records nothing; every other outcome records exactly one message of
        // the expected kind and text.
        if (c.outcome == Outcome::LoggedIn) {
            EXPECT_TRUE(m_dialogs.messages.empty());
            EXPECT_EQ(r.user.userId, c.userId);
            EXPECT_EQ(r.user.fullName, c.fullName);
            EXPECT_EQ(r.user.accessLevel, c.level);
            EXPECT_EQ(r.user.invoiceSeries, c.series);
            EXPECT_EQ(r.user.position, c.position);
            // The result echoes the entered login exactly as typed.
            EXPECT_EQ(r.loginas, QString::fromUtf8(c.name));
        } else {
            EXPECT_EQ(m_dialogs.messages, (std::vector<ScriptedDialogs::Message>{{c.kind, c.message}}));
        }
    }
}

TEST_F(LoginDb, RunFillsCurrentUserOnlyOnSuccess)
{
    addEmployee(person("jonas", kSlaptas, "Jonas", "Jonaitis", 3));
    // CurrentUser is process-wide, so it is reset first; otherwise a user filled by another test
    // could pass the empty-name check below.
    CurrentUser() = CurrentUserInfo{};
    EXPECT_EQ(Login::run(db(), m_dialogs, QStringLiteral("jonas"), QStringLiteral("blogas")), Outcome::Refused);
    EXPECT_EQ(CurrentUser().fullName, QString());
    QString loginas;
    // The optional last argument receives the entered login name.
    EXPECT_EQ(Login::run(db(), m_dialogs, QStringLiteral("jonas"), QStringLiteral("slaptas"), &loginas), Outcome::LoggedIn);
    EXPECT_EQ(CurrentUser().fullName, QStringLiteral("Jonas Jonaitis"));
    EXPECT_EQ(CurrentUser().accessLevel, 3);
    EXPECT_EQ(loginas, QStringLiteral("jonas"));
}

TEST_F(LoginDb, WithoutSeriesColumnFallsBackToJP)
{
    addEmployee(person("jonas", kSlaptas, "Jonas", "Jonaitis", 1));
    // Without the serija column the login still succeeds, and the series falls back to "JP".
    db().exec(QStringLiteral("ALTER TABLE darbuotojai DROP COLUMN serija"));
    const Login::Result r = Login::check(db(), m_dialogs, QStringLiteral("jonas"), QStringLiteral("slaptas"));
    ASSERT_EQ(r.outcome, Outcome::LoggedIn);
    EXPECT_EQ(r.user.invoiceSeries, QStringLiteral("JP"));
}

TEST_F(LoginDb, ClearPasswordOfOlderDatabaseIsReplacedByItsHash)
{
    const qint64 id = addEmployee(person("senas", QStringLiteral("Senas 1"), "Senas", "Vartotojas", 1));
    // Reads the column again on each call, so every check below sees the value left by the
    // preceding login.
    auto stored = [&] {
        return db().scalar(QStringLiteral("SELECT slaptazodis FROM darbuotojai WHERE id=:id"), {{"id", id}}).toString();
    };

    // A clear-text value is compared exactly, so the lower-case variant is refused.
    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("senas"), QStringLiteral("senas 1")).outcome, Outcome::Refused);
    EXPECT_EQ(stored(), QStringLiteral("Senas 1")); // a failed attempt changes nothing

    // The first successful login rewrites the stored value as an Argon2id hash of the entered
    // password, and the second leaves that hash untouched.
    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("senas"), QStringLiteral("Senas 1")).outcome, Outcome::LoggedIn);
    const QString hash = stored();
    EXPECT_TRUE(hash.startsWith(QLatin1String("$argon2id$"))) << hash.toStdString();
    EXPECT_TRUE(Passwords::matches(hash, QStringLiteral("Senas 1")));

    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("senas"), QStringLiteral("Senas 1")).outcome, Outcome::LoggedIn);
    EXPECT_EQ(stored(), hash); // hashed once
}

TEST_F(LoginDb, MasterPasswordLivesInTheDatabaseAndOnlyAnAdministratorChangesIt)
{
    addEmployee(person("jonas", kSlaptas, "Jonas", "Jonaitis", 1));
    // A workstation's own settings file no longer counts for anything.
    Settings::write(QStringLiteral("Security"), QStringLiteral("MasterPassword"), QStringLiteral("$argon2id$bet kas"));
    // The master password is accepted although the MasterPassword setting holds another value, so
    // that setting is not consulted.
    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("jonas"), QStringLiteral("tykmo")).outcome, Outcome::LoggedIn);

    // The arguments are the caller's access level, the old password, the new one and its repeat.
    // Each of the four refused calls records one message: level 2 lacks the rights, "Tykmo"
    // differs in case from the old password, a blank new password is rejected, and the repeat
    // differs in case.
    EXPECT_FALSE(LockPassword::changeMaster(db(), 2, QStringLiteral("tykmo"), QStringLiteral("Naujas"), QStringLiteral("Naujas"), m_dialogs));
    EXPECT_FALSE(LockPassword::changeMaster(db(), 3, QStringLiteral("Tykmo"), QStringLiteral("Naujas"), QStringLiteral("Naujas"), m_dialogs));
    EXPECT_FALSE(LockPassword::changeMaster(db(), 3, QStringLiteral("tykmo"), QStringLiteral(" "), QStringLiteral(" "), m_dialogs));
    EXPECT_FALSE(LockPassword::changeMaster(db(), 3, QStringLiteral("tykmo"), QStringLiteral("Naujas"), QStringLiteral("naujas"), m_dialogs));
    ASSERT_TRUE(LockPassword::changeMaster(db(), 3, QStringLiteral("tykmo"), QStringLiteral("Naujas pagrindinis"),
                                           QStringLiteral("Naujas pagrindinis"), m_dialogs));
    // The five calls record one message each, in call order, the last being the success notice.
    EXPECT_EQ(m_dialogs.texts(), (QStringList{LockPassword::masterRightsText(), QStringLiteral("Neteisingai įvestas senas slaptažodis..."),
                                              QStringLiteral("Naują slaptažodį būtina nurodyti!"),
                                              QStringLiteral("Neteisingai pakartotas naujas slaptažodis"),
                                              QStringLiteral("Slaptažodis pakeistas.")}));
    const QString stored = db().scalar(QStringLiteral("SELECT master_passwd FROM db_info")).toString();
    EXPECT_TRUE(Passwords::isHash(stored)) << "kept as a hash, not in the clear";

    // Once changed, the old master password no longer opens any login.
    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("jonas"), QStringLiteral("tykmo")).outcome, Outcome::Refused);
    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("jonas"), QStringLiteral("Naujas pagrindinis")).outcome,
              Outcome::LoggedIn);

    // An emptied value opens nothing (it never falls back to the default).
    db().exec(QStringLiteral("UPDATE db_info SET master_passwd=NULL"));
    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("jonas"), QStringLiteral("tykmo")).outcome, Outcome::Refused);
}

// Same fixture under its own name, so the first-run tests are reported as a group.
class FirstRunDb : public LoginDb {};

TEST_F(FirstRunDb, EmptyTableGetsOneAdministratorWhoCanLogIn)
{
    Dataset employees(&db(), QStringLiteral("VadybADS"));
    employees.setSql(QStringLiteral("select * from darbuotojai order by pavarde"));
    // Returns true only when it inserted a row; the second call finds the table no longer empty
    // and returns false.
    ASSERT_TRUE(ensureFirstAdministrator(db(), employees));
    EXPECT_FALSE(ensureFirstAdministrator(db(), employees));

    // Exactly one row is expected: level 3, active, and its password stored as a hash.
    auto rows = db().query(QStringLiteral("SELECT loginas, slaptazodis, lygis, vardas, pavarde, aktyvus FROM darbuotojai"));
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, 0).toString(), QStringLiteral("Administratorius"));
    EXPECT_TRUE(Passwords::isHash(rows->value(0, 1).toString())) << "never stored in the clear";
    EXPECT_EQ(rows->value(0, 2).toInt(), 3);
    EXPECT_EQ(rows->value(0, 3).toString(), QStringLiteral("Admin"));
    EXPECT_EQ(rows->value(0, 4).toString(), QStringLiteral("Administratorius"));
    EXPECT_EQ(rows->value(0, 5).toInt(), 1);

    // The default first password "quin" opens the new account, and its first login records the
    // reminder.
    const Login::Result r = Login::check(db(), m_dialogs, QStringLiteral("Administratorius"), QStringLiteral("quin"));
    ASSERT_EQ(r.outcome, Outcome::LoggedIn);
    EXPECT_EQ(r.user.accessLevel, 3);
    EXPECT_EQ(m_dialogs.texts(), QStringList{Login::firstPasswordReminderText()});
    // Messages are not cleared, so a still single entry shows that the reminder is not repeated on
    // the second login.
    Login::check(db(), m_dialogs, QStringLiteral("Administratorius"), QStringLiteral("quin"));
    EXPECT_EQ(m_dialogs.texts().size(), 1) << "told once";
    // The title ends with the user's full name, the first name and surname joined by one space.
    EXPECT_EQ(Version::mainTitle(r.user.fullName), QStringLiteral("Dorvel QAV. Versija 1.41 (build 2024.10.01) Admin Administratorius"));
}

TEST_F(FirstRunDb, AdministratorPasswordComesFromItsSetting)
{
    // With this setting present, its value becomes the first administrator's password and the
    // default "quin" is refused.
    Settings::write(QStringLiteral("Security"), QStringLiteral("FirstAdminPassword"), QStringLiteral("Kitas1"));
    Dataset employees(&db(), QStringLiteral("VadybADS"));
    employees.setSql(QStringLiteral("select * from darbuotojai order by pavarde"));
    ASSERT_TRUE(ensureFirstAdministrator(db(), employees));
    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("Administratorius"), QStringLiteral("quin")).outcome, Outcome::Refused);
    EXPECT_EQ(Login::check(db(), m_dialogs, QStringLiteral("Administratorius"), QStringLiteral("Kitas1")).outcome, Outcome::LoggedIn);
}

TEST_F(FirstRunDb, ExistingEmployeeMeansNoAdministrator)
{
    // Any existing row, even a level 0 one, stops the administrator from being created; the count
    // confirms nothing was added.
    addEmployee(person("jonas", kSlaptas, "Jonas", "Jonaitis", 0));
    Dataset employees(&db(), QStringLiteral("VadybADS"));
    employees.setSql(QStringLiteral("select * from darbuotojai order by pavarde"));
    EXPECT_FALSE(ensureFirstAdministrator(db(), employees));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM darbuotojai")).toInt(), 1);
}

} // namespace

} // namespace qav::test
