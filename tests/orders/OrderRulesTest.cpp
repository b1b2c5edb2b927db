/*
 * Checks how OrderRules, attached to the fixture's data module, shapes order, detail and date
 * rows. It covers defaults and numbering on the first save, the calculated columns of UzsakymasTB
 * and UdetaleTB, the lock by access level, and the refusal of a detail without an outlet. It also
 * checks what OpenOrder and ReloadOrder load. Each test goes through OpenOrder or the datasets'
 * insert/edit/post cycle, then compares rows, dataset values and the messages ScriptedDialogs
 * recorded. Table-driven tests reset tables and db_info per case and refresh InfoTB.
 */
#include "OrderFixture.h"
#include "data/Format.h"
#include <cmath>

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;

namespace {

class OrderRulesDb : public orderfx::OrderFixture {};

// The text of the lock warning, compared exactly.
const QString kLocked = QStringLiteral("Užsakymas užrakintas redagavimui. Kreipkitės į atsakingus asmenis.");

TEST_F(OrderRulesDb, NewOrderGetsItsDefaultsAndItsIdAsNumber)
{
    Dataset& u = dm->UzsakymasTB;
    u.open();
    u.insert();
    // Before the first save the number is a single space; after post, numbering mode 0 replaces it
    // with the id.
    EXPECT_EQ(u.value("numeris").toString(), " ");
    EXPECT_EQ(u.value("data").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(u.value("serija").toString(), "SER");
    EXPECT_EQ(u.value("darbuotojasid").toLongLong(), userId);
    EXPECT_EQ(u.value("registratoriusid").toLongLong(), userId);
    EXPECT_EQ(u.value("mok_budas").toInt(), 1);
    EXPECT_EQ(u.value("sask_tarp_klientui").toInt(), 1);
    EXPECT_EQ(u.value("klientasid").toInt(), 0);
    EXPECT_EQ(u.value("busenas").toString(), "Neapiformintas");
    u.post();
    const qint64 id = u.value("id").toLongLong();
    EXPECT_EQ(scalar("select numeris from uzsakymas where id=:id", {{"id", id}}).toString(), QString::number(id));
    EXPECT_EQ(u.state(), Dataset::State::Browse);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Numbering modes on the first save of a new order.
TEST_F(OrderRulesDb, NumberingModes)
{
    struct Case {
        const char* name;
        int mode;
        QString typed;            // number typed before the save; empty = the default " "
        bool otherHas500;         // another order already holds "500"
        QString expected;         // "#" = the order's id
        std::vector<ScriptedDialogs::Message> messages;
        bool editing;
        // counterAfter is the expected uzsak_nr both in db_info and in InfoTB, starting from 500.
        int counterAfter;
    };
    // Mode 0 numbers by id and leaves the counter. Mode 1 takes 500 and moves the counter to 501;
    // when 500 is already taken it still stores 500 but adds the error. Mode 2 with nothing typed
    // shows its error, stores nothing but the blank and stays in edit. A typed number is kept in
    // modes 1 and 2, and the counter is not touched.
    const std::vector<Case> cases = {
        {"mode 0", 0, {}, false, "#", {}, false, 500},
        {"mode 1", 1, {}, false, "500", {}, false, 501},
        {"mode 1 duplicate", 1, {}, true, "500", {{Kind::Error, "Užsakymų numeris negali kartotis..."}}, false, 501},
        {"mode 2 empty", 2, {}, false, " ", {{Kind::Error, "Užsakymui būtinas numeris..."}}, true, 500},
        {"mode 2 typed", 2, "A-7", false, "A-7", {}, false, 500},
        {"mode 1 typed", 1, "B-1", false, "B-1", {}, false, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty uzsakymas, the chosen mode and a counter of 500; the
        // InfoTB refresh makes the rules see them.
        db().exec("delete from uzsakymas");
        db().exec("update db_info set uzsak_num_tipas=:m, uzsak_nr=500", {{"m", c.mode}});
        dm->InfoTB.refresh();
        if (c.otherHas500) {
            order();
            db().exec("update uzsakymas set numeris='500'");
        }
        dialogs.clear();
        Dataset& u = dm->UzsakymasTB;
        u.close();
        // An id of 0 matches no row, so the dataset opens empty before insert.
        u.setSql("select * from uzsakymas where id=0");
        u.open();
        u.insert();
        if (!c.typed.isEmpty())
            u.setValue("numeris", c.typed);
        u.post();
        const qint64 id = u.value("id").toLongLong();
        ASSERT_GT(id, 0);
        const QString expected = c.expected == "#" ? QString::number(id) : c.expected;
        EXPECT_EQ(scalar("select numeris from uzsakymas where id=:id", {{"id", id}}).toString(), expected);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(u.isEditing(), c.editing);
        EXPECT_EQ(scalar("select uzsak_nr from db_info").toInt(), c.counterAfter);
        EXPECT_EQ(dm->InfoTB.value("uzsak_nr").toInt(), c.counterAfter);
        // cancel ends the edit that the empty mode 2 case leaves open, before the next case.
        u.cancel();
    }
}

// tarpine through total2 are the expected calculated columns of the detail; an empty profit means
// pelnas must be null.
struct DetailCase {
    const char* name;
    QVariant suma, nuolaidaLT, mokesciai, komisas, media;
    QVariant vat; // db_info.i2
    double tarpine, charges, commission, total, afterAgency, charges2, total2;
    std::optional<double> profit;
};

TEST_F(OrderRulesDb, DetailCalculatedColumns)
{
    // The expected profit with a media price: a total of 108.9 minus 50 is 58.9, and the 21 % VAT
    // share 58.9·21/121 is taken out.
    const double margin = 58.9 - 58.9 * 21 / 121;
    // For suma 100 and nuolaidaLT 10: suma_tarpine is 90, MokesciaiLT is 21 % of 90 = 18.9,
    // komisasLT is 15 % of 90 = 13.5, and Suma_total is 108.9. After the 13.5 commission 76.5
    // remains; 21 % of it is 16.065, giving total2 92.565. No media price, or one of 0 or below,
    // leaves pelnas null; without a VAT rate pelnas is the commission.
    const std::vector<DetailCase> cases = {
        {"no media price", 100, 10, 21, 15, QVariant(), 21, 90, 18.9, 13.5, 108.9, 76.5, 16.065, 92.565, std::nullopt},
        {"media price 50", 100, 10, 21, 15, 50, 21, 90, 18.9, 13.5, 108.9, 76.5, 16.065, 92.565, margin},
        {"media price 0", 100, 10, 21, 15, 0, 21, 90, 18.9, 13.5, 108.9, 76.5, 16.065, 92.565, std::nullopt},
        {"negative media price", 100, 10, 21, 15, -5, 21, 90, 18.9, 13.5, 108.9, 76.5, 16.065, 92.565, std::nullopt},
        {"no VAT rate: profit is the commission", 100, 10, 21, 15, 50, QVariant(), 90, 18.9, 13.5, 108.9, 76.5, 16.065,
         92.565, 13.5},
        {"empty amounts fall back to 0", QVariant(), 10, QVariant(), QVariant(), QVariant(), 21, 0, 0, 0, 0, 0, 0, 0,
         std::nullopt},
        // -2.0004 -> -1.999, and -1.999 -> -1.998: a negative value moves toward zero
        {"negative difference", 10, 12.0004, 0, 0, QVariant(), 21, -1.999, 0, 0, -1.999, -1.999, 0, -1.998, std::nullopt},
    };
    const qint64 o = order();
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("delete from udetale");
        // The VAT rate may be null here; the case decides.
        db().exec("update db_info set i2=:v", {{"v", c.vat}});
        dm->InfoTB.refresh();
        // plotis 4 and aukstis 2.5 give plotass 10 in every case.
        insert("udetale", {{"uid", o}, {"skelbikasid", mediaId}, {"suma", c.suma}, {"nuolaidaLT", c.nuolaidaLT},
                           {"mokesciai", c.mokesciai}, {"komisas", c.komisas}, {"media_kaina", c.media},
                           {"plotis", 4}, {"aukstis", 2.5}});
        // OpenOrder reloads UdetaleTB, so the calculated columns are computed from this case's
        // row.
        rules->OpenOrder(o);
        const Dataset& d = dm->UdetaleTB;
        ASSERT_EQ(d.recordCount(), 1);
        EXPECT_DOUBLE_EQ(d.value("plotass").toDouble(), 10);
        EXPECT_NEAR(d.value("suma_tarpine").toDouble(), c.tarpine, 1e-9);
        EXPECT_NEAR(d.value("MokesciaiLT").toDouble(), c.charges, 1e-9);
        EXPECT_NEAR(d.value("komisasLT").toDouble(), c.commission, 1e-9);
        EXPECT_NEAR(d.value("Suma_total").toDouble(), c.total, 1e-9);
        EXPECT_NEAR(d.value("Suma_po_nuolaid_ir agent").toDouble(), c.afterAgency, 1e-9);
        EXPECT_NEAR(d.value("mokesciailt2").toDouble(), c.charges2, 1e-9);
        EXPECT_NEAR(d.value("total2").toDouble(), c.total2, 1e-9);
        if (c.profit)
            EXPECT_NEAR(d.value("pelnas").toDouble(), *c.profit, 1e-9);
        else
            EXPECT_TRUE(d.isNull("pelnas"));
    }
}

TEST_F(OrderRulesDb, DetailColumnsFollowEditsBeforeSaving)
{
    const qint64 o = order();
    detail(o, "A");
    rules->OpenOrder(o);
    Dataset& d = dm->UdetaleTB;
    d.edit();
    d.setValue("suma", 200);
    d.setValue("nuolaidaLT", 20);
    // The calculated columns follow the unposted edit: 200 − 20 = 180, and 21 % of that is 37.8.
    EXPECT_NEAR(d.value("suma_tarpine").toDouble(), 180, 1e-9);
    EXPECT_NEAR(d.value("MokesciaiLT").toDouble(), 37.8, 1e-9);
    // Cancelled, so nothing reaches the database.
    d.cancel();
}

TEST_F(OrderRulesDb, OrderCalculatedColumns)
{
    struct Case {
        QVariant suma, nuolaidaLT, komisasLT, busena, sumoketa, printed;
        double nuolaida, komisas;
        QString busenas, status, printedText;
    };
    // nuolaida is nuolaidaLT as a percent of suma (20/200 = 10). komisas is komisasLT as a percent
    // of suma less nuolaidaLT (18/180 = 10). A zero base gives 0, as in the 100/100 case. busena 7
    // and saskaita_isspausdinta 9 match no text and give an empty string.
    const std::vector<Case> cases = {
        {200, 20, 18, 1, 2, 2, 10, 10, "Apiformintas", "Sumokėta", "Taip"},
        {0, 0, 5, 0, 0, 0, 0, 0, "Neapiformintas", "Nemokėta", "Ne"},
        {100, 100, 5, 7, 1, 1, 100, 0, "", "Dalinai ats.", "Dalinai"},
        {QVariant(), 5, 5, QVariant(), QVariant(), QVariant(), 0, 0, "Neapiformintas", "Nemokėta", "Ne"},
        {100, 0, 0, 0, 3, 9, 0, 0, "Neapiformintas", "Permokėta", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suma.toString().toStdString() + "/" + c.busenas.toStdString());
        // Each case gets a new order, and OpenOrder shows the one just changed.
        const qint64 o = order();
        db().exec("update uzsakymas set suma=:s, nuolaidaLT=:n, komisasLT=:k, busena=:b, Sumoketa=:p, saskaita_isspausdinta=:i "
                  "where id=:id",
                  {{"s", c.suma}, {"n", c.nuolaidaLT}, {"k", c.komisasLT}, {"b", c.busena}, {"p", c.sumoketa},
                   {"i", c.printed}, {"id", o}});
        dialogs.clear();
        rules->OpenOrder(o);
        const Dataset& u = dm->UzsakymasTB;
        EXPECT_NEAR(u.value("nuolaida").toDouble(), c.nuolaida, 1e-9);
        EXPECT_NEAR(u.value("komisas").toDouble(), c.komisas, 1e-9);
        // mokesciai shows db_info's 21 in every case.
        EXPECT_DOUBLE_EQ(u.value("mokesciai").toDouble(), 21);
        EXPECT_EQ(u.value("busenas").toString(), c.busenas);
        EXPECT_EQ(u.value("sumoketa_status").toString(), c.status);
        EXPECT_EQ(u.value("saskaita_isspausdinta_smulkiau").toString(), c.printedText);
    }
}

// A locked order: every save of the order, its details and dates is discarded with the
// lock warning below level 3; level 3 saves normally.
TEST_F(OrderRulesDb, LocksByLevel)
{
    // Levels 0 and 2 are below 3, so each of the four posts gets one warning: the order, the
    // detail, the date and the appended detail.
    for (int level : {0, 2, 3}) {
        SCOPED_TRACE(level);
        CurrentUser().accessLevel = level;
        const qint64 o = order();
        db().exec("update uzsakymas set locked=1 where id=:id", {{"id", o}});
        const qint64 d = detail(o, "A");
        date(d, QDate(2025, 1, 15), 10);
        rules->OpenOrder(o);
        // Cleared after OpenOrder, so only warnings from the posts below are counted.
        dialogs.clear();

        Dataset& u = dm->UzsakymasTB;
        u.edit();
        u.setValue("pastabos", "pakeista");
        u.post();
        Dataset& det = dm->UdetaleTB;
        det.edit();
        det.setValue("zsk", 99);
        det.post();
        Dataset& dates = dm->UdataTB;
        ASSERT_EQ(dates.recordCount(), 1);
        dates.edit();
        dates.setValue("kaina", 55);
        dates.post();
        // Appending a detail to a locked order is refused as well, so below level 3 the detail
        // count stays at 1.
        det.append();
        det.setValue("uid", o);
        det.post();

        const bool saves = level >= 3;
        EXPECT_EQ(scalar("select pastabos from uzsakymas where id=:id", {{"id", o}}).toString() == "pakeista", saves);
        EXPECT_EQ(scalar("select zsk from udetale where id=:id", {{"id", d}}).toInt() == 99, saves);
        EXPECT_EQ(scalar("select kaina from udatos where did=:id", {{"id", d}}).toDouble() == 55, saves);
        EXPECT_EQ(count("udetale", "uid=:id", {{"id", o}}), saves ? 2 : 1);
        EXPECT_EQ(dialogs.texts(Kind::Warning), saves ? QStringList() : QStringList(4, kLocked));
        // A refused post still takes the dataset out of edit, and the order row falls back to its
        // stored pastabos.
        EXPECT_FALSE(u.isEditing());
        EXPECT_FALSE(det.isEditing());
        EXPECT_FALSE(dates.isEditing());
        EXPECT_EQ(u.value("pastabos").toString() == "pakeista", saves);
    }
}

TEST_F(OrderRulesDb, DetailWithoutOutletIsRefused)
{
    const qint64 o = order();
    // With no default outlet, the appended detail starts with skelbikasid 0.
    CurrentUser().defaultMediaId = 0;
    rules->OpenOrder(o);
    Dataset& d = dm->UdetaleTB;
    d.append();
    EXPECT_EQ(d.value("skelbikasid").toInt(), 0);
    EXPECT_EQ(d.value("paryskintas").toInt(), 0);
    d.setValue("uid", o);
    // post throws Abort after the warning and leaves the row in Insert, so the outlet can be
    // filled in and the row posted again.
    EXPECT_THROW(d.post(), Abort);
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Warning, "Nenurodėte vietos...."}}));
    EXPECT_EQ(d.state(), Dataset::State::Insert);
    EXPECT_EQ(count("udetale", "uid=:id", {{"id", o}}), 0);
    d.setValue("skelbikasid", mediaId);
    d.post();
    EXPECT_EQ(count("udetale", "uid=:id", {{"id", o}}), 1);
}

