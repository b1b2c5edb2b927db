/*
 * Exercises the TfmPriedai window and its helpers on a test database with scripted dialogs. It
 * covers captions and menu, grid columns and edit flags, the hidden panel toggled by double-click,
 * viewing a double-clicked row, saving a grid rename on Yes, the global opener hook and the
 * scanning window. The window is driven from a zero-delay timer queued before the blocking open
 * call, which returns only once the close button is clicked; the scanning window is reached the
 * same way one level deeper. A last test checks that DragScrollArea scrolls on left-button drags
 * and stops at the scroll range.
 */
#include "data/Settings.h"
#include "documents/DocumentsFixture.h"
#include "data/ServerRoutines.h"
#include "documents/OpenAttachedDocuments.h"
#include "documents/ScanImage.h"
#include "documents/windows/TfmPolisasScan.h"
#include "documents/windows/TfmPriedai.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace qav::test::docs {
namespace {

using Kind = Dialogs::Kind;
using Msg = ScriptedDialogs::Message;

class DocumentWindowsDb : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        if (IsSkipped())
            return;
        // Points SANE at the test data configuration, so the scanner list comes from there.
        qputenv("SANE_CONFIG_DIR", QAV_TEST_DATA_DIR "/sane");
        window = std::make_unique<TfmPriedai>(db(), dialogs);
    }
    void TearDown() override
    {
        // The window is destroyed before the fixture's own teardown, so it goes before the
        // database and dialogs it was built with.
        window.reset();
        DocumentsFixture::TearDown();
    }
    // Opens the window for the owner; `inside` runs while it is shown, then it closes.
    int openWith(int kind, qint64 id, const std::function<void()>& inside)
    {
        // The timer fires once open is waiting on the shown window; inside runs, then the close
        // button is clicked if the window is still visible, and open returns the result.
        QTimer::singleShot(0, window.get(), [&] {
            inside();
            if (window->isVisible())
                QTest::mouseClick(window->closeButton(), Qt::LeftButton);
        });
        return window->open(kind, id);
    }
    std::unique_ptr<TfmPriedai> window;
};

