/*
 * Drives the main window, the login dialog and the start-up sequence through real Qt widgets, with
 * a ScriptedDialogs recorder in place of message boxes. The MainWindow fixture tests TMainForm's
 * menus, tool bar, access-level checks and MDI child windows using a fresh TDM and an empty
 * current user. The DataModuleTest-based fixtures need a database: they return early from SetUp
 * when the base skips, and otherwise seed db_info or CurrentUser first. Entries that open a window
 * stay disabled until setHandler installs their handler, so each test installs handlers before
 * triggering actions.
 */
#include "app/MenuAccess.h"
#include "app/Passwords.h"
#include "app/windows/ApplicationSetup.h"
#include "app/windows/TMainForm.h"
#include "app/windows/TfmLogin.h"
#include "app/windows/TfmSplash.h"
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>

namespace qav::test {

namespace {

using Kind = Dialogs::Kind;

// Sends only a key press, synchronously, carrying "\r" as its text. The tests check the dialog's
// reaction right after the call, relying on it having happened before sendEvent returns.
void pressEnter(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
}

// CurrentUser is reset on both sides of each test because several tests here set the access level
// on that shared object.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { CurrentUser() = CurrentUserInfo{}; }
    void TearDown() override { CurrentUser() = CurrentUserInfo{}; }
    TDM m_dm;
    ScriptedDialogs m_dialogs;
};

TEST_F(MainWindow, MenusEntriesShortcutsAndHiddenEntries)
{
    TMainForm form(m_dm, m_dialogs);
    QStringList menus;
    // Top-level captions in menu-bar order, with accelerator ampersands included, because text()
    // returns them as set.
    for (QAction* a : form.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"Darbas", "Ataskaitos", "Žinynai", "&Redagavimas", "&Langai", "&Servisas"}));

    // Hidden entries are skipped here, so only the four visible service entries are expected.
    QStringList servisas;
    for (QAction* a : form.menu(QStringLiteral("&Servisas"))->actions())
        if (a->isVisible())
            servisas << a->text();
    EXPECT_EQ(servisas, (QStringList{"&Apie ...", "Parametrai", "Atnaujinti programą", "Pagalba"}));

    // Each listed entry must carry exactly this shortcut, compared as a QKeySequence built from
    // portable text. The entries in the next loop must exist but stay invisible.
    const std::pair<MenuEntry, const char*> shortcuts[] = {
        {MenuEntry::NewOrder, "Ctrl+N"}, {MenuEntry::Orders, "F2"}, {MenuEntry::Payments, "F3"},
        {MenuEntry::Execution, "F4"}, {MenuEntry::Parameters, "F1"}, {MenuEntry::Copy, "Ctrl+C"}};
    for (const auto& [e, key] : shortcuts)
        EXPECT_EQ(form.action(e)->shortcut(), QKeySequence(QString::fromLatin1(key))) << key;
    for (MenuEntry hidden : {MenuEntry::Statistics, MenuEntry::InvoiceHistory, MenuEntry::MediaOld, MenuEntry::Recovery,
                             MenuEntry::DebtCorrections})
        EXPECT_FALSE(form.action(hidden)->isVisible()) << form.action(hidden)->text().toStdString();
}

