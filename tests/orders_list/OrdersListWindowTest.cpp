/*
 * Drives the orders-list window and the password dialog through Qt Test against the list fixture's
 * database. OrdersListWindowDb points Settings at an ini file in a temporary directory. open()
 * builds and shows the window with the fixture's report and dialog fakes, plus an export callback
 * that records what was exported. TearDown destroys the window before unsetting Settings. Tests
 * find controls by their visible text, click them, and check pages, grid rows, dialog texts, the
 * requests handed to the reports and the settings written on close.
 */
#include "ListFixture.h"
#include "data/Settings.h"
#include "orders/windows/TfmPasswd.h"
#include "orders/windows/TfmUzsakymaiList.h"
#include "ui/windows/TFilterGrid.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace qav::test::listfx {
namespace {

// Saves a picture of the widget into $QAV_SCREENSHOT_DIR when set.
void screenshot(QWidget* w, const QString& name)
{
    // With the variable unset or empty nothing is written, so ordinary runs leave no files behind.
    const QString dir = qEnvironmentVariable("QAV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // The image format follows the file's extension; a failed save is a non-fatal test failure.
    EXPECT_TRUE(w->grab().save(dir + u'/' + name));
}

// Returns the first descendant of type T whose text() equals the given text exactly, so a label
// with a mnemonic must be given with its ampersand, as in "I&eškoti". With no match it records a
// non-fatal failure and returns nullptr.
template <typename T>
T* child(QWidget* w, const QString& text)
{
    for (T* c : w->findChildren<T*>())
        if (c->text() == text)
            return c;
    ADD_FAILURE() << "no control " << text.toStdString();
    return nullptr;
}

class OrdersListWindowDb : public ListFixture {
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        if (IsSkipped())
            return;
        // Redirecting Settings keeps whatever the window saves on close inside this test's own
        // temporary directory.
        Settings::useFile(m_settings.filePath(QStringLiteral("s.ini")));
    }
    void TearDown() override
    {
        // The window goes first, while Settings still points at the temporary file and before
        // ListFixture tears down the list the window was built on.
        window.reset();
        Settings::useFile({});
        ListFixture::TearDown();
    }
    TfmUzsakymaiList& open()
    {
        // Each call replaces any earlier window. The callback stores the exported dataset's record
        // count and the hidden column names, so tests can check them after clicking the export
        // button.
        window = std::make_unique<TfmUzsakymaiList>(*list, reports, dialogs, [this](const Dataset& ds, const QStringList& hidden) {
            exported = ds.recordCount();
            hiddenColumns = hidden;
        });
        window->resize(1100, 620);
        // Showing is needed because isVisible() of a child stays false while its window is hidden,
        // which the colour-box checks rely on.
        window->show();
        return *window;
    }

    QTemporaryDir m_settings;
    OrdersListReports reports;
    std::unique_ptr<TfmUzsakymaiList> window;
    // -1 tells "export never called" apart from an export of zero rows.
    int exported = -1;
    QStringList hiddenColumns;
};

TEST_F(OrdersListWindowDb, SearchShowsTheListColoursAndExports)
{
    // The three orders differ in paid and printed state and one is locked, so the grid has rows to
    // colour differently.
    add({.numeris = "A-1", .sumoketa = 0, .printed = 0});
    add({.numeris = "A-2", .date = {2025, 1, 11}, .sumoketa = 1, .printed = 1, .locked = 1});
    add({.numeris = "A-3", .date = {2025, 1, 12}, .sumoketa = 2, .printed = 2});
    TfmUzsakymaiList& w = open();
    EXPECT_EQ(w.pages()->currentIndex(), 0);
    // The bulk lock button stays disabled at the fixture's default access level.
    EXPECT_FALSE(child<QPushButton>(&w, "Užrakinti")->isEnabled()) << "level 2";
    EXPECT_FALSE(w.colourBox()->isVisible());
    screenshot(&w, "orders_list_search.png");

    // A search that shows no message moves to page 1 and lists all three orders.
    QTest::mouseClick(child<QPushButton>(&w, "I&eškoti"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w.pages()->currentIndex(), 1);
    EXPECT_EQ(w.ordersGrid()->model()->rowCount(), 3);
    EXPECT_EQ(w.ordersGrid()->model()->headerData(0, Qt::Horizontal).toString(), "Užs.Nr.");
    EXPECT_TRUE(w.colourBox()->isVisible());
    w.colourBox()->setChecked(true);
    w.lockedBox()->setChecked(true);
    // The short wait lets the grid repaint with the colour and locked options on before the
    // screenshot.
    QTest::qWait(50);
    screenshot(&w, "orders_list_rows.png");

    QTest::mouseClick(child<QPushButton>(&w, "Eksportuoti"), Qt::LeftButton);
    EXPECT_EQ(exported, 3);
    EXPECT_EQ(hiddenColumns, OrdersList::exportHiddenColumns());

    // the reports tab: an invoice type shows the invoice page; "&Spausdinti" with none
    w.pages()->setCurrentIndex(2);
    EXPECT_FALSE(w.colourBox()->isVisible());
    // Button 5 brings reportPages to index 2; button 1 returns it to index 0, where both check
    // boxes are enabled.
    w.reportType()->button(5)->click();
    EXPECT_EQ(w.findChild<QStackedWidget*>("reportPages")->currentIndex(), 2);
    screenshot(&w, "orders_list_reports.png");
    w.reportType()->button(1)->click();
    EXPECT_EQ(w.findChild<QStackedWidget*>("reportPages")->currentIndex(), 0);
    EXPECT_TRUE(child<QCheckBox>(&w, "XLS")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&w, "Iš karto minusuoti tarpininkų nuolaidas")->isEnabled());
    // Earlier messages are dropped so only the one from printing type 4 is compared.
    dialogs.clear();
    w.reportType()->button(4)->click();
    QTest::mouseClick(child<QPushButton>(&w, "&Spausdinti"), Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{"Dar nerealizuota..."});

    // closing remembers the period and the flags under "Uzsakymas"
    child<QCheckBox>(&w, "Intervalas")->setChecked(true);
    // "Isskirti_uzrakintus" comes out as "1" because lockedBox was checked before exporting;
    // closing also closes the orders dataset.
    w.close();
    EXPECT_EQ(Settings::read("Uzsakymas", "Intervalas"), "1");
    EXPECT_EQ(Settings::read("Uzsakymas", "Isskirti_uzrakintus"), "1");
    EXPECT_FALSE(list->orders().isOpen());
}

TEST_F(OrdersListWindowDb, LevelThreeMayLockInBulk)
{
    // Set before open() so the window is built with level 3, which enables both bulk buttons.
    CurrentUser().accessLevel = 3;
    TfmUzsakymaiList& w = open();
    EXPECT_TRUE(child<QPushButton>(&w, "Užrakinti")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&w, "Atrakinti")->isEnabled());
}

