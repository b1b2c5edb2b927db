/*
 * Tests the parameters window Tfmparametrai, which edits the single db_info row through a Dataset
 * built from TDM::infoSql. The fixture writes known values into that row, including a NULL i1 and
 * Lithuanian letters, then shows the form and waits until it is exposed. From there the tests
 * cover several areas: the values shown and the page titles, the save prompt on close, the lock
 * password panel, and Tab order. The last test builds its own database and checks that only access
 * level 3 sees and can change the master password, resetting the global current user afterwards.
 */
#include "app/windows/Tfmparametrai.h"
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "data/Dataset.h"
#include "data/TDM.h"
#include "data/PasswordHash.h"
#include "data/Schema.h"
#include "data/Settings.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace qav;
using qav::test::ScriptedDialogs;
using Kind = Dialogs::Kind;

namespace {

class TfmparametraiDb : public qav::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // The name holds typographic quotes and Lithuanian letters, so the display test can check
        // that text passes unchanged from the database to the fields.
        db().exec(QStringLiteral("update db_info set pavadinimas='UAB „Žalias šuo“', i1=NULL, i3=0, "
                                 "sistema_param1='LT12 3456 7890 1234 5678, AB SEB bankas', serija='ĄČ'"));
        info = std::make_unique<Dataset>(&db(), QStringLiteral("InfoTB"));
        info->setSql(TDM::infoSql());
        form = std::make_unique<Tfmparametrai>(*info, dialogs);
        form->show();
        // Mouse clicks and focus movement below only work on a window that is really shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        info.reset();
        DbTest::TearDown();
    }
    // A missing widget is recorded as a test failure naming it, and the null pointer is returned.
    template <typename T>
    T* find(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QVariant column(const char* name)
    {
        // The column name is pasted into the SQL text, so only fixed names from the tests are
        // passed here.
        return db().scalar(QStringLiteral("select %1 from db_info").arg(QString::fromLatin1(name)));
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<Dataset> info;
    std::unique_ptr<Tfmparametrai> form;
};

TEST_F(TfmparametraiDb, ShowsTheRowAndStoresZeroForAnEmptyStrictTrackingFlag)
{
    // The fixture stored NULL in i1, yet after the form opens the test expects it to read 0 and
    // not NULL.
    EXPECT_EQ(column("i1").toInt(), 0);
    EXPECT_FALSE(column("i1").isNull());
    EXPECT_EQ(find<QLineEdit>("pavadinimas")->text(), QStringLiteral("UAB „Žalias šuo“"));
    EXPECT_EQ(find<QLineEdit>("serija")->text(), QStringLiteral("ĄČ"));
    EXPECT_FALSE(find<QCheckBox>("i1")->isChecked());
    EXPECT_EQ(form->pages()->count(), 3);
    EXPECT_EQ(form->pages()->tabText(0), QStringLiteral("Individualūs nustatymai"));
    EXPECT_EQ(form->pages()->tabText(1), QStringLiteral("Sistemos nustatymai"));
    EXPECT_EQ(form->pages()->tabText(2), QStringLiteral("Kita"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TfmparametraiDb, ClosingAfterTypingAsksToSaveAndYesStoresTheFields)
{
    form->pages()->setCurrentIndex(1);
    QLineEdit* code = find<QLineEdit>("kodas");
    code->setFocus();
    // Real key clicks into the focused field put the dataset into editing, which is what makes
    // closing ask about saving.
    QTest::keyClicks(code, QStringLiteral("123456789"));
    form->pages()->setCurrentIndex(2);
    // The click goes near the left edge at half the height, and the next line confirms the box
    // became checked.
    QTest::mouseClick(find<QCheckBox>("i3"), Qt::LeftButton, {}, QPoint(8, find<QCheckBox>("i3")->height() / 2));
    EXPECT_TRUE(find<QCheckBox>("i3")->isChecked());
    EXPECT_TRUE(info->isEditing());

    // The scripted dialogs answer yes to the next confirmation, which is the save prompt raised by
    // the close button.
    dialogs.answerConfirm(true);
    QTest::mouseClick(find<QPushButton>("Uzdaryti"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Confirm, QStringLiteral("Išsaugoti pakeitimus?"), Kind::Info}}));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(column("kodas").toString(), QStringLiteral("123456789"));
    // The clicked box is stored as 1, and the typed code is saved along with it.
    EXPECT_EQ(column("i3").toInt(), 1);
}

TEST_F(TfmparametraiDb, ClosingWithoutChangesAsksNothing)
{
    // Closing with nothing edited must close silently.
    form->reject();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TfmparametraiDb, TheLockPasswordPanelReportsAWrongOldPassword)
{
    form->pages()->setCurrentIndex(2);
    form->setPasswordPanelOpen(true);
    QTest::keyClicks(find<QLineEdit>("Senas"), QStringLiteral("blogas"));
    QTest::keyClicks(find<QLineEdit>("Naujas"), QStringLiteral("naujas"));
    QTest::keyClicks(find<QLineEdit>("Pakartokite"), QStringLiteral("naujas"));
    // The old password field hides what is typed.
    EXPECT_EQ(find<QLineEdit>("Senas")->echoMode(), QLineEdit::Password);

    // Screenshots are taken only when QAV_SCREENSHOT_DIR is set; page 2 is selected again
    // afterwards so the button click below hits a visible widget.
    if (const QString dir = qEnvironmentVariable("QAV_SCREENSHOT_DIR"); !dir.isEmpty()) {
        for (int page = 0; page < form->pages()->count(); ++page) {
            form->pages()->setCurrentIndex(page);
            form->grab().save(dir + QStringLiteral("/parametrai-%1.png").arg(page));
        }
        form->pages()->setCurrentIndex(2);
    }

    QTest::mouseClick(find<QPushButton>("Keisti"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages,
              (std::vector<ScriptedDialogs::Message>{{Kind::Error, QStringLiteral("Neteisingai įvestas senas slaptažodis...")}}));
    // With a wrong old password nothing is written, so lock_passwd stays NULL.
    EXPECT_TRUE(column("lock_passwd").isNull());
}

TEST_F(TfmparametraiDb, TabGoesThroughEachPageTopToBottom)
{
    struct Case {
        int page;
        QStringList chain;
    };
    const Case cases[] = {
        {1, {"pavadinimas", "kodas", "pvm_kodas", "adresas", "telefonas", "saskaita", "bankas", "sistema_param1",
             "saskpastaba", "priedai_diske", "priedu_adresas", "redakcija", "Irasyti", "Uzdaryti"}},
        {2, {"uzsak_num_tipas_0", "uzsak_num_tipas_1", "uzsak_num_tipas_2", "uzsak_nr", "serija", "sask_nr",
             "sask_sud_sk", "uzsakymas_pastaba", "terminas", "i1", "i3", "SlaptazodzioKeitimas", "Senas", "Naujas",
             "Pakartokite", "Keisti", "Irasyti", "Uzdaryti"}},
    };
    // The password panel is opened first so its fields are part of page 2's expected chain.
    form->setPasswordPanelOpen(true);
    for (const Case& c : cases) {
        form->pages()->setCurrentIndex(c.page);
        QStringList seen;
        QWidget* w = form->findChild<QWidget*>(c.chain.first());
        ASSERT_NE(w, nullptr);
        // Walks the focus chain from the first expected widget and collects each visible,
        // Tab-reachable, named widget. It stops once as many names as expected are gathered, or
        // when the chain comes back round to its start.
        for (QWidget* start = w; seen.size() < c.chain.size(); w = w->nextInFocusChain()) {
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
                seen << w->objectName();
            if (w->nextInFocusChain() == start)
                break;
        }
        EXPECT_EQ(seen, c.chain) << "page " << c.page;
    }
}

} // namespace

namespace {

// The master password beside the lock password: shown to an administrator only, and
// changed in the database through the same old / new / repeat rules.
TEST(TfmparametraiMaster, OnlyAnAdministratorSeesAndChangesTheMasterPassword)
{
    qav::test::ScratchDatabase scratch;
    auto db = scratch.openAnother();
    qav::Schema::instance().create(*db);
    qav::Dataset info(db.get(), QStringLiteral("InfoTB"));
    info.setSql(TDM::infoSql());
    ScriptedDialogs dialogs;
    // Level 2 must not see the master password panel; only level 3 also goes on to change the
    // password.
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        // The current user is global, so it is reset before each round and again after the loop so
        // no later test inherits the level.
        qav::CurrentUser() = qav::CurrentUserInfo{};
        qav::CurrentUser().accessLevel = level;
        Tfmparametrai form(info, dialogs);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.pages()->setCurrentIndex(2);
        auto* panel = form.findChild<QWidget*>(QStringLiteral("PagrindinisSlaptazodis"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->isVisible(), level == 3);
        if (level < 3)
            continue;
        if (const QString dir = qEnvironmentVariable("QAV_SCREENSHOT_DIR"); !dir.isEmpty())
            form.grab().save(dir + QStringLiteral("/parametrai-pagrindinis.png"));
        // Old, new and repeat fields are filled directly with setText rather than typed.
        form.findChild<QLineEdit*>(QStringLiteral("PagrSenas"))->setText(QStringLiteral("tykmo"));
        form.findChild<QLineEdit*>(QStringLiteral("PagrNaujas"))->setText(QStringLiteral("Naujas 1"));
        form.findChild<QLineEdit*>(QStringLiteral("PagrPakartokite"))->setText(QStringLiteral("Naujas 1"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("KeistiPagrindini")), Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Slaptažodis pakeistas.")});
        // After a successful change the old password field is cleared.
        EXPECT_TRUE(form.findChild<QLineEdit*>(QStringLiteral("PagrSenas"))->text().isEmpty());
        // The stored value is compared through PasswordHash::matches, so the test holds whether
        // the column stores a hash or other encoded form.
        EXPECT_TRUE(qav::PasswordHash::matches(db->scalar(QStringLiteral("select master_passwd from db_info")).toString(),
                                               QStringLiteral("Naujas 1")));
    }
    qav::CurrentUser() = qav::CurrentUserInfo{};
}

} // namespace
