/*
 * Drives the real order and detail windows against a small seeded database and checks what they
 * show and what they write back. Each test opens the fixture's order through OpenOrder, or shows
 * the detail window directly, with the modal show hook replaced so the test body runs while the
 * window is up. Dialog answers are scripted ahead of each click, and the test checks the recorded
 * messages afterwards. Seam calls land in the fixture's `calls` list. Database state is checked
 * after the window closes.
 */
#include "WindowFixture.h"
#include "app/windows/TMainForm.h"
#include "orders/OpenOrder.h"
#include "orders/windows/DatasetBinder.h"
#include "orders/windows/OrderWindows.h"
#include "orders/windows/TfmDetale.h"
#include "orders/windows/TfmUzsakymas.h"
#include "ui/windows/TMultiDateCalendar.h"
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using Messages = std::vector<ScriptedDialogs::Message>;
using owfx::may;

namespace {

// Passes false to the base fixture, so OrderWindows builds its own rules and window logic.
// `windows` must be created only after the base SetUp has built `dm`.
class OrderWindowsDb : public owfx::WindowFixture {
protected:
    OrderWindowsDb() : WindowFixture(false) {}
    void SetUp() override
    {
        WindowFixture::SetUp();
        // A skipped database test has no `dm`, so nothing below may run.
        if (IsSkipped())
            return;
        windows = std::make_unique<OrderWindows>(*dm, dialogs);
        // Points the windows' seams at the fixture's recording lambdas, so printing, invoices and
        // client selection are logged and not opened.
        record(windows->seams);
        dm->InfoTB.open();
    }
    void TearDown() override
    {
        // Released before the base TearDown, because the windows were built on `*dm`, which the
        // base TearDown destroys.
        windows.reset();
        WindowFixture::TearDown();
    }

    // Each accessor returns the instance owned by `windows`, so state set through one is seen by
    // the others.
    TfmUzsakymas& order() { return windows->orderWindow(); }
    TfmDetale& detailWindow() { return windows->detailWindow(); }
    OrderRules& orderRules() { return windows->rules(); }

    // Opens the order through OpenOrder; the window is shown without a modal loop and
    // `whileShown` runs while it is up.
    void openOrder(const std::function<void()>& whileShown)
    {
        orderRules().hooks.showOrderWindowModal = [&] {
            order().FormShow();
            order().show();
            whileShown();
            order().hide();
        };
        ASSERT_TRUE(OpenOrder(orderId));
    }

