/*
 * Drives the execution-list window over the report fixture plus three more ads. It checks what a
 * search shows, how rows open orders and client cards, and what typesetting puts in the export tab
 * and the saved RTF. It also checks which settings a new window remembers and that rows read from
 * a second database open nothing. Opening goes through a global order opener and the client-card
 * callback of OrderSeams, both replaced by lambdas that record ids. Each test clears the opener at
 * its end so no later test calls a lambda whose captured locals are gone.
 */
#include "ReportsFixture.h"
#include "data/Schema.h"
#include "orders/OpenOrder.h"
#include "orders/OrderSeams.h"
#include "reports/windows/TfmVykdymas.h"
#include "ui/windows/TFilterGrid.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QFile>
#include <QTemporaryDir>

namespace qav::test::reportsfx {
namespace {

// Saves what the window shows when QAV_SCREENSHOTS names a folder.
void shot(QWidget& w, const QString& name)
{
    // Without the variable nothing is written, so normal runs leave no files.
    const QString dir = qEnvironmentVariable("QAV_SCREENSHOTS");
    if (!dir.isEmpty())
        w.grab().save(dir + "/" + name + ".png");
}

class TfmVykdymasDb : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        if (IsSkipped())
            return;
        // Gives d2 a text, the framed mark, bold mark 3 and a frame text, which typesetting turns
        // into the "[Paryšk./fiks.vieta, ĮRĖMINTAS, Rėmelis]" prefix.
        db().exec("update udetale set skelbimas=:t, iremintas=1, paryskintas=3, reklama=:r where id=:id",
                  {{"t", "Parduodu butą Vilniuje, tel. 861400014"}, {"r", "Rėmelis"}, {"id", d2}});
        // d6 shares d2's rubric, so that heading is written once over two ads, and d7 opens a
        // second rubric. Together with d2 these are the three March ads the search finds.
        const qint64 d6 = detail(o1, "2\\Skelbimas B", 0, paper, 10, 0, 21, 0, 0, 1, 16);
        db().exec("update udetale set skelbimas=:t where id=:id", {{"t", "Nuomoju garažą"}, {"id", d6}});
        day(d6, at(2025, 3, 5), 10, 0, 21);
        const qint64 d7 = detail(o1, "5\\Transportas", 0, paper, 10, 0, 21, 0, 0, 1, 17);
        db().exec("update udetale set skelbimas=:t where id=:id", {{"t", "Parduodu dviratį"}, {"id", d7}});
        day(d7, at(2025, 3, 5), 10, 0, 21);
    }
};

TEST_F(TfmVykdymasDb, SearchShowsRowsAndTypesettingFillsTheExportTab)
{
    // Starts from seams that open nothing and replaces only the client-card opener, which records
    // the id it gets.
    OrderSeams seams = OrderSeams::unavailable(dialogs);
    qint64 card = 0;
    seams.openClientCard = [&](qint64 id) { card = id; };
    std::vector<qint64> opened;
    setOrderOpener([&](qint64 id) { opened.push_back(id); });
    TfmVykdymas::Hooks hooks;
    hooks.seams = &seams;
    TfmVykdymas w(db(), dialogs, hooks);
    w.resize(1200, 700);
    w.show();
    w.fromEdit()->setDate({2025, 3, 1});
    w.toEdit()->setDate({2025, 3, 31});
    w.kindButton(Execution::Kind::Ads)->setChecked(true);
    w.Search();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    // Three rows: d2, d6 and d7 are the only ads (type 0) with days in March.
    EXPECT_EQ(w.grid()->model()->rowCount(), 3);
    EXPECT_EQ(w.grid()->model()->headerData(0, Qt::Horizontal).toString(), "Sistema");
    EXPECT_EQ(w.grid()->model()->columnCount(), 13);
    EXPECT_EQ(w.tabs()->currentIndex(), 0);
    EXPECT_EQ(w.detailTabs()->tabText(w.detailTabs()->currentIndex()), "Skelbimas");
    EXPECT_EQ(w.recordLabel()->text(), "1 / 3");
    shot(w, "vykdymas_informacija");

    // double-click opens the order; the pop-up's client card gets the row's client
    w.OpenOrderOfRow();
    // The record label shows the first row is current; it comes from o1, whose client is alfa.
    EXPECT_EQ(opened, std::vector<qint64>{o1});
    w.OpenClientOfRow();
    EXPECT_EQ(card, alfa);

    w.Typeset();
    EXPECT_EQ(w.tabs()->currentIndex(), 1);
    const QString text = w.exportBox()->toPlainText();
    EXPECT_TRUE(text.contains("Skelbimas B")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Paryšk./fiks.vieta, ĮRĖMINTAS, Rėmelis]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Parduodu butą Vilniuje, tel. 861400014 (Užs.Nr. 12)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Transportas"));
    shot(w, "vykdymas_eksportas");

    // "Išsaugoti" writes the box's paragraphs
    QTemporaryDir dir;
    // The scripted file dialog returns a name without an extension. The window saves to that name
    // plus ".rtf", which is the file read next.
    dialogs.answerFile(dir.filePath("maketas"));
    w.SaveRtf();
    QFile f(dir.filePath("maketas.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.contains("\\cf2\\b Skelbimas B\\b0\\par")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\b [Pary\\u353\\'f0k./fiks.vieta, \\u302\\'c1R\\u278\\'cbMINTAS, R\\u279\\'ebmelis]")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("        Nuomoju gara\\u382\\'fe\\u261\\'e0 (U\\u382\\'fes.Nr. 16)\\par")) << rtf.toStdString();
    // Eleven paragraphs in order: a heading, a blank, two ads each with a blank after it, an extra
    // blank before the next rubric, its heading, a blank, one ad and a blank.
    EXPECT_EQ(rtf.count("\\par\n"), 11);
    EXPECT_TRUE(dialogs.messages.empty());

    // Switching the kind needs a new Search, and the detail tab follows the kind. Of the March
    // rows, only d1 is advertising.
    w.kindButton(Execution::Kind::Advertising)->setChecked(true);
    w.Search();
    EXPECT_EQ(w.detailTabs()->tabText(w.detailTabs()->currentIndex()), "Reklama");
    EXPECT_EQ(w.grid()->model()->rowCount(), 2);
    w.tabs()->setCurrentIndex(2);
    shot(w, "vykdymas_nustatymai");
    setOrderOpener({});
}

