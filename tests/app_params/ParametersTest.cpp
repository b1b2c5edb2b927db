/*
 * These tests cover the parameters logic over the single db_info row: Parameters::onShow filling
 * an empty i1, LockPassword change and check rules, the save question in onClose, rejection of an
 * invalid invoice digit count, and logo loading. The fixture builds an InfoTB dataset on
 * TDM::infoSql. ScriptedDialogs records each message and supplies scripted confirm answers.
 * column() reads straight from the database, which lets a test tell saved values from edits still
 * held in the dataset.
 */
#include "app/LockPassword.h"
#include "app/Parameters.h"
#include "app/Passwords.h"
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/Dataset.h"
#include "data/TDM.h"
#include "data/Error.h"
#include "data/Settings.h"
#include <QImage>
#include <QTemporaryDir>

using namespace qav;
using qav::test::ScriptedDialogs;
using Kind = Dialogs::Kind;

namespace {

// One hash for the whole run: hashing takes about 0.1 s.
const QString& storedHash()
{
    // A function-local static is computed on first use and reused by every test.
    static const QString h = Passwords::hash(QStringLiteral("slaptas"));
    return h;
}

class ParametersDb : public qav::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture has skipped the test, no dataset is built.
        if (IsSkipped())
            return;
        info = std::make_unique<Dataset>(&db(), QStringLiteral("InfoTB"));
        info->setSql(TDM::infoSql());
    }
    void TearDown() override
    {
        // The dataset holds a pointer to db(), so it is destroyed before the base teardown.
        info.reset();
        DbTest::TearDown();
    }
    void storeLockPassword(const QVariant& value)
    {
        db().exec(QStringLiteral("update db_info set lock_passwd=:p"), {{QStringLiteral("p"), value}});
    }
    QVariant column(const QString& name)
    {
        return db().scalar(QStringLiteral("select %1 from db_info").arg(name));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Dataset> info;
    ScriptedDialogs dialogs;
};

TEST_F(ParametersDb, ShowingTheWindowTurnsAnEmptyStrictTrackingFlagIntoZero)
{
    struct Case {
        QVariant before;
        int after;
    };
    // NULL becomes 0, while 1 and 0 are kept. The dataset is closed first, and onShow must leave
    // it open in Browse with the same value.
    for (const Case& c : {Case{QVariant(), 0}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.before.toString().toStdString());
        db().exec(QStringLiteral("update db_info set i1=:v"), {{QStringLiteral("v"), c.before}});
        info->close();
        Parameters::onShow(*info);
        EXPECT_FALSE(column(QStringLiteral("i1")).isNull());
        EXPECT_EQ(column(QStringLiteral("i1")).toInt(), c.after);
        EXPECT_EQ(info->state(), Dataset::State::Browse);
        EXPECT_EQ(info->value(QStringLiteral("i1")).toInt(), c.after);
    }
}

TEST_F(ParametersDb, LockPasswordRulesGiveTheirMessagesAndKeepTheStoredPassword)
{
    storeLockPassword(storedHash());
    info->open();
    // "tykmo" (the master password, stored nowhere yet) passes the first rule quickly.
    struct Case {
        const char* old;
        const char* fresh;
        const char* repeat;
        const char* message;
    };
    // The old password is compared exactly, so a leading space or a change of case fails. A new
    // password of blanks only counts as empty. The repeat must match the new password exactly,
    // including trailing spaces and case.
    const Case cases[] = {
        {"neteisingas", "naujas", "naujas", "Neteisingai įvestas senas slaptažodis..."},
        {" tykmo", "naujas", "naujas", "Neteisingai įvestas senas slaptažodis..."},
        {"TYKMO", "naujas", "naujas", "Neteisingai įvestas senas slaptažodis..."},
        {"tykmo", "   ", "   ", "Naują slaptažodį būtina nurodyti!"},
        {"tykmo", "naujas", "", "Naują slaptažodį būtina nurodyti!"},
        {"tykmo", "", "naujas", "Naują slaptažodį būtina nurodyti!"},
        {"tykmo", "naujas", "naujas ", "Neteisingai pakartotas naujas slaptažodis"},
        {"tykmo", "naujas", "Naujas", "Neteisingai pakartotas naujas slaptažodis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        EXPECT_FALSE(LockPassword::change(*info, QString::fromUtf8(c.old), QString::fromUtf8(c.fresh),
                                          QString::fromUtf8(c.repeat), dialogs));
        EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Error, QString::fromUtf8(c.message)}}));
        // A refused change leaves the stored hash as it was and the dataset not in editing.
        EXPECT_EQ(column(QStringLiteral("lock_passwd")).toString(), storedHash());
        EXPECT_FALSE(info->isEditing());
    }
}

