/*
 * Builds the pricing fixture. SetUp moves the test database into the data module and sets a
 * default current user with id 1 and level 3. It attaches the order rules before Pricing is
 * created, then seeds one media row, one contract, one section and tariff row for each of the four
 * detail types, and one order. The helpers write rows straight through base() with SQL built from
 * the keys of a Params. recalc() reopens the order through the attached rules, makes a detail
 * current and prices it. stored(), prices() and dateCount() read the results back from the tables,
 * not from the datasets. TearDown destroys Pricing and the rules before it detaches the database.
 */
#include "pricing/PricingFixture.h"
#include "data/CurrentUser.h"

namespace qav::test {

namespace {
// Column names and their ":key" placeholders come from one pass over the same map, so they stay in
// the same order, and that map is also bound as the values. For example, {{"a",1},{"b",2}} on
// table t gives INSERT INTO t (a,b) VALUES (:a,:b), and the function returns the new row's id.
qint64 insertRow(Database& db, const QString& table, const Params& values)
{
    QStringList cols, marks;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        cols << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    return db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                values);
}

// Every date seeded here is stored as a timestamp at 00:00 of that day.
QDateTime midnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}
} // namespace

void PricingDb::SetUp()
{
    DbTest::SetUp();
    // When the base fixture has skipped the test, return before anything touches the connection.
    if (IsSkipped())
        return;
    // After this move base() reaches the connection only through dm.db(); m_db no longer holds it.
    dm.setDatabase(std::move(m_db));
    // The whole user record is reset first, so no field set by an earlier test carries over into
    // this one.
    CurrentUser() = CurrentUserInfo{};
    CurrentUser().userId = 1;
    CurrentUser().accessLevel = 3;
    rules = std::make_unique<OrderRules>(dm, dialogs);
    // The rules are attached before Pricing exists, and TearDown destroys them in the reverse
    // order.
    rules->attach();
    pricing = std::make_unique<Pricing>(dm, dialogs);

    Database& db = base();
    mediaId = insertRow(db, QStringLiteral("skelbikai"), {{"pavadinimas", QStringLiteral("Laikraštis")}, {"numeris", 1}});
    // The contract runs from 2024-01-01 to 2024-12-31, so the order date 2024-05-08 and any day in
    // June fall inside it.
    Params c = {{"mid", mediaId},
                {"sutartis", QStringLiteral("S-1")},
                {"nuo", midnight(QDate(2024, 1, 1))},
                {"iki", midnight(QDate(2024, 12, 31))},
                {"irem_sk", 0},
                {"irem_baze", 0},
                {"irem_pap", 0},
                {"komisas1", 15},
                {"komisas2", 10},
                {"komisas3", 12},
                {"renuoltipas", 2}};
    // All ten numbered skantkainisLT and reantkainis columns, and the five renuolaida columns
    // below, get an explicit 0.
    for (int i = 1; i <= 10; ++i) {
        c.insert(QStringLiteral("skantkainisLT%1").arg(i), 0);
        c.insert(QStringLiteral("reantkainis%1").arg(i), 0);
    }
    for (int i = 1; i <= 5; ++i)
        c.insert(QStringLiteral("renuolaida%1").arg(i), 0);
    contractId = insertRow(db, QStringLiteral("sutartis"), c);

    // Each tariff row points at the section row inserted just before it through paslid, and at the
    // contract through iid.
    const qint64 r0 = insertRow(db, QStringLiteral("skyriai"), {{"Pavadinimas", QStringLiteral("Parduoda")}, {"sktipas", 0}});
    classifiedTariff = insertRow(db, QStringLiteral("skikainiai"),
                                 {{"iid", contractId}, {"paslid", r0}, {"zodis_simbolis", 0}, {"zskiekis", 10},
                                  {"kaina", 2.0}, {"papildomai", 0.2}, {"kainas", 3.0}, {"papildomais", 0.3}, {"yra_detaliu", 0}});
    const qint64 r1 = insertRow(db, QStringLiteral("skyriai_reklama"), {{"pavadinimas", QStringLiteral("Reklama")}});
    advertisingTariff = insertRow(db, QStringLiteral("reikainiai"), {{"iid", contractId}, {"paslid", r1}, {"kaina", 1.5}});
    const qint64 r2 = insertRow(db, QStringLiteral("skyriai_te_reklama"), {{"pavadinimas", QStringLiteral("Moduliai")}});
    textTariff = insertRow(db, QStringLiteral("teikainiai"),
                           {{"iid", contractId}, {"paslid", r2}, {"kaina", 30}, {"cmkiekis", 10}, {"papildomai", 2}});
    const qint64 r3 = insertRow(db, QStringLiteral("skyriai_kita"), {{"pavadinimas", QStringLiteral("Dizainas")}});
    serviceTariff = insertRow(db, QStringLiteral("kita_ikainiai"),
                              {{"iid", contractId}, {"paslid", r3}, {"kaina", 10}, {"kainas", 15},
                               {"nuolaida_skaiciuojam", QStringLiteral("Ne")}});

    orderId = insertRow(db, QStringLiteral("uzsakymas"),
                        {{"numeris", QStringLiteral("1")}, {"data", midnight(QDate(2024, 5, 8))}, {"spec_kaina", 0},
                         {"nuolaida_siuloma", 0}, {"locked", 0}, {"busena", 0}, {"statusas", 0}});
}