TEST_F(DocumentWindowsDb, TheWindowListsTheOwnersDocumentsAndReturnsTheDetailsCount)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Papildomi dokumentai"));
    EXPECT_EQ(window->scanButton()->text(), QStringLiteral("Skenu&oti dokumentą"));
    EXPECT_EQ(window->scanSettingsButton()->text(), QStringLiteral("Sk&enerio nustatymai"));
    EXPECT_EQ(window->addButton()->text(), QStringLiteral(" Pridėti dokumentą"));
    EXPECT_EQ(window->closeButton()->text(), QStringLiteral("&Uždaryti"));
    QStringList menu;
    for (QAction* a : window->menuActions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Išsaugoti diske"), QStringLiteral("Peržiūrėti"),
                                 QStringLiteral("Pridėti dokumentą"), QStringLiteral("Ištrinti")}));

    docs->setOwner(AttachedDocuments::OrderDetail, 8);
    attach(QStringLiteral("a.pdf"), 1536);
    attach(QStringLiteral("b.pdf"), 10);
    attach(QStringLiteral("c.pdf"), 10);
    docs->setOwner(AttachedDocuments::Client, 8);
    attach(QStringLiteral("kliento.pdf"), 10);

    QStringList shown;
    const int result = openWith(AttachedDocuments::OrderDetail, 8, [&] {
        QAbstractItemModel* m = window->grid()->model();
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Pavadinimas"));
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Dydis"));
        // Three columns in all: the name can be edited in place, the size cannot.
        EXPECT_EQ(m->columnCount(), 3);
        EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
        EXPECT_TRUE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        for (int r = 0; r < m->rowCount(); ++r)
            shown << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
        // the hidden button and label come and go with a double-click on the bottom panel
        EXPECT_FALSE(window->moveButton()->isVisible());
        // The first double-click on the bottom panel shows the move button and the statistics
        // label, and the second hides them again.
        QTest::mouseDClick(window->bottomPanel(), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_TRUE(window->moveButton()->isVisible());
        EXPECT_EQ(window->statisticsLabel()->text(), QStringLiteral("Statistika: "));
        QTest::mouseDClick(window->bottomPanel(), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_FALSE(window->moveButton()->isVisible());
    });
    // a.pdf has 1536 bytes and shows as 2Kb.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("a.pdf|2Kb"), QStringLiteral("b.pdf|0Kb"), QStringLiteral("c.pdf|0Kb")}));
    EXPECT_EQ(result, 3);
    // The Client kind returns 0 whatever it holds.
    EXPECT_EQ(openWith(AttachedDocuments::Client, 8, [] {}), 0);
    // Closing the window saves its geometry under "Priedai".
    EXPECT_TRUE(Settings::contains(QStringLiteral("Priedai"), QStringLiteral("Geometry")));
}

TEST_F(DocumentWindowsDb, ADoubleClickedRowIsViewedAndANameTypedInTheGridIsSavedOnYes)
{
    docs->setOwner(AttachedDocuments::Client, 5);
    attach(QStringLiteral("a.pdf"), 10);
    const qint64 b = attach(QStringLiteral("b.pdf"), 20);
    dialogs.clear();
    // The first pass answers No and the second Yes to the save question when closing; only the Yes
    // pass renames the row.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        dialogs.answerConfirm(yes);
        openWith(AttachedDocuments::Client, 5, [&] {
            QTableView* g = window->grid();
            const QRect second = g->visualRect(g->model()->index(1, 0));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, second.center());
            // The double-click views the second row, which is why the first opened file is b's
            // view path.
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, second.center());
            g->edit(g->model()->index(1, 0));
            auto* editor = g->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("sutartis.pdf"));
        });
        EXPECT_EQ(rows(2, 5)[1], QStringLiteral("%1|0Kb|5|7").arg(yes ? QStringLiteral("sutartis.pdf") : QStringLiteral("b.pdf")));
    }
    // One view per pass, two in all.
    ASSERT_EQ(dialogs.openedFiles.size(), 2);
    EXPECT_EQ(dialogs.openedFiles[0], AttachedDocuments::viewPath(b, QStringLiteral("b.pdf")));
    EXPECT_EQ(dialogs.messages, (std::vector<Msg>{{Kind::Confirm, QStringLiteral("Ar išsaugoti pakeitimus?"), Kind::Info},
                                                  {Kind::Confirm, QStringLiteral("Ar išsaugoti pakeitimus?"), Kind::Info}}));
    EXPECT_EQ(rows(2, 5).size(), 2);
}

TEST_F(DocumentWindowsDb, TheMainWindowsEntryOpensTheInstalledWindow)
{
    EXPECT_EQ(OpenAttachedDocuments(1, 1), 0) << "no window set up yet";
    int calls = 0;
    // The installed opener's result is passed through: kind 1 and id 7 give 1*100+7 = 107; an
    // empty function removes it again.
    setAttachedDocumentsOpener([&](int kind, qint64 id) {
        ++calls;
        return kind * 100 + int(id);
    });
    EXPECT_EQ(OpenAttachedDocuments(1, 7), 107);
    setAttachedDocumentsOpener({});
    EXPECT_EQ(calls, 1);
}