TEST(TfmPasswdWindow, ResultIsOneOnTolauOrEnterAndZeroOtherwise)
{
    TfmPasswd d;
    EXPECT_EQ(d.windowTitle(), "Slaptažodis");
    // The zero-delay timer runs only once exec() has started its event loop; typing before exec()
    // would reach a dialog that is not yet running.
    QTimer::singleShot(0, &d, [&] {
        QTest::keyClicks(d.edit(), "raktas");
        screenshot(&d, "passwd.png");
        QTest::keyClick(d.edit(), Qt::Key_Return);
    });
    // Return accepts with 1; the typed text stays readable through text() and the edit hides it as
    // a password.
    EXPECT_EQ(d.exec(), 1);
    EXPECT_EQ(d.text(), "raktas");
    EXPECT_EQ(d.edit()->echoMode(), QLineEdit::Password);

    TfmPasswd d2;
    // Closing without Return gives 0.
    QTimer::singleShot(0, &d2, [&] { d2.close(); });
    EXPECT_EQ(d2.exec(), 0);
}

TEST_F(OrdersListWindowDb, PrintHandsTheBoxTextsAndXlsToTheReports)
{
    TfmUzsakymaiList& w = open();
    QComboBox* partner = nullptr;
    // The partner box is the combo whose first item is the placeholder; if several match, the last
    // one found is kept.
    for (QComboBox* c : w.findChildren<QComboBox*>())
        if (c->itemText(0) == QStringLiteral("Pasirinkite tarpininką"))
            partner = c;
    ASSERT_NE(partner, nullptr);
    // Chosen by item data, so the request carries partnerId and the box's text as partnerText.
    partner->setCurrentIndex(partner->findData(partnerId));
    std::optional<OrdersListReportRequest> got;
    // Replacing the type-0 entry lets the test capture the request instead of producing a report.
    reports.byType[0] = [&got](const OrdersListReportRequest& r) { got = r; };

    w.reportType()->button(0)->click();
    child<QCheckBox>(&w, "XLS")->setChecked(true);
    w.printBtnClick();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->criteria.partnerId, partnerId);
    EXPECT_EQ(got->partnerText, QStringLiteral("Agentūra Ąžuolas"));
    EXPECT_TRUE(got->xls);

    // XLS left ticked but disabled by a report type without a spreadsheet
    reports.byType[2] = [&got](const OrdersListReportRequest& r) { got = r; };
    w.reportType()->button(2)->click();
    w.printBtnClick();
    // got now holds the type-2 request, and xls is false although the check box is still ticked.
    EXPECT_EQ(got->type, 2);
    EXPECT_FALSE(got->xls);
}

} // namespace
} // namespace qav::test::listfx
