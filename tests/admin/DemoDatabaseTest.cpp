/*
 * Fills a scratch database with DemoDatabase::fill and checks the demonstration data. It must be
 * complete, pass IntegrityCheck, let every listed user log in, hold the amounts the pricing engine
 * computes, and come out the same from the same seed. The fixture hands the scratch connection to
 * a TDM before filling it, so the tests reach the database through dm. snapshot turns the key
 * tables into text rows, and sameRows compares two snapshots with a readable list of differences.
 * The fault test plants each fault inside a rolled-back transaction, so every case starts from the
 * untouched demonstration.
 */
#include "admin/DemoDatabase.h"
#include "admin/IntegrityCheck.h"
#include "app/Login.h"
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "data/Schema.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include "orders/Pricing.h"
#include <functional>
#include <gtest/gtest.h>

namespace qav::test {

namespace {

// A fixed seed and a fixed date make every fill give the same rows. 14 orders is the count the
// tests below expect.
DemoDatabase::Options small()
{
    DemoDatabase::Options o;
    o.seed = 7;
    o.orders = 14;
    o.today = QDate(2026, 6, 15);
    return o;
}

// The rows a newcomer sees, as text, without the stamps of the moment they were made.
QStringList snapshot(Database& db)
{
    // Each query orders by id, so the rows keep the same order in any database. db_info
    // contributes only its two counters.
    const char* queries[] = {
        "SELECT id, pavadinimas, kodas, tarpininkas, sutartis_yra FROM klientai ORDER BY id",
        "SELECT id, loginas, lygis, vardas, pavarde, serija FROM darbuotojai ORDER BY id",
        "SELECT id, numeris, klientasid, darbuotojasid, data, suma, nuolaidaLT, mokesciaiLT, suma_total, partnerisid, locked, "
        "Sumoketa, saskaita_isspausdinta FROM uzsakymas ORDER BY id",
        "SELECT id, uid, detales_tipas, vieta, parodymu_sk, zsk, plotas, suma, nuolaida, nuolaidaLT, komisas FROM udetale ORDER BY id",
        "SELECT id, did, data, kaina, nuolaidap FROM udatos ORDER BY id",
        "SELECT id, uid, data, suma, suman, saskaita, serija, sask_data, sumoketa, sumoketa_suma, sumok_data FROM imokos ORDER BY id",
        "SELECT sask_nr, uzsak_nr FROM db_info",
    };
    QStringList out;
    for (const char* q : queries) {
        auto rows = db.query(QString::fromLatin1(q));
        for (int r = 0; r < rows->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows->columnCount(); ++c)
                cells << (rows->isNull(r, c) ? QStringLiteral("∅") : rows->value(r, c).toString());
            out << cells.join(u'|');
        }
    }
    return out;
}

// Equal snapshots, or the rows that differ, readable.
::testing::AssertionResult sameRows(const QStringList& a, const QStringList& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    // The message starts with both sizes. Rows missing on one side show against an empty string,
    // because QStringList::value returns one past the end.
    auto out = ::testing::AssertionFailure() << a.size() << " rows vs " << b.size();
    // At most 8 differing rows are listed.
    int shown = 0;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()) && shown < 8; ++i)
        if (a.value(i) != b.value(i)) {
            out << "\n  " << a.value(i).toStdString() << "\n≠ " << b.value(i).toStdString();
            ++shown;
        }
    return out;
}

class DemoDatabaseDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // If DbTest skipped the test, there is no database to fill.
        if (IsSkipped())
            return;
        // The TDM takes ownership of m_db, so base() goes through dm from here on.
        dm.setDatabase(std::move(m_db));
        summary = DemoDatabase::fill(dm, small());
    }
    void TearDown() override
    {
        // Takes the database back out of dm before DbTest tears down the scratch database.
        dm.setDatabase(nullptr);
        DbTest::TearDown();
    }
    Database& base() { return dm.db(); }
    // Runs a scalar query and reads its result as an int, for the counts below.
    int count(const char* sql) { return base().scalar(QString::fromLatin1(sql)).toInt(); }

    TDM dm;
    DemoDatabase::Summary summary;
};

