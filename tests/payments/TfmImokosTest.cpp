/*
 * Drives the payments window TfmImokos over the payments fixture: its tabs, remembered date
 * ranges, client lookups, searches, summary grids, popup menu and invoice issuing. The window
 * works through its own data module, opened on a second connection to the scratch database. Each
 * modal dialog it raises is either scripted through ScriptedDialogs or answered from a timer,
 * because the modal call would otherwise block the test. Screenshots are written only when
 * QAV_SCREENSHOTS is set.
 */
#include "PaymentsFixture.h"
#include "common/ScriptedDialogs.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/TDM.h"
#include "payments/PaymentSummaries.h"
#include "payments/windows/TfmImokos.h"
#include "reference/windows/TfmSelectKlientas.h"
#include "ui/windows/TFilterGrid.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qav;
using namespace qav::test;

class TfmImokosDb : public PaymentsDb {
protected:
    void SetUp() override
    {
        PaymentsDb::SetUp();
        if (IsSkipped())
            return;
        dm = std::make_unique<TDM>();
        // The data module sees the fixture's rows through a separate connection to the same
        // scratch database.
        dm->setDatabase(m_scratch->openAnother());
    }
    void TearDown() override
    {
        // The data module goes first, before the base teardown runs, in reverse order of setup.
        dm.reset();
        PaymentsDb::TearDown();
    }
    std::unique_ptr<TfmImokos> window()
    {
        auto w = std::make_unique<TfmImokos>(*dm, dialogs);
        // The unique_ptr owns the window; if closing also deleted it, the window would be freed
        // twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    static void setYear(TfmImokos& w)
    {
        // All four from/to pairs cover 2024, which leaves p11 of 2025 out.
        for (int i = 0; i < 4; ++i) {
            w.fromBox(i)->setDate(QDate(2024, 1, 1));
            w.toBox(i)->setDate(QDate(2024, 12, 31));
        }
    }
    static int comboIndex(QComboBox* box, const QString& text) { return box->findText(text); }
    // Saves a picture of the window in $QAV_SCREENSHOTS when set.
    static void shot(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QAV_SCREENSHOTS");
        // Nothing is saved unless the variable names a directory; that directory is created when
        // missing.
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(w.grab().save(dir + u'/' + name));
    }

    std::unique_ptr<TDM> dm;
    ScriptedDialogs dialogs;
};

TEST_F(TfmImokosDb, OpensOnFirstTabsAndRestoresItsDates)
{
    {
        auto w = window();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Įmokos, sąskaitos, statistikos"));
        EXPECT_EQ(w->tabs()->currentIndex(), 0);
        EXPECT_EQ(w->debtTabs()->currentIndex(), 0);
        EXPECT_EQ(w->chosenClient(1), 0);
        EXPECT_EQ(w->invoiceDateBox()->date(), QDate::currentDate());
        EXPECT_EQ(w->methodBox()->currentText(), QStringLiteral("Pavedimu"));
        EXPECT_EQ(w->partnerBox()->placeholderText(), QStringLiteral("Pasirinkite tarpininką"));
        EXPECT_EQ(w->partnerBox()->count(), 2); // the active intermediaries
        for (int i = 0; i < 4; ++i) {
            // Each pair gets distinct dates, so the reopened window proves every pair was stored
            // on its own.
            w->fromBox(i)->setDate(QDate(2023, 1, 1 + i));
            w->toBox(i)->setDate(QDate(2023, 2, 1 + i));
        }
        w->close();
    }
    // A fresh window on the same data module must show the dates left by the closed one.
    auto w = window();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->fromBox(i)->date(), QDate(2023, 1, 1 + i));
        EXPECT_EQ(w->toBox(i)->date(), QDate(2023, 2, 1 + i));
    }
}