TEST_F(MainWindow, EveryEntryWithItsCaptionShortcutAndVisibility)
{
    TMainForm form(m_dm, m_dialogs);
    struct Entry {
        const char* menu;
        const char* caption;
        const char* shortcut;
        bool hidden;
    };
    const Entry expected[] = {
        {"Darbas", "Naujas užsakymas", "Ctrl+N", false},
        {"Darbas", "Baigti", "", false},
        {"Ataskaitos", "Užsakymai", "F2", false},
        {"Ataskaitos", "Įmokos, sąskaitos", "F3", false},
        {"Ataskaitos", "Užsakymų vykdymas", "F4", false},
        {"Ataskaitos", "Statistika", "", true},
        {"Ataskaitos", "Sąskaitų istorija", "", true},
        {"Ataskaitos", "Sutartys su Media", "", false},
        {"Žinynai", "Darbuotojai", "", false},
        {"Žinynai", "Media_senas", "", true},
        {"Žinynai", "Media ", "", false},
        {"Žinynai", "Klientai", "", false},
        {"Žinynai", "Kita informacija", "", false},
        {"&Redagavimas", "Iškirpti", "Ctrl+X", false},
        {"&Redagavimas", "Kopijuoti", "Ctrl+C", false},
        {"&Redagavimas", "Įklijuoti", "Ctrl+V", false},
        {"&Langai", "&Kaskadomis", "", false},
        {"&Langai", "Išdėstyti horizontaliai", "", false},
        {"&Langai", "Išdėstyti vertikaliai", "", false},
        {"&Langai", "Visus sumažinti", "", false},
        {"&Langai", "Sutvarkyti", "", false},
        {"&Servisas", "&Apie ...", "", false},
        {"&Servisas", "Parametrai", "F1", false},
        {"&Servisas", "Recovery", "", true},
        {"&Servisas", "Skolu padengimas", "", true},
        {"&Servisas", "Atnaujinti programą", "", false},
        {"&Servisas", "Pagalba", "", false},
    };
    // Both sides become tuples of menu caption, entry caption, shortcut text and hidden flag. One
    // vector comparison then also catches missing, extra or reordered entries, and an entry
    // without a shortcut compares as the empty string.
    std::vector<std::tuple<QString, QString, QString, bool>> want, got;
    for (const Entry& e : expected)
        want.emplace_back(QString::fromUtf8(e.menu), QString::fromUtf8(e.caption), QString::fromLatin1(e.shortcut), e.hidden);
    // Separators are skipped, so the table lists only real entries. Hidden entries are still
    // returned by actions() and appear with their flag set.
    for (QAction* m : form.menuBar()->actions())
        for (QAction* a : m->menu()->actions())
            if (!a->isSeparator())
                got.emplace_back(m->text(), a->text(), a->shortcut().toString(), !a->isVisible());
    EXPECT_EQ(got, want);
}