TEST_F(OrderRulesDb, OpeningAnOrderLoadsDetailsDatesPaymentsAndClient)
{
    const qint64 o = order();
    db().exec("update uzsakymas set busena=1 where id=:id", {{"id", o}});
    // b is inserted first but sorts after a, because details are ordered by their vieta text.
    const qint64 b = detail(o, "B vieta", 1);
    const qint64 a = detail(o, "A vieta", 0);
    date(a, QDate(2025, 2, 3));
    date(a, QDate(2025, 2, 1));
    date(b, QDate(2025, 3, 1));
    insert("imokos", {{"uid", o}, {"suma", 5}});
    // A payment of another order id, which must not be loaded.
    insert("imokos", {{"uid", o + 1}, {"suma", 7}});

    std::vector<bool> previews;
    bool shown = false;
    // The window counts as showing only after the modal hook has run. The flag passed to each
    // preview call is recorded.
    rules->hooks.orderWindowShowing = [&] { return shown; };
    rules->hooks.showDetailPreview = [&](bool ad) { previews.push_back(ad); };
    // Both are set beforehand to show that opening an order clears them.
    rules->state.repeatInvoice = rules->state.invoiceAllPayments = true;
    OrderWindowState during;
    // Snapshots the state while the window is shown, marks the window shown and moves to the
    // second detail.
    rules->hooks.showOrderWindowModal = [&] {
        during = rules->state;
        shown = true;
        dm->UdetaleTB.next();
    };
    rules->OpenOrder(o);

    EXPECT_TRUE(during.openedForExisting);
    // busena 1 turns off formalising and deleting while the window is open; once it closes, the
    // flags are back on and openedForExisting is off.
    EXPECT_FALSE(during.formaliseEnabled);
    EXPECT_FALSE(during.deleteEnabled);
    EXPECT_FALSE(during.repeatInvoice);
    EXPECT_FALSE(during.invoiceAllPayments);
    EXPECT_EQ(during.clientName, "UAB Klientas");
    EXPECT_EQ(during.clientCode, "123456");
    EXPECT_DOUBLE_EQ(during.clientExtraDiscount, 2.5);
    EXPECT_FALSE(rules->state.openedForExisting);
    EXPECT_TRUE(rules->state.formaliseEnabled && rules->state.deleteEnabled && rules->state.newDetailEnabled);

    // details by placement text, dates of the current detail by date
    EXPECT_EQ(dm->UdetaleTB.valueAt(0, dm->UdetaleTB.columnIndex("id")).toLongLong(), a);
    EXPECT_EQ(dm->UdetaleTB.value("id").toLongLong(), b);
    EXPECT_EQ(dm->UdataTB.recordCount(), 1);
    // While b is current only its one date is loaded, and the preview has been called once, with
    // false.
    EXPECT_EQ(previews, std::vector<bool>{false});
    dm->UdetaleTB.first();
    ASSERT_EQ(dm->UdataTB.recordCount(), 2);
    EXPECT_EQ(dm->UdataTB.value("data").toDate(), QDate(2025, 2, 1));
    // Going back to a loads its two dates sorted by date and calls the preview with true.
    EXPECT_EQ(previews, (std::vector<bool>{false, true}));
    EXPECT_EQ(dm->ImokosTB.recordCount(), 1);
    EXPECT_TRUE(dialogs.messages.empty());

    // a client that is gone
    db().exec("update uzsakymas set klientasid=999 where id=:id", {{"id", o}});
    rules->hooks.showOrderWindowModal = nullptr;
    rules->OpenOrder(o);
    // A klientasid with no client row gives this warning and leaves clientName empty.
    EXPECT_EQ(dialogs.texts(Kind::Warning), QStringList{"Problemos su klientų baze....\nUžsakymo parodyti negalima."});
    EXPECT_TRUE(rules->state.clientName.isEmpty());

    // an id below 1 does nothing
    dialogs.clear();
    // The order row stays at o.
    rules->OpenOrder(0);
    EXPECT_EQ(dm->UzsakymasTB.value("id").toLongLong(), o);
}

