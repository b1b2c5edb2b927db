// The payments window's debt drill-down opening the orders list, as the program wires it.
#include "order_windows/WindowFixture.h"
#include "app/windows/OrdersListOpener.h"
#include "data/Dataset.h"
#include "data/Settings.h"
#include "orders/windows/OrdersListWindows.h"
#include "orders/windows/TfmUzsakymaiList.h"
#include "payments/PaymentsWindowState.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace qav;
using namespace qav::test;
using owfx::may;

namespace {

// Builds the orders list windows on the test database and wires them as the program's orders-list
// opener. Its show callback appends each widget it gets to shown, so tests can tell a first
// opening from a reuse.
class OrdersListOpenerDb : public owfx::WindowFixture {
protected:
    OrdersListOpenerDb() : WindowFixture(false) {}
    void SetUp() override
    {
        WindowFixture::SetUp();
        // When the base fixture skipped the test, list and rules stay null, and TearDown checks
        // list before touching the window.
        if (IsSkipped())
            return;
        // The windows' settings go to a file in a temporary directory, so saved choices never
        // reach the real settings and vanish with the directory.
        Settings::useFile(m_settings.filePath(QStringLiteral("s.ini")));
        // Order matters: the rules need dm and dialogs, the list windows need the rules, and the
        // opener is wired last, once the list exists.
        rules = std::make_unique<OrderRules>(*dm, dialogs);
        list = std::make_unique<OrdersListWindows>(*dm, dialogs, *rules);
        wireOrdersListOpener(*list, [this](QWidget* w) { shown << w; });
    }
    void TearDown() override
    {
        // The opener is unwired first, so nothing can reach the list windows while they are being
        // destroyed.
        setOrdersListOpener(nullptr);
        // The window, if one was opened, is deleted before the list windows and then the rules
        // they hold a reference to are released.
        if (list && list->window())
            delete list->window();
        list.reset();
        rules.reset();
        Settings::useFile({});
        WindowFixture::TearDown();
    }
    // Inserts an order dated May 20 for the given client and returns its id; paid goes into
    // Sumoketa, so 0 makes an unpaid order and 1 a paid one.
    qint64 anotherOrder(const char* number, qint64 client, int paid)
    {
        return insert("uzsakymas", {{"numeris", number}, {"klientasid", client}, {"darbuotojasid", userId},
                                    {"registratoriusid", userId}, {"data", QDateTime(may(20), QTime(0, 0))}, {"statusas", 0},
                                    {"busena", 0}, {"suma", 0}, {"nuolaidaLT", 0}, {"suma_total", 0}, {"partnerisid", 0},
                                    {"sask_tarp_klientui", 0}, {"barteris", 0}, {"locked", 0}, {"Sumoketa", paid},
                                    {"saskaita_isspausdinta", 0}, {"spec_kaina", 0}});
    }
    // Reads numeris from every record of the list's orders dataset, in dataset order, so a test
    // sees exactly which orders were listed.
    QStringList listedNumbers()
    {
        QStringList n;
        Dataset& o = list->logic().orders();
        const int c = o.columnIndex(QStringLiteral("numeris"));
        for (int r = 0; r < o.recordCount(); ++r)
            n << o.valueAt(r, c).toString();
        return n;
    }
    // Finds a control in the list window: line edits are matched by placeholder text, other
    // controls by their text. The first match in findChildren order wins; with no match it records
    // a non-fatal failure and returns nullptr.
    template <typename T>
    T* box(const QString& textOrPlaceholder)
    {
        for (T* c : list->window()->findChildren<T*>()) {
            if constexpr (std::is_same_v<T, QLineEdit>) {
                if (c->placeholderText() == textOrPlaceholder)
                    return c;
            } else if (c->text() == textOrPlaceholder) {
                return c;
            }
        }
        ADD_FAILURE() << "no control " << textOrPlaceholder.toStdString();
        return nullptr;
    }

