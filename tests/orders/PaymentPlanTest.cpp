/*
 * Tests how PaymentPlan builds, replaces and edits an order's payment rows (imokos), and how the
 * order's paid state, invoice-printed state and receipt follow from those rows. Two fixtures on
 * OrderFixture prepare the data. PaymentPlanDb reads the built rows back in id order so whole rows
 * can be compared, and PaymentStateDb inserts ready-made payment rows and reads single order
 * columns. Each database test writes orders, details and dates first, then calls rules->OpenOrder
 * or ReloadOrder so the data module's datasets hold them, and only then drives PaymentPlan. The
 * last test calls the static PaymentPlan::plan on its own, with no database.
 */
#include "OrderFixture.h"
#include "orders/PaymentPlan.h"
#include "data/Format.h"

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;

namespace {

class PaymentPlanDb : public orderfx::OrderFixture {
public:
    // One payment row as the tests compare it; the two sums compare within 1e-9 so that sums
    // computed in floating point match the literal expectations.
    struct Payment {
        QDate data;
        int days;
        double suma, suman;
        QString turinys, serija;
        bool operator==(const Payment& o) const
        {
            return data == o.data && days == o.days && std::abs(suma - o.suma) < 1e-9 && std::abs(suman - o.suman) < 1e-9
                && turinys == o.turinys && serija == o.serija;
        }
    };

protected:
    // Returns the order's payment rows sorted by id, so the vector can be compared with an
    // expected list in the order the rows got their ids.
    std::vector<Payment> payments(qint64 o)
    {
        std::vector<Payment> out;
        auto r = db().query("select * from imokos where uid=:uid order by id", {{"uid", o}});
        for (int i = 0; i < r->rowCount(); ++i)
            out.push_back({r->value(i, r->columnIndex("data")).toDate(), r->value(i, r->columnIndex("dienu_sk")).toInt(),
                           r->value(i, r->columnIndex("suma")).toDouble(), r->value(i, r->columnIndex("suman")).toDouble(),
                           r->value(i, r->columnIndex("turinys")).toString(), r->value(i, r->columnIndex("serija")).toString()});
        return out;
    }
};

class PaymentStateDb : public orderfx::OrderFixture {
protected:
    // Inserts a payment row dated 2025-01-10 with mok_budas 1 and returns its id; sumoketa is 1
    // only when paid is above zero, and a null invoiceDate leaves sask_data empty.
    qint64 payment(qint64 o, double suma, double suman, double paid = 0, const QVariant& invoiceDate = {})
    {
        return insert("imokos", {{"uid", o}, {"data", QDateTime(QDate(2025, 1, 10), QTime(0, 0))}, {"suma", suma},
                                 {"suman", suman}, {"sumoketa", paid > 0 ? 1 : 0}, {"sumoketa_suma", paid},
                                 {"sask_data", invoiceDate}, {"mok_budas", 1}});
    }
    // Reads one column of the order row from the table rather than the data module, so tests see
    // what was actually saved.
    QVariant orderValue(qint64 o, const char* column)
    {
        return scalar(QStringLiteral("select %1 from uzsakymas where id=:id").arg(QLatin1String(column)), {{"id", o}});
    }
};

// gtest calls this to print a Payment when EXPECT_EQ on payment vectors fails.
void PrintTo(const PaymentPlanDb::Payment& p, std::ostream* os)
{
    *os << p.data.toString(Qt::ISODate).toStdString() << " days=" << p.days << " suma=" << p.suma << " suman=" << p.suman
        << " '" << p.turinys.toStdString() << "' " << p.serija.toStdString();
}

// One placement date of a detail with its price and its discount percentage, as the cases show:
// price 100 with 10 gives suman 10.
struct DayPrice {
    QDate day;
    double kaina, nuolaidap;
};
// A detail to create, with its place text, its type and its dates.
struct DetailDays {
    QString vieta;
    int type;
    std::vector<DayPrice> dates;
};

TEST_F(PaymentPlanDb, OnePaymentPerDetailAndMonth)
{
    // Each case gives the order's sum and discount, whether the order belongs to another manager,
    // the details with their dates, and the payment rows expected after the plan is built.
    struct Case {
        const char* name;
        double orderSum, orderDiscount;
        bool otherManager;
        std::vector<DetailDays> details;
        std::vector<Payment> expected;
    };
    const QString v = QStringLiteral("Laikraštis\\Skelbimai");
    // Worked numbers: in the first case 30 and 31 January (10 each) make one payment of 2 days and
    // 20, 1 February makes another of 12, and 20 + 12 is the order's 32. In the fourth, January's
    // 100 at 10 % gives suman 10, and the last payment takes 201 − 100 = 101 and 20 − 10 = 10. In
    // the third, each date's 5 % of 1 is 0.05, which both payments show as 0.
    const std::vector<Case> cases = {
        {"30 and 31 January, 1 February", 32, 0, false,
         {{v, 0, {{{2025, 1, 30}, 10, 0}, {{2025, 1, 31}, 10, 0}, {{2025, 2, 1}, 12, 0}}}},
         {{{2025, 1, 30}, 2, 20, 0, v + ", 2025-01-30, 01.31", "AG"}, {{2025, 2, 1}, 1, 12, 0, v + ", 2025-02-01", "AG"}}},
        {"January of two consecutive years is one month number", 10, 0, false,
         {{v, 0, {{{2024, 1, 20}, 5, 0}, {{2025, 1, 10}, 5, 0}}}},
         {{{2024, 1, 20}, 2, 10, 0, v + ", 2024-01-20, 01.10", "AG"}}},
        {"discounts of 0.05 are dropped, the remainder too", 2, 0.1, false,
         {{"A", 0, {{{2025, 3, 2}, 1, 5}}}, {"B", 0, {{{2025, 3, 2}, 1, 5}}}},
         {{{2025, 3, 2}, 1, 1, 0, "A, 2025-03-02", "AG"}, {{2025, 3, 2}, 1, 1, 0, "B, 2025-03-02", "AG"}}},
        {"the last payment takes the remainders", 201, 20, false,
         {{"A", 0, {{{2025, 1, 10}, 100, 10}, {{2025, 2, 10}, 100, 10}}}},
         {{{2025, 1, 10}, 1, 100, 10, "A, 2025-01-10", "AG"}, {{2025, 2, 10}, 1, 101, 10, "A, 2025-02-10", "AG"}}},
        {"by type, then detail", 30, 0, false,
         {{"Reklama", 1, {{{2025, 1, 5}, 20, 0}}}, {"Skelbimas", 0, {{{2025, 1, 6}, 10, 0}}}},
         {{{2025, 1, 6}, 1, 10, 0, "Skelbimas, 2025-01-06", "AG"}, {{2025, 1, 5}, 1, 20, 0, "Reklama, 2025-01-05", "AG"}}},
        {"another manager's series except on the last", 30, 0, true,
         {{"A", 0, {{{2025, 1, 5}, 10, 0}, {{2025, 2, 5}, 10, 0}, {{2025, 3, 5}, 10, 0}}}},
         {{{2025, 1, 5}, 1, 10, 0, "A, 2025-01-05", "MG"},
          {{2025, 2, 5}, 1, 10, 0, "A, 2025-02-05", "MG"},
          {{2025, 3, 5}, 1, 10, 0, "A, 2025-03-05", "AG"}}},
        {"order without dates", 50, 0.5, false, {{"A", 0, {}}}, {{{1899, 12, 30}, 0, 50, 0.5, "", "AG"}}},
        {"order without dates, small discount", 50, 0.05, false, {}, {{{1899, 12, 30}, 0, 50, 0, "", "AG"}}},
    };
    // Other cases: dates in January of 2024 and 2025 share one payment; a type 0 detail's payment
    // comes before a type 1 detail's although it was added later; another manager's order gets
    // series MG on every payment but the last, which gets AG; an order with no dates gets one
    // payment dated 1899-12-30 with 0 days and the whole sum, and a discount of 0.05 there shows
    // as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 o = order(c.orderSum, c.orderDiscount);
        // Moving the order to managerId is what makes it another manager's order in the expected
        // series.
        if (c.otherManager)
            db().exec("update uzsakymas set darbuotojasid=:m where id=:id", {{"m", managerId}, {"id", o}});
        for (const DetailDays& d : c.details) {
            const qint64 id = detail(o, d.vieta, d.type);
            for (const DayPrice& s : d.dates)
                date(id, s.day, s.kaina, s.nuolaidap);
        }
        // The order must be opened before the plan is built, so the data module holds its details
        // and dates.
        rules->OpenOrder(o);
        PaymentPlan(*rules).CalcImokosClick();
        EXPECT_EQ(payments(o), c.expected);
        // The payments dataset must show as many rows as the table, so building the plan also
        // refreshes it.
        EXPECT_EQ(dm->ImokosTB.recordCount(), int(c.expected.size()));
        // With no earlier payments the plan asks nothing, so no dialog may appear.
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(PaymentPlanDb, PaymentCarriesItsDetail)
{
    const qint64 o = order(10);
    // The single payment must copy the detail's id, its media2Id as sid and its type 1, take
    // mok_budas 1, leave the four sums in columns 4 to 7 at zero, and point uid at the order.
    const qint64 d = detail(o, "A", 1, media2Id);
    date(d, QDate(2025, 1, 5), 10);
    rules->OpenOrder(o);
    PaymentPlan(*rules).CalcImokosClick();
    auto r = db().query("select detid, sid, detales_tipas, mok_budas, sumoketa, sumoketa_suma, an, anpr, uid from imokos");
    ASSERT_EQ(r->rowCount(), 1);
    EXPECT_EQ(r->value(0, 0).toLongLong(), d);
    EXPECT_EQ(r->value(0, 1).toLongLong(), media2Id);
    EXPECT_EQ(r->value(0, 2).toInt(), 1);
    EXPECT_EQ(r->value(0, 3).toInt(), 1);
    for (int c = 4; c < 8; ++c)
        EXPECT_EQ(r->value(0, c).toDouble(), 0);
    EXPECT_EQ(r->value(0, 8).toLongLong(), o);
}

// A whole month of a long placement text does not fit the content column: it is cut.
TEST_F(PaymentPlanDb, LongContentIsCutToTheColumn)
{
    const qint64 o = order(31);
    // 200 characters of place text plus ', 2025-01-01' (12 characters) make 212, and each further
    // ', 01.dd' adds 7, so the eighth day ends at 261 and the text is cut to 250; dienu_sk still
    // counts all 31 days.
    const QString place(200, QLatin1Char('V'));
    const qint64 d = detail(o, place);
    for (int day = 1; day <= 31; ++day)
        date(d, QDate(2025, 1, day), 1);
    rules->OpenOrder(o);
    PaymentPlan(*rules).CalcImokosClick();
    const QString text = scalar("select turinys from imokos where uid=:id", {{"id", o}}).toString();
    EXPECT_EQ(text, (place + ", 2025-01-01, 01.02, 01.03, 01.04, 01.05, 01.06, 01.07, 01.08").left(250));
    EXPECT_EQ(scalar("select dienu_sk from imokos where uid=:id", {{"id", o}}).toInt(), 31);
}

TEST_F(PaymentPlanDb, ReplacingPaymentsAsksFirst)
{
    const qint64 o = order(10);
    date(detail(o, "A"), QDate(2025, 1, 5), 10);
    // Two existing payments, one of them with invoice 77, make the plan ask before it replaces
    // anything.
    insert("imokos", {{"uid", o}, {"suma", 3}, {"saskaita", "77"}});
    insert("imokos", {{"uid", o}, {"suma", 7}});
    rules->OpenOrder(o);

    // Refusing the confirmation leaves both old rows in place.
    dialogs.answerConfirm(false);
    PaymentPlan(*rules).CalcImokosClick();
    EXPECT_EQ(count("imokos", "uid=:id", {{"id", o}}), 2);
    EXPECT_EQ(dialogs.texts(Kind::Confirm), QStringList{"Įmokos jau sukurtos. Perkurti?"});

    dialogs.clear();
    dialogs.answerConfirm(true);
    // rebuildPlan shows an info message before the same confirmation; on yes every old row, the
    // invoiced one included, gives way to the single new payment.
    PaymentPlan(*rules).rebuildPlan();
    EXPECT_EQ(dialogs.messages,
              (std::vector<ScriptedDialogs::Message>{
                  {Kind::Info, "Ar tikrai perkurti įmokas? Visa su jomis susijusi informacija bus prarasta..."},
                  {Kind::Confirm, "Įmokos jau sukurtos. Perkurti?"}}));
    EXPECT_EQ(payments(o), (std::vector<Payment>{{{2025, 1, 5}, 1, 10, 0, "A, 2025-01-05", "AG"}}));
    EXPECT_EQ(count("imokos", "saskaita='77'"), 0);
}

TEST_F(PaymentPlanDb, PaymentRowEvents)
{
    const qint64 o = order();
    rules->OpenOrder(o);
    Dataset& p = dm->ImokosTB;
    // A row appended to the payments dataset starts with zero sums, mok_budas 1 and series AG.
    p.append();
    for (const char* c : {"an", "anpr", "suma", "suman", "sumoketa", "sumoketa_suma"})
        EXPECT_EQ(p.value(c).toDouble(), 0) << c;
    EXPECT_EQ(p.value("mok_budas").toInt(), 1);
    EXPECT_EQ(p.value("serija").toString(), "AG");
    p.setValue("uid", o);
    // An invoice number made only of blanks counts as none, so the row posts without an invoice
    // date.
    p.setValue("saskaita", "   ");
    p.post();
    EXPECT_EQ(count("imokos", "uid=:id", {{"id", o}}), 1);

    p.edit();
    p.setValue("saskaita", "12");
    // A real invoice number without sask_data makes post show an info message and throw Abort,
    // which leaves the dataset in Edit so the date can still be added.
    EXPECT_THROW(p.post(), Abort);
    EXPECT_EQ(dialogs.messages, (std::vector<ScriptedDialogs::Message>{{Kind::Info, "Nurodykite sąskaitos išrašymo datą!"}}));
    EXPECT_EQ(p.state(), Dataset::State::Edit);
    p.setValue("sask_data", QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
    p.post();
    EXPECT_EQ(scalar("select saskaita from imokos where uid=:id", {{"id", o}}).toString(), "12");

    struct Case {
        QVariant suma, suman;
        double percent;
    };
    // Each post recomputes nuolaidap as suman over suma in percent, kept to three decimals: 1 of 3
    // gives 33.333, 50 of 200 gives 25, and a zero or null suma gives 0.
    for (const Case& c : std::vector<Case>{{0, 10, 0}, {200, 50, 25}, {3, 1, 33.333}, {QVariant(), 5, 0}, {90, 0, 0}}) {
        p.edit();
        p.setValue("suma", c.suma);
        p.setValue("suman", c.suman);
        p.post();
        EXPECT_NEAR(p.value("nuolaidap").toDouble(), c.percent, 1e-9) << c.suma.toString().toStdString();
    }
}

// Thresholds of the payment state on an order of S = 100.
TEST_F(PaymentStateDb, PaidStateFromPaidTotal)
{
    struct Case {
        std::vector<double> paid;
        int before, after;
    };
    // With S = 100, a paid total of 99.5 or 100.05 gives state 2, 100.5 or 101.5 gives 3, 50 (30 +
    // 20) or 1.5 gives 1, and 0 or no rows give 0 whatever the state before; a total of 0.5 leaves
    // an earlier state 3 as it was.
    const std::vector<Case> cases = {
        {{99.5}, 0, 2}, {{100.5}, 0, 3}, {{100.05}, 0, 2}, {{0.5}, 3, 3}, {{30, 20}, 0, 1},
        {{0}, 2, 0},    {{}, 1, 0},      {{101.5}, 0, 3},  {{1.5}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.paid));
        const qint64 o = order(100, 0, 100);
        // The stored state is set first, so each case shows whether its total overwrites it.
        db().exec("update uzsakymas set Sumoketa=:s where id=:id", {{"s", c.before}, {"id", o}});
        for (double p : c.paid)
            payment(o, p, 0, p);
        // ReloadOrder recomputes Sumoketa from the payment rows and writes it both to the table
        // and to the open order dataset.
        rules->ReloadOrder(o);
        EXPECT_EQ(orderValue(o, "Sumoketa").toInt(), c.after);
        EXPECT_EQ(dm->UzsakymasTB.value("Sumoketa").toInt(), c.after);
    }
}

TEST_F(PaymentStateDb, InvoicePrintedStateAndReceipt)
{
    const QVariant none;
    auto d = [](int y) { return QVariant(QDateTime(QDate(y, 3, 1), QTime(0, 0))); };
    struct Case {
        std::vector<QVariant> invoiceDates;
        int expected;
    };
    // Expected saskaita_isspausdinta is 2 with no payments or when every payment has an invoice
    // date, 1 when only some have one, and 0 when none do; the cases show a date in 2000 or
    // earlier counting as no date, while 2001 counts.
    const std::vector<Case> cases = {
        {{}, 2}, {{none, none}, 0}, {{d(2025), none}, 1}, {{d(2025), d(2001)}, 2}, {{d(2000)}, 0}, {{d(1999), d(2024)}, 1},
    };
    for (const Case& c : cases) {
        const qint64 o = order(100, 0, 100);
        for (const QVariant& date : c.invoiceDates)
            payment(o, 10, 0, 0, date);
        rules->ReloadOrder(o);
        EXPECT_EQ(orderValue(o, "saskaita_isspausdinta").toInt(), c.expected) << c.invoiceDates.size();
    }

    // kvitas is taken from the last payment row while the order has none, and the order's own
    // value is kept once it has one.
    const qint64 o = order(100, 0, 100);
    payment(o, 10, 0);
    const qint64 p2 = payment(o, 10, 0);
    db().exec("update imokos set kvitas='K-5' where id=:id", {{"id", p2}});
    rules->ReloadOrder(o);
    EXPECT_EQ(orderValue(o, "kvitas").toString(), "K-5");
    db().exec("update uzsakymas set kvitas='A-1' where id=:id", {{"id", o}});
    rules->ReloadOrder(o);
    EXPECT_EQ(orderValue(o, "kvitas").toString(), "A-1");
    EXPECT_EQ(dm->ImokosTB.recNo(), 1); // left at the last row
}

TEST_F(PaymentStateDb, MarkingPaidAndUnpaid)
{
    const qint64 o = order(160, 10, 171.5);
    // p1 is unpaid with suma 100 and suman 10, p2 is paid at 50 with an earlier payment date, and
    // p3 is unpaid at 10.
    const qint64 p1 = payment(o, 100, 10);
    const QDateTime earlier(QDate(2025, 2, 1), QTime(9, 0));
    const qint64 p2 = payment(o, 50, 0, 50);
    db().exec("update imokos set sumok_data=:d where id=:id", {{"d", earlier}, {"id", p2}});
    const qint64 p3 = payment(o, 10, 0);
    rules->OpenOrder(o);
    PaymentPlan plan(*rules);
    Dataset& p = dm->ImokosTB;

    ASSERT_TRUE(p.locate("id", p1));
    EXPECT_FALSE(plan.canMarkUnpaid());
    // Marking p1 paid stores (100 − 10) × 1.21 = 108.9 with a payment date and touches no other
    // row; the order total 108.9 + 50 = 158.9 of 171.5 gives state 1.
    plan.markPaid();
    EXPECT_EQ(p.value("id").toLongLong(), p1); // the current row stays
    EXPECT_DOUBLE_EQ(scalar("select sumoketa_suma from imokos where id=:id", {{"id", p1}}).toDouble(), 108.9);
    EXPECT_EQ(scalar("select sumoketa from imokos where id=:id", {{"id", p1}}).toInt(), 1);
    EXPECT_FALSE(scalar("select sumok_data from imokos where id=:id", {{"id", p1}}).isNull());
    EXPECT_EQ(scalar("select sumoketa_suma from imokos where id=:id", {{"id", p3}}).toDouble(), 0);
    EXPECT_EQ(orderValue(o, "Sumoketa").toInt(), 1); // 158.9 of 171.5

    // a paid row does not change; "Sąsk. visoms įmokoms" marks the others
    ASSERT_TRUE(p.locate("id", p2));
    EXPECT_TRUE(plan.canMarkUnpaid());
    // With invoiceAllPayments set, marking paid on p2 fills the unpaid p3 with 10 × 1.21 = 12.1
    // and keeps p2's amount and date; the total 171 is within 0.5 of 171.5, so the state becomes
    // 2.
    rules->state.invoiceAllPayments = true;
    plan.markPaid();
    EXPECT_EQ(scalar("select sumoketa_suma from imokos where id=:id", {{"id", p2}}).toDouble(), 50);
    EXPECT_EQ(scalar("select sumok_data from imokos where id=:id", {{"id", p2}}).toDateTime(), earlier);
    EXPECT_DOUBLE_EQ(scalar("select sumoketa_suma from imokos where id=:id", {{"id", p3}}).toDouble(), 12.1);
    EXPECT_EQ(orderValue(o, "Sumoketa").toInt(), 2); // 171 of 171.5

    // unpaid, then paid again: a new payment date
    rules->state.invoiceAllPayments = false;
    ASSERT_TRUE(p.locate("id", p2));
    // Marking unpaid clears the flag, the amount and the date; marking paid again stores 50 × 1.21
    // = 60.5 and a payment date later than the old one.
    plan.markUnpaid();
    EXPECT_EQ(scalar("select sumoketa from imokos where id=:id", {{"id", p2}}).toInt(), 0);
    EXPECT_EQ(scalar("select sumoketa_suma from imokos where id=:id", {{"id", p2}}).toDouble(), 0);
    EXPECT_TRUE(scalar("select sumok_data from imokos where id=:id", {{"id", p2}}).isNull());
    EXPECT_FALSE(plan.canMarkUnpaid());
    plan.markPaid();
    EXPECT_DOUBLE_EQ(scalar("select sumoketa_suma from imokos where id=:id", {{"id", p2}}).toDouble(), 60.5);
    EXPECT_GT(scalar("select sumok_data from imokos where id=:id", {{"id", p2}}).toDateTime(), earlier);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PaymentStateDb, DeletingPaymentsKeepsTheirInvoiceNumbersInTheNotes)
{
    struct Case {
        int level;
        bool locked;
        std::optional<bool> answer; // nullopt: not asked
        bool deleted;
    };
    // Level 2 on a locked order gets a warning and no question; level 3 is asked even on a locked
    // order; on an unlocked order level 1 is asked, and the payments go only on yes.
    for (const Case& c : std::vector<Case>{{2, true, std::nullopt, false}, {3, true, true, true}, {1, false, false, false},
                                           {1, false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.locked ? " locked" : ""));
        CurrentUser().accessLevel = c.level;
        const qint64 o = order(30);
        db().exec("update uzsakymas set locked=:l, pastabos=:p where id=:id",
                  {{"l", c.locked ? 1 : 0}, {"p", c.level == 3 ? QVariant("Sena") : QVariant()}, {"id", o}});
        const qint64 p1 = payment(o, 10, 0, 0, QDateTime(QDate(2025, 1, 5), QTime(0, 0)));
        db().exec("update imokos set saskaita='15' where id=:id", {{"id", p1}});
        const qint64 p2 = payment(o, 10, 0);
        db().exec("update imokos set saskaita='  ' where id=:id", {{"id", p2}});
        const qint64 p3 = payment(o, 10, 0);
        db().exec("update imokos set saskaita='16' where id=:id", {{"id", p3}});
        rules->OpenOrder(o);
        dialogs.clear();
        if (c.answer)
            dialogs.answerConfirm(*c.answer);
        PaymentPlan(*rules).deletePayments();

        EXPECT_EQ(dialogs.texts(Kind::Warning),
                  c.answer ? QStringList() : QStringList{"Užsakymas užrakintas redagavimui. Kreipkitės į atsakingus asmenis."});
        EXPECT_EQ(dialogs.texts(Kind::Confirm), c.answer ? QStringList{"Ar tikrai ištrinti įmokas?"} : QStringList());
        EXPECT_EQ(count("imokos", "uid=:id", {{"id", o}}), c.deleted ? 0 : 3);
        EXPECT_EQ(dm->ImokosTB.recordCount(), c.deleted ? 0 : 3);
        // On deletion each payment with a non-blank invoice number adds a line to pastabos after
        // any old text: p1 with its invoice date, p3 with an empty date, and the blank p2 adds
        // nothing.
        const QString lines = QStringLiteral("\r Sąsk. 15, data 2025-01-05\r Sąsk. 16, data ");
        const QString expected = !c.deleted ? (c.level == 3 ? "Sena" : "") : (c.level == 3 ? "Sena" + lines : lines);
        EXPECT_EQ(orderValue(o, "pastabos").toString(), expected);
    }
}

TEST_F(PaymentStateDb, PaymentMethodRules)
{
    const qint64 o = order(30);
    for (int i = 0; i < 3; ++i)
        payment(o, 10, 0);
    auto methods = [&] {
        QList<int> m;
        auto r = db().query("select mok_budas from imokos where uid=:id order by id", {{"id", o}});
        for (int i = 0; i < r->rowCount(); ++i)
            m << r->value(i, 0).toInt();
        return m;
    };
    rules->OpenOrder(o);
    PaymentPlan plan(*rules);

    // While cashOnly is set, choosing method 1 sets every row to 0 and shows a warning, and the
    // flag stays.
    rules->state.cashOnly = true;
    plan.changePaymentMethod(1);
    EXPECT_EQ(methods(), (QList<int>{0, 0, 0}));
    EXPECT_EQ(dialogs.texts(Kind::Warning), QStringList{"Klientas negali mokėti pavedimu - tik grynais arba iš anksto."});
    EXPECT_TRUE(rules->state.cashOnly);

    dialogs.clear();
    // Method 3 is accepted for a cash-only client: every row takes it and the flag is cleared.
    plan.changePaymentMethod(3);
    EXPECT_EQ(methods(), (QList<int>{3, 3, 3}));
    EXPECT_FALSE(rules->state.cashOnly);

    // Without the flag, a change touches only the current row, which savePayment then writes.
    plan.changePaymentMethod(1);
    plan.savePayment();
    EXPECT_EQ(methods(), (QList<int>{1, 3, 3}));
    EXPECT_TRUE(dialogs.messages.empty());

    // invoices to the partner: the flag goes, nothing else changes
    rules->state.cashOnly = true;
    // With sask_tarp_klientui set, method 1 on the last row is accepted without a warning and
    // clears cashOnly.
    dm->UzsakymasTB.edit();
    dm->UzsakymasTB.setValue("sask_tarp_klientui", 1);
    dm->UzsakymasTB.post();
    dm->ImokosTB.last();
    plan.changePaymentMethod(1);
    plan.savePayment();
    EXPECT_FALSE(rules->state.cashOnly);
    EXPECT_EQ(methods(), (QList<int>{1, 3, 1}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PaymentStateDb, InvoiceCheckBoxes)
{
    const qint64 o = order(30);
    const qint64 p1 = payment(o, 10, 0);
    db().exec("update imokos set data=:d, saskaita='5', sask_data=:d where id=:id",
              {{"d", QDateTime(QDate(2025, 3, 1), QTime(0, 0))}, {"id", p1}});
    const qint64 p2 = payment(o, 10, 0);
    db().exec("update imokos set data=:d where id=:id", {{"d", QDateTime(QDate(2025, 4, 30), QTime(0, 0))}, {"id", p2}});
    // a second detail's payment: last in the rows, earliest in time
    const qint64 p3 = payment(o, 10, 0);
    db().exec("update imokos set data=:d where id=:id", {{"d", QDateTime(QDate(2025, 1, 15), QTime(0, 0))}, {"id", p3}});
    rules->OpenOrder(o);
    PaymentPlan plan(*rules);
    dm->ImokosTB.first();
    // Repeating an invoice works only on a row that has one: the first row's invoice 5 allows it,
    // while the last row has none, so the toggle is refused and repeatInvoice stays off.
    EXPECT_TRUE(plan.repeatInvoiceToggled(true));
    dm->ImokosTB.last();
    EXPECT_FALSE(plan.repeatInvoiceToggled(true));
    EXPECT_FALSE(rules->state.repeatInvoice);
    // Invoicing all payments spans their dates with one day to spare on each side: the earliest
    // date, 15 January, gives 14 January and the latest, 30 April, gives 1 May, whatever the row
    // order.
    plan.invoiceAllToggled(true);
    EXPECT_TRUE(rules->state.invoiceAllPayments);
    EXPECT_EQ(rules->state.invoiceFrom, QDate(2025, 1, 14));
    EXPECT_EQ(rules->state.invoiceTo, QDate(2025, 5, 1));
}

} // namespace

namespace {

// The planning step alone: dates in, payments out, no database.
TEST(PaymentPlanning, OnePaymentPerDetailAndMonthTheLastTakingWhatRemains)
{
    using Date = PaymentPlan::PlacementDate;
    auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };
    struct Expected {
        QDate data;
        int days;
        double suma, suman;
        QString text;
        bool managerSeries;
    };
    // In the second case each date is 6.27 at 15 %, so 0.9405 per date rounds half up to 0.941;
    // May's two dates give 12.54 and 1.882, and June, the last, takes 20 − 12.54 and 3 − 1.882. In
    // the third, 0.5 % of 10 is 0.05 and shows as 0, and the last payment takes 30 − 10, with the
    // order's 0.05 discount also shown as 0.
    const struct {
        const char* name;
        std::vector<Date> dates;
        double orderSum, orderDiscount;
        bool otherManager;
        std::vector<Expected> expected;
    } cases[] = {
        {"no dates: one zero-dated payment of the whole order", {}, 120.5, 3.25, true,
         {{QDate(1899, 12, 30), 0, 120.5, 3.25, QString(), false}}},
        {"two months of one detail: the second takes the rest, discounts rounded half up",
         {{at(2024, 5, 6), 6.27, 15.0, 1, 2, 0, QStringLiteral("P1")},
          {at(2024, 5, 9), 6.27, 15.0, 1, 2, 0, QStringLiteral("P1")},
          {at(2024, 6, 3), 6.27, 15.0, 1, 2, 0, QStringLiteral("P1")}},
         20.0, 3.0, false,
         {{QDate(2024, 5, 6), 2, 12.54, 1.882, QStringLiteral("P1, ") + formatShortDate(QDate(2024, 5, 6)) + QStringLiteral(", 05.09"), false},
          {QDate(2024, 6, 3), 1, 20.0 - 12.54, 3.0 - 1.882, QStringLiteral("P1, ") + formatShortDate(QDate(2024, 6, 3)), false}}},
        {"two details in one month stay apart; a small discount becomes 0; another manager's series",
         {{at(2024, 5, 6), 10.0, 0.5, 1, 2, 1, QVariant()}, {at(2024, 5, 7), 8.0, std::nullopt, 7, 2, 1, QVariant()}},
         30.0, 0.05, true,
         {{QDate(2024, 5, 6), 1, 10.0, 0.0, QStringLiteral(", ") + formatShortDate(QDate(2024, 5, 6)), true},
          {QDate(2024, 5, 7), 1, 20.0, 0.0, QStringLiteral(", ") + formatShortDate(QDate(2024, 5, 7)), false}}},
        {"an empty price counts 0 and gives no discount",
         {{at(2024, 1, 2), std::nullopt, 10.0, 1, 2, 0, QVariant()}, {at(2024, 1, 3), 5.0, 10.0, 2, 2, 0, QVariant()}},
         5.0, 0.5, false,
         {{QDate(2024, 1, 2), 1, 0.0, 0.0, QStringLiteral(", ") + formatShortDate(QDate(2024, 1, 2)), false},
          {QDate(2024, 1, 3), 1, 5.0, 0.5, QStringLiteral(", ") + formatShortDate(QDate(2024, 1, 3)), false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With otherManager set, managerSeries marks every payment but the last; a date without a
        // price counts as 0 and gives no discount, so the last payment takes 5 and 0.5.
        const auto plan = PaymentPlan::plan(c.dates, c.orderSum, c.orderDiscount, c.otherManager);
        ASSERT_EQ(plan.size(), c.expected.size());
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].data.date(), c.expected[i].data) << i;
            EXPECT_EQ(plan[i].days, c.expected[i].days) << i;
            EXPECT_NEAR(plan[i].suma, c.expected[i].suma, 1e-9) << i;
            EXPECT_NEAR(plan[i].suman, c.expected[i].suman, 1e-9) << i;
            EXPECT_EQ(plan[i].text, c.expected[i].text) << i;
            EXPECT_EQ(plan[i].managerSeries, c.expected[i].managerSeries) << i;
        }
    }
}

} // namespace