TEST_F(OrderRulesDb, NewOrderRowClosesTheDetails)
{
    const qint64 o = order();
    detail(o, "A");
    rules->OpenOrder(o);
    ASSERT_TRUE(dm->UdetaleTB.isOpen());
    // Inserting an order row closes the detail and date datasets. Cancelling reopens the details
    // of the order that is current again.
    dm->UzsakymasTB.insert();
    EXPECT_FALSE(dm->UdetaleTB.isOpen());
    EXPECT_FALSE(dm->UdataTB.isOpen());
    dm->UzsakymasTB.cancel();
    EXPECT_EQ(dm->UdetaleTB.recordCount(), 1);
}

TEST_F(OrderRulesDb, ReloadOrderRefreshesThePaymentState)
{
    const qint64 o = order(100, 0, 121);
    // sumoketa_suma 121 equals the order's suma_total of 121 and sask_data is set, so ReloadOrder
    // writes 2 into both Sumoketa and saskaita_isspausdinta.
    insert("imokos", {{"uid", o}, {"suma", 100}, {"suman", 0}, {"sumoketa_suma", 121}, {"sask_data", QDateTime(QDate(2025, 1, 5), QTime(0, 0))}});
    rules->ReloadOrder(o);
    EXPECT_EQ(scalar("select Sumoketa from uzsakymas where id=:id", {{"id", o}}).toInt(), 2);
    EXPECT_EQ(scalar("select saskaita_isspausdinta from uzsakymas where id=:id", {{"id", o}}).toInt(), 2);
    EXPECT_EQ(dm->UzsakymasTB.value("sumoketa_status").toString(), "Sumokėta");
}

} // namespace
