/*
 * Checks that the main window's company-documents menu entry and the free OpenAttachedDocuments
 * call each open the documents window on the right owner's rows, and that the call does nothing
 * once the main window is gone. Rows go in straight through priedas_add, and listed() reads the
 * modal window's grid from a zero-delay timer, which fires inside the window's own event loop,
 * then closes it.
 */
#include "app/MenuAccess.h"
#include "app/windows/TMainForm.h"
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/ServerRoutines.h"
#include "documents/OpenAttachedDocuments.h"
#include "documents/windows/TfmPriedai.h"
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace qav::test {
namespace {

class MainWindowDocumentsDb : public DataModuleTest {
protected:
    void add(int kind, qint64 owner, const char* name)
    {
        PriedasAddParams p;
        p.kamPriklauso = kind;
        p.objektasId = owner;
        p.tipas = 5;
        p.dydis = QStringLiteral("0Kb");
        p.pavadinimas = QString::fromUtf8(name);
        p.objektas = QByteArray("x");
        priedas_add(db(), p);
    }
    // Opens through `open`, notes what the window lists, closes it; the window's result.
    int listed(const std::function<int()>& open, QStringList& names)
    {
        names.clear();
        // The timer fires only after open() has started the modal loop, so activeModalWidget is
        // the documents window; the close click ends that loop and lets open() return.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<TfmPriedai*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            const QAbstractItemModel* m = w->grid()->model();
            for (int r = 0; r < m->rowCount(); ++r)
                names << m->index(r, 0).data().toString();
            QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        });
        return open();
    }
    ScriptedDialogs dialogs;
};

TEST_F(MainWindowDocumentsDb, CompanyDocumentsAndTheDetailSeamOpenOneWindow)
{
    // Kind 10 puts one row under the company, kind 2 one under client 1 and kind 1 two under order
    // detail 4; only the kind 10 row may appear through the menu entry.
    add(10, 1, "šablonas.doc");
    add(2, 1, "kliento.pdf");
    add(1, 4, "maketas.jpg");
    add(1, 4, "tekstas.doc");
    QStringList names;
    {
        TMainForm form(*m_dm, dialogs);
        QAction* entry = form.action(MenuEntry::CompanyDocuments);
        ASSERT_TRUE(entry->isEnabled());
        listed([&] {
            entry->trigger();
            return 0;
        }, names);
        EXPECT_EQ(names, QStringList{QStringLiteral("šablonas.doc")});
        EXPECT_EQ(listed([] { return OpenAttachedDocuments(1, 4); }, names), 2);
        EXPECT_EQ(names, (QStringList{QStringLiteral("maketas.jpg"), QStringLiteral("tekstas.doc")}));
        EXPECT_TRUE(dialogs.messages.empty());
    }
    // Once the form is destroyed the call returns 0; no timer is armed here, so the test depends
    // on no window being opened.
    EXPECT_EQ(OpenAttachedDocuments(1, 4), 0) << "the main window took its window away with it";
}

} // namespace
} // namespace qav::test
