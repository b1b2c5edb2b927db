/*
 * Exercises the TfmConnection dialog, with ScriptedDialogs standing in for message boxes. It
 * covers how a stored connection string that cannot be parsed is shown, which error each empty
 * field gives, and that a missing SQLite file is created only after a confirmed question. It also
 * covers how the demonstration database is made and reopened. Each test builds the dialog from a
 * connection text, changes widgets through its accessors, calls accept, and reads result() and
 * request(). The recorded messages are compared whole, so any extra message fails.
 */
#include "admin/DemoDatabase.h"
#include "app/windows/TfmConnection.h"
#include "data/Database.h"
#include <QFile>
#include <QFileInfo>
#include "common/ScriptedDialogs.h"
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace qav::test {

namespace {

using Kind = Dialogs::Kind;

TEST(ConnectionWindow, UnreadableStoredTextIsShownNotReplacedByTheDefault)
{
    ScriptedDialogs dialogs;
    const QString stored = QStringLiteral("Driver=SQLite;Database=/srv/bendras/qav.db;Slaptas=1");
    // The unknown key makes the text invalid. The dialog still fills the file field and the SQLite
    // choice from the keys it knows, and shows the problem with the full stored text.
    TfmConnection d(dialogs, stored);
    EXPECT_FALSE(d.problemLabel()->isHidden());
    EXPECT_EQ(d.problemLabel()->text(),
              QStringLiteral("Išsaugota prisijungimo eilutė netinkama: Nežinomas prisijungimo eilutės raktas: „Slaptas“.\nEilutė: ") + stored);
    EXPECT_TRUE(d.sqliteChoice()->isChecked());
    EXPECT_EQ(d.fileEdit()->text(), QStringLiteral("/srv/bendras/qav.db"));

    // A PostgreSQL driver selects the server choice, and Server and Database fill their fields.
    TfmConnection server(dialogs, QStringLiteral("Driver=PostgreSQL;Server=db.agentura.lt;Database=qav;Prt=5"));
    EXPECT_TRUE(server.serverChoice()->isChecked());
    EXPECT_EQ(server.hostEdit()->text(), QStringLiteral("db.agentura.lt"));
    EXPECT_EQ(server.databaseEdit()->text(), QStringLiteral("qav"));

    TfmConnection good(dialogs, QStringLiteral("Driver=SQLite;Database=/labai/ilgas/kelias/iki/bendro/tinklo/aplanko/agenturos/qav.db"));
    EXPECT_TRUE(good.problemLabel()->isHidden());
    // A cursor at 0 keeps the start of a long path in view.
    EXPECT_EQ(good.fileEdit()->cursorPosition(), 0) << "the start of a long path stays in view";
    // Building the dialogs, even from an invalid text, shows no message.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(ConnectionWindow, EmptyFieldsAreNamedAsTheFormNamesThem)
{
    struct Case {
        const char* what;
        QString current;
        std::function<void(TfmConnection&)> edit;
        QString message;
    };
    // Whitespace alone in the server field counts as empty, as the second case shows.
    const Case cases[] = {
        {"no file", QStringLiteral("Driver=SQLite;Database=/tmp/x.db"), [](TfmConnection& d) { d.fileEdit()->clear(); },
         QStringLiteral("Nenurodytas duomenų bazės failas.")},
        {"no server", QStringLiteral("Driver=PostgreSQL;Server=a;Database=qav"), [](TfmConnection& d) { d.hostEdit()->setText(QStringLiteral("  ")); },
         QStringLiteral("Nenurodytas serveris.")},
        {"no database", QStringLiteral("Driver=PostgreSQL;Server=a;Database=qav"), [](TfmConnection& d) { d.databaseEdit()->clear(); },
         QStringLiteral("Nenurodyta duomenų bazė.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs;
        TfmConnection d(dialogs, c.current);
        c.edit(d);
        d.accept();
        // The refused accept leaves the dialog not accepted and shows exactly one error naming the
        // empty field.
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Error, c.message}}));
    }
}

TEST(ConnectionWindow, ANewFileIsCreatedOnlyOnTheUsersWord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nauja.db"));
    const QString question = QStringLiteral("Failo %1 nėra. Sukurti naują tuščią QAV duomenų bazę?").arg(path);
    {
        ScriptedDialogs dialogs;
        // After a no, the dialog stays open and request().create stays false.
        dialogs.answerConfirm(false);
        TfmConnection d(dialogs, QStringLiteral("Driver=SQLite;Database=") + path);
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Confirm, question}}));
        EXPECT_FALSE(d.request().create);
    }
    ScriptedDialogs dialogs;
    // After a yes, the dialog is accepted with the text unchanged and create set.
    dialogs.answerConfirm(true);
    TfmConnection d(dialogs, QStringLiteral("Driver=SQLite;Database=") + path);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.request().create);
    EXPECT_EQ(d.request().text, QStringLiteral("Driver=SQLite;Database=") + path);
}

} // namespace

} // namespace qav::test

namespace qav::test {

namespace {

TEST(ConnectionWindow, TheDemonstrationIsMadeOnceInAFileOfItsOwn)
{
    const QString path = DemoDatabase::defaultPath();
    // Removes any earlier demonstration file, so this test sees the file made.
    QFile::remove(path);
    // The demonstration path must differ from the default working SQLite path.
    ASSERT_NE(QFileInfo(path).absoluteFilePath(), QFileInfo(StartUp::defaultSqlitePath()).absoluteFilePath()) << "never the user's working database";
    ScriptedDialogs dialogs;
    TfmConnection d(dialogs, StartUp::defaultConnectionText());
    d.demoChoice()->setChecked(true);
    // With the demo choice, accept makes and fills the file with no question. The request then
    // points at it with create false, and StartUp::open finds the default number of orders in it.
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted) << dialogs.texts().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs.messages.empty());
    const ConnectionRequest r = d.request();
    EXPECT_EQ(r.text, QStringLiteral("Driver=SQLite;Database=") + path);
    EXPECT_FALSE(r.create);
    {
        std::unique_ptr<Database> db = StartUp::open(r);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM uzsakymas")).toInt(), DemoDatabase::Options().orders);
    }
    // Chosen again, the same file is opened as it is; the dialog shows the choice.
    const QDateTime made = QFileInfo(path).lastModified();
    // Given the demonstration path, the dialog preselects the demo choice. Accepting again leaves
    // the file's modification time unchanged, so the file is not filled again.
    TfmConnection again(dialogs, r.text);
    EXPECT_TRUE(again.demoChoice()->isChecked());
    again.accept();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(QFileInfo(path).lastModified(), made);
    QFile::remove(path);
}

} // namespace

} // namespace qav::test