TEST_F(DemoDatabaseDb, HoldsWhatANewcomerOpensAndChecksClean)
{
    EXPECT_EQ(summary.orders, 14);
    EXPECT_EQ(count("SELECT count(*) FROM uzsakymas"), 14);
    EXPECT_EQ(count("SELECT count(*) FROM udetale"), summary.details);
    EXPECT_EQ(count("SELECT count(*) FROM imokos"), summary.payments);
    // client invoices stamp the payments; partner invoices go to the VAT invoice log
    EXPECT_EQ(count("SELECT count(DISTINCT saskaita) FROM imokos WHERE saskaita IS NOT NULL") + count("SELECT count(*) FROM pvm_logas"),
              summary.invoices);
    EXPECT_GE(count("SELECT count(*) FROM pvm_logas"), 1) << "a partner's monthly invoice";
    // 2026-06-01 is the first day of the month of today in small(), so orders dated earlier belong
    // to finished months.
    EXPECT_EQ(count("SELECT count(*) FROM uzsakymas WHERE partnerisid > 0 AND data < '2026-06-01' AND saskaita IS NULL"), 0)
        << "every partner order of a finished month is marked with its invoice";
    EXPECT_GE(summary.invoices, 1);
    EXPECT_EQ(count("SELECT count(*) FROM klientai WHERE tarpininkas = 0"), 30);
    EXPECT_EQ(count("SELECT count(DISTINCT lygis) FROM darbuotojai"), 4) << "every access level";
    EXPECT_EQ(count("SELECT count(*) FROM skelbikai"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM valst_sventes"), 12);
    // Each of these detail types needs at least one detail with a positive sum, so pricing is
    // exercised for every one of them.
    for (int type : {0, 1, 2, 3, 55})
        EXPECT_GE(base().scalar(QStringLiteral("SELECT count(*) FROM udetale WHERE detales_tipas = :t AND suma > 0"), {{"t", type}}).toInt(), 1)
            << "a priced detail of type " << type;
    EXPECT_EQ(count("SELECT count(*) FROM uzsakymas WHERE suma_total <= 0"), 0) << "every order totalled";
    EXPECT_GE(count("SELECT count(*) FROM imokos WHERE sumoketa = 1"), 1) << "some payments are paid";
    // Paid and unpaid payments must add up to all payments, so sumoketa holds no value other than
    // 0 or 1.
    EXPECT_EQ(count("SELECT count(*) FROM imokos WHERE sumoketa = 0"), summary.payments - count("SELECT count(*) FROM imokos WHERE sumoketa = 1"));
    EXPECT_FALSE(base().scalar(QStringLiteral("SELECT db_logo FROM db_info")).toByteArray().isEmpty()) << "the company's logo";

    // An empty list means IntegrityCheck found nothing.
    EXPECT_EQ(IntegrityCheck::run(base()), QStringList()) << "qav-admin check is clean on it";

    // Every listed user logs in with the listed password.
    for (const DemoDatabase::DemoUser& u : DemoDatabase::users()) {
        // Each user gets a fresh ScriptedDialogs, so no message from one login carries over to the
        // next.
        ScriptedDialogs dialogs;
        EXPECT_EQ(Login::check(base(), dialogs, u.login, u.password).outcome, Login::Outcome::LoggedIn) << u.login.toStdString();
    }
}

TEST_F(DemoDatabaseDb, CheckFindsEachFaultPlantedInIt)
{
    // Takes the first detail whose type is not 55, because a type-55 detail's count is not checked
    // against its dates. Its order and day count feed the planted cases.
    auto detail = base().query(QStringLiteral("SELECT id, uid, parodymu_sk FROM udetale WHERE detales_tipas <> 55 ORDER BY id"));
    const qint64 d = detail->value(0, 0).toLongLong(), o = detail->value(0, 1).toLongLong();
    const int days = detail->value(0, 2).toInt();
    // Takes the first order that has payments, so changing its sum leaves the payments no longer
    // matching it.
    auto order = base().query(QStringLiteral("SELECT u.id, u.numeris, u.suma FROM uzsakymas u WHERE EXISTS (SELECT 1 FROM imokos i WHERE i.uid = u.id) ORDER BY u.id"));
    const qint64 paidOrder = order->value(0, 0).toLongLong();
    // This is the next free invoice number. If it is 10, moving the counter to 12 leaves 10 and 11
    // unused, which is the gap the third case expects.
    const int counter = count("SELECT sask_nr FROM db_info");
    struct Case {
        const char* what;
        std::function<QStringList()> plant;
    };
    const Case cases[] = {
        {"a date count off", [&] {
             base().exec(QStringLiteral("UPDATE udetale SET parodymu_sk = parodymu_sk + 1 WHERE id = :d"), {{"d", d}});
             // Only the count moves, so the finding reads days + 1 against days dates.
             return QStringList{QStringLiteral("Detalė %1 (užsakymas %2): dienų skaičius %3, o datų %4.").arg(d).arg(o).arg(days + 1).arg(days)};
         }},
        {"payments off the order's amount", [&] {
             base().exec(QStringLiteral("UPDATE uzsakymas SET suma = suma + 1 WHERE id = :o"), {{"o", paidOrder}});
             // The payments still total the old sum; the order now holds that sum plus 1. Both are
             // printed with two decimals.
             return QStringList{QStringLiteral("Užsakymas %1 (Nr. %2): įmokų suma %3, o užsakymo suma %4.")
                                    .arg(paidOrder)
                                    .arg(order->value(0, 1).toString(), QString::number(order->value(0, 2).toDouble(), 'f', 2),
                                         QString::number(order->value(0, 2).toDouble() + 1, 'f', 2))};
         }},
        {"a counter set forward by hand", [&] {
             base().exec(QStringLiteral("UPDATE db_info SET sask_nr = sask_nr + 2"));
             return QStringList{QStringLiteral("Sąskaitų numeracijoje tarpas: numeriai %1–%2 nepanaudoti.").arg(counter).arg(counter + 1)};
         }},
        {"a detail deleted without its dates", [&] {
             // Deleting the detail orphans each of its dates, so one finding per date is expected,
             // in id order. The dates are read after the delete because the delete does not remove
             // them.
             base().exec(QStringLiteral("DELETE FROM udetale WHERE id = :d"), {{"d", d}});
             QStringList lines;
             auto dates = base().query(QStringLiteral("SELECT id FROM udatos WHERE did = :d ORDER BY id"), {{"d", d}});
             for (int r = 0; r < dates->rowCount(); ++r)
                 lines << QStringLiteral("Data %1 be detalės (detalė %2 nerasta).").arg(dates->value(r, 0).toLongLong()).arg(d);
             return lines;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plant and the check both run inside tx, on the same connection.
        Transaction tx(base()); // a copy of the demonstration: rolled back after each case
        const QStringList expected = c.plant();
        EXPECT_EQ(IntegrityCheck::run(base()), expected);
    }
}

TEST_F(DemoDatabaseDb, AmountsAreWhatTheEngineGivesWhenRecalculated)
{
    // Recalculating every detail must leave these rows unchanged.
    const QStringList before = snapshot(base());
    ScriptedDialogs dialogs;
    OrderRules rules(dm, dialogs);
    // Hooks the order rules onto dm for the duration of the loop; they are detached after it.
    rules.attach();
    Pricing pricing(dm, dialogs);
    // CurrentUser is global, so it is reset here and again after the loop, and no other test
    // inherits level 3.
    CurrentUser() = CurrentUserInfo{};
    CurrentUser().accessLevel = 3; // locked orders too
    auto details = base().query(QStringLiteral("SELECT id, uid, detales_tipas, nera_nuolaidu FROM udetale ORDER BY id"));
    for (int r = 0; r < details->rowCount(); ++r) {
        const qint64 id = details->value(r, 0).toLongLong();
        SCOPED_TRACE(id);
        // Loads the detail's order into dm, then positions UdetaleTB on the detail itself before
        // pricing.
        rules.ReloadOrder(details->value(r, 1).toLongLong());
        ASSERT_TRUE(dm.UdetaleTB.locate(QStringLiteral("id"), id));
        // A partner's order keeps "no discounts" on the questions its types ask.
        const int type = details->value(r, 2).toInt();
        // For a detail with nera_nuolaidu = 1, type 0 asks one question and type 2 asks two; each
        // is answered yes in advance. A type-2 detail passes both conditions and so gets two
        // answers.
        if (details->value(r, 3).toInt() == 1 && (type == 0 || type == 2))
            dialogs.answerConfirm(true);
        if (details->value(r, 3).toInt() == 1 && type == 2)
            dialogs.answerConfirm(true);
        EXPECT_EQ(pricing.RecalcBtnClick(), Pricing::Result::Priced);
        // Every answer queued for this detail has been used up.
        EXPECT_EQ(dialogs.pendingAnswers(), 0u);
    }
    rules.detach();
    CurrentUser() = CurrentUserInfo{};
    // Only confirmations may have been shown; any other kind of message fails the test with its
    // text.
    for (const ScriptedDialogs::Message& m : dialogs.messages)
        EXPECT_EQ(m.kind, Dialogs::Kind::Confirm) << m.text.toStdString();
    EXPECT_TRUE(sameRows(snapshot(base()), before));
}

TEST_F(DemoDatabaseDb, SameSeedGivesTheSameRows)
{
    // A second scratch database gets the schema and the same options, and must give a snapshot
    // equal row for row.
    ScratchDatabase second;
    TDM other;
    {
        std::unique_ptr<Database> db = second.openAnother();
        Schema::instance().create(*db);
        other.setDatabase(std::move(db));
    }
    DemoDatabase::fill(other, small());
    const QStringList a = snapshot(base());
    const QStringList b = snapshot(other.db());
    // other gives up its database once the snapshot is taken.
    other.setDatabase(nullptr);
    // Requiring more than 100 rows keeps the comparison from passing on nearly empty tables.
    EXPECT_GT(a.size(), 100);
    EXPECT_TRUE(sameRows(a, b));
}

} // namespace

} // namespace qav::test