TEST(Application, WindowTitlesAreShownAsSet)
{
    // The names are saved before setUpApplication and put back at the end, so later tests keep the
    // organization and application names they had.
    const QString organization = QCoreApplication::organizationName(), name = QCoreApplication::applicationName();
    setUpApplication();
    // a display name of its own would be appended to every window title by the platform
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // setUpApplication is expected to switch the default locale to Lithuanian, keep the
    // application running when its last window closes, and set a window icon.
    EXPECT_EQ(QLocale().language(), QLocale::Lithuanian);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    // Qt's own texts in Lithuanian, those Debian's translation lacks included
    const struct {
        // Each entry pairs a translation context and source text with the Lithuanian text the
        // installed translators must return.
        const char *context, *source, *text;
    } texts[] = {
        {"QPlatformTheme", "Cancel", "Atšaukti"},
        {"QPlatformTheme", "&Yes", "&Taip"},
        {"QAbstractFileIconProvider", "Folder", "Aplankas"},
        {"QFileDialog", "Look in:", "Vieta:"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(QCoreApplication::translate(t.context, t.source), QString::fromUtf8(t.text)) << t.source;
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(name);
}

TEST_F(MainWindow, ToolBarOrderAndHints)
{
    TMainForm form(m_dm, m_dialogs);
    // The tool bar is looked up by its object name. Only actions with both a tool tip and text are
    // collected, and their status tips are compared in tool-bar order.
    auto* bar = form.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    QStringList hints;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && !a->toolTip().isEmpty() && a->text() != QString())
            hints << a->statusTip();
    EXPECT_EQ(hints, (QStringList{"Naujas užsakymas", "Iškirpti", "Kopijuoti", "Įklijuoti", "Kaskadomis",
                                  "Išdėstyti horizontaliai", "Išdėstyti vertikaliai", "Darbuotojai", "Media",
                                  "Klientai", "Užsakymai", "Užsakymų vykdymas",
                                  "Čia laikomi bendrai naudojamų dokumentų šablonai", "Pagalba"}));
    form.resize(2000, 600); // wide enough that nothing overflows
    form.show();
    // Activating the layout makes the tool bar place its items now, so visibility reflects the
    // current size before it is checked.
    bar->layout()->activate();
    EXPECT_FALSE(form.progressBar()->isVisible()) << "shown only during a program update";
    // The progress bar appears only after setProgressVisible(true), and the layout is activated
    // again before the check.
    form.setProgressVisible(true);
    bar->layout()->activate();
    EXPECT_TRUE(form.progressBar()->isVisible());
}

TEST_F(MainWindow, LevelRulesAndRefusals)
{
    TMainForm form(m_dm, m_dialogs);
    MenuEntry opened{};
    bool any = false;
    // Every entry known to MenuAccess gets a handler that records which entry ran, so a refused
    // trigger shows up as any staying false.
    for (const MenuItemDef& d : MenuAccess::items()) {
        const MenuEntry e = d.entry;
        // e is captured by value because the handler outlives this loop iteration; opened and any
        // are captured by reference and read after each trigger.
        form.setHandler(e, [&, e] {
            opened = e;
            any = true;
        });
    }
    // The two refusal texts differ: most entries warn with the first, while program update informs
    // with the second, which has a CR LF line break.
    const QString refusal = QStringLiteral("Jūsų turimų teisių nepakanka informacijos peržiūrai.");
    const QString updateRefusal = QStringLiteral("Jūsų turimas lygis neleidžia prieiti prie pasirinktos informacijos.\r\nKreipkitės į vadovą.");
    struct Case {
        MenuEntry entry;
        int level;
        bool opens;
        Kind kind;
        QString message;
    };
    // Thresholds from the table: clients need level 3, program update 2 and execution 1, and
    // parameters is refused at 2 but opens at 10. New order, orders, documents, help and even the
    // hidden MediaOld open at level 0.
    const Case cases[] = {
        {MenuEntry::Clients, 2, false, Kind::Warning, refusal},
        {MenuEntry::Clients, 3, true},
        {MenuEntry::ProgramUpdate, 1, false, Kind::Info, updateRefusal},
        {MenuEntry::ProgramUpdate, 2, true},
        {MenuEntry::NewOrder, 0, true},
        {MenuEntry::Orders, 0, true},
        {MenuEntry::CompanyDocuments, 0, true},
        {MenuEntry::Help, 0, true},
        {MenuEntry::Execution, 0, false, Kind::Warning, refusal},
        {MenuEntry::Execution, 1, true},
        {MenuEntry::Payments, 2, false, Kind::Warning, refusal},
        {MenuEntry::Statistics, 2, false, Kind::Warning, refusal},
        {MenuEntry::InvoiceHistory, 2, false, Kind::Warning, refusal},
        {MenuEntry::MediaContracts, 2, false, Kind::Warning, refusal},
        {MenuEntry::Employees, 2, false, Kind::Warning, refusal},
        {MenuEntry::Media, 2, false, Kind::Warning, refusal},
        {MenuEntry::OtherInfo, 2, false, Kind::Warning, refusal},
        {MenuEntry::Parameters, 2, false, Kind::Warning, refusal},
        {MenuEntry::Parameters, 10, true},
        {MenuEntry::MediaOld, 0, true},
    };
    for (const Case& c : cases) {
        // Each case is tried through the menu action and then through the tool-bar action, so both
        // paths must apply the same level rule.
        for (bool toolButton : {false, true}) {
            QAction* a = toolButton ? form.toolAction(c.entry) : form.action(c.entry);
            if (!a)
                continue; // not on the tool bar
            SCOPED_TRACE(a->text().toStdString() + " at level " + std::to_string(c.level));
            // The level is read when the action fires, so setting it just before the trigger is
            // enough.
            CurrentUser().accessLevel = c.level;
            m_dialogs.clear();
            // Reset for each attempt, since a refused trigger must leave it false.
            any = false;
            a->trigger();
            EXPECT_EQ(any, c.opens);
            if (c.opens) {
                EXPECT_EQ(opened, c.entry);
                EXPECT_TRUE(m_dialogs.messages.empty());
            } else {
                EXPECT_EQ(m_dialogs.messages, (std::vector<ScriptedDialogs::Message>{{c.kind, c.message}}));
            }
        }
    }
}

TEST_F(MainWindow, EntriesWithoutTheirWindowAreDisabled)
{
    TMainForm form(m_dm, m_dialogs);
    // An entry that opens a window is disabled on both the menu and the tool bar until a handler
    // exists, while About works without one. A single setHandler call enables both actions.
    EXPECT_FALSE(form.action(MenuEntry::NewOrder)->isEnabled());
    EXPECT_FALSE(form.toolAction(MenuEntry::NewOrder)->isEnabled());
    EXPECT_TRUE(form.action(MenuEntry::About)->isEnabled());
    form.setHandler(MenuEntry::NewOrder, [] {});
    EXPECT_TRUE(form.action(MenuEntry::NewOrder)->isEnabled());
    EXPECT_TRUE(form.toolAction(MenuEntry::NewOrder)->isEnabled());
}

TEST_F(MainWindow, SingleInstanceAndSideBySideChildWindows)
{
    TMainForm form(m_dm, m_dialogs);
    // Level 3 lets payments past its level check, which level 2 would refuse.
    CurrentUser().accessLevel = 3;
    // Each handler call creates a new widget and hands it to addChild. A MenuEntry key makes that
    // window single-instance, and std::nullopt allows any number.
    auto child = [&](const char* title, std::optional<MenuEntry> single) {
        auto* w = new QWidget;
        w->setWindowTitle(QString::fromUtf8(title));
        form.addChild(w, single);
    };
    form.setHandler(MenuEntry::Orders, [&] { child("Užsakymai", MenuEntry::Orders); });
    form.setHandler(MenuEntry::Payments, [&] { child("Įmokos", std::nullopt); });

    // Only the first trigger opens a window. After it, both the menu and tool-bar actions for
    // orders are disabled, so the later triggers add nothing.
    form.action(MenuEntry::Orders)->trigger();
    form.action(MenuEntry::Orders)->trigger();
    form.toolAction(MenuEntry::Orders)->trigger();
    ASSERT_EQ(form.mdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(form.action(MenuEntry::Orders)->isEnabled());
    EXPECT_FALSE(form.toolAction(MenuEntry::Orders)->isEnabled());

    // Payments has no single-instance key, so two triggers add two windows and the entry stays
    // enabled, giving three windows in all.
    form.action(MenuEntry::Payments)->trigger();
    form.action(MenuEntry::Payments)->trigger();
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 3);
    EXPECT_TRUE(form.action(MenuEntry::Payments)->isEnabled());

    QMenu* windows = form.menu(QStringLiteral("&Langai"));
    // aboutToShow is emitted by hand so the window list in this menu is filled. Its checkable
    // entries are numbered in subwindow order; for example, the two payment windows become "&2"
    // and "&3".
    emit windows->aboutToShow();
    QStringList listed;
    for (QAction* a : windows->actions())
        if (a->isCheckable())
            listed << a->text();
    EXPECT_EQ(listed, (QStringList{"&1 Užsakymai", "&2 Įmokos", "&3 Įmokos"}));

    // Closing the orders frame takes effect once its deferred deletion runs, and that re-enables
    // both orders actions. Reopening appends the new window at the end of the list, keeping the
    // count at three.
    form.mdiArea()->subWindowList().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.action(MenuEntry::Orders)->isEnabled());
    EXPECT_TRUE(form.toolAction(MenuEntry::Orders)->isEnabled());
    form.action(MenuEntry::Orders)->trigger();
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 3);

    // closed by its own button ("Uždaryti"): the frame goes too, the entry comes back
    QMdiSubWindow* orders = form.mdiArea()->subWindowList().last();
    ASSERT_EQ(orders->widget()->windowTitle(), QStringLiteral("Užsakymai"));
    orders->widget()->close();
    // Several passes let deletions posted while earlier events are handled run as well, before the
    // count is checked.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 2);
    EXPECT_TRUE(form.action(MenuEntry::Orders)->isEnabled());
}

