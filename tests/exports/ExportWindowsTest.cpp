/*
 * Opens two export windows on a data module's database and drives them with QTest clicks and keys.
 * The tests check titles, button states, grid contents and what reaches the database. The fixture
 * repeats ExportFixture's setup (level 3 user, VAT 21 %) and its row insertion, but works through
 * the data module's database so the windows see the inserted rows. Scripted dialogs answer
 * confirmations, and the windows can be saved as PNG files for inspection.
 */
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "data/TDM.h"
#include "exports/windows/TfmSFLogas.h"
#include "exports/windows/TfmSkolos.h"
#include "ui/windows/TFilterGrid.h"
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

using namespace qav;
using namespace qav::test;

namespace {

// QAV_SCREENSHOT_DIR=<dir>: the windows are saved there as PNG to look at.
void screenshot(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("QAV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Saving into a folder that does not exist fails, so the folder is created first.
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))));
}

class ExportWindowsDb : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped())
            return;
        CurrentUser() = CurrentUserInfo{};
        CurrentUser().accessLevel = 3;
        db().exec(QStringLiteral("update db_info set i2=21"));
    }
    Database& db() { return m_dm->db(); }
    qint64 insert(const char* table, std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        QStringList cols, marks;
        Params p;
        for (const auto& [k, v] : values) {
            cols << QString::fromLatin1(k);
            marks << QStringLiteral(":") + QString::fromLatin1(k);
            p.insert(QString::fromLatin1(k), v);
        }
        return db().insertReturningId(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table), cols.join(u','), marks.join(u',')), p);
    }
    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(ExportWindowsDb, InvoiceHistoryWindow)
{
    const qint64 e = insert("darbuotojai", {{"vardas", "Jonas"}, {"pavarde", "Žemaitis"}});
    const qint64 c = insert("klientai", {{"pavadinimas", "UAB Ąžuolas"}, {"kodas", "300"}});
    // Three history rows for 1 to 3 March 2025, with amounts 1234.5, 2469 and 3703.5.
    for (int d = 1; d <= 3; ++d)
        insert("pvm_logas", {{"data", day(2025, 3, d)}, {"draudejasid", c}, {"vadybininkasid", e}, {"suma", 1234.5 * d},
                             {"saskaita", QStringLiteral("AG 0001%1").arg(d)}, {"p1", QStringLiteral("%1").arg(100 + d)},
                             {"komentaras", QStringLiteral("Skelbimai kovo %1 d.").arg(d)}});

    // Created on the heap because the window deletes itself when closed; the QPointer checks this
    // at the end.
    auto* w = new TfmSFLogas(*m_dm, dialogs);
    QPointer<TfmSFLogas> guard(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Atspausdintų sąskaitų  istorija"));
    EXPECT_EQ(w->clientBox()->text(), QStringLiteral("Pasirinkite klientą"));
    // Before any query the range starts 30 days before today, and the three action buttons are
    // disabled.
    EXPECT_EQ(w->fromEdit()->date(), QDate::currentDate().addDays(-30));
    EXPECT_FALSE(w->deleteButton()->isEnabled());
    EXPECT_FALSE(w->exportButton()->isEnabled());
    EXPECT_FALSE(w->sheetButton()->isEnabled());
    w->show();
    // The checks below rely on focus changes, which need an active window.
    QApplication::setActiveWindow(w);

    w->fromEdit()->setDate(QDate(2025, 3, 1));
    w->toEdit()->setDate(QDate(2025, 3, 31));
    QTest::mouseClick(w->showButton(), Qt::LeftButton);
    ASSERT_EQ(w->grid()->model()->rowCount(), 3);
    // Amounts use a no-break space as thousands separator and a decimal comma: 1234.5 shows as "1
    // 234,50".
    EXPECT_EQ(w->grid()->model()->index(0, 2).data().toString(), QStringLiteral("1\u00A0234,50"));
    EXPECT_EQ(w->grid()->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Užs. Nr."));
    EXPECT_TRUE(w->deleteButton()->isEnabled());
    EXPECT_TRUE(w->exportButton()->isEnabled());
    EXPECT_TRUE(w->sheetButton()->isEnabled());
    EXPECT_EQ(w->contentBox()->toPlainText(), QStringLiteral("Skelbimai kovo 1 d."));

    // the grid's row drives the content box
    w->grid()->setFocus();
    w->grid()->setCurrentIndex(w->grid()->model()->index(1, 0));
    EXPECT_EQ(w->contentBox()->toPlainText(), QStringLiteral("Skelbimai kovo 2 d."));
    screenshot(*w, "TfmSFLogas");

    // a click on "&Šalinti" keeps the grid's focus, so the button still works
    dialogs.answerConfirm(true);
    QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(w->grid()->model()->rowCount(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from pvm_logas")).toInt(), 2);
    // Row 1 was removed, so the current row moves to the entry for 3 March, which is now row 1.
    EXPECT_EQ(w->contentBox()->toPlainText(), QStringLiteral("Skelbimai kovo 3 d."));
    // leaving the grid disables it; entering the client box empties it
    w->clientBox()->setFocus();
    EXPECT_FALSE(w->deleteButton()->isEnabled());
    EXPECT_EQ(w->clientBox()->text(), QString());

    // Enter with a name: one client is taken at once; the list then shows that client only
    QTest::keyClicks(w->clientBox(), "UOLAS");
    // "UOLAS" matches only "UAB Ąžuolas", without regard to case.
    QTest::keyClick(w->clientBox(), Qt::Key_Return);
    EXPECT_EQ(w->history().chosenClient(), c);
    EXPECT_EQ(w->clientBox()->text(), QStringLiteral("UAB Ąžuolas"));
    w->unfilter();
    // After unfilter the box shows a different prompt from the one it opened with.
    EXPECT_EQ(w->clientBox()->text(), QStringLiteral("Pasirinkite draudėją"));

    w->close();
    // The window's deletion is posted, so it happens only once the deferred-delete events are
    // delivered.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()); // destroyed when closed
}

TEST_F(ExportWindowsDb, DebtCorrectionWindowAfterARun)
{
    // Client 1 has balance 0 and clients 2 and 3 have 50; each has one payment of 100, which is
    // 121 with VAT.
    for (int i = 1; i <= 3; ++i) {
        const qint64 c = insert("klientai", {{"pavadinimas", QStringLiteral("Klientas %1").arg(i)}, {"kodas", QString::number(300 + i)},
                                             {"skola", i == 1 ? 0 : 50}, {"tarpininkas", 0}});
        const qint64 o = insert("uzsakymas", {{"klientasid", c}, {"statusas", 0}, {"sask_tarp_klientui", 0}, {"data", day(2008, 1, 1)}});
        insert("imokos", {{"uid", o}, {"data", day(2008, 10, 1)}, {"suma", 100}, {"suman", 0}, {"sumoketa", 0}, {"sumoketa_suma", 0}});
    }
    // The balances grid lists these two Suvestine rows; the second matches no card and ends up in
    // the log.
    insert("Suvestine", {{"Kodas", 301.0}, {"Pavadinimas", "Klientas 1"}, {"Likutis", 0.0}});
    insert("Suvestine", {{"Kodas", 777.0}, {"Pavadinimas", "Nežinomas"}, {"Likutis", 1520.75}});

    TfmSkolos w(*m_dm, dialogs);
    // The window lives on the stack here, so deletion on close is turned off.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Korekcija"));
    w.show();
    QTest::mouseClick(w.openButton(), Qt::LeftButton);
    ASSERT_EQ(w.grid()->model()->rowCount(), 2);
    // 1520.75 is shown as "1 520,75".
    EXPECT_EQ(w.grid()->model()->index(1, 2).data().toString(), QStringLiteral("1\u00A0520,75"));
    QTest::mouseClick(w.balancesButton(), Qt::LeftButton);
    QTest::mouseClick(w.clientsButton(), Qt::LeftButton);
    EXPECT_EQ(w.logBox()->toPlainText(), QStringLiteral("3\n2\n1\nNerandu kliento. Kodas: 777, pavadinimas: Nežinomas"));
    // Only client 1 is marked: for the others S = 121 - 50 = 71, which is less than their single
    // payment of 121.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from imokos where sumoketa=1")).toInt(), 1);
    // Neither run opened a dialog.
    EXPECT_TRUE(dialogs.messages.empty());
    screenshot(w, "TfmSkolos");
}
