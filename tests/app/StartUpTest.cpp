/*
 * These tests drive the start-up connection flow through scripted message dialogs and a scripted
 * connection prompt. Each case writes or clears the stored "Connection/ConnectionStrings" setting,
 * calls StartUp::openConnection, and then checks four things: whether a database opened, which
 * texts the dialog was opened with, which messages were shown, and what connection text is left
 * saved. Later tests check that ConnectionFailure::describe turns raw driver error texts into a
 * kind and a sentence, and that PgPassFile writes an escaped password line into a file only its
 * owner may read or write. The password-server test runs only when environment variables name such
 * a server role, and it puts the PostgreSQL environment variables back afterwards.
 */
#include "data/PgPassFile.h"
#include "app/StartUp.h"
#include "app/ConnectionFailure.h"
#include "data/SchemaUpgrade.h"
#include <QFileInfo>
#include "common/ScriptedDialogs.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Settings.h"
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace qav::test {

namespace {

using Kind = Dialogs::Kind;

// Stands in for the connection dialog. Each ask() records the text the dialog opened with, then
// pops the next scripted answer in order, where an empty optional means the user cancelled. If the
// answers run out, it records a test failure and returns a cancel, so the start-up loop ends
// instead of reopening the dialog forever.
class ScriptedPrompt : public ConnectionPrompt {
public:
    std::deque<std::optional<ConnectionRequest>> answers;
    QStringList asked; // the connection text the dialog was opened with
    std::optional<ConnectionRequest> ask(const QString& current) override
    {
        asked << current;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected connection dialog";
            return std::nullopt;
        }
        std::optional<ConnectionRequest> a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Reads back the same settings key the tests write, so the expectations compare what start-up left
// saved; an absent key compares equal to an empty QString.
QString storedText()
{
    return Settings::read(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
}

// Builds SQLite connection text, for example sqlite("/tmp/d/a.db") gives
// "Driver=SQLite;Database=/tmp/d/a.db".
QString sqlite(const QString& path)
{
    return QStringLiteral("Driver=SQLite;Database=") + path;
}

TEST(StartUpConnection, FailurePathsAndMessages)
{
    QTemporaryDir dir;
    const QString existingPath = dir.filePath(QStringLiteral("esama.db"));
    const QString existing = sqlite(existingPath);
    // Passes true as the third field, the same value chooseNew uses to create a file, so that the
    // file exists with its schema before any case runs. The returned database is discarded at
    // once, so its connection closes before the cases start.
    StartUp::open({existing, {}, true}); // a database made earlier
    const QString newPath = dir.filePath(QStringLiteral("naujas/qav.db"));
    const QString unmountedPath = dir.filePath(QStringLiteral("tinklas/qav.db")); // its folder is absent
    const QString movedPath = dir.filePath(QStringLiteral("perkeltas.db"));       // its folder exists
    const QString notDbPath = dir.filePath(QStringLiteral("ne-db.db"));
    {
        QFile f(notDbPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // The key is spelled "Databse" so parsing fails, and the expected message names that unknown
    // key.
    const QString unreadable = QStringLiteral("Driver=SQLite;Databse=%1").arg(existingPath);
    const QString none = StartUp::noConnectionText();
    // A default-constructed optional is the scripted "cancel" answer.
    const std::optional<ConnectionRequest> cancel;
    const ConnectionRequest chooseNew{sqlite(newPath), {}, true};
    const ConnectionRequest chooseExisting{existing, {}, false};
    // Cancelling after a failure gives this info text; cancelling when nothing was stored gives
    // cancelledText instead, as the first case shows.
    const ScriptedDialogs::Message gaveUp{Kind::Info, StartUp::cancelledAfterFailureText()};

    // One start-up scenario. The fields `asked` and `messages` are compared in order. An empty
    // `storedAfter` means the setting is left absent.
    struct Case {
        const char* what;
        QString stored;
        std::vector<std::optional<ConnectionRequest>> answers;
        QStringList asked; // texts the dialog opened with
        std::vector<ScriptedDialogs::Message> messages;
        bool opened;
        QString storedAfter;
    };
    // Traced example for "every failure lets the user try again". Nothing is stored, so start-up
    // shows the info text, then opens the dialog with the default text. The Oracle answer fails as
    // an unknown driver, and its error names the driver. The dialog reopens with that same text.
    // The existing file is chosen, the database opens, and its text is saved. A cancelled or
    // refused start leaves the stored text as it was.
    const Case cases[] = {
        {"nothing stored, cancelled", {}, {cancel}, {StartUp::defaultConnectionText()},
         {{Kind::Info, none}, {Kind::Info, StartUp::cancelledText()}}, false, {}},
        {"nothing stored, a new file chosen", {}, {chooseNew}, {StartUp::defaultConnectionText()}, {{Kind::Info, none}}, true,
         sqlite(newPath)},
        {"stored file opens", existing, {}, {}, {}, true, existing},
        {"stored folder absent: told, dialog with the stored text, nothing created", sqlite(unmountedPath), {cancel},
         {sqlite(unmountedPath)}, {{Kind::Error, StartUp::missingFileText(unmountedPath)}, gaveUp}, false, sqlite(unmountedPath)},
        {"stored file absent, the existing one chosen", sqlite(movedPath), {chooseExisting}, {sqlite(movedPath)},
         {{Kind::Error, StartUp::missingFileText(movedPath)}}, true, existing},
        {"a new path typed without choosing to create it is refused again", {}, {ConnectionRequest{sqlite(movedPath), {}, false}, cancel},
         {StartUp::defaultConnectionText(), sqlite(movedPath)},
         {{Kind::Info, none}, {Kind::Error, StartUp::missingFileText(movedPath)}, gaveUp}, false, {}},
        {"unreadable stored text is named and shown in the dialog", unreadable, {cancel}, {unreadable},
         {{Kind::Error, QStringLiteral("Prisijungimo eilutė „%1“ netinkama: Nežinomas prisijungimo eilutės raktas: „Databse“. "
                                       "Pataisykite ją prisijungimo lange.").arg(unreadable)},
          gaveUp},
         false, unreadable},
        {"every failure lets the user try again", {}, {ConnectionRequest{QStringLiteral("Driver=Oracle;Database=x"), {}, false}, chooseExisting},
         {StartUp::defaultConnectionText(), QStringLiteral("Driver=Oracle;Database=x")},
         {{Kind::Info, none},
          {Kind::Error, QStringLiteral("Prisijungimo eilutė „Driver=Oracle;Database=x“ netinkama: Nežinoma tvarkyklė: „Oracle“. "
                                       "Pataisykite ją prisijungimo lange.")}},
         true, existing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the key first so a previous case's saved text cannot leak into this one.
        Settings::remove(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
        if (!c.stored.isEmpty())
            Settings::write(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"), c.stored);
        ScriptedDialogs dialogs;
        ScriptedPrompt prompt;
        // The answers are copied from the case's vector into the prompt's deque, which ask()
        // consumes from the front.
        prompt.answers.assign(c.answers.begin(), c.answers.end());

        std::unique_ptr<Database> db = StartUp::openConnection(dialogs, prompt);

        EXPECT_EQ(db != nullptr, c.opened);
        EXPECT_EQ(prompt.asked, c.asked);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(storedText(), c.storedAfter);
        if (db) {
            // Both a newly created file and the one made earlier must already hold the full schema
            // when start-up hands the database back.
            EXPECT_TRUE(db->tableExists(QStringLiteral("darbuotojai"))) << "a new file gets the whole schema";
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("tinklas")))) << "an absent folder is never created";
    EXPECT_FALSE(QFileInfo::exists(movedPath)) << "a stored path is never created";
    Settings::remove(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
}

// Two stored SQLite paths that open but cannot be used: a 4096-byte file of 'x' characters, and a
// real database whose schema version is one above what this build knows. Both must give a worded
// error and then reopen the dialog.
TEST(StartUpConnection, NotADatabaseAndNewerDatabaseAreSaidInWords)
{
    QTemporaryDir dir;
    const QString notDbPath = dir.filePath(QStringLiteral("ne-db.db"));
    {
        QFile f(notDbPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString newerPath = dir.filePath(QStringLiteral("naujesne.db"));
    int newer = 0;
    {
        // This inner scope closes the connection before start-up reopens the same file.
        std::unique_ptr<Database> db = StartUp::open({sqlite(newerPath), {}, true});
        // If SchemaUpgrade::version returns 7, for example, the row gets 8, and the expected
        // message reads version 8 against version 7.
        newer = SchemaUpgrade::version(*db) + 1;
        db->exec(QStringLiteral("UPDATE schema_version SET version = :v"), {{"v", newer}});
    }
    for (const QString& path : {notDbPath, newerPath}) {
        SCOPED_TRACE(path.toStdString());
        Settings::write(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"), sqlite(path));
        ScriptedDialogs dialogs;
        ScriptedPrompt prompt;
        // A single cancel answer, so the dialog opens once and the start ends.
        prompt.answers = {std::nullopt};
        EXPECT_EQ(StartUp::openConnection(dialogs, prompt), nullptr);
        // Expects exactly the error first and one more message after it, the one shown when the
        // user cancels.
        ASSERT_EQ(dialogs.messages.size(), 2u);
        EXPECT_EQ(dialogs.messages[0].kind, Kind::Error);
        if (path == notDbPath) {
            const QString sentence = QStringLiteral("Failas %1 nėra QAV duomenų bazė (tai ne SQLite duomenų bazė arba ji sugadinta). "
                                                    "Pasirinkite kitą failą arba kreipkitės į administratorių.\n\nTechninė informacija: ")
                                         .arg(path);
            // Only the opening sentence is fixed; the driver's own text follows as the technical
            // detail, so a prefix match is used.
            EXPECT_TRUE(dialogs.messages[0].text.startsWith(sentence)) << dialogs.messages[0].text.toStdString();
            EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("file is not a database"))) << "the driver's text as the detail";
        } else {
            EXPECT_EQ(dialogs.messages[0].text,
                      QStringLiteral("Duomenų bazės struktūra (versija %1) naujesnė, nei žino ši programa (versija %2). "
                                     "Atnaujinkite programą šioje darbo vietoje: senesnė programa negali rašyti į naujesnę duomenų bazę.")
                          .arg(newer)
                          .arg(newer - 1));
        }
        EXPECT_EQ(prompt.asked, QStringList{sqlite(path)});
    }
    Settings::remove(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
}

// A server that wants a password (scripts/test keeps one such role over TCP): the start-up
// asks for the password alone, again after a wrong one, and never for a whole connection.
TEST(StartUpConnection, ServerWantingAPasswordGetsOnlyAPasswordPrompt)
{
    // Skipped unless both a password-requiring role and a server port are given in the
    // environment.
    const QString user = qEnvironmentVariable("QAV_TEST_PASSWORD_USER");
    if (user.isEmpty() || qEnvironmentVariableIsEmpty("PGPORT"))
        GTEST_SKIP() << "no server role that asks for a password (QAV_TEST_PASSWORD_USER)";
    QTemporaryDir dir;
    // Saves the current values so they can be restored at the end.
    const QByteArray passFile = qgetenv("PGPASSFILE"), password = qgetenv("PGPASSWORD");
    // Points the password file at a path that does not exist and removes PGPASSWORD, so no stored
    // password reaches the server and it must ask for one.
    qputenv("PGPASSFILE", dir.filePath(QStringLiteral("none")).toLocal8Bit()); // nothing stored for it
    qunsetenv("PGPASSWORD");
    // The "host:port" form that the expected prompt texts name.
    const QString server = QStringLiteral("127.0.0.1:") + qEnvironmentVariable("PGPORT");
    const QString text = QStringLiteral("Driver=PostgreSQL;Server=127.0.0.1;Port=%1;Database=%2;User=%3")
                             .arg(qEnvironmentVariable("PGPORT"), qEnvironmentVariable("QAV_TEST_PASSWORD_DB"), user);
    const QString asks = QStringLiteral("Serveris %1 prašo vartotojo „%2“ slaptažodžio. Įveskite slaptažodį.").arg(server, user);
    const QString refused = QStringLiteral("Serveris %1 neįleido vartotojo „%2“: neteisingas vartotojo vardas arba slaptažodis. "
                                           "Patikrinkite juos ir bandykite dar kartą.")
                                .arg(server, user);

    struct Case {
        const char* what;
        std::vector<std::optional<QString>> passwords;
        QStringList prompted; // the password prompts' texts
        bool connectionDialog; // cancelled when it opens
        bool opened;
    };
    // In "wrong, then right", the second prompt shows the refused text rather than the first
    // request. In the cancel case, the full connection dialog opens with the unchanged stored
    // text.
    const Case cases[] = {
        {"right at once", {qEnvironmentVariable("QAV_TEST_PASSWORD")}, {asks}, false, true},
        {"wrong, then right", {QStringLiteral("neteisingas"), qEnvironmentVariable("QAV_TEST_PASSWORD")}, {asks, refused}, false, true},
        {"prompt cancelled: the connection dialog with the same text", {std::nullopt}, {asks}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::write(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"), text);
        ScriptedDialogs dialogs;
        // Queues one answer per prompt; std::nullopt cancels that prompt.
        for (const auto& p : c.passwords)
            dialogs.answerPassword(p);
        ScriptedPrompt prompt;
        if (c.connectionDialog)
            prompt.answers.push_back(std::nullopt);
        std::unique_ptr<Database> db = StartUp::openConnection(dialogs, prompt);
        QStringList prompted;
        for (const auto& p : dialogs.prompts)
            prompted << p.prompt;
        EXPECT_EQ(prompted, c.prompted);
        EXPECT_EQ(prompt.asked, c.connectionDialog ? QStringList{text} : QStringList{});
        EXPECT_EQ(db != nullptr, c.opened);
        if (db) {
            // A successful open must reach a usable database whose db_info table holds exactly one
            // row.
            EXPECT_EQ(db->query(QStringLiteral("select count(*) from db_info"))->value(0, 0).toInt(), 1);
        }
        // the password is never stored with the connection
        EXPECT_EQ(storedText(), text);
    }
    Settings::remove(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
    // Restores PGPASSFILE, or removes it if it was unset before. PGPASSWORD is set again only if
    // it had a value.
    if (passFile.isEmpty())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", passFile);
    if (!password.isEmpty())
        qputenv("PGPASSWORD", password);
}

// Each driver text must be classified into a kind and a sentence filled from the connection text's
// server, port, user and database. The original text is kept, trimmed, as the detail.
TEST(ConnectionFailure, DriverTextsBecomeSentences)
{
    // Supplies the server, port, database and user that the expected sentences quote. The final
    // catch-all sentence uses the user@server:port/database form.
    const QString pg = QStringLiteral("Driver=PostgreSQL;Server=db.agentura.lt;Port=5433;Database=qav;User=ona");
    using K = ConnectionFailure::Kind;
    struct Case {
        QString driverText;
        K kind;
        QString sentence;
    };
    const Case cases[] = {
        {QStringLiteral("connection to server at \"db.agentura.lt\" (10.0.0.5), port 5433 failed: FATAL:  password authentication failed for user \"ona\"\nQPSQL: Unable to connect"),
         K::WrongPassword,
         QStringLiteral("Serveris db.agentura.lt:5433 neįleido vartotojo „ona“: neteisingas vartotojo vardas arba slaptažodis. "
                        "Patikrinkite juos ir bandykite dar kartą.")},
        {QStringLiteral("fe_sendauth: no password supplied\nQPSQL: Unable to connect"), K::PasswordNeeded,
         QStringLiteral("Serveris db.agentura.lt:5433 prašo vartotojo „ona“ slaptažodžio. Įveskite slaptažodį.")},
        {QStringLiteral("no connection to the server\n"), K::ServerUnreachable,
         QStringLiteral("Nepavyko susisiekti su duomenų bazės serveriu db.agentura.lt:5433. Patikrinkite, ar serveris veikia ir "
                        "pasiekiamas iš šio kompiuterio (tinklas, serverio adresas ir prievadas), arba kreipkitės į administratorių.")},
        {QStringLiteral("could not translate host name \"db.agentura.lt\" to address: Name or service not known\nQPSQL: Unable to connect"),
         K::ServerUnreachable,
         QStringLiteral("Nepavyko susisiekti su duomenų bazės serveriu db.agentura.lt:5433. Patikrinkite, ar serveris veikia ir "
                        "pasiekiamas iš šio kompiuterio (tinklas, serverio adresas ir prievadas), arba kreipkitės į administratorių.")},
        {QStringLiteral("FATAL:  database \"qav\" does not exist\nQPSQL: Unable to connect"), K::NoSuchDatabase,
         QStringLiteral("Serveryje db.agentura.lt:5433 nėra duomenų bazės „qav“. Patikrinkite jos pavadinimą arba paprašykite "
                        "administratoriaus ją sukurti ir paruošti (createdb, tada qav-admin init).")},
        {QStringLiteral("SSL SYSCALL error: EOF detected"), K::Other,
         QStringLiteral("Nepavyko prisijungti prie duomenų bazės ona@db.agentura.lt:5433/qav. Patikrinkite prisijungimo duomenis "
                        "arba kreipkitės į administratorių.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driverText.toStdString());
        const ConnectionFailure f = ConnectionFailure::describe(DbError(c.driverText), pg);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.sentence, c.sentence);
        // The detail has surrounding whitespace removed, so "no connection to the server\n" is
        // kept without its newline.
        EXPECT_EQ(f.detail, c.driverText.trimmed());
        // Only the two password kinds make start-up ask for a password; every other kind goes back
        // to the connection dialog.
        EXPECT_EQ(f.askPassword(), c.kind == K::WrongPassword || c.kind == K::PasswordNeeded);
    }

    // a refused encrypted connection says why, not that the server could not be reached
    const QString tls = pg + QStringLiteral(";SSLMode=verify-full");
    // Appended to every encryption sentence, after its specific reason.
    const QString advice = QStringLiteral(" Patikrinkite šifravimo (SSL) nustatymus prisijungimo lange arba kreipkitės į administratorių.");
    // With SSLMode in the connection text, these SSL failures are classified as Encryption rather
    // than as an unreachable server. The first sentence quotes the SSLMode value from the text,
    // and the second quotes the certificate path from the driver text.
    const Case encrypted[] = {
        {QStringLiteral("connection to server at \"db.agentura.lt\" (10.0.0.5), port 5433 failed: server does not support SSL, "
                        "but SSL was required\nQPSQL: Unable to connect"),
         K::Encryption, QStringLiteral("Serveris nepalaiko šifruoto ryšio (SSL), o prisijungimo eilutė jo reikalauja (SSLMode=verify-full).") + advice},
        {QStringLiteral("connection to server at \"db.agentura.lt\" (10.0.0.5), port 5433 failed: root certificate file "
                        "\"/home/ona/.postgresql/root.crt\" does not exist\nEither provide the file or change sslmode to disable "
                        "server certificate verification.\nQPSQL: Unable to connect"),
         K::Encryption, QStringLiteral("Nerastas arba neperskaitomas šakninio sertifikato failas „/home/ona/.postgresql/root.crt“.") + advice},
        {QStringLiteral("connection to server at \"db.agentura.lt\" (10.0.0.5), port 5433 failed: SSL error: certificate verify failed\n"
                        "QPSQL: Unable to connect"),
         K::Encryption, QStringLiteral("Serverio sertifikatas nepatvirtintas: jo neišdavė nurodytas šakninis sertifikatas (SSLRootCert). "
                                       "Ryšys nutrauktas, niekas neišsiųsta.") + advice},
    };
    for (const Case& c : encrypted) {
        SCOPED_TRACE(c.driverText.toStdString());
        const ConnectionFailure f = ConnectionFailure::describe(DbError(c.driverText), tls);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.sentence, c.sentence);
        // An encryption failure never leads to a password prompt.
        EXPECT_FALSE(f.askPassword());
    }
}

// The line for another host must survive untouched. Storing twice for the same server, port,
// database and user must leave a single line holding the last password. In that password ':'
// becomes "\:" and '\' becomes "\\", so a:b\c is written as a\:b\\c.
TEST(PgPassFile, ReplacesItsLineEscapesAndKeepsTheFilePrivate)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pgpass"));
    // PgPassFile::store writes to the file named by PGPASSFILE, here a file in the temporary
    // folder.
    qputenv("PGPASSFILE", file.toLocal8Bit());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kitas:5432:*:jonas:senas\n");
    }
    ConnectionString cs = ConnectionString::parse(QStringLiteral("Driver=PostgreSQL;Server=db.agentura.lt;Port=5433;Database=qav;User=ona"));
    PgPassFile::store(cs, QStringLiteral("pirmas"));
    PgPassFile::store(cs, QStringLiteral("a:b\\c"));
    qunsetenv("PGPASSFILE");

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("kitas:5432:*:jonas:senas\ndb.agentura.lt:5433:qav:ona:a\\:b\\\\c\n"));
    // No read or write bits may be set for the group or for others.
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

} // namespace

} // namespace qav::test