// ---- login dialog ----

class LoginDialogDb : public DataModuleTest {
protected:
    // Returns early when the base class skipped the test, so no database is touched. Otherwise it
    // sets the company name in db_info and stores "Administratorius" as the remembered login name.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("UPDATE db_info SET pavadinimas='UAB Šviesa'"));
        Settings::write(QStringLiteral("Login"), QStringLiteral("Vardas"), QStringLiteral("Administratorius"));
    }
    // Removes the remembered name, including the one the cancel test writes, before the base tears
    // down.
    void TearDown() override
    {
        Settings::remove(QStringLiteral("Login"), QStringLiteral("Vardas"));
        DataModuleTest::TearDown();
    }
    ScriptedDialogs m_dialogs;
};

TEST_F(LoginDialogDb, FirstStartLogsInTheAdministratorWithEnter)
{
    TfmLogin login(*m_dm, m_dialogs);
    // Constructing the dialog is what seeds the empty employee table with the first administrator.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM darbuotojai")).toInt(), 1) << "created when the dialog is";
    login.show();
    // The dialog is made active and events are processed so that its initial focus is settled
    // before it is checked. With a remembered name, focus starts in the password field.
    QApplication::setActiveWindow(&login);
    QCoreApplication::processEvents();
    EXPECT_EQ(login.findChild<QLabel*>(QStringLiteral("company"))->text(), QStringLiteral("UAB Šviesa"));
    EXPECT_EQ(login.nameEdit()->text(), QStringLiteral("Administratorius")) << "remembered name";
    EXPECT_EQ(QApplication::focusWidget(), login.passwordEdit());

    // an empty password keeps the dialog open and the focus in the password
    pressEnter(login.passwordEdit());
    EXPECT_EQ(m_dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Warning, QStringLiteral("Įrašykite prisijungimo slaptažodį.")}}));
    EXPECT_TRUE(login.isVisible());

    login.nameEdit()->setText(QStringLiteral("Jonas"));
    login.passwordEdit()->setText(QStringLiteral("quin"));
    // A wrong name with the default password is refused with an error; the dialog stays open and
    // tag stays 0.
    pressEnter(login.passwordEdit());
    // texts(Kind::Error) returns only error messages, so the earlier warning, which is still
    // recorded, does not affect this check.
    EXPECT_EQ(m_dialogs.texts(Kind::Error), QStringList{QStringLiteral("Neteisingas prisijungimo vardas arba slaptažodis.")});
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.tag(), 0);

    login.nameEdit()->setText(QStringLiteral("Administratorius"));
    // Enter in the name field also submits, using the password typed earlier. The successful login
    // sets tag to 2 and accepts the dialog.
    pressEnter(login.nameEdit());
    EXPECT_EQ(login.tag(), 2);
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUser().fullName, QStringLiteral("Admin Administratorius"));
}

