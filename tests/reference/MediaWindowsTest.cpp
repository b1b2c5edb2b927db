/*
 * Drives the media reference windows through their widgets against a database fixture, checking
 * titles, grid headers, bold rows, enabled state and what edits write to the tables. Each test
 * builds a window on the fixture's shared rules object or data module. It works the window with
 * QTest keys or direct slot calls, then compares model data with SQL results. Confirmation answers
 * are queued on the scripted dialogs object before the action that asks, and the asked texts are
 * read back afterwards. The headers and shot helpers are shared by the tests.
 */
#include "MediaFixture.h"
#include "app/windows/TMainForm.h"
#include <QApplication>
#include <QTimer>
#include "reference/TariffPickers.h"
#include "reference/TariffRules.h"
#include "reference/windows/MediaGrid.h"
#include "reference/windows/TfmIkainiai.h"
#include "reference/windows/TfmIkainiaiSmulkiau.h"
#include "reference/windows/TfmMedia.h"
#include "reference/windows/TfmMediaList.h"
#include "reference/windows/TfmNeskselect.h"
#include "reference/windows/TfmPaslaugosSelect.h"
#include "reference/windows/TfmSkelbikai.h"
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace qav::test::mediafx {
namespace {

// Screenshots go to $QAV_SHOTS when it is set (for looking at the windows).
void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QAV_SHOTS");
    if (dir.isEmpty())
        return;
    // mkpath creates every missing folder level and succeeds if the folder already exists.
    QDir().mkpath(dir);
    // The window is shown and the event loop runs briefly before grab, so the image has a
    // laid-out, painted widget rather than an unsized one.
    w->show();
    QTest::qWait(30);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Reads the horizontal header text of each model column in order, so one assertion can compare the
// whole column list; a model with no columns gives an empty list.
QStringList headers(MediaGrid* g)
{
    QStringList h;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        h << g->model()->headerData(c, Qt::Horizontal).toString();
    return h;
}

// An empty subclass that gives these tests their own suite name while reusing the fixture's setup
// unchanged.
class MediaWindowsDb : public MediaFixture {};

TEST_F(MediaWindowsDb, MediaListShowsTheDefaultOutletInBoldAndItsContracts)
{
    // The added outlet is flagged as default, and the list is reopened so it is read together with
    // the fixture's outlet, two rows in all.
    insert("skelbikai", {{"pavadinimas", "Bangos"}, {"default_media", 1}});
    rules->reopenForMediaList();
    TfmMediaList w(*rules);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Media sąrašas"));
    EXPECT_EQ(headers(w.outletGrid()), QStringList({"Pavadinimas", "Užsak. Nr."}));
    EXPECT_EQ(headers(w.contractGrid()), QStringList({"Data", "Sutartis", "Nuo", "Iki", "id"}));
    QAbstractItemModel* m = w.outletGrid()->model();
    ASSERT_EQ(m->rowCount(), 2);
    // By name order "Bangos" comes before the fixture's "Laikraštis", so row 0 is the new default
    // outlet and is the only bold row.
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("Bangos"));
    EXPECT_TRUE(m->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(m->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
    // the contract list follows the outlet chosen in the grid
    w.outletGrid()->setCurrentIndex(m->index(1, 0));
    EXPECT_EQ(dm().SkelbikasTB.asInt64(QStringLiteral("id")), outletId);
    EXPECT_EQ(w.contractGrid()->model()->rowCount(), 2);
    EXPECT_EQ(w.contractGrid()->model()->index(0, 1).data().toString(), QStringLiteral("X"));
    shot(&w, QStringLiteral("media_list"));
    // makeDefault moves the bold marking to the current row and stores its id as the user's
    // default media.
    w.makeDefault();
    EXPECT_TRUE(m->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(CurrentUser().defaultMediaId, int(outletId));
}

TEST_F(MediaWindowsDb, MediaCardOpensOnItsFirstPagesAndAsksOnClosing)
{
    TfmMedia card(*rules);
    card.show();
    EXPECT_EQ(card.windowTitle(), QStringLiteral("Media kortelė"));
    EXPECT_EQ(card.pages()->tabText(0), QStringLiteral("Bendra informacija"));
    EXPECT_EQ(card.pages()->tabText(1), QStringLiteral("Kita"));
    EXPECT_EQ(card.addressPages()->tabText(1), QStringLiteral("Adresas korespondencijai"));
    EXPECT_EQ(card.pages()->currentIndex(), 0);
    auto* name = card.findChild<QLineEdit*>(QStringLiteral("pavadinimas"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Laikraštis"));
    shot(&card, QStringLiteral("media_card_general"));
    card.pages()->setCurrentIndex(1);
    shot(&card, QStringLiteral("media_card_other"));

    // The save button's bold font is the pending-changes signal: plain after opening, bold once a
    // key is typed into the name.
    EXPECT_FALSE(card.saveButton()->font().bold());
    QTest::keyClicks(name, QStringLiteral(" 2"));
    EXPECT_TRUE(card.saveButton()->font().bold());
    // The Yes answer must be queued before Escape, because closing asks at once whether to save;
    // Yes writes "Laikraštis 2" to the table.
    dialogs.answerConfirm(true);
    QTest::keyClick(&card, Qt::Key_Escape);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Ar išsaugoti pakeitimus?")});
    EXPECT_EQ(db().scalar(QStringLiteral("select pavadinimas from skelbikai where id=:id"), {{QStringLiteral("id"), outletId}}).toString(),
              QStringLiteral("Laikraštis 2"));
}

TEST_F(MediaWindowsDb, TariffsWindowPagesDiscountGridsAndWidths)
{
    TfmIkainiai w(*rules, rules->editContract());
    w.show();
    // The title carries the name of the contract's outlet.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Įkainių aprašymas - Laikraštis"));
    QStringList tabs;
    for (int i = 0; i < w.pages()->count(); ++i)
        tabs << w.pages()->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Bendra dalis", "Skelbimai", "Reklama", "Tekstinė reklama", "Papildomos paslaugos"}));
    EXPECT_EQ(headers(w.adGrid()), QStringList({"Rubrika", "Žodžių/simb. kiekis", "Kaina", "Už papild.", "Kaina šešt.",
                                                "Už papild. šešt.", "Skelb. kodas"}));
    // "Automobiliai" has breakdown rows
    EXPECT_TRUE(w.adGrid()->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    // Row 1 has no breakdown rows, so it stays in the normal font.
    EXPECT_FALSE(w.adGrid()->model()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());

    const QStringList names{"general", "ads", "advertising", "text", "services"};
    for (int i = 0; i < w.pages()->count(); ++i) {
        w.pages()->setCurrentIndex(i);
        // Pages 1 to 3 each hold a sub-tab widget; subPages is indexed from 0, so page i maps to
        // subPages()[i - 1], and each is expected to open on its first sub-page.
        if (i >= 1 && i <= 3) {
            QTabWidget* sub = w.subPages()[i - 1];
            EXPECT_EQ(sub->currentIndex(), 0);
            for (int s = 0; s < sub->count(); ++s) {
                sub->setCurrentIndex(s);
                shot(&w, QStringLiteral("tariffs_%1_%2").arg(names[i]).arg(s));
            }
        } else {
            shot(&w, QStringLiteral("tariffs_%1").arg(names[i]));
        }
        // One widths group is reparented into whichever of pages 2 and 3 is current, so the page
        // shown decides which one owns it.
        if (i == 2 || i == 3) { // the widths follow the advertising tab shown
            EXPECT_TRUE(w.pages()->widget(i)->isAncestorOf(w.widthsGroup()));
        }
    }
    // renuoltipas 1 in the fixture: the count grid is enabled, the amount grid not
    auto grids = w.findChildren<MediaGrid*>();
    // Grids are found by the identity of the dataset they show. The bool results add as 0 or 1, so
    // exactly one enabled count grid and one disabled amount grid are expected.
    int enabledCount = 0, disabled = 0;
    for (MediaGrid* g : grids) {
        if (&g->dataset() == &dm().ReNuolaidosTB2)
            enabledCount += g->isEnabled();
        if (&g->dataset() == &dm().ReNuolaidosTB)
            disabled += !g->isEnabled();
    }
    EXPECT_EQ(enabledCount, 1);
    EXPECT_EQ(disabled, 1);
}

TEST_F(MediaWindowsDb, GridsEditAddAndRemoveRows)
{
    TfmIkainiai w(*rules, rules->editContract());
    w.show();
    // a price typed in the Lithuanian format
    QAbstractItemModel* ads = w.adGrid()->model();
    // Row 1 is the flats row. The comma decimal "7,5" is parsed and written to the table at once
    // as 7.5.
    ASSERT_TRUE(ads->setData(ads->index(1, 2), QStringLiteral("7,5")));
    EXPECT_EQ(db().scalar(QStringLiteral("select kaina from skikainiai where id=:id"), {{QStringLiteral("id"), flatsId}}).toDouble(), 7.5);
    // Text that is not a number is refused and an error naming the text is shown; the message list
    // is cleared afterwards so later checks start empty.
    EXPECT_FALSE(ads->setData(ads->index(1, 2), QStringLiteral("7.5x")));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("'7.5x' nėra skaičius.")});
    dialogs.clear();

    // a width: Insert adds a saved row of this contract, Ctrl+Del removes it after asking
    w.pages()->setCurrentIndex(2);
    MediaGrid* widths = nullptr;
    for (MediaGrid* g : w.findChildren<MediaGrid*>())
        if (&g->dataset() == &dm().IkainiaiPlociaiTB)
            widths = g;
    ASSERT_NE(widths, nullptr);
    widths->setFocus();
    // Insert appends a row and saves it straight away: the contract's width rows go from 2 to 3 in
    // both the grid and the table.
    QTest::keyClick(widths, Qt::Key_Insert);
    EXPECT_EQ(widths->model()->rowCount(), 3);
    EXPECT_EQ(count(QStringLiteral("ikainiai_plociai"), QStringLiteral("pid=:c"), {{QStringLiteral("c"), contractId}}), 3);
    // Two answers are queued for the two Ctrl+Del presses. The first is No and keeps the row; the
    // second is Yes and deletes it, leaving 2.
    dialogs.answerConfirm(false).answerConfirm(true);
    QTest::keyClick(widths, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(widths->model()->rowCount(), 3);
    QTest::keyClick(widths, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(widths->model()->rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("ikainiai_plociai"), QStringLiteral("pid=:c"), {{QStringLiteral("c"), contractId}}), 2);
    EXPECT_EQ(dialogs.texts(), QStringList({"Ar tikrai ištrinti?", "Ar tikrai ištrinti?"}));

    // a contract field typed and kept on closing
    auto* commission = w.findChild<QLineEdit*>(QStringLiteral("komisas3"));
    ASSERT_NE(commission, nullptr);
    // The old value is selected first so the typed "12,5" replaces it instead of being appended.
    commission->selectAll();
    QTest::keyClicks(commission, QStringLiteral("12,5"));
    dialogs.clear();
    dialogs.answerConfirm(true);
    // reject goes through the same closing check as Escape, so the save question is asked and the
    // Yes answer stores 12.5.
    w.reject();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Ar išsaugoti pakeitimus?")});
    EXPECT_EQ(db().scalar(QStringLiteral("select komisas3 from sutartis where id=:id"), {{QStringLiteral("id"), contractId}}).toDouble(), 12.5);
}

TEST_F(MediaWindowsDb, MainMenuOpensTheMediaListAndTheRubricsWindow)
{
    rules.reset(); // the main window's entry attaches rules of its own
    TMainForm form(dm(), dialogs);
    // The access level is raised before any menu entry is triggered.
    CurrentUser().accessLevel = 3;
    struct Case {
        MenuEntry entry;
        QString title;
    };
    for (const Case& c : {Case{MenuEntry::Media, QStringLiteral("Media sąrašas")}, Case{MenuEntry::MediaOld, QStringLiteral("Rubrikos")}}) {
        QString seen;
        int outlets = -1;
        // trigger opens a modal dialog and blocks until it closes. This zero-delay timer runs
        // inside that modal loop, reads the title and first grid's row count, then rejects the
        // dialog to give control back.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                seen = w->windowTitle();
                if (auto* grid = w->findChild<MediaGrid*>())
                    outlets = grid->model()->rowCount();
                shot(w, QStringLiteral("menu_") + QString::number(int(c.entry)));
                static_cast<QDialog*>(w)->reject();
            }
        });
        form.trigger(c.entry);
        EXPECT_EQ(seen, c.title);
        // On failure, the shown texts are printed joined by '|'.
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'|').toStdString();
        if (c.entry == MenuEntry::Media) {
            // This test adds no outlets, so the media list is expected to hold only the fixture's
            // one outlet.
            EXPECT_EQ(outlets, 1);
        }
    }
    // afterwards the shared outlet list is the whole list again
    EXPECT_EQ(dm().SkelbikasTB.sql(), "select * from skelbikai order by " + dm().db().dialect().orderText("pavadinimas"));
}

TEST_F(MediaWindowsDb, PickersAndBreakdownWindows)
{
    {
        RubricPicker picker(dm(), RubricPicker::Kind::Ads);
        // The picker is opened before the window is built on it, so the window starts on its
        // filled list.
        picker.open();
        TfmPaslaugosSelect w(picker, dialogs);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Paslaugų parinkimas"));
        EXPECT_EQ(w.grid()->model()->rowCount(), 1);
        shot(&w, QStringLiteral("picker_rubrics"));
        // The only listed rubric is moved onto the contract, which empties the list.
        w.add();
        EXPECT_EQ(w.grid()->model()->rowCount(), 0);
    }
    {
        WordPicker picker(dm());
        picker.open();
        TfmNeskselect w(picker, dialogs);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Neskaičiuojami žodžiai"));
        EXPECT_EQ(headers(w.grid()), QStringList{QStringLiteral("Pavadinimas")});
        shot(&w, QStringLiteral("picker_words"));
        // Adding every word also closes the window.
        w.addAll();
        EXPECT_FALSE(w.isVisible());
    }
    {
        // The tariff datasets are opened and the cars row made current, so the breakdown window is
        // titled after that rubric and shows its two detail rows.
        rules->openTariffs();
        TariffRules tariffs(dm(), dialogs);
        ASSERT_TRUE(dm().SkikainTB.locate(QStringLiteral("id"), carsId));
        TfmIkainiaiSmulkiau w(tariffs, dm().Skirstymas_smulkiauTB, dialogs, tariffs.openBreakdown());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Automobiliai - ..."));
        EXPECT_EQ(headers(w.grid()), QStringList{QStringLiteral("Detalizavimas")});
        EXPECT_EQ(w.grid()->model()->rowCount(), 2);
        shot(&w, QStringLiteral("breakdown"));
    }
    // None of the three windows showed a message.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MediaWindowsDb, LegacyWindowListsTheOutletsOfTheCurrentGroup)
{
    const qint64 g = insert("skelbiku_grupes", {{"pavadinimas", "Spauda"}});
    // The outlet is put in the new group. The grid below expects only this outlet, so the fixture
    // outlet is not listed under this group.
    insert("skelbikai", {{"pavadinimas", "Rytas"}, {"grupesid", g}, {"numeris", 4}});
    dm().SKgrupeTB.open();
    TfmSkelbikai w(*rules);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Rubrikos"));
    EXPECT_EQ(headers(w.groupGrid()), QStringList{QStringLiteral("Reklamos skelbėjų grupė")});
    EXPECT_EQ(headers(w.outletGrid()), QStringList({"Media pavadinimas", "Užs. Nr."}));
    ASSERT_EQ(w.outletGrid()->model()->rowCount(), 1);
    EXPECT_EQ(w.outletGrid()->model()->index(0, 0).data().toString(), QStringLiteral("Rytas"));
    QStringList actions;
    for (QAction* a : w.outletActions())
        actions << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    EXPECT_EQ(actions, QStringList({"Kopijuoti rubrikas", "Įterpti rubrikas (off)", "Įterpti rubrikas su tarifais (off)",
                                    "Kopijuoti įkainius (off)", "Įterpti įkainius (off)"}));
    // Once rubrics are copied, the action that inserts them (index 1) becomes enabled.
    w.copyRubrics();
    EXPECT_TRUE(w.outletActions()[1]->isEnabled());
    shot(&w, QStringLiteral("legacy"));
}

} // namespace
} // namespace qav::test::mediafx
