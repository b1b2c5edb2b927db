// The order and detail windows wired to the real windows of the other parts, as the
// program wires them: client selection and card, media list, order invoice.
#include "order_windows/WindowFixture.h"
#include "app/windows/OrderSeamsWiring.h"
#include "invoicing/InvoiceNumbers.h"
#include "orders/OpenOrder.h"
#include "orders/windows/OrderWindows.h"
#include "orders/windows/TfmDetale.h"
#include "orders/windows/TfmUzsakymas.h"
#include "reference/ClientRules.h"
#include "reference/windows/MediaGrid.h"
#include "reference/windows/TfmKliento_Korta.h"
#include "reference/windows/TfmMediaList.h"
#include "reference/windows/TfmSelectKlientas.h"
#include "ui/report/ReportLayout.h"
#include "ui/windows/TFilterGrid.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;
using owfx::may;

namespace {

// Shows the order window through the real OrderWindows and ClientRules on the fixture's data
// module. The counter starts at 41 with series AG, and each invoice preview is captured as
// laid-out text in previewed instead of being displayed.
class OrderSeamsWiringDb : public owfx::WindowFixture {
protected:
    OrderSeamsWiringDb() : WindowFixture(false) {}
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped())
            return;
        // sask_nr is the next invoice number; the invoice tests expect 41 to be stamped as 00041
        // and the counter to move on to 42.
        db().exec(QStringLiteral("update db_info set sask_nr=41, sask_sud_sk=5"));
        db().exec(QStringLiteral("update klientai set adresas='Laisvės al. 5', miestas='Kaunas'"));
        // Issued invoices take this series, which is why the stamps read AG 00041.
        CurrentUser().invoiceSeries = QStringLiteral("AG");
        clients = std::make_unique<ClientRules>(*dm, dialogs);
        clients->attach();
        windows = std::make_unique<OrderWindows>(*dm, dialogs);
        record(windows->seams); // the printouts and attached documents stay recorded
        // The preview callback lays each report out as text, keeps it and answers Closed, so the
        // invoice flow continues without a visible preview.
        wireOrderSeams(*windows, *dm, dialogs, [this](const report::Report& r) {
            previewed << report::layoutReport(r).text();
            return PreviewOutcome::Closed;
        });
        dm->InfoTB.open();
    }
    void TearDown() override
    {
        // Windows and rules are released first, in reverse order of their creation, while the base
        // fixture still holds the data module they were built on.
        windows.reset();
        clients.reset();
        WindowFixture::TearDown();
    }

    TfmUzsakymas& order() { return windows->orderWindow(); }
    TfmDetale& detailWindow() { return windows->detailWindow(); }

    // Opens the order through OpenOrder; `whileShown` runs while the window is up.
    void openOrder(const std::function<void()>& whileShown)
    {
        // Replaces the modal show with a plain show, so whileShown runs inside OpenOrder and the
        // window is hidden again before OpenOrder returns.
        windows->rules().hooks.showOrderWindowModal = [&] {
            order().FormShow();
            order().show();
            whileShown();
            order().hide();
        };
        // A false result ends the test, since whileShown may not have run.
        ASSERT_TRUE(OpenOrder(orderId));
    }

    // Runs `inModal` on the modal window of type W once it is up.
    template <typename W>
    void whenModal(const std::function<void(W&)>& inModal)
    {
        // A zero timer fires in the event loop that the next modal dialog starts. whenModal must
        // therefore be called before the action that opens the dialog, because that action blocks
        // until the dialog closes. inModal is copied into the timer because whenModal returns
        // first.
        QTimer::singleShot(0, [inModal] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            // Any other modal window, or none, counts as a failure. Closing whatever modal is up
            // lets the blocked action return instead of hanging the test.
            if (!w) {
                ADD_FAILURE() << "no " << W::staticMetaObject.className() << " is shown";
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            inModal(*w);
        });
    }

    // Reads the client from the order's dataset, so it sees the unsaved value the window put
    // there.
    qint64 orderClient() { return dm->UzsakymasTB.value(QStringLiteral("klientasid")).toLongLong(); }

    // Inserts an unpaid payment of the order with no discount, dated at midnight, for the invoice
    // tests to stamp.
    qint64 payment(const QDate& d, double suma)
    {
        return insert("imokos", {{"uid", orderId}, {"data", QDateTime(d, QTime(0, 0))}, {"suma", suma}, {"suman", 0},
                                 {"sumoketa", 0}, {"sumoketa_suma", 0}, {"mok_budas", 1}, {"turinys", "Reklama gegužę"}});
    }
    QString stamp(qint64 payment)
    {
        auto r = db().query(QStringLiteral("select serija, saskaita from imokos where id=:id"), {{"id", payment}});
        // A payment with no invoice number reads as "-"; otherwise it reads as series and number,
        // for example "AG 00041".
        return r->isNull(0, 1) ? QStringLiteral("-") : r->value(0, 0).toString() + u' ' + r->value(0, 1).toString();
    }

    std::unique_ptr<ClientRules> clients;
    std::unique_ptr<OrderWindows> windows;
    QStringList previewed;
};