TEST_F(LoginDialogDb, ACompanyNameOnTwoLinesGetsItsHeightAndTheFieldsKeepTheirs)
{
    TfmLogin shortName(*m_dm, m_dialogs);
    shortName.show();
    QCoreApplication::processEvents();
    // The height with the short name serves as the one-line reference.
    const int oneLine = shortName.height();

    db().exec(QStringLiteral("UPDATE db_info SET pavadinimas = :p"),
              {{"p", QStringLiteral("UAB „Šviesų ir garsų reklamos agentūra“ Vilniaus, Kauno ir Klaipėdos skyriai")}});
    TfmLogin login(*m_dm, m_dialogs);
    login.show();
    QCoreApplication::processEvents();
    auto* company = login.findChild<QLabel*>(QStringLiteral("company"));
    ASSERT_TRUE(company->isVisible());
    EXPECT_GE(company->height(), company->heightForWidth(company->width())) << "no line of the name is cut";
    // Wrapping is checked as needing more than one and a half line heights at the label's width,
    // and the label must be at least that tall so no line is cut.
    EXPECT_GT(company->heightForWidth(company->width()), company->fontMetrics().height() * 3 / 2) << "the name wraps";
    EXPECT_GE(login.nameEdit()->height(), login.nameEdit()->sizeHint().height()) << "the fields are not squeezed";
    EXPECT_GE(login.passwordEdit()->height(), login.passwordEdit()->sizeHint().height());
    EXPECT_GT(login.height(), oneLine) << "the dialog grew for the second line";
}