TEST_F(DocumentWindowsDb, TheScanningWindowScansPreparesAndHandsOverItsImage)
{
    ScanSettings remembered;
    // Scanner 1 was remembered, so the scanning window must start on source index 1.
    remembered.scanner = 1;
    remembered.save();
    std::optional<qint64> stored;
    openWith(AttachedDocuments::Client, 6, [&] {
        // Clicking the scan settings button opens the modal scanning window and blocks, so this
        // nested timer runs inside that window's loop.
        QTimer::singleShot(0, [&] {
            auto* scan = qobject_cast<TfmPolisasScan*>(QApplication::activeModalWidget());
            ASSERT_NE(scan, nullptr);
            EXPECT_EQ(scan->windowTitle(), QStringLiteral("Dokumento skenavimas"));
            EXPECT_EQ(scan->sizeText()->text(), QStringLiteral("0 Kb"));
            EXPECT_EQ(scan->sources()->count(), 2);
            EXPECT_EQ(scan->sources()->currentIndex(), 1) << "the remembered scanner";
            EXPECT_EQ(scan->sources()->itemText(0), QStringLiteral("frontend-tester (test:0)"));
            EXPECT_EQ(scan->qualityText()->text(), QStringLiteral("30%"));
            QTest::mouseClick(scan->scanButton(), Qt::LeftButton);
            EXPECT_EQ(scan->largestText()->text(), QStringLiteral("157x196"));
            EXPECT_EQ(scan->smallestText()->text(), QStringLiteral("14x18"));
            EXPECT_EQ(scan->resolutionText()->text(), QStringLiteral("78x98"));
            // A slider value of 10 selects the largest size, 157x196.
            scan->resolutionSlider()->setValue(10);
            EXPECT_EQ(scan->resolutionText()->text(), QStringLiteral("157x196"));
            scan->qualitySlider()->setValue(70);
            EXPECT_EQ(scan->qualityText()->text(), QStringLiteral("70%"));
            // The size text follows the byte count of the prepared JPEG.
            EXPECT_EQ(scan->sizeText()->text(), scanimage::sizeText(scan->logic().prepared().jpeg.size()));
            QTest::mouseClick(scan->saveButton(), Qt::LeftButton);
        });
        QTest::mouseClick(window->scanSettingsButton(), Qt::LeftButton);
        // Read once the scanning window has returned; a single row means the scan was stored.
        stored = window->logic().list.recordCount() == 1 ? std::optional<qint64>(window->logic().list.asInt64(QStringLiteral("id")))
                                                          : std::nullopt;
    });
    ASSERT_TRUE(stored) << dialogs.texts().join(u'\n').toStdString();
    const QByteArray jpeg = priedas_gauti(db(), *stored);
    // The stored JPEG decodes at the resolution chosen with the slider.
    EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), QSize(157, 196));
    EXPECT_EQ(rows(2, 6), QStringList{QStringLiteral("dokumentas.jpg|%1|1|7").arg(scanimage::sizeText(jpeg.size()))});
    // The scanning window saved its settings: quality 70, step 10, the chosen resolution and the
    // scanner.
    const ScanSettings now = ScanSettings::load();
    EXPECT_EQ(now.quality, 70);
    EXPECT_EQ(now.step, 10);
    EXPECT_EQ(now.resolution, QStringLiteral("157x196"));
    EXPECT_EQ(now.scanner, 1);

    // "Atšaukti" stores nothing
    openWith(AttachedDocuments::Client, 6, [&] {
        QTimer::singleShot(0, [&] {
            auto* scan = qobject_cast<TfmPolisasScan*>(QApplication::activeModalWidget());
            ASSERT_NE(scan, nullptr);
            QTest::mouseClick(scan->scanButton(), Qt::LeftButton);
            QTest::mouseClick(scan->cancelButton(), Qt::LeftButton);
            // Cancelling leaves the tag at 0 and stores nothing.
            EXPECT_EQ(scan->tag(), 0);
        });
        QTest::mouseClick(window->scanSettingsButton(), Qt::LeftButton);
    });
    EXPECT_EQ(rows(2, 6).size(), 1);
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace qav::test::docs

namespace qav::test::docs {
namespace {

TEST(DragScrollArea, TheLeftButtonDragsThePictureButNeverBeyondTheFrame)
{
    DragScrollArea area;
    area.resize(120, 120);
    QImage img(400, 300, QImage::Format_RGB888);
    img.fill(Qt::gray);
    area.setImage(img);
    area.show();
    QApplication::processEvents();
    QWidget* vp = area.viewport();
    auto drag = [&](QPoint from, QPoint to, Qt::MouseButton button) {
        QTest::mousePress(vp, button, {}, from);
        // The move event is built by hand so that its buttons state carries the pressed button.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton, button, {});
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, button, {}, to);
    };
    // The 400x300 picture in a 120x120 area is dragged 30 left and 20 up, and the scroll bars move
    // 30 and 20 the other way.
    drag({60, 60}, {30, 40}, Qt::LeftButton);
    EXPECT_EQ(area.horizontalScrollBar()->value(), 30);
    EXPECT_EQ(area.verticalScrollBar()->value(), 20);
    // A drag far past the edge stops at each scroll bar's maximum; the reverse drag stops at 0.
    drag({100, 100}, {-900, -900}, Qt::LeftButton);
    EXPECT_EQ(area.horizontalScrollBar()->value(), area.horizontalScrollBar()->maximum());
    EXPECT_EQ(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
    drag({10, 10}, {900, 900}, Qt::LeftButton);
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    // A right-button drag leaves both scroll bars at 0.
    drag({60, 60}, {10, 10}, Qt::RightButton);
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0) << "only the left button drags";
}

} // namespace
} // namespace qav::test::docs
