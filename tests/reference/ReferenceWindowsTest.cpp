/*
 * Tests the client, employee and dictionary reference windows on the people fixture. Each window
 * is built on rules objects that SetUp creates and attaches. Tests act through keys or public
 * slots, then check the dialog tag, visibility, scripted messages, dataset values and stored rows.
 * Two tests have a window open a modal card and drive that card from a zero-delay timer that fires
 * inside the modal loop.
 */
#include "PeopleFixture.h"
#include "reference/ClientRules.h"
#include "reference/DictionaryRules.h"
#include "reference/EmployeeRules.h"
#include "reference/windows/TfmKita.h"
#include "reference/windows/TfmKlientai.h"
#include "reference/windows/TfmKliento_Korta.h"
#include "reference/windows/TfmSelectKlientas.h"
#include "reference/windows/Tfmdarbuotojai.h"
#include "ui/windows/TFilterGrid.h"
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

namespace {

class ReferenceWindowsDb : public people::PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        if (IsSkipped())
            return;
        // All three rules objects are built on the fixture's data module and dialogs before any of
        // them is attached.
        clients = std::make_unique<ClientRules>(*dm, dialogs);
        employees = std::make_unique<EmployeeRules>(*dm, dialogs);
        dictionaries = std::make_unique<DictionaryRules>(*dm, dialogs);
        clients->attach();
        employees->attach();
        dictionaries->attach();
    }
    void TearDown() override
    {
        // The rules objects are released before the base teardown destroys the data module they
        // were built on.
        clients.reset();
        employees.reset();
        dictionaries.reset();
        PeopleFixture::TearDown();
    }

    // Saves a picture of the window when QAV_SCREENSHOTS names a folder.
    static void shot(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QAV_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Pending paint and layout events are processed so the grab shows the current state of the
        // window.
        QApplication::processEvents();
        w.grab().save(QDir(dir).filePath(name + ".png"));
    }

    std::unique_ptr<ClientRules> clients;
    std::unique_ptr<EmployeeRules> employees;
    std::unique_ptr<DictionaryRules> dictionaries;
};

