/*
 * Tests DetailDates against a scratch order database built by OrderFixture: fixing a detail's show
 * dates, the guards checked before that, spreading a detail's amount over its dates, adding the
 * rubric to the note, and deriving height from width and area. Each test creates orders and
 * details with the fixture helpers and opens the order through rules->OpenOrder so that dm's
 * datasets hold it. It then calls a DetailDates built on those rules. Confirm answers are queued
 * in dialogs beforehand, and the questions asked are compared afterwards. Results are read both
 * from the database and from the open datasets.
 */
#include "OrderFixture.h"
#include "orders/DetailDates.h"

using namespace qav;
using namespace qav::test;
using Kind = Dialogs::Kind;

namespace {

class DetailDatesDb : public orderfx::OrderFixture {
protected:
    // Sorted by date, so the list compares directly with a sorted expectation.
    QList<QDate> datesOf(qint64 d)
    {
        QList<QDate> out;
        auto r = db().query("select data from udatos where did=:d order by data", {{"d", d}});
        for (int i = 0; i < r->rowCount(); ++i)
            out << r->value(i, 0).toDate();
        return out;
    }
    // The stored show count, checked against the number of dates actually kept.
    int shows(qint64 d) { return scalar("select parodymu_sk from udetale where id=:d", {{"d", d}}).toInt(); }
};

// These must match the confirm texts exactly. kReplace is asked first whenever the detail already
// has dates.
const QString kReplace = QStringLiteral("Jau yra nustatytos datos. Perkurti grafiką?");
const QString kHoliday = QStringLiteral("Pasirinkta diena yra šventinė.... Leidinys tikrai bus leidžiamas?");
const QString kSunday = QStringLiteral("Ar tikrai sekmadienį išeis laikraštis?");

// The detail always ends with as many dates as parodymu_sk says; a No changes nothing.
TEST_F(DetailDatesDb, FixingDates)
{
    // The holidays are stored for 2020, yet the cases expect them to match 16 Feb 2026 and 9 Mar
    // 2025, so the holiday check compares only month and day.
    insert("valst_sventes", {{"metai", 2020}, {"menuo", 2}, {"diena", 16}, {"svente", "Vasario 16-oji"}});
    insert("valst_sventes", {{"metai", 2020}, {"menuo", 3}, {"diena", 9}, {"svente", "Šventė"}});
    const QList<QDate> five = {{2025, 1, 6}, {2025, 1, 7}, {2025, 1, 8}, {2025, 1, 9}, {2025, 1, 10}};
    // answers are the queued confirm replies in order. questions are the confirm texts expected.
    // replaced is both the expected return value and whether selected replaces before. type is the
    // detail type passed to detail().
    struct Case {
        const char* name;
        QList<QDate> before;
        QList<QDate> selected;
        std::vector<bool> answers;
        QStringList questions;
        bool replaced;
        int type = 0;
    };
    // 2025-01-19 and 2025-03-09 are Sundays. In "Sunday refused", replacing is confirmed but the
    // Sunday question gets No, so the five old dates stay and the call returns false. "no dates
    // selected" ends with zero dates and parodymu_sk 0.
    const std::vector<Case> cases = {
        {"three over five", five, {{2025, 1, 15}, {2025, 1, 13}, {2025, 1, 14}}, {true}, {kReplace}, true},
        {"keep the old schedule", five, {{2025, 1, 13}}, {false}, {kReplace}, false},
        {"Sunday refused", five, {{2025, 1, 13}, {2025, 1, 19}, {2025, 1, 20}}, {true, false}, {kReplace, kSunday}, false},
        {"holiday refused", five, {{2026, 2, 16}}, {true, false}, {kReplace, kHoliday}, false},
        {"holiday on a Sunday accepted", five, {{2025, 3, 9}}, {true, true, true}, {kReplace, kHoliday, kSunday}, true},
        {"first dates", {}, {{2025, 1, 13}, {2025, 1, 14}}, {}, {}, true},
        {"no dates selected", five, {}, {true}, {kReplace}, true},
        {"services get a quantity", {}, {{2025, 1, 13}}, {}, {}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 o = order();
        const qint64 d = detail(o, "A", c.type);
        for (const QDate& day : c.before)
            date(d, day, 10);
        // The detail starts consistent: parodymu_sk equals the number of seeded dates.
        db().exec("update udetale set parodymu_sk=:n where id=:d", {{"n", int(c.before.size())}, {"d", d}});
        rules->OpenOrder(o);
        QList<QDate> months;
        // Records the month the calendar is moved to; checked below only when a holiday or Sunday
        // question was asked.
        rules->hooks.showCalendarMonth = [&](const QDate& m) { months << m; };
        dialogs.clear();
        for (bool a : c.answers)
            dialogs.answerConfirm(a);
        // a pending change of the detail is saved first
        dm->UdetaleTB.edit();
        dm->UdetaleTB.setValue("reklama", "Maketas");

        EXPECT_EQ(DetailDates(*rules).fixDates(c.selected), c.replaced);

        EXPECT_EQ(dialogs.texts(Kind::Confirm), c.questions);
        // Every queued answer must have been consumed, so an extra or a missing question fails
        // here or in the text comparison above.
        EXPECT_EQ(dialogs.pendingAnswers(), 0u);
        QList<QDate> expected = c.replaced ? c.selected : c.before;
        // Sorting is needed because "three over five" selects the 15th, 13th and 14th out of
        // order, and the stored dates come back ordered.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(datesOf(d), expected);
        // The count must agree in the stored field, the open UdetaleTB and the open UdataTB alike.
        EXPECT_EQ(shows(d), expected.size());
        EXPECT_EQ(dm->UdetaleTB.value("parodymu_sk").toInt(), expected.size());
        EXPECT_EQ(dm->UdataTB.recordCount(), expected.size());
        EXPECT_FALSE(dm->UdetaleTB.isEditing());
        EXPECT_EQ(scalar("select reklama from udetale where id=:d", {{"d", d}}).toString(), "Maketas");
        // A services detail (type 3) must also have zsk set to 1 after its dates are fixed.
        if (c.type == 3) {
            EXPECT_EQ(scalar("select zsk from udetale where id=:d", {{"d", d}}).toInt(), 1);
        }
        if (c.questions.size() > 1 && !c.selected.isEmpty()) {
            // The calendar was moved to the first selected date itself.
            EXPECT_EQ(months.first(), c.selected.first());
        }
    }
}

// Two guards, each shown as a message that makes fixDates return false: no outlet (skelbikasid 0),
// then, once an outlet is set, a locked order.
TEST_F(DetailDatesDb, FixingDatesNeedsAnOutletAndAnUnlockedOrder)
{
    const qint64 o = order();
    const qint64 d = detail(o, "A");
    date(d, QDate(2025, 1, 6));
    db().exec("update udetale set skelbikasid=0, parodymu_sk=1 where id=:d", {{"d", d}});
    rules->OpenOrder(o);
    EXPECT_FALSE(DetailDates(*rules).fixDates({QDate(2025, 1, 13)}));
    EXPECT_EQ(dialogs.texts(), QStringList{"Nepasirinktas laikraštis..."});

    db().exec("update udetale set skelbikasid=:m where id=:d", {{"m", mediaId}, {"d", d}});
    db().exec("update uzsakymas set locked=1 where id=:o", {{"o", o}});
    // Reopened so that the rules see the new outlet and the lock.
    rules->OpenOrder(o);
    dialogs.clear();
    EXPECT_FALSE(DetailDates(*rules).fixDates({QDate(2025, 1, 13)}));
    EXPECT_EQ(dialogs.texts(), QStringList{"Užsakymas užrakintas redagavimui. Kreipkitės į atsakingus asmenis."});
    // Neither refusal touched the old date.
    EXPECT_EQ(datesOf(d), QList<QDate>{QDate(2025, 1, 6)});
}

// With spec_kaina 0, each date keeps its own kaina of 5. With 1, the detail's suma of 100 is split
// evenly over its three dates, 100/3 each. suma itself stays 100 in both cases.
TEST_F(DetailDatesDb, SavingSpreadsTheAmountUnderSpecialPrices)
{
    for (int special : {0, 1}) {
        const qint64 o = order();
        db().exec("update uzsakymas set spec_kaina=:s where id=:o", {{"s", special}, {"o", o}});
        const qint64 d = detail(o, "A");
        for (int day : {6, 7, 8})
            date(d, QDate(2025, 1, day), 5);
        rules->OpenOrder(o);
        dm->UdetaleTB.edit();
        dm->UdetaleTB.setValue("suma", 100);
        DetailDates(*rules).saveDetail();
        EXPECT_EQ(scalar("select suma from udetale where id=:d", {{"d", d}}).toDouble(), 100);
        auto r = db().query("select kaina from udatos where did=:d", {{"d", d}});
        ASSERT_EQ(r->rowCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(r->value(i, 0).toDouble(), special ? 100.0 / 3 : 5) << special;
    }
}

// The rubric path is appended to pastaba after any existing non-blank note, joined with ", ". A
// null or blank note is replaced. Type 0 finds the rubric through skikainiai and skyriai; type 1
// finds it through reikainiai and skyriai_reklama. A skyrius2 row adds its smulkiau as a further
// level.
TEST_F(DetailDatesDb, RubricIntoTheInvoiceNote)
{
    const qint64 contract = insert("sutartis", {{"mid", mediaId}, {"nuo", QDateTime(QDate(2020, 1, 1), QTime(0, 0))},
                                                {"iki", QDateTime(QDate(2030, 1, 1), QTime(0, 0))}});
    const qint64 rubric = insert("skyriai", {{"Pavadinimas", "Parduoda"}});
    const qint64 tariff = insert("skikainiai", {{"iid", contract}, {"paslid", rubric}, {"kaina", 2}});
    const qint64 sub = insert("skikainiai_skirstymas", {{"skiid", tariff}, {"smulkiau", "Butai"}});
    const qint64 adRubric = insert("skyriai_reklama", {{"pavadinimas", "Reklama 1 psl."}});
    const qint64 adTariff = insert("reikainiai", {{"iid", contract}, {"paslid", adRubric}, {"kaina", 1}});
    struct Case {
        int type;
        qint64 skyrius, skyrius2;
        QVariant note;
        QString expected;
    };
    const std::vector<Case> cases = {
        {0, tariff, 0, QVariant(), "Laikraštis\\Parduoda"},
        {0, tariff, sub, "  ", "Laikraštis\\Parduoda\\Butai"},
        {0, tariff, 0, "Klientas: X", "Klientas: X, Laikraštis\\Parduoda"},
        {1, adTariff, 0, QVariant(), "Laikraštis\\Reklama 1 psl."},
    };
    for (const Case& c : cases) {
        const qint64 o = order();
        const qint64 d = detail(o, "A", c.type);
        db().exec("update udetale set skyrius=:s, skyrius2=:s2, pastaba=:p where id=:d",
                  {{"s", c.skyrius}, {"s2", c.skyrius2}, {"p", c.note}, {"d", d}});
        rules->OpenOrder(o);
        DetailDates(*rules).appendRubric();
        // appendRubric leaves the detail editing without posting. cancel clears it before the next
        // case.
        EXPECT_TRUE(dm->UdetaleTB.isEditing());
        EXPECT_EQ(dm->UdetaleTB.value("pastaba").toString(), c.expected);
        dm->UdetaleTB.cancel();
    }
}

// Height is plotas divided by width: 100/5 = 20 and 100/8 = 12.5. A zero or null width gives 0.
// plotis_id takes the given id, and a null id clears it.
TEST_F(DetailDatesDb, WidthGivesTheHeight)
{
    const qint64 o = order();
    detail(o, "A", 1);
    rules->OpenOrder(o);
    DetailDates dd(*rules);
    Dataset& d = dm->UdetaleTB;
    // Outside edit mode, the call changes nothing, so plotis_id stays null.
    dd.widthOrAreaChanged(3, 5.0); // not editing: nothing
    EXPECT_TRUE(d.isNull("plotis_id"));
    d.edit();
    d.setValue("plotas", 100);
    struct Case {
        QVariant id, width;
        double height;
    };
    for (const Case& c : std::vector<Case>{{3, 5.0, 20}, {4, 8.0, 12.5}, {5, 0.0, 0}, {QVariant(), QVariant(), 0}}) {
        dd.widthOrAreaChanged(c.id, c.width);
        EXPECT_EQ(d.value("plotis_id"), c.id.isNull() ? QVariant() : QVariant(c.id.toLongLong()));
        EXPECT_DOUBLE_EQ(d.value("aukstis").toDouble(), c.height);
    }
    d.cancel();
}

} // namespace
