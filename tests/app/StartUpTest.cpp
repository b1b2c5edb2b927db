#include "data/PgPassFile.h"
#include "app/StartUp.h"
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

class ScriptedPrompt : public ConnectionPrompt {
public:
    std::deque<std::optional<QString>> answers;
    QStringList asked; // the connection text the dialog was opened with
    std::optional<ConnectionRequest> ask(const QString& current) override
    {
        asked << current;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected connection dialog";
            return std::nullopt;
        }
        std::optional<QString> a = answers.front();
        answers.pop_front();
        if (!a)
            return std::nullopt;
        return ConnectionRequest{*a, {}};
    }
};

QString storedText()
{
    return Settings::read(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
}

TEST(StartUpConnection, FailurePathsAndMessages)
{
    QTemporaryDir dir;
    const QString good = QStringLiteral("Driver=SQLite;Database=%1").arg(dir.filePath(QStringLiteral("naujas/qav.db")));
    const QString bad = QStringLiteral("Driver=SQLite;Database=/proc/qav-nera/qav.db"); // cannot be created
    const QString none = StartUp::noConnectionText();
    const std::optional<QString> cancel;

    struct Case {
        const char* what;
        QString stored;
        std::vector<std::optional<QString>> answers;
        QStringList asked; // texts the dialog opened with
        std::vector<ScriptedDialogs::Message> messages;
        bool opened;
        QString storedAfter;
    };
    const Case cases[] = {
        {"nothing stored, cancelled", {}, {cancel}, {StartUp::defaultConnectionText()},
         {{Kind::Info, none}, {Kind::Info, StartUp::cancelledText()}}, false, {}},
        {"nothing stored, a new file chosen", {}, {good}, {StartUp::defaultConnectionText()}, {{Kind::Info, none}}, true, good},
        {"stored string works", good, {}, {}, {}, true, good},
        {"stored string fails, cancelled", bad, {cancel}, {bad},
         {{Kind::Info, none}, {Kind::Info, StartUp::cancelledAfterFailureText()}}, false, bad},
        {"stored string fails, a working one given", bad, {good}, {bad}, {{Kind::Info, none}}, true, good},
        {"a chosen string fails, asked again", {}, {bad, good}, {StartUp::defaultConnectionText(), bad},
         {{Kind::Info, none}, {Kind::Info, none}}, true, good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::remove(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
        if (!c.stored.isEmpty())
            Settings::write(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"), c.stored);
        ScriptedDialogs dialogs;
        ScriptedPrompt prompt;
        prompt.answers.assign(c.answers.begin(), c.answers.end());

        std::unique_ptr<Database> db = StartUp::openConnection(dialogs, prompt);

        EXPECT_EQ(db != nullptr, c.opened);
        EXPECT_EQ(prompt.asked, c.asked);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(storedText(), c.storedAfter);
        if (db)
            EXPECT_TRUE(db->tableExists(QStringLiteral("darbuotojai"))) << "a new file gets the whole schema";
    }
    Settings::remove(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
}

TEST(StartUpConnection, SecondFailureShowsTheDatabaseErrorAndEnds)
{
    Settings::write(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"), QStringLiteral("Driver=SQLite;Database=/proc/a/qav.db"));
    ScriptedDialogs dialogs;
    ScriptedPrompt prompt;
    prompt.answers = {QStringLiteral("Driver=Oracle;Database=x")};
    EXPECT_EQ(StartUp::openConnection(dialogs, prompt), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].kind, Kind::Error);
    QString parseError;
    try {
        ConnectionString::parse(QStringLiteral("Driver=Oracle;Database=x"));
    } catch (const DbError& e) {
        parseError = e.text();
    }
    EXPECT_FALSE(parseError.isEmpty());
    EXPECT_EQ(dialogs.messages[1].text, generalErrorText(parseError)) << "the database layer's own text";
    EXPECT_EQ(storedText(), QStringLiteral("Driver=SQLite;Database=/proc/a/qav.db")) << "a failing string is not stored";
    Settings::remove(QStringLiteral("Connection"), QStringLiteral("ConnectionStrings"));
}

TEST(PgPassFile, ReplacesItsLineEscapesAndKeepsTheFilePrivate)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pgpass"));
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
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

} // namespace

} // namespace qav::test