TEST_F(ReferenceWindowsDb, SelectionDialogKeysAndTake)
{
    client("Pirmas", "111");
    // A client with an empty code gives the case in which taking a row is refused.
    client("Antras", "");
    Dataset rows(&db());
    rows.setSql("select id, pavadinimas, kodas from klientai order by pavadinimas");
    rows.open();
    struct Case {
        const char* name;
        std::function<void(TfmSelectKlientas&)> act;
        int tag;
        std::vector<Msg> messages;
        bool closed;
    };
    // Each case pairs an action with the expected tag (1 for a taken row, 0 otherwise), the
    // messages shown and whether the dialog closes.
    const std::vector<Case> cases = {
        {"Enter", [](TfmSelectKlientas& d) { QTest::keyClick(&d, Qt::Key_Return); }, 1, {}, true},
        {"Escape", [](TfmSelectKlientas& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0, {}, true},
        {"take with code", [&](TfmSelectKlientas& d) { rows.locate("pavadinimas", "Pirmas"); d.take(); }, 1, {}, true},
        {"take without code",
         [&](TfmSelectKlientas& d) {
             rows.locate("pavadinimas", "Antras");
             d.take();
         },
         0, {{Kind::Plain, "Reikalinga nurodyti draudėjo kodą"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // A fresh dialog is built for each case, so a close or tag from the previous case does not
        // carry over.
        TfmSelectKlientas d(rows, *dm, dialogs);
        d.show();
        if (std::string(c.name) == "Enter")
            shot(d, "TfmSelectKlientas");
        c.act(d);
        EXPECT_EQ(d.tag(), c.tag);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(d.isVisible(), !c.closed);
        d.hide();
    }
}

TEST_F(ReferenceWindowsDb, EmployeeCardMarksPendingChangesAndNeverShowsThePassword)
{
    employees->openList(true);
    // The card edits the current row of VadybADS, so the second employee is located first.
    dm->VadybADS.locate("id", userId);
    Tfmdarb_korta card(*employees);
    card.show();
    QApplication::processEvents();
    shot(card, "Tfmdarb_korta");
    auto* password = card.findChild<QLineEdit*>("slaptazodis");
    ASSERT_TRUE(password);
    // The password field is masked and starts empty even though the row holds a hash.
    ASSERT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), "");
    EXPECT_FALSE(card.saveButton()->font().bold());
    auto* first = card.findChild<QLineEdit*>("vardas");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), "Petras");
    first->setFocus();
    // The cursor moves to the end without selecting, so the typed "as" is appended and gives
    // "Petrasas".
    first->end(false);
    QTest::keyClicks(first, "as");
    // Typing writes through to the dataset at once, and the save button turns bold.
    EXPECT_EQ(dm->VadybADS.value("vardas").toString(), "Petrasas");
    EXPECT_TRUE(card.saveButton()->font().bold());
    card.save();
    EXPECT_FALSE(card.saveButton()->font().bold());
    EXPECT_EQ(scalar("select vardas from darbuotojai where id=:id", {{"id", userId}}).toString(), "Petrasas");
    // Saving with the password field left blank keeps the stored hash unchanged.
    EXPECT_EQ(scalar("select slaptazodis from darbuotojai where id=:id", {{"id", userId}}).toString(), knownHash());
    EXPECT_TRUE(dialogs.messages.empty());
    card.pages()->setCurrentIndex(1);
    shot(card, "Tfmdarb_korta_2");
    card.pages()->setCurrentIndex(2);
    shot(card, "Tfmdarb_korta_3");
    card.hide();

    Tfmdarbuotojai list(*employees);
    list.show();
    QApplication::processEvents();
    shot(list, "Tfmdarbuotojai");
    // The list shows both fixture employees.
    EXPECT_EQ(list.grid()->model()->rowCount(), 2);
}

TEST_F(ReferenceWindowsDb, ClientCardPagesForALevelTwoUser)
{
    const qint64 other = client("Onos klientas", "123456789");
    // The card is opened as the level-2 employee on a client that the client helper assigns to the
    // administrator.
    CurrentUser().userId = int(userId);
    CurrentUser().accessLevel = 2;
    dm->OpenClientCard(other, {});
    TfmKliento_Korta card(*clients);
    card.setPartnerCaption(false);
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(card.windowTitle(), "Kliento kortelė");
    EXPECT_EQ(card.pages()->currentIndex(), 0);
    // At this level page 2 is disabled, and asking for page 1 leaves the card on page 0, while
    // page 3 can still be opened.
    EXPECT_FALSE(card.pages()->widget(2)->isEnabled());
    card.pages()->setCurrentIndex(1);
    EXPECT_EQ(card.pages()->currentIndex(), 0);
    card.pages()->setCurrentIndex(3);
    EXPECT_EQ(card.pages()->currentIndex(), 3);
    shot(card, "TfmKliento_Korta_lygis2");
    card.hide();
}

TEST_F(ReferenceWindowsDb, PartnerCardAndClientList)
{
    // partner=1 sets the client's tarpininkas column, so this client is a partner and the card
    // title below is the partner one.
    const qint64 partner = client("Tarpininkas UAB", "300000000", 1);
    const qint64 media = insert("skelbikai", {{"pavadinimas", "Laikraštis"}});
    // One contract row for this partner, which the card's TarptSutTB dataset is expected to list.
    insert("sut_su_partn", {{"pid", partner}, {"sid", media}, {"numeris", "S-1"}, {"skelbimas", 5.0}});
    dm->OpenClientCard(partner, {});
    TfmKliento_Korta card(*clients);
    card.setPartnerCaption(true);
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(card.windowTitle(), "Tarpininko kortelė");
    shot(card, "TfmKliento_Korta_1");
    for (int p : {1, 2, 3}) {
        card.pages()->setCurrentIndex(p);
        EXPECT_EQ(card.pages()->currentIndex(), p);
        shot(card, QString("TfmKliento_Korta_%1").arg(p + 1));
    }
    EXPECT_EQ(dm->TarptSutTB.recordCount(), 1);
    card.hide();

    TfmKlientai list(*clients);
    list.show();
    QApplication::processEvents();
    shot(list, "TfmKlientai");
    EXPECT_EQ(list.grid()->model()->rowCount(), 0); // partners are not clients
    TfmKlientaiKeitimas keitimas(*clients, partner, "Tarpininkas UAB");
    keitimas.show();
    shot(keitimas, "TfmKlientaiKeitimas");
}