TEST_F(ParametersDb, TheStoredOrMasterPasswordChangesItIntoAHashOfTheNewOneAsTyped)
{
    storeLockPassword(storedHash());
    info->open();
    // an edit of another field in progress is neither saved nor lost by the change
    info->edit();
    info->setValue(QStringLiteral("pavadinimas"), QStringLiteral("UAB Naujas"));
    ASSERT_TRUE(LockPassword::change(*info, QStringLiteral("slaptas"), QStringLiteral("kitas "),
                                     QStringLiteral("kitas "), dialogs));
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Info, QStringLiteral("Slaptažodis pakeistas.")}}));
    EXPECT_TRUE(info->isEditing());
    EXPECT_EQ(info->value(QStringLiteral("pavadinimas")).toString(), QStringLiteral("UAB Naujas"));
    EXPECT_TRUE(column(QStringLiteral("pavadinimas")).isNull());
    info->cancel();
    const QString stored = column(QStringLiteral("lock_passwd")).toString();
    EXPECT_TRUE(Passwords::isHash(stored)) << stored.toStdString();
    // The new password is hashed exactly as typed, without trimming.
    EXPECT_TRUE(LockPassword::check(db(), QStringLiteral("kitas ")));  // the trailing blank counts
    EXPECT_FALSE(LockPassword::check(db(), QStringLiteral("kitas")));

    // The master password stands for any stored password.
    dialogs.clear();
    ASSERT_TRUE(LockPassword::change(*info, QStringLiteral("tykmo"), QStringLiteral("trečias"),
                                     QStringLiteral("trečias"), dialogs));
    EXPECT_TRUE(dialogs.contains(Kind::Info, QStringLiteral("Slaptažodis pakeistas.")));
    EXPECT_TRUE(LockPassword::check(db(), QStringLiteral("trečias")));
}

TEST_F(ParametersDb, AClearLockPasswordOfAnOlderDatabaseOpensOnceAndIsThenHashed)
{
    // The old password is stored as plain text. A check with the wrong case fails and leaves the
    // value unchanged. The first correct check succeeds and rewrites the value as a hash.
    storeLockPassword(QStringLiteral("senas"));
    EXPECT_FALSE(LockPassword::check(db(), QStringLiteral("Senas")));
    EXPECT_EQ(column(QStringLiteral("lock_passwd")).toString(), QStringLiteral("senas"));
    EXPECT_TRUE(LockPassword::check(db(), QStringLiteral("senas")));
    EXPECT_TRUE(Passwords::isHash(column(QStringLiteral("lock_passwd")).toString()));
}

TEST_F(ParametersDb, AFailedSaveOfTheNewLockPasswordIsNotAnnounced)
{
    storeLockPassword(QVariant()); // never set: an empty old password opens it
    info->open();
    // Deleting the only row makes the save inside change() throw. The success message must not be
    // shown.
    db().exec(QStringLiteral("delete from db_info"));
    EXPECT_THROW(LockPassword::change(*info, QString(), QStringLiteral("naujas"), QStringLiteral("naujas"), dialogs),
                 DbError);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ParametersDb, ClosingWithChangesAsksWhetherToSave)
{
    struct Case {
        bool edited;
        bool yes;
        QString stored;
    };
    const QString before = column(QStringLiteral("pavadinimas")).toString();
    // An edit answered yes is saved, and an edit answered no is dropped. With no edit, no question
    // is asked and nothing changes.
    for (const Case& c : {Case{true, true, QStringLiteral("UAB „Žąsis“")}, Case{true, false, before},
                          Case{false, true, before}}) {
        SCOPED_TRACE(std::to_string(c.edited) + std::to_string(c.yes));
        db().exec(QStringLiteral("update db_info set pavadinimas=:p"), {{QStringLiteral("p"), before}});
        info->close();
        info->open();
        dialogs.clear();
        if (c.edited) {
            info->edit();
            info->setValue(QStringLiteral("pavadinimas"), QStringLiteral("UAB „Žąsis“"));
            // Scripts the answer to the confirm dialog that onClose is expected to show.
            dialogs.answerConfirm(c.yes);
        }
        Parameters::onClose(*info, dialogs);
        if (c.edited)
            EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Confirm, QStringLiteral("Išsaugoti pakeitimus?"), Kind::Info}}));
        else
            EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_FALSE(info->isEditing());
        EXPECT_EQ(column(QStringLiteral("pavadinimas")).toString(), c.stored);
    }
}