TEST_F(LoginDialogDb, CancelAndCloseButtonEndWithTagZero)
{
    // Both ways of leaving are tried on a fresh dialog. Each ends with tag 0, hides the dialog and
    // still saves the typed name as the remembered login, without recording any message.
    for (bool viaCloseButton : {false, true}) {
        TfmLogin login(*m_dm, m_dialogs);
        login.show();
        login.nameEdit()->setText(QStringLiteral("Kitas"));
        if (viaCloseButton)
            login.close();
        else
            login.cancelButton()->click();
        EXPECT_EQ(login.tag(), 0);
        EXPECT_FALSE(login.isVisible());
        EXPECT_EQ(Settings::read(QStringLiteral("Login"), QStringLiteral("Vardas")), QStringLiteral("Kitas"));
    }
    EXPECT_TRUE(m_dialogs.messages.empty());
}

} // namespace

} // namespace qav::test

namespace qav::test {

namespace {

class MainFormStartDb : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped())
            return;
        // The full name is set so the window title built by FormStart can be checked against it.
        CurrentUser().fullName = QStringLiteral("Admin Administratorius");
    }
    ScriptedDialogs m_dialogs;
};

TEST_F(MainFormStartDb, FinishesTheStartOrStopsWhereItFailed)
{
    // The failing pass runs first. Each pass empties valst_sventes and inserts one holiday, whose
    // month is NULL in the failing pass and 2 in the clean one.
    for (bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "holiday without a month" : "clean start");
        db().exec(QStringLiteral("DELETE FROM valst_sventes"));
        db().exec(QStringLiteral("INSERT INTO valst_sventes (menuo, diena) VALUES (:m, 16)"), {{"m", failing ? QVariant() : QVariant(2)}});
        m_dialogs.clear();
        TMainForm form(*m_dm, m_dialogs);
        auto* splash = new TfmSplash;
        splash->show();
        form.setSplash(splash);

        // FormStart must either finish the start, marking the form started and running the
        // keep-alive timer, or stop at the failure with one error message and the splash still
        // shown.
        form.FormStart();

        EXPECT_EQ(form.windowTitle(), QStringLiteral("Dorvel QAV. Versija 1.41 (build 2024.10.01) Admin Administratorius"));
        EXPECT_EQ(form.started(), !failing);
        EXPECT_EQ(form.keepAliveTimer()->isActive(), !failing);
        // The interval is 30000 ms in both passes; only whether the timer runs depends on the
        // start succeeding.
        EXPECT_EQ(form.keepAliveTimer()->interval(), 30000);
        EXPECT_EQ(splash->isVisible(), failing) << "the splash stays when the start fails";
        EXPECT_EQ(m_dialogs.messages.size(), failing ? 1u : 0u);
        if (!m_dialogs.messages.empty()) {
            EXPECT_EQ(m_dialogs.messages.front().kind, Kind::Error);
        }
        EXPECT_TRUE(form.action(MenuEntry::About)->isEnabled()) << "the menus stay usable";
        // No override cursor may be left set on either path.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Deferred deletions are flushed before the next pass. The test deletes the splash itself
        // only in the failing pass, where it is still shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (failing)
            delete splash;
    }
}

} // namespace

} // namespace qav::test