TEST_F(ReferenceWindowsDb, ServicesAndContractsWindows)
{
    insert("skyriai", {{"Pavadinimas", "Butų nuoma"}, {"kodasie", "B01"}, {"sktipas", 0}});
    insert("valst_sventes", {{"metai", 2024}, {"menuo", 12}, {"diena", 24}, {"svente", "Kūčios"}});
    insert("skelbikai", {{"pavadinimas", "Laikraštis"}, {"iki", QDateTime(QDate(2025, 3, 31), QTime())}, {"sutartis", "S-7"}});
    TfmKita kita(*dictionaries);
    kita.show();
    QApplication::processEvents();
    for (int t = 0; t < kita.tabs()->count(); ++t) {
        kita.tabs()->setCurrentIndex(t);
        shot(kita, QString("TfmKita_%1").arg(t + 1));
    }
    kita.hide();
    TfmSutartys sut(*dm, dialogs);
    // The date range covers the inserted outlet's end date of 31 March 2025, so the search finds
    // exactly that one row. The search runs before the window is shown.
    sut.fromEdit()->setDate(QDate(2025, 3, 1));
    sut.toEdit()->setDate(QDate(2025, 3, 31));
    sut.search();
    sut.show();
    QApplication::processEvents();
    shot(sut, "TfmSutartys");
    EXPECT_EQ(sut.rows().recordCount(), 1);
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace

namespace {

// "Redaguoti" opens the card on the row's client and re-reads the caller's rows on it.
TEST_F(ReferenceWindowsDb, SelectionDialogEditsTheClientAndRereadsTheRows)
{
    // By name "Antras" comes before "Pirmas", so the located first client starts at record 1.
    client("Antras", "222");
    const qint64 first = client("Pirmas", "111");
    Dataset rows(&db());
    rows.setSql("select id, pavadinimas, kodas from klientai order by pavadinimas");
    rows.open();
    rows.locate("id", first);
    TfmSelectKlientas d(rows, *dm, dialogs);
    d.show();
    QString caption;
    // editClient opens the card modally and blocks. This timer runs inside that loop, edits the
    // client through KlientaiTB, saves and closes the card with Escape.
    QTimer::singleShot(0, [&] {
        auto* card = qobject_cast<TfmKliento_Korta*>(QApplication::activeModalWidget());
        ASSERT_TRUE(card);
        caption = card->windowTitle();
        Dataset& k = dm->KlientaiTB;
        k.edit();
        k.setValue("pavadinimas", "A pirmas");
        k.setValue("asmuo", "Jonas");
        card->save();
        QTest::keyClick(card, Qt::Key_Escape);
    });
    d.editClient();
    EXPECT_EQ(caption, "Kliento kortelė");
    EXPECT_TRUE(dialogs.messages.empty());
    // The dialog re-reads its rows and stays on the same id. The new name "A pirmas" now sorts
    // first, so the record number moves from 1 to 0.
    EXPECT_EQ(rows.value("id").toLongLong(), first);
    EXPECT_EQ(rows.value("pavadinimas").toString(), "A pirmas");
    EXPECT_EQ(rows.recNo(), 0); // re-read in the new order
    // Editing does not take a row, so the tag stays 0 and the dialog stays open.
    EXPECT_EQ(d.tag(), 0);
    EXPECT_TRUE(d.isVisible());
}

} // namespace