TEST_F(TfmImokosDb, ClientLookupsAndClearButtons)
{
    auto w = window();
    w->show();
    // one row: taken, focus to the invoice number box
    w->clientName(0)->setText(QStringLiteral("alf"));
    // The second argument is false for the name box here and true for the code box below.
    w->lookUpClient(0, false);
    EXPECT_EQ(w->clientName(0)->text(), QStringLiteral("UAB Alfa"));
    EXPECT_EQ(w->clientCode(0)->text(), QStringLiteral("111"));
    EXPECT_EQ(w->chosenClient(0), alfa);
    EXPECT_TRUE(w->clientClear(0)->isEnabled());
    // none: nothing changes (the name box's client was reset first)
    w->clientCode(0)->setText(QStringLiteral("nėra"));
    w->lookUpClient(0, true);
    EXPECT_EQ(w->clientName(0)->text(), QStringLiteral("UAB Alfa"));
    EXPECT_EQ(w->chosenClient(0), alfa);
    w->clientClear(0)->click();
    EXPECT_EQ(w->chosenClient(0), 0);
    EXPECT_TRUE(w->clientName(0)->text().isEmpty());
    EXPECT_FALSE(w->clientClear(0)->isEnabled());

    // several: the selection dialog; cancelled, then confirmed on the first row
    w->clientName(2)->setText(QStringLiteral("tarpininkas"));
    // The selection dialog is modal, so its answer is queued on a zero timer that fires inside the
    // dialog's event loop. A rejection chooses no client, but the typed text keeps the clear
    // button enabled.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<TfmSelectKlientas*>(QApplication::activeModalWidget()))
            d->reject();
    });
    w->lookUpClient(2, false);
    EXPECT_EQ(w->chosenClient(2), 0);
    EXPECT_TRUE(w->clientClear(2)->isEnabled());
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<TfmSelectKlientas*>(QApplication::activeModalWidget()))
            d->take();
    });
    w->lookUpClient(2, false);
    EXPECT_EQ(w->chosenClient(2), pc); // "Senas tarpininkas" sorts first
    EXPECT_EQ(w->clientCode(2)->text(), QStringLiteral("903"));

    // the turnover partner drives "Be tarpininkų"
    EXPECT_TRUE(w->withoutPartners()->isChecked());
    // Choosing a turnover partner unchecks "Be tarpininkų"; clearing the choice checks it again.
    w->turnoverPartnerBox()->setCurrentIndex(comboIndex(w->turnoverPartnerBox(), QStringLiteral("Tarpininkas B")));
    EXPECT_FALSE(w->withoutPartners()->isChecked());
    w->turnoverPartnerBox()->setCurrentIndex(-1);
    EXPECT_TRUE(w->withoutPartners()->isChecked());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TfmImokosDb, SearchesAndSummariesOnScreen)
{
    auto w = window();
    setYear(*w);
    w->resize(1400, 760);
    w->show();
    w->invoiceKindButton(2)->setChecked(true);
    w->search();
    EXPECT_EQ(w->recordLabel()->text(), QStringLiteral("Įrašų: 9"));
    TFilterGrid* grid = w->paymentsGrid();
    ASSERT_EQ(grid->model()->rowCount(), 9);
    EXPECT_EQ(grid->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Būsena"));
    EXPECT_EQ(grid->model()->headerData(16, Qt::Horizontal).toString(), QStringLiteral("Sumokėta, EUR"));
    // advertising rows in navy bold
    int bold = 0;
    // Counts rows whose first cell has a bold font.
    for (int r = 0; r < 9; ++r)
        bold += grid->model()->index(r, 0).data(Qt::FontRole).value<QFont>().bold() ? 1 : 0;
    EXPECT_EQ(bold, 3);
    // "Pažymėti visus įrašus"
    const auto actions = w->popupMenu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Pažymėti visus įrašus"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Spausdinti sąskaitą"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Parodyti užsakymą"));
    // The first action selects every row, so all nine become chosen rows.
    actions[0]->trigger();
    EXPECT_EQ(w->chosenRows().size(), 9);
    shot(*w, QStringLiteral("imokos_1_paieska.png"));
    // The menu is shown over the grid only for its picture and is hidden again at once.
    w->popupMenu()->popup(grid->viewport()->mapToGlobal(QPoint(200, 60)));
    shot(*w->popupMenu(), QStringLiteral("imokos_1_meniu.png"));
    w->popupMenu()->hide();

    w->tabs()->setCurrentIndex(1);
    // Two client rows are left for 2024, Alfa and Beta; Gama's only order goes through Tarpininkas
    // A.
    w->searchClientDebts();
    EXPECT_EQ(w->clientDebtsGrid()->model()->rowCount(), 2);
    EXPECT_EQ(w->clientDebtsGrid()->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral(" Skola iš viso"));
    shot(*w, QStringLiteral("imokos_2_klientu_skolos.png"));
    w->debtTabs()->setCurrentIndex(1);
    w->searchPartnerDebts();
    EXPECT_EQ(w->partnerDebtsGrid()->model()->rowCount(), 2);
    shot(*w, QStringLiteral("imokos_3_tarpininku_skolos.png"));

    w->tabs()->setCurrentIndex(2);
    w->withoutPartners()->setChecked(false);
    w->searchTurnover();
    EXPECT_EQ(w->turnoverGrid()->model()->rowCount(), 3);
    // With no turnover partner, the partner column 1 is hidden. Choosing Tarpininkas A shows it at
    // width 100 with that name in the first row.
    EXPECT_TRUE(w->turnoverGrid()->isColumnHidden(1));
    w->turnoverPartnerBox()->setCurrentIndex(comboIndex(w->turnoverPartnerBox(), QStringLiteral("Tarpininkas A")));
    w->searchTurnover();
    EXPECT_FALSE(w->turnoverGrid()->isColumnHidden(1));
    EXPECT_EQ(w->turnoverGrid()->columnWidth(1), 100);
    EXPECT_EQ(w->turnoverGrid()->model()->index(0, 1).data().toString(), QStringLiteral("Tarpininkas A"));
    w->turnoverPartnerBox()->setCurrentIndex(-1);
    w->searchTurnover();
    shot(*w, QStringLiteral("imokos_4_apyvarta.png"));
    EXPECT_TRUE(dialogs.messages.empty());
}

// After an invoice is issued the list shows the invoiced rows with their number.
TEST_F(TfmImokosDb, IssuedInvoiceShowsOnTheList)
{
    auto w = window();
    setYear(*w);
    w->invoiceKindButton(2)->setChecked(true);
    w->search();
    TFilterGrid* grid = w->paymentsGrid();
    auto* model = static_cast<DatasetModel*>(grid->model());
    ASSERT_GT(model->rowCount(), 0);
    const qint64 id = model->dataset().idAt(0);
    // The payment id is kept so the row can be found again after the list reloads; column 5 must
    // start empty.
    ASSERT_TRUE(model->index(0, 5).data().toString().isEmpty());
    grid->selectRow(0);
    // The confirmation question is answered yes in advance.
    dialogs.answerConfirm(true);
    // the preview is modal: closed as soon as it shows
    QTimer closer;
    // The invoice preview is modal and would block issueInvoice, so a repeating 20 ms timer closes
    // any active modal widget until the call returns.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget())
            m->close();
    });
    closer.start(20);
    w->issueInvoice();
    closer.stop();
    // The number now stored for that payment must show in column 5 of exactly one row with the
    // same id.
    const QString issued = db().scalar(QStringLiteral("select saskaita from imokos where id=:i"), {{QStringLiteral("i"), id}}).toString();
    ASSERT_FALSE(issued.isEmpty());
    int shown = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->dataset().idAt(r) == id) {
            EXPECT_EQ(model->index(r, 5).data().toString(), issued);
            ++shown;
        }
    EXPECT_EQ(shown, 1);
}