void PricingDb::TearDown()
{
    if (!IsSkipped()) {
        // Every dialog answer a test scripted must have been consumed; this check runs only when
        // the test was not skipped.
        EXPECT_EQ(dialogs.pendingAnswers(), 0u) << "answers scripted but never asked for";
    }
    // Pricing goes first, then the rules, and only then is the database detached from dm.
    pricing.reset();
    rules.reset();
    dm.setDatabase(nullptr);
    DbTest::TearDown();
}

void PricingDb::set(const QString& table, qint64 id, const Params& values)
{
    QStringList sets;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        sets << it.key() + QStringLiteral("=:") + it.key();
    Params p = values;
    p.insert(QStringLiteral("row_id"), id);
    base().exec(QStringLiteral("UPDATE %1 SET %2 WHERE id=:row_id").arg(table, sets.join(QLatin1Char(','))), p);
}

qint64 PricingDb::addDetail(int type, const Params& values, const QList<QDate>& days)
{
    qint64 tariff = 0;
    // Types 0, 1 and 2 pick their own tariff row; any other value, such as 3 or -1, uses the
    // service tariff.
    switch (type) {
    case 0: tariff = classifiedTariff; break;
    case 1: tariff = advertisingTariff; break;
    case 2: tariff = textTariff; break;
    default: tariff = serviceTariff; break;
    }
    Params d = {{"uid", orderId}, {"skelbikasid", mediaId}, {"detales_tipas", type}, {"skyrius", tariff},
                {"skyrius2", 0}, {"parodymu_sk", int(days.size())}, {"mokesciai", 21}, {"zsk", 0}, {"simboliai", 0}};
    // Each of these option flags starts at 0 unless the caller's values set it.
    for (const char* f : {"spalvota", "iremintas", "iremintasjuodai", "paryskintas", "nera_nuolaidu", "papildoma_spalva",
                          "sestadienio_numeris", "isankstinis_apm", "akcija", "yra_maketas", "yra_foto", "yra_logo",
                          "raudonai", "pirma_pozicija", "iremintasdarbo", "penktadienio_numeris", "politine_reklama",
                          "renuolaida4", "renuolaida5", "pliusportalas"})
        d.insert(QString::fromLatin1(f), 0);
    // The caller's values are inserted after the defaults under the same keys, so they take their
    // place.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        d.insert(it.key(), it.value());
    const qint64 id = insertRow(base(), QStringLiteral("udetale"), d);
    // One udatos row is written per entry, duplicates included; an empty list leaves parodymu_sk
    // at 0 and writes no date rows.
    for (const QDate& day : days)
        insertRow(base(), QStringLiteral("udatos"), {{"did", id}, {"data", midnight(day)}});
    return id;
}

void PricingDb::load(qint64 detailId)
{
    Dataset& u = dm.UzsakymasTB;
    // The dataset is closed before its SQL and parameters change, and opening it again re-reads
    // the order by orderId.
    u.close();
    u.setSql(QStringLiteral("select * from uzsakymas where id=:id"));
    u.clearParams();
    u.setParam(QStringLiteral("id"), orderId);
    u.open(); // the rules re-read the details and their dates
    // A failed ASSERT here returns only from load, so recalc still goes on to call RecalcBtnClick.
    ASSERT_TRUE(dm.UdetaleTB.locate(QStringLiteral("id"), detailId));
}

Pricing::Result PricingDb::recalc(qint64 detailId)
{
    // The order is reloaded on every call, so rows changed with set() since the last load are
    // seen.
    load(detailId);
    return pricing->RecalcBtnClick();
}

QVariant PricingDb::stored(qint64 detailId, const QString& column)
{
    // The query reads the database directly, so the result is what was actually written, whatever
    // the open datasets hold.
    auto rows = base().query(QStringLiteral("select * from udetale where id=:id"), {{"id", detailId}});
    return rows->value(0, rows->columnIndex(column));
}

QList<double> PricingDb::prices(qint64 detailId)
{
    auto rows = base().query(QStringLiteral("select kaina from udatos where did=:id order by data"), {{"id", detailId}});
    QList<double> out;
    for (int r = 0; r < rows->rowCount(); ++r)
        out << (rows->isNull(r, 0) ? -1.0 : rows->value(r, 0).toDouble());
    return out;
}

::testing::AssertionResult PricingDb::pricesAre(qint64 detailId, const QList<double>& want)
{
    const QList<double> got = prices(detailId);
    // A size mismatch fails before any element is compared; each element must lie within 1e-7 of
    // its wanted value.
    bool same = got.size() == want.size();
    for (qsizetype i = 0; same && i < got.size(); ++i)
        same = std::fabs(got[i] - want[i]) < 1e-7;
    if (same)
        return ::testing::AssertionSuccess();
    // The failure message lists both sides, for example "prices 15 15, want 25 25".
    auto out = ::testing::AssertionFailure() << "prices";
    for (double g : got)
        out << ' ' << g;
    out << ", want";
    for (double w : want)
        out << ' ' << w;
    return out;
}

int PricingDb::dateCount(qint64 detailId)
{
    return base().scalar(QStringLiteral("select count(*) from udatos where did=:id"), {{"id", detailId}}).toInt();
}

} // namespace qav::test