    QTemporaryDir m_settings;
    std::unique_ptr<OrderRules> rules;
    std::unique_ptr<OrdersListWindows> list;
    // Every widget the opener's show callback received, in order.
    QList<QWidget*> shown;
};

// The fixture's U1 is the only expected order: U2 is paid, U3 belongs to another client and U4 is
// dated July 1, outside May 1–31.
TEST_F(OrdersListOpenerDb, ClientDebtOpensTheListWithTheClientsUnpaidOrdersOfThePeriod)
{
    anotherOrder("U2", clientId, 1);  // paid
    anotherOrder("U3", client2Id, 0); // another client
    insert("uzsakymas", {{"numeris", "U4"}, {"klientasid", clientId}, {"darbuotojasid", userId}, {"registratoriusid", userId},
                         {"data", QDateTime(QDate(2024, 7, 1), QTime(0, 0))}, {"statusas", 0}, {"busena", 0},
                         {"partnerisid", 0}, {"barteris", 0}, {"locked", 0}, {"Sumoketa", 0}, {"saskaita_isspausdinta", 0}});

    ASSERT_TRUE(OpenOrdersList(ClientDebtDrillDown(db(), clientId, may(1), may(31))));
    ASSERT_NE(list->window(), nullptr);
    EXPECT_EQ(shown, (QList<QWidget*>{list->window()}));
    EXPECT_EQ(listedNumbers(), QStringList{QStringLiteral("U1")});
    // The drill-down leaves the window on its second page, index 1.
    EXPECT_EQ(list->window()->pages()->currentIndex(), 1);
    EXPECT_TRUE(dialogs.messages.empty());

    // the first tab shows what was searched
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("Paieška pagal kliento kodą"))->text(), QStringLiteral("123456"));
    EXPECT_TRUE(box<QCheckBox>(QStringLiteral("Tik skolos"))->isChecked());
    EXPECT_TRUE(box<QCheckBox>(QStringLiteral("Intervalas"))->isChecked());
    EXPECT_EQ(list->logic().criteria.clientId, clientId);
    EXPECT_EQ(list->logic().criteria.from, may(1));
    EXPECT_EQ(list->logic().criteria.to, may(31));

    // a second drill-down reuses the open window with the new request
    ASSERT_TRUE(OpenOrdersList(ClientDebtDrillDown(db(), client2Id, may(1), may(31))));
    // A size of 1 means the second request reused the window without showing it again.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(listedNumbers(), QStringList{QStringLiteral("U3")});
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("Paieška pagal kliento kodą"))->text(), QStringLiteral("654321"));

    // a partner's drill-down clears the client boxes
    ASSERT_TRUE(OpenOrdersList(PartnerDebtDrillDown(partnerId, may(1), may(31))));
    // A partner request resets the client criterion to 0; no order here has this partner, so the
    // list ends up empty.
    EXPECT_EQ(list->logic().criteria.clientId, 0);
    EXPECT_EQ(list->logic().criteria.partnerId, partnerId);
    EXPECT_TRUE(box<QLineEdit>(QStringLiteral("Paieška pagal kliento kodą"))->text().isEmpty());
    EXPECT_TRUE(listedNumbers().isEmpty());
}

// The partner is marked inactive (aktyvus=0) and set on U1. U2 is unpaid but has no partner, so
// listing only U1 shows the search still finds an inactive partner.
TEST_F(OrdersListOpenerDb, PartnerDebtFindsAPartnerNoLongerActive)
{
    db().exec(QStringLiteral("update klientai set aktyvus=0 where id=:id"), {{QStringLiteral("id"), partnerId}});
    db().exec(QStringLiteral("update uzsakymas set partnerisid=:p where id=:id"), {{QStringLiteral("p"), partnerId}, {QStringLiteral("id"), orderId}});
    anotherOrder("U2", client2Id, 0); // unpaid, without the partner

    ASSERT_TRUE(OpenOrdersList(PartnerDebtDrillDown(partnerId, may(1), may(31))));
    EXPECT_EQ(list->logic().criteria.partnerId, partnerId);
    EXPECT_EQ(listedNumbers(), QStringList{QStringLiteral("U1")});
}

} // namespace