// Several clients found: the selection dialog lists them; Enter takes the row the user
// is on, Escape leaves the order's client as it was.
TEST_F(OrderSeamsWiringDb, SeveralFoundClientsGoThroughTheSelectionDialog)
{
    // Each case names the row to move to, the key to press, and the client id and box text
    // expected afterwards. Enter takes UAB Kitas klientas, while Escape keeps the order's client
    // and the typed text UAB.
    const struct {
        const char* row; // the row the user moves to
        Qt::Key key;
        qint64* expected;
        const char* box;
    } cases[] = {
        {"UAB Kitas klientas", Qt::Key_Return, &client2Id, "UAB Kitas klientas"},
        {"UAB Kitas klientas", Qt::Key_Escape, &clientId, "UAB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key == Qt::Key_Return ? "Enter" : "Escape");
        openOrder([&] {
            QStringList listed;
            QString caption;
            // Queued before the Return below, which opens the dialog because UAB matches several
            // clients.
            whenModal<TfmSelectKlientas>([&](TfmSelectKlientas& d) {
                caption = d.windowTitle();
                QAbstractItemModel* m = d.grid()->model();
                int at = -1;
                for (int r = 0; r < m->rowCount(); ++r) {
                    listed << m->index(r, 0).data().toString() + QStringLiteral(" / ") + m->index(r, 1).data().toString();
                    if (m->index(r, 0).data().toString() == QString::fromUtf8(c.row))
                        at = r;
                }
                d.grid()->setCurrentIndex(m->index(at, 0));
                QTest::keyClick(&d, c.key);
            });
            QLineEdit* box = order().clientBox();
            box->clear();
            QTest::keyClicks(box, QStringLiteral("UAB"));
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(caption, QStringLiteral("Klientai..."));
            // the partner "UAB Klientas partneris" is not offered
            EXPECT_EQ(listed, (QStringList{"UAB Kitas klientas / 654321", "UAB Klientas / 123456"}));
            EXPECT_EQ(orderClient(), *c.expected);
            EXPECT_EQ(box->text(), QString::fromUtf8(c.box));
            // Cancelling the order's edit restores the client, so the second case starts from the
            // same order.
            dm->UzsakymasTB.cancel();
        });
        // The dialogs fixture records every message the flow shows; none is expected.
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
    }
}

// "Redaguoti" in the selection dialog: the order takes the client as the card saved it.
TEST_F(OrderSeamsWiringDb, ClientEditedInTheSelectionDialogIsTakenAsSaved)
{
    openOrder([&] {
        whenModal<TfmSelectKlientas>([&](TfmSelectKlientas& d) {
            QAbstractItemModel* m = d.grid()->model();
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString() == QStringLiteral("UAB Kitas klientas"))
                    d.grid()->setCurrentIndex(m->index(r, 0));
            // Queued from inside the selection dialog before editClient opens the card on top of
            // it, so it fires in the card's own modal loop.
            whenModal<TfmKliento_Korta>([&](TfmKliento_Korta& card) {
                Dataset& k = dm->KlientaiTB;
                k.edit();
                k.setValue(QStringLiteral("pavadinimas"), QStringLiteral("UAB Kitas klientas ir Ko"));
                k.setValue(QStringLiteral("nuolaida"), 6);
                // The card saves the edited client before Escape closes it, so first the selection
                // grid and then the order see the new name and the discount of 6.
                card.save();
                QTest::keyClick(&card, Qt::Key_Escape);
            });
            d.editClient();
            QTest::keyClick(&d, Qt::Key_Return);
        });
        QLineEdit* box = order().clientBox();
        box->clear();
        QTest::keyClicks(box, QStringLiteral("UAB"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(orderClient(), client2Id);
        EXPECT_EQ(box->text(), QStringLiteral("UAB Kitas klientas ir Ko"));
        // The order's nuolaida_siuloma takes the client's nuolaida.
        EXPECT_EQ(dm->UzsakymasTB.value(QStringLiteral("nuolaida_siuloma")).toDouble(), 6.0);
        dm->UzsakymasTB.cancel();
    });
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

// Double-click in the client box and "Agentūra" open the client card on that client.
TEST_F(OrderSeamsWiringDb, ClientAndPartnerOpenTheClientCard)
{
    // Gives the order a partner in the database before it is opened, so the Agentūra label has a
    // client to open.
    db().exec(QStringLiteral("update uzsakymas set partnerisid=:p where id=:id"), {{"p", partnerId}, {"id", orderId}});
    openOrder([&] {
        QList<qint64> shown;
        auto onCard = [&](TfmKliento_Korta& card) {
            shown << dm->KlientaiTB.value(QStringLiteral("id")).toLongLong();
            QTest::keyClick(&card, Qt::Key_Escape);
        };
        whenModal<TfmKliento_Korta>(onCard);
        QTest::mouseDClick(order().clientBox(), Qt::LeftButton);
        // Each card needs its own whenModal, queued just before the action that opens it. The
        // first card, opened by the double-click, has already closed by the time the label is
        // triggered.
        whenModal<TfmKliento_Korta>(onCard);
        // Emits the label's link signal directly instead of clicking the link.
        emit order().findChild<QLabel*>(QStringLiteral("lbAgentura"))->linkActivated(QStringLiteral("#"));
        // The cards opened first on the client and then on the partner, and viewing them left the
        // order's client unchanged.
        EXPECT_EQ(shown, (QList<qint64>{clientId, partnerId}));
        EXPECT_EQ(orderClient(), clientId);
    });
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

// The new-client button opens the card on the typed name; the saved client becomes the
// order's client.
TEST_F(OrderSeamsWiringDb, NewClientCardGivesTheOrderItsClient)
{
    openOrder([&] {
        QString proposed;
        // The card opens with the name typed in the box as its pavadinimas; the test fills in the
        // other fields and saves.
        whenModal<TfmKliento_Korta>([&](TfmKliento_Korta& card) {
            Dataset& k = dm->KlientaiTB;
            proposed = k.value(QStringLiteral("pavadinimas")).toString();
            k.setValue(QStringLiteral("kodas"), QStringLiteral("300111222"));
            k.setValue(QStringLiteral("adresas"), QStringLiteral("Vilniaus g. 3"));
            k.setValue(QStringLiteral("nuolaida"), 4);
            card.save();
            QTest::keyClick(&card, Qt::Key_Escape);
        });
        QLineEdit* box = order().clientBox();
        box->clear();
        QTest::keyClicks(box, QStringLiteral("UAB Naujokas"));
        // Control with Return asks for a new client instead of a search.
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(proposed, QStringLiteral("UAB Naujokas"));
        // The new client is found by its code, since its id is only known after the save.
        const qint64 created = scalar(QStringLiteral("select id from klientai where kodas='300111222'")).toLongLong();
        ASSERT_GT(created, 0);
        EXPECT_EQ(orderClient(), created);
        EXPECT_EQ(box->text(), QStringLiteral("UAB Naujokas"));
        // The box's tooltip carries the client's code.
        EXPECT_EQ(box->toolTip(), QStringLiteral("Kliento kodas: 300111222"));
        EXPECT_EQ(dm->UzsakymasTB.value(QStringLiteral("nuolaida_siuloma")).toDouble(), 4.0);
        dm->UzsakymasTB.cancel();
    });
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

// The detail window's "..." beside the outlet opens the media list; the detail window
// keeps its outlet afterwards.
TEST_F(OrderSeamsWiringDb, DetailWindowOpensTheMediaList)
{
    // One detail on the media outlet, dated in May, so Koreguoti has a row to open.
    detail(0, mediaId, {may(9)});
    openOrder([&] {
        QString caption;
        QStringList outlets;
        QString afterwards;
        whenModal<TfmDetale>([&](TfmDetale& w) {
            QToolButton* list = nullptr;
            // The list button is found by its tooltip.
            for (QToolButton* b : w.findChildren<QToolButton*>())
                if (b->toolTip() == QStringLiteral("Media sąrašas"))
                    list = b;
            ASSERT_NE(list, nullptr);
            // Queued before the click, because the media list blocks the click until it closes.
            // reject closes the list without choosing an outlet.
            whenModal<TfmMediaList>([&](TfmMediaList& m) {
                caption = m.windowTitle();
                QAbstractItemModel* model = m.outletGrid()->model();
                for (int r = 0; r < model->rowCount(); ++r)
                    outlets << model->index(r, 0).data().toString();
                m.reject();
            });
            QTest::mouseClick(list, Qt::LeftButton);
            // Read after the list closes, to show that the outlet chosen before is still selected.
            afterwards = w.mediaBox()->currentText();
            QTest::mouseClick(w.button(QStringLiteral("Uždaryti")), Qt::LeftButton);
        });
        // Koreguoti opens the detail window modally, which is why its callback was queued first.
        QTest::mouseClick(order().button(QStringLiteral("Koreguoti")), Qt::LeftButton);
        EXPECT_EQ(caption, QStringLiteral("Media sąrašas"));
        EXPECT_EQ(outlets, (QStringList{"Laikraštis", "Senas leidinys"}));
        EXPECT_EQ(afterwards, QStringLiteral("Laikraštis"));
    });
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

// "Sąskaita" issues the next number through the invoicing logic for the period's
// payments, shows the invoice in the preview and leaves the payment's text focused.
TEST_F(OrderSeamsWiringDb, InvoiceButtonIssuesANumber)
{
    // The detail and the order total are both 100, while the payments split this into 60 in May
    // and 40 in June.
    const qint64 d = detail(0, mediaId, {may(9)});
    db().exec(QStringLiteral("update udetale set suma=100 where id=:id"), {{"id", d}});
    db().exec(QStringLiteral("update uzsakymas set suma_total=100 where id=:id"), {{"id", orderId}});
    const qint64 inMay = payment(may(9), 60);
    const qint64 inJune = payment(QDate(2024, 6, 9), 40);
    openOrder([&] {
        // The window must be active for the focus check after the invoice.
        order().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&order()));
        // Only payments dated inside this period are invoiced: the May payment is stamped and the
        // June one stays without a number.
        order().invoiceFrom()->setDate(may(1));
        order().invoiceTo()->setDate(may(31));
        // Queues a yes for the question about using the next number, which is the only dialog the
        // issue should show.
        dialogs.answerConfirm(true);
        QTest::mouseClick(order().button(QStringLiteral("Sąskaita")), Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), QStringList{kAskUseInvoiceNumber}) << dialogs.texts().join(" | ").toStdString();
        // After issuing, the window is on its second page.
        EXPECT_EQ(order().pages()->currentIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), order().paymentContentBox());
        // the stored remark shows in the window
        EXPECT_TRUE(dm->UzsakymasTB.value(QStringLiteral("pastabos")).toString().startsWith(QStringLiteral("Serija AG  Nr.  00041")));
    });
    EXPECT_EQ(stamp(inMay), "AG 00041");
    EXPECT_EQ(stamp(inJune), "-");
    // The counter moved from 41 to 42 after issuing one number.
    EXPECT_EQ(scalar(QStringLiteral("select sask_nr from db_info")).toInt(), 42);
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_TRUE(previewed[0].contains(QStringLiteral("Serija AG  Nr.  00041"))) << previewed[0].toStdString();
    EXPECT_TRUE(previewed[0].contains(QStringLiteral("UAB Klientas")));
}

// Formalising (not quickly) prints the order, then its invoice step issues the invoice.
TEST_F(OrderSeamsWiringDb, FormalisingIssuesTheInvoice)
{
    const qint64 d = detail(0, mediaId, {may(9)});
    db().exec(QStringLiteral("update udetale set suma=100 where id=:id"), {{"id", d}});
    db().exec(QStringLiteral("update uzsakymas set suma_total=100 where id=:id"), {{"id", orderId}});
    const qint64 p = payment(may(9), 100);
    openOrder([&] {
        order().creditCheck(); // the client pays by transfer: not cash-only
        order().invoiceFrom()->setDate(may(1));
        order().invoiceTo()->setDate(may(31));
        dialogs.answerConfirm(true); // "Ar tęsti forminimą?"
        dialogs.answerConfirm(true); // the number
        // Answers are used in the order the questions arrive: first continue formalising, then use
        // the number.
        QTest::mouseClick(order().button(QStringLiteral("Forminti")), Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(Kind::Confirm), (QStringList{"Ar tęsti forminimą?", kAskUseInvoiceNumber}))
            << dialogs.texts().join(" | ").toStdString();
        // The order may still be in edit after formalising; cancelling leaves no edit open on the
        // dataset once the window closes.
        if (dm->UzsakymasTB.isEditing())
            dm->UzsakymasTB.cancel();
    });
    // calls lists what the recorded seams received: the order printout and the media printout. The
    // invoice goes to previewed instead.
    EXPECT_EQ(calls, (QStringList{"print order", "print media"}));
    EXPECT_EQ(orderValue("busena").toInt(), 1);
    EXPECT_EQ(stamp(p), "AG 00041");
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_TRUE(previewed[0].contains(QStringLiteral("Serija AG  Nr.  00041")));
}

// Without client rules on the data module the card says so instead of failing.
TEST_F(OrderSeamsWiringDb, WithoutClientRulesTheCardIsUnavailable)
{
    // Drops the client rules and rebuilds the windows without them. The new wiring's preview keeps
    // nothing because no invoice is issued here.
    windows.reset();
    clients.reset();
    windows = std::make_unique<OrderWindows>(*dm, dialogs);
    wireOrderSeams(*windows, *dm, dialogs, [](const report::Report&) { return PreviewOutcome::Closed; });
    // The double-click that otherwise opens the client card can only show a message here.
    openOrder([&] { QTest::mouseDClick(order().clientBox(), Qt::LeftButton); });
    EXPECT_EQ(dialogs.texts(), QStringList{"Kliento kortelė neprieinama."})
        << dialogs.texts().join(" | ").toStdString();
}

} // namespace