TEST_F(ParametersDb, SaveWritesTheRowAndReopensIt)
{
    info->open();
    info->edit();
    info->setValue(QStringLiteral("terminas"), 30);
    // A change made to another column behind the dataset's back must be visible after save,
    // because save reopens the row.
    db().exec(QStringLiteral("update db_info set serija='KT'")); // another workstation
    Parameters::save(*info);
    EXPECT_EQ(column(QStringLiteral("terminas")).toInt(), 30);
    EXPECT_TRUE(info->isOpen());
    EXPECT_EQ(info->asString(QStringLiteral("serija")), QStringLiteral("KT"));
}

TEST_F(ParametersDb, ALogoIsStoredOnlyWhenThePictureLoads)
{
    const QString good = m_dir.filePath(QStringLiteral("logo.bmp"));
    // A valid 252x67 BMP, whose size is checked again after it is stored and read back.
    QImage img(252, 67, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    ASSERT_TRUE(img.save(good));
    const QString bad = m_dir.filePath(QStringLiteral("logo.png"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ne paveikslėlis");
    f.close();

    info->open();
    EXPECT_TRUE(Parameters::setLogo(*info, good, dialogs));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(info->isEditing());
    EXPECT_EQ(QImage::fromData(column(QStringLiteral("db_logo")).toByteArray()).size(), QSize(252, 67));
    EXPECT_EQ(Parameters::logo(*info).size(), QSize(252, 67));

    const QByteArray stored = column(QStringLiteral("db_logo")).toByteArray();
    // Both a file that is not a picture and a missing file give the same plain message and leave
    // the stored logo bytes unchanged.
    for (const QString& file : {bad, m_dir.filePath(QStringLiteral("nera.bmp"))}) {
        dialogs.clear();
        EXPECT_FALSE(Parameters::setLogo(*info, file, dialogs));
        EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{
                                        {Kind::Plain, QStringLiteral("Pasirinktas netinkamas logotipas. Pakeisti negalima.")}}));
        EXPECT_EQ(column(QStringLiteral("db_logo")).toByteArray(), stored);
    }
}

} // namespace

namespace {

TEST_F(ParametersDb, InvoiceDigitCountOnlyFourToEightIsSaved)
{
    const QString hint = QStringLiteral(" Laukelyje „Numerius sudaro skaitmenų“ įveskite skaičių nuo 4 iki 8.");
    const QString intro = QStringLiteral("Sąskaitos numerį gali sudaryti nuo 4 iki 8 skaitmenų (įvesta: %1).");
    struct Case {
        QVariant typed;
        QString error; // empty: saved
    };
    // Only 4 to 8 pass. 3, 9, 12 and 0 are rejected with their number, and an empty value is
    // rejected with a word in place of the number.
    const Case cases[] = {
        {3, intro.arg(3) + hint}, {4, {}}, {8, {}}, {9, intro.arg(9) + hint}, {12, intro.arg(12) + hint},
        {0, intro.arg(0) + hint}, {QVariant(), intro.arg(QStringLiteral("nieko")) + hint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toString().toStdString());
        // Each case starts from a saved value of 6, which lets a rejected case prove that nothing
        // was written.
        db().exec(QStringLiteral("update db_info set sask_sud_sk = 6"));
        info->close();
        info->open();
        info->edit();
        info->setValue(QStringLiteral("sask_sud_sk"), c.typed);
        EXPECT_EQ(Parameters::invoiceDigitsError(*info), c.error);
        if (c.error.isEmpty()) {
            Parameters::save(*info);
            EXPECT_EQ(column(QStringLiteral("sask_sud_sk")).toInt(), c.typed.toInt());
            continue;
        }
        // A rejected save must throw a ConfigError carrying the same text that invoiceDigitsError
        // returned.
        try {
            Parameters::save(*info);
            ADD_FAILURE() << "saved";
        } catch (const ConfigError& e) {
            EXPECT_EQ(e.text(), c.error);
        }
        EXPECT_TRUE(info->isEditing()) << "the row stays in editing to be corrected";
        EXPECT_EQ(column(QStringLiteral("sask_sud_sk")).toInt(), 6) << "nothing written";
        info->cancel();
    }
}

} // namespace