TEST_F(TfmVykdymasDb, DatesAndChoicesAreKeptForTheNextWindow)
{
    {
        // Empty hooks are enough because this window never opens rows. By the time it is destroyed
        // at the end of this block, its dates and numbering choice must be stored where the next
        // window reads them.
        TfmVykdymas w(db(), dialogs, {});
        w.fromEdit()->setDate({2025, 3, 2});
        w.toEdit()->setDate({2025, 3, 9});
        w.numberingButton(Execution::Numbering::None)->setChecked(true);
    }
    TfmVykdymas again(db(), dialogs, {});
    EXPECT_EQ(again.fromEdit()->date(), QDate(2025, 3, 2));
    EXPECT_EQ(again.toEdit()->date(), QDate(2025, 3, 9));
    EXPECT_TRUE(again.numberingButton(Execution::Numbering::None)->isChecked());
}

TEST_F(TfmVykdymasDb, RowsOfTheOtherInstallationOpenNothing)
{
    // Builds a second database with the same schema and one order of its own, whose ad has a day
    // on 2025-03-02, inside the searched March.
    ScratchDatabase other;
    auto odb = other.openAnother();
    Schema::instance().create(*odb);
    const qint64 e = insertRow(*odb, "darbuotojai", {{"vardas", "Petras"}, {"pavarde", "Petraitis"}});
    const qint64 c = insertRow(*odb, "klientai", {{"pavadinimas", "UAB Kita"}});
    const qint64 m = insertRow(*odb, "skelbikai", {{"pavadinimas", "Laikraštis"}});
    const qint64 u = insertRow(*odb, "uzsakymas", {{"numeris", "K1"}, {"klientasid", c}, {"registratoriusid", e},
                                                   {"data", at(2025, 2, 1)}, {"statusas", 0}, {"busena", 1}});
    const qint64 d = insertRow(*odb, "udetale", {{"uid", u}, {"vieta", "1\\Aa"}, {"detales_tipas", 0}, {"skelbikasid", m},
                                                 {"skelbimas", "Kitos sistemos skelbimas"}});
    insertRow(*odb, "udatos", {{"did", d}, {"data", at(2025, 3, 2)}});

    // The window reads these saved options when built: show the other database's ads from
    // 2025-01-01 on, through the scratch database's connection.
    Execution::Options o;
    o.otherAds = true;
    o.otherFrom = {2025, 1, 1};
    o.otherConnection = other.connection().toString();
    o.save();

    OrderSeams seams = OrderSeams::unavailable(dialogs);
    qint64 card = 0;
    seams.openClientCard = [&](qint64 id) { card = id; };
    std::vector<qint64> opened;
    setOrderOpener([&](qint64 id) { opened.push_back(id); });
    TfmVykdymas::Hooks hooks;
    hooks.seams = &seams;
    TfmVykdymas w(db(), dialogs, hooks);
    w.resize(1200, 700);
    w.show();
    w.fromEdit()->setDate({2025, 3, 1});
    w.toEdit()->setDate({2025, 3, 31});
    w.Search();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    // Four rows: the three local March ads plus the one from the other database.
    ASSERT_EQ(w.grid()->model()->rowCount(), 4);
    EXPECT_EQ(w.grid()->model()->index(0, 0).data().toString(), "XB");
    EXPECT_EQ(w.grid()->model()->index(1, 0).data().toString(), "XA");
    shot(w, "vykdymas_dvi_sistemos");
    // The current first row is expected to come from the other database, so neither the order
    // opener nor the client card receives an id.
    w.OpenOrderOfRow();
    w.OpenClientOfRow();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(card, 0);
    setOrderOpener({});
}

} // namespace
} // namespace qav::test::reportsfx