    // Fails the test, rather than clicking, when the button is missing or disabled, and prints the
    // button text to show which one it was.
    void click(QPushButton* b)
    {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::unique_ptr<OrderWindows> windows;
};

// Runs once at access level 0 and once at level 1. The three page buttons are enabled only for a
// non-zero level, while "Forminti" is enabled at both. The invoice period defaults to the current
// calendar month, e.g. for a date in February 2025 it runs from the 1st to the 28th.
TEST_F(OrderWindowsDb, ShowingAnOrderByLevel)
{
    for (const int level : {0, 1}) {
        SCOPED_TRACE(level);
        CurrentUser().accessLevel = level;
        openOrder([&] {
            EXPECT_EQ(order().windowTitle(), QStringLiteral("Užsakymas. Unikalus Nr.: %1").arg(orderId));
            EXPECT_EQ(order().pages()->currentIndex(), 0);
            for (const char* b : {"Užsakymas", "Sąskaita", "Media"})
                EXPECT_EQ(order().button(QString::fromUtf8(b))->isEnabled(), level != 0) << b;
            EXPECT_TRUE(order().button(QStringLiteral("Forminti"))->isEnabled());
            EXPECT_EQ(order().clientBox()->text(), QStringLiteral("UAB Klientas"));
            EXPECT_EQ(order().clientBox()->toolTip(), QStringLiteral("Kliento kodas: 123456"));
            const QDate today = QDate::currentDate();
            EXPECT_EQ(order().invoiceFrom()->date(), QDate(today.year(), today.month(), 1));
            EXPECT_EQ(order().invoiceTo()->date(), QDate(today.year(), today.month(), today.daysInMonth()));
            EXPECT_EQ(order().findChild<QLabel*>(QStringLiteral("busenas"))->text(), QStringLiteral("Neapiformintas"));
            EXPECT_EQ(order().findChild<QLineEdit*>(QStringLiteral("numeris"))->text(), QStringLiteral("U1"));
        });
    }
    // Both passes must finish without any dialog being recorded.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

TEST_F(OrderWindowsDb, ClientSearchFromTheBoxAndTheUnwiredSelection)
{
    // Unused in the checks below.
    OrderSeams::ClientRow none;
    openOrder([&] {
        QLineEdit* box = order().clientBox();
        box->clear();
        // Typing "kitas" and pressing Return picks the second client straight into the order row.
        // The tooltip then shows that client's code.
        QTest::keyClicks(box, QStringLiteral("kitas"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dm->UzsakymasTB.value(QStringLiteral("klientasid")).toLongLong(), client2Id);
        EXPECT_EQ(box->toolTip(), QStringLiteral("Kliento kodas: 654321"));

        // several matches go to the client selection, which is not wired yet
        windows->seams = OrderSeams::unavailable(dialogs);
        box->clear();
        QTest::keyClicks(box, QStringLiteral("UAB"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dialogs.messages,
                  (Messages{{Kind::Info, "Funkcija „Kliento pasirinkimas“ šioje programos versijoje dar neprieinama."}}));
        EXPECT_EQ(dm->UzsakymasTB.value(QStringLiteral("klientasid")).toLongLong(), client2Id);
        // Cancels the pending edit of the order row, so the client change is not saved when the
        // window closes.
        dm->UzsakymasTB.cancel();
    });
}

// The single detail has sum 10 and there are no payments, so closing formalises the order. Its
// state becomes 1, and the detail gets number 7, the `numeris` of the fixture's outlet.
TEST_F(OrderWindowsDb, ClosingFormalisesQuicklyWithoutPrinting)
{
    const qint64 d = detail(0, mediaId, {may(9)});
    db().exec(QStringLiteral("update udetale set suma=10 where id=:id"), {{"id", d}});
    openOrder([&] {
        // Calls the credit check directly, standing in for focus leaving the client box.
        order().creditCheck(); // leaving the client box: the check (switched off) clears the cash-only flag
        EXPECT_FALSE(orderRules().state.cashOnly);
        click(order().button(QStringLiteral("Uždaryti")));
        EXPECT_FALSE(order().isVisible());
    });
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
    EXPECT_EQ(orderValue("busena").toInt(), 1);
    EXPECT_EQ(detailValue(d, "uzs_nr").toInt(), 7);
    // An empty `calls` list means that no print or invoice seam ran during the quick
    // formalisation.
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString(); // no print, no invoice
    EXPECT_EQ(count(QStringLiteral("uzsakymas")), 1);                  // the next order's row was not kept
}

// The order total is 10 and one payment of 7 is recorded, so closing reports the difference 10 − 7
// = 3. It switches to the payments page (index 1), keeps the window open and leaves the order
// unformalised.
TEST_F(OrderWindowsDb, APaymentsMismatchKeepsTheWindowOpen)
{
    const qint64 d = detail(0, mediaId, {may(9)});
    db().exec(QStringLiteral("update udetale set suma=10 where id=:id"), {{"id", d}});
    insert("imokos", {{"uid", orderId}, {"data", QDateTime(may(9), QTime(0, 0))}, {"suma", 7}, {"suman", 0}, {"sumoketa", 0},
                      {"sumoketa_suma", 0}, {"mok_budas", 1}});
    openOrder([&] {
        click(order().button(QStringLiteral("Uždaryti")));
        EXPECT_TRUE(order().isVisible());
        EXPECT_EQ(dialogs.texts(Kind::Error),
                  QStringList{"Neatitinka bendra įmokų suma ir užsakymo suma. \nPerkurkite įmokas. Skirtumas (3)"});
        EXPECT_EQ(order().pages()->currentIndex(), 1);
    });
    EXPECT_EQ(orderValue("busena").toInt(), 0);
}

TEST_F(OrderWindowsDb, NewDetailThroughTheDetailWindow)
{
    openOrder([&] {
        // Queued with a zero delay, so it runs from the event loop that the click below starts for
        // the detail window, and checks the window while it is up.
        QTimer::singleShot(0, [&] {
            TfmDetale& w = detailWindow();
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.pages()->currentIndex(), 0);
            EXPECT_EQ(w.mediaBox()->currentText(), QStringLiteral("Laikraštis"));
            EXPECT_TRUE(w.classifiedBox()->isVisible());
            EXPECT_FALSE(w.advertisingBox()->isVisible());
            // Two rubrics come from the two classified tariffs of the fixture's contract. "Darbas"
            // has two sub-rubrics, so choosing it shows the sub-rubric box and choosing "Parduoda"
            // hides it again.
            EXPECT_EQ(w.rubricBox()->count(), 2);
            // the rubric with sub-rubrics
            const int jobs = w.rubricBox()->findText(QStringLiteral("Darbas"));
            w.rubricBox()->setCurrentIndex(jobs);
            // setCurrentIndex does not emit `activated`, so the signal is emitted by hand to run
            // the window's rubric handler.
            emit w.rubricBox()->activated(jobs);
            EXPECT_TRUE(w.subRubricBox()->isVisibleTo(&w));
            EXPECT_EQ(w.subRubricBox()->count(), 2);
            const int sale = w.rubricBox()->findText(QStringLiteral("Parduoda"));
            w.rubricBox()->setCurrentIndex(sale);
            emit w.rubricBox()->activated(sale);
            EXPECT_FALSE(w.subRubricBox()->isVisibleTo(&w));
            // quotation marks typed in the text
            w.adText()->setFocus();
            QTest::keyClicks(w.adText(), QStringLiteral("Parduodu \"Audi\""));
            // Plain double quotes typed into the ad text become the „ “ pair.
            EXPECT_EQ(w.adText()->toPlainText(), QStringLiteral("Parduodu „Audi“"));
            // three days on the calendar, then closing keeps the detail (No = save)
            w.calendar()->setSelectedDates({may(14), may(13), may(15)});
            dialogs.answerConfirm(true); // "Ar tikrai sekmadienį ..." is not asked: no Sunday
            QTest::mouseClick(w.button(QStringLiteral("Fiksuoti datas")), Qt::LeftButton);
            // A "No" answer to the unsaved-changes question saves the detail before closing.
            dialogs.answerConfirm(false);
            QTest::mouseClick(w.button(QStringLiteral("Uždaryti")), Qt::LeftButton);
            EXPECT_FALSE(w.isVisible());
        });
        click(order().button(QStringLiteral("Naujas įrašas")));
        // Queues one more "No" so that any extra confirmation after the detail window returns gets
        // an answer.
        dialogs.answerConfirm(false); // leave the scripted surplus out of the way
    });
    ASSERT_EQ(count(QStringLiteral("udetale")), 1);
    const qint64 id = scalar(QStringLiteral("select id from udetale")).toLongLong();
    EXPECT_EQ(detailValue(id, "skelbimas").toString(), QStringLiteral("Parduodu „Audi“"));
    EXPECT_EQ(detailValue(id, "skyrius").toLongLong(), saleTariff);
    EXPECT_EQ(detailValue(id, "simboliai").toInt(), 1);
    EXPECT_EQ(detailValue(id, "parodymu_sk").toInt(), 3);
    EXPECT_EQ(datesOf(id), (QList<QDate>{may(13), may(14), may(15)}));
}

TEST_F(OrderWindowsDb, DetailWindowBoxesAndPriceFieldsByTypeAndSpecialPrices)
{
    // One row per detail type. The flags give which group boxes and text field are visible,
    // `title` the advertising box title, and `widths` the expected number of width entries.
    // `special` is written to the order's `spec_kaina`, and the two price fields are editable only
    // when it is 1.
    struct Case {
        int type;
        int special;
        bool classified, advertising, services, text;
        QString title;
        int widths;
    };
    const std::vector<Case> cases = {
        {0, 0, true, false, false, false, " Reklama ", 0},
        {1, 1, false, true, false, false, " Reklama ", 2},
        {2, 0, false, true, false, true, " Tekstinė reklama ", 2},
        {3, 1, false, false, true, false, " Reklama ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        db().exec(QStringLiteral("update uzsakymas set spec_kaina=:s where id=:id"), {{"s", c.special}, {"id", orderId}});
        // Adds a new detail on each pass, so the order is reloaded and the cursor placed on that
        // detail before the window is shown.
        const qint64 d = detail(c.type, mediaId);
        orderRules().ReloadOrder(orderId);
        ASSERT_TRUE(dm->UdetaleTB.locate(QStringLiteral("id"), d));
        TfmDetale& w = detailWindow();
        w.FormShow();
        w.show();
        EXPECT_EQ(w.classifiedBox()->isVisible(), c.classified);
        EXPECT_EQ(w.advertisingBox()->isVisible(), c.advertising);
        EXPECT_EQ(w.servicesBox()->isVisible(), c.services);
        EXPECT_EQ(w.advertisingText()->isVisible(), c.text);
        EXPECT_EQ(w.advertisingBox()->title(), c.title);
        // Type 0 lists no widths, while the other types list the contract's two seeded widths.
        EXPECT_EQ(w.widthBox()->count(), c.widths);
        EXPECT_EQ(w.typeGroup()->checkedId(), c.type);
        EXPECT_EQ(w.priceField()->isEnabled(), c.special == 1);
        EXPECT_EQ(w.saturdayPriceField()->isEnabled(), c.special == 1);
        w.hide();
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

TEST_F(OrderWindowsDb, DetailWindowClosingKeepsARefusedDetail)
{
    const qint64 d = detail(0, mediaId);
    orderRules().ReloadOrder(orderId);
    ASSERT_TRUE(dm->UdetaleTB.locate(QStringLiteral("id"), d));
    TfmDetale& w = detailWindow();
    w.FormShow();
    w.show();
    // Clears the outlet combo, and the binder then writes 0 to `skelbikasid` in the same dataset,
    // so the pending detail has no outlet.
    w.mediaBox()->setCurrentIndex(-1);
    // an outlet taken away: the save is refused and the window stays
    DatasetBinder probe(dm->UdetaleTB, dialogs);
    probe.write(QStringLiteral("skelbikasid"), 0);
    // Answering "No" tries to save. The save is refused with a warning and the window stays open,
    // so both dialogs are recorded in that order.
    dialogs.answerConfirm(false);
    QTest::mouseClick(w.button(QStringLiteral("Uždaryti")), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dialogs.messages, (Messages{{Kind::Confirm, "Pakeitimai neišsaugoti. Uždaryti bet kuriuo atveju?"},
                                          {Kind::Warning, "Nenurodėte vietos...."}}));
    // Answering "Yes" closes without saving, so the stored detail keeps its original outlet.
    dialogs.answerConfirm(true);
    QTest::mouseClick(w.button(QStringLiteral("Uždaryti")), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(detailValue(d, "skelbikasid").toLongLong(), mediaId);
}

TEST_F(OrderWindowsDb, MainWindowNewOrder)
{
    TMainForm main(*dm, dialogs);
    // The handler is wired by hand to what the menu entry should do, so triggering the action runs
    // `newOrder`.
    main.setHandler(MenuEntry::NewOrder, [this] { windows->newOrder(); }); // as the program wires it
    bool shown = false;
    // Runs inside the new order's show, and checks a blank order in Insert state before closing it
    // through the button.
    QTimer::singleShot(0, [&] {
        shown = order().isVisible();
        EXPECT_EQ(order().windowTitle(), QStringLiteral("Užsakymas"));
        EXPECT_EQ(dm->UzsakymasTB.state(), Dataset::State::Insert);
        EXPECT_TRUE(order().clientBox()->text().isEmpty());
        click(order().button(QStringLiteral("Uždaryti")));
    });
    main.action(MenuEntry::NewOrder)->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(order().isVisible());
    // The count stays at the fixture's single order, so closing the untouched insert did not write
    // a row.
    EXPECT_EQ(count(QStringLiteral("uzsakymas")), 1); // an untouched new order is not saved
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

} // namespace

namespace {

// Pictures of the windows for a person to look at: runs only when QAV_SCREENSHOTS names
// a folder (under a real display server, e.g. xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(OrderWindowsDb, Screenshots)
{
    const QString dir = qEnvironmentVariable("QAV_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "QAV_SCREENSHOTS not set";
    QDir().mkpath(dir);
    // Processes pending events before grabbing, so layout and resizing are applied. A width below
    // 900 fails as a collapsed window.
    auto shoot = [&](QWidget& w, const QString& name) {
        QApplication::processEvents();
        const QPixmap shot = w.grab();
        EXPECT_GE(shot.width(), 900) << name.toStdString(); // the window has its size, nothing collapsed
        EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    };
    db().exec(QStringLiteral("update uzsakymas set partnerisid=:p, pastabos='Skubus užsakymas' where id=:id"),
              {{"p", partnerId}, {"id", orderId}});
    insert("valst_sventes", {{"menuo", 5}, {"diena", 1}, {"svente", "Darbo diena"}});
    // Replaces the holiday source of the windows with a fixed list of (month, day) pairs.
    windows->setHolidays([] { return QList<std::pair<int, int>>{{5, 1}, {6, 24}}; });
    // The classified ad runs on three Thursdays in May 2024, and the advertisement on one May day
    // and one June day.
    const qint64 ad = detail(0, mediaId, {may(9), may(16), may(23)}, QStringLiteral("Laikraštis\\Parduoda"));
    db().exec(QStringLiteral("update udetale set skyrius=:s, zsk=14, suma=84, nuolaida=10, nuolaidaLT=8.4, komisas=15, "
                             "media_kaina=60, skelbimas='Parduodu „Audi A4“, 2012 m., gera būklė. Tel. 8 600 00000', "
                             "iremintas=1, uzs_nr=41 where id=:id"),
              {{"s", saleTariff}, {"id", ad}});
    db().exec(QStringLiteral("update udatos set kaina=28 where did=:id"), {{"id", ad}});
    const qint64 adv = detail(1, mediaId, {may(10), QDate(2024, 6, 7)}, QStringLiteral("Laikraštis\\Reklama"));
    db().exec(QStringLiteral("update udetale set skyrius=:s, plotas=47.5, plotis=9.5, aukstis=5, suma=1425.5, nuolaidaLT=0, "
                             "nuolaida=0, komisas=10, media_kaina=1100, reklama='Maketas pridedamas', spalvota=1 where id=:id"),
              {{"s", advertisingTariff}, {"id", adv}});
    db().exec(QStringLiteral("update udatos set kaina=712.75 where did=:id"), {{"id", adv}});
    CurrentUser().accessLevel = 3;
    openOrder([&] {
        order().resize(1150, 720);
        // Recalculates the order totals so the general page shows sums derived from the updated
        // detail rows.
        order().recalculate();
        order().pages()->setCurrentIndex(0);
        order().detailsGrid()->selectRow(0);
        shoot(order(), QStringLiteral("order-general"));
        order().pages()->setCurrentIndex(1);
        shoot(order(), QStringLiteral("order-payments"));
        order().pages()->setCurrentIndex(0);
        for (const qint64 d : {ad, adv}) {
            ASSERT_TRUE(dm->UdetaleTB.locate(QStringLiteral("id"), d));
            TfmDetale& w = detailWindow();
            w.FormShow();
            w.show();
            w.calendar()->showMonth(may(1));
            shoot(w, d == ad ? QStringLiteral("detail-classified") : QStringLiteral("detail-advertising"));
            w.pages()->setCurrentIndex(1);
            shoot(w, d == ad ? QStringLiteral("detail-classified-prices") : QStringLiteral("detail-advertising-prices"));
            w.hide();
        }
        // Switches the advertisement to type 3 in the table and reloads the details, so the window
        // shows the services layout.
        db().exec(QStringLiteral("update udetale set detales_tipas=3 where id=:id"), {{"id", adv}});
        orderRules().reloadDetails();
        ASSERT_TRUE(dm->UdetaleTB.locate(QStringLiteral("id"), adv));
        detailWindow().FormShow();
        detailWindow().show();
        shoot(detailWindow(), QStringLiteral("detail-services"));
        detailWindow().hide();
        // Cancels the order row so closing the window does not save it.
        dm->UzsakymasTB.cancel();
    });
}

} // namespace

namespace {

// An order with no details and an edited note: closing saves the note but leaves the state at 0.
TEST_F(OrderWindowsDb, ClosingKeepsAPendingChangeOfAnOrderWithoutDetails)
{
    openOrder([&] {
        auto* notes = order().findChild<QPlainTextEdit*>(QStringLiteral("pastabos"));
        ASSERT_NE(notes, nullptr);
        notes->setPlainText(QStringLiteral("Skambinti po pietų"));
        click(order().button(QStringLiteral("Uždaryti")));
        EXPECT_FALSE(order().isVisible());
    });
    EXPECT_EQ(orderValue("pastabos").toString(), QStringLiteral("Skambinti po pietų"));
    EXPECT_EQ(orderValue("busena").toInt(), 0); // nothing to formalise without details
}

} // namespace

namespace {

// With no holiday source set, the calendar takes its holidays from the data module's holiday
// table, which is opened after the insert so the new row is read.
TEST_F(OrderWindowsDb, CalendarMarksTheHolidaysOfTheDataModuleByDefault)
{
    insert("valst_sventes", {{"menuo", 2}, {"diena", 16}, {"svente", "Valstybės atkūrimo diena"}});
    dm->SventeTB.open();
    const qint64 d = detail(0, mediaId, {may(9)});
    orderRules().ReloadOrder(orderId);
    ASSERT_TRUE(dm->UdetaleTB.locate(QStringLiteral("id"), d));
    detailWindow().FormShow();
    // Holidays are given by month and day only, so 16 February counts in a year other than the row
    // was written for.
    EXPECT_TRUE(detailWindow().calendar()->isHoliday(QDate(2025, 2, 16)));
    EXPECT_FALSE(detailWindow().calendar()->isHoliday(QDate(2025, 2, 17)));
    EXPECT_EQ(detailWindow().calendar()->selectedDates(), QList<QDate>{may(9)});
    // The calendar opens on the current month, not on the month of the detail's dates.
    EXPECT_EQ(detailWindow().calendar()->monthShown(), QDate::currentDate().month());

    // A source set later replaces the table's holidays on the next FormShow, so 16 February is no
    // longer marked.
    windows->setHolidays([] { return QList<std::pair<int, int>>{{3, 11}}; });
    detailWindow().FormShow();
    EXPECT_TRUE(detailWindow().calendar()->isHoliday(QDate(2025, 3, 11)));
    EXPECT_FALSE(detailWindow().calendar()->isHoliday(QDate(2025, 2, 16)));
}

} // namespace

namespace {

TEST_F(OrderWindowsDb, DetailButtonsAndPaymentsPageControls)
{
    const qint64 first = detail(0, mediaId, {may(9)}, QStringLiteral("Pirma"));
    const qint64 second = detail(1, mediaId, {may(10), may(11)}, QStringLiteral("Antra"));
    insert("imokos", {{"uid", orderId}, {"data", QDateTime(may(9), QTime(0, 0))}, {"suma", 0}, {"suman", 0}, {"sumoketa", 1},
                      {"sumoketa_suma", 12.1}, {"mok_budas", 1}});
    openOrder([&] {
        // "Koreguoti" on the row chosen in the grid (the details go by their rubric text)
        order().detailsGrid()->selectRow(1);
        order().detailsGrid()->selectRow(0);
        EXPECT_EQ(dm->UdetaleTB.value(QStringLiteral("id")).toLongLong(), second);
        // The preview page follows the current detail's type: index 1 for the advertisement, 0 for
        // the classified ad.
        EXPECT_EQ(order().preview()->currentIndex(), 1); // "Reklama"
        EXPECT_EQ(order().datesGrid()->model()->rowCount(), 2);
        QString edited;
        // Runs inside the detail window opened by "Koreguoti", records which detail it edits, and
        // closes it.
        QTimer::singleShot(0, [&] {
            edited = dm->UdetaleTB.value(QStringLiteral("vieta")).toString();
            QTest::mouseClick(detailWindow().button(QStringLiteral("Uždaryti")), Qt::LeftButton);
        });
        click(order().button(QStringLiteral("Koreguoti")));
        EXPECT_EQ(edited, QStringLiteral("Antra"));
        EXPECT_EQ(dm->UdetaleTB.value(QStringLiteral("id")).toLongLong(), second);

        // "Ištrinti" asks first
        order().detailsGrid()->selectRow(1);
        EXPECT_EQ(order().preview()->currentIndex(), 0); // "Skelbimas"
        // The delete confirmation is answered in advance. The deleted detail is the first one,
        // checked against the table once the window closes.
        dialogs.answerConfirm(true);
        click(order().button(QStringLiteral("Ištrinti")));
        EXPECT_EQ(dialogs.texts(), QStringList{"Ar tikrai norite ištrinti pažymėtą užsakymo įrašą?"});
        EXPECT_EQ(order().detailsGrid()->model()->rowCount(), 1);

        // payments page: "Nemokėta" follows the paid amount; the bottom panel shows the order's invoice number
        order().pages()->setCurrentIndex(1);
        EXPECT_EQ(order().paymentsGrid()->model()->rowCount(), 1);
        // `aboutToShow` is emitted by hand to refresh the menu actions without opening the menu.
        // "Nemokėta" is enabled while a paid amount is recorded, sets it to 0 when triggered, and
        // is disabled afterwards.
        emit order().paymentsMenu()->aboutToShow();
        EXPECT_TRUE(order().unpaidAction()->isEnabled());
        order().unpaidAction()->trigger();
        emit order().paymentsMenu()->aboutToShow();
        EXPECT_FALSE(order().unpaidAction()->isEnabled());
        EXPECT_TRUE(order().invoiceNumberField()->isHidden());
        QWidget* panel = order().findChild<QWidget*>(QStringLiteral("apatinis"));
        // Each double click on the bottom panel toggles whether the invoice number field is
        // hidden.
        QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_FALSE(order().invoiceNumberField()->isHidden());
        QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_TRUE(order().invoiceNumberField()->isHidden());
    });
    EXPECT_EQ(count(QStringLiteral("udetale"), QStringLiteral("id=:id"), {{"id", first}}), 0);
    EXPECT_EQ(scalar(QStringLiteral("select sumoketa_suma from imokos")).toDouble(), 0.0);
}

} // namespace
