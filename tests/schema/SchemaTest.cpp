// The schema as both backends build it: money precision, dates, case-insensitive
// search, and the views with the columns and rows their readers rely on.
#include "Rows.h"
#include "common/TestDb.h"
#include "data/Error.h"
#include "data/Schema.h"

#include <QSet>

using namespace qav;
using namespace qav::test;

namespace {

// A separate suite name over DbTest; every test reaches the database through db().
class SchemaDb : public DbTest {};

} // namespace

// The largest amount promised is ±99 999 999 999.9999 (15 significant digits).
TEST_F(SchemaDb, MoneyKeepsFourDecimalsExactlyInTablesAndViews)
{
    // Covers the smallest step of either sign, a trailing zero, and the largest promised magnitude
    // of either sign. Each is written with four decimals because fourDecimalsOf's text is compared
    // with the literal itself.
    const char* const amounts[] = {"0.0001", "-0.0001", "0.3000", "1234567.8901", "12345678901.2345",
                                   "99999999999.9999", "-99999999999.9999"};
    for (const char* text : amounts) {
        SCOPED_TRACE(text);
        // The amount travels as a double; 99999999999.9999 has 15 significant digits, the most a
        // double keeps, so it must come back exact when rounded to four decimals.
        const double value = QByteArray(text).toDouble();
        // insertRow returns the new id, used below both as the detail's uid and as the filter for
        // every read.
        const qint64 id = insertRow(db(), QStringLiteral("uzsakymas"),
                                    {{QStringLiteral("suma"), value}, {QStringLiteral("klientasid"), 0}});
        // a detail with the same amount, read back through a view over it
        insertRow(db(), QStringLiteral("udetale"), {{QStringLiteral("uid"), id}, {QStringLiteral("suma"), value}});

        auto order = db().query(QStringLiteral("SELECT suma FROM uzsakymas WHERE id = :id"), {{QStringLiteral("id"), id}});
        ASSERT_EQ(order->rowCount(), 1);
        // The column must be reported as Money, not as a plain floating type, in the table and in
        // each view.
        EXPECT_EQ(order->column(0).type, FieldType::Money);
        EXPECT_EQ(fourDecimalsOf(order->value(0, 0)), QLatin1String(text));

        for (const char* view : {"uzsakymai_view", "detales_view"}) {
            SCOPED_TRACE(view);
            // uzsakymai_view is keyed by the order's own id, detales_view by uid, the order id
            // stored in the detail.
            const QString key = QLatin1String(view) == QLatin1String("uzsakymai_view") ? QStringLiteral("id") : QStringLiteral("uid");
            // Only fixed literals are spliced in with arg; the id is bound as a parameter.
            auto rows = db().query(QStringLiteral("SELECT suma FROM %1 WHERE %2 = :id").arg(QLatin1String(view), key),
                                   {{QStringLiteral("id"), id}});
            ASSERT_EQ(rows->rowCount(), 1);
            EXPECT_EQ(rows->column(0).type, FieldType::Money);
            EXPECT_EQ(fourDecimalsOf(rows->value(0, 0)), QLatin1String(text));
        }
    }
}

TEST_F(SchemaDb, DateRangeSelectsTheSameRowsOnBothBackends)
{
    // Stamps sit on month edges in a leap year: the last second of 2023, midnight and afternoon of
    // 31 January, midnight of 1 February, the last second of 29 February, and midnight of 1 March.
    const QDateTime stamps[] = {at(2023, 12, 31, 23, 59, 59), at(2024, 1, 31), at(2024, 1, 31, 13, 45),
                                at(2024, 2, 1), at(2024, 2, 29, 23, 59, 59), at(2024, 3, 1)};
    // ids keeps the order of stamps, so an index in a case's expected list maps to its id through
    // ids[i].
    QList<qint64> ids;
    for (const QDateTime& dt : stamps)
        ids << insertRow(db(), QStringLiteral("uzsakymas"), {{QStringLiteral("data"), dt}, {QStringLiteral("statusas"), 0}});

    struct Case {
        const char* name;
        QVariant d1, d2;
        QList<int> expected; // indexes into stamps
    };
    // In "dates" d2 is 29 February at midnight, so 23:59:59 that day (index 4) is out, giving {1,
    // 2, 3}. In "date-times" d1 is 13:45, which drops midnight of 31 January (index 1) but keeps
    // index 2 since >= is inclusive. "one midnight" matches index 5 exactly; "empty" falls between
    // stamps.
    const Case cases[] = {
        // a date alone is midnight: the last day counts only up to 00:00:00
        {"dates", QDate(2024, 1, 31), QDate(2024, 2, 29), {1, 2, 3}},
        {"date-times", at(2024, 1, 31, 13, 45), at(2024, 2, 29, 23, 59, 59), {2, 3, 4}},
        {"one midnight", QDate(2024, 3, 1), QDate(2024, 3, 1), {5}},
        {"empty", QDate(2024, 2, 2), QDate(2024, 2, 28), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table and the view over it must select the same rows for the same bounds.
        for (const char* source : {"uzsakymas", "uzsakymai_view"}) {
            SCOPED_TRACE(source);
            // The stamps are ascending, so ORDER BY data gives the ids in the order of expected.
            auto rows = db().query(QStringLiteral("SELECT id FROM %1 WHERE data>=:d1 and data<=:d2 ORDER BY data")
                                       .arg(QLatin1String(source)),
                                   {{QStringLiteral("d1"), c.d1}, {QStringLiteral("d2"), c.d2}});
            QList<qint64> got;
            for (const QVariant& v : columnValues(*rows, QStringLiteral("id")))
                got << v.toLongLong();
            QList<qint64> want;
            for (int i : c.expected)
                want << ids[i];
            EXPECT_EQ(got, want);
        }
    }

    // the wall-clock value comes back unchanged, to the second
    auto back = db().query(QStringLiteral("SELECT data FROM uzsakymas WHERE id = :id"), {{QStringLiteral("id"), ids[2]}});
    // stamps[2] has hours and minutes; it must read back equal, with no shift from time zones and
    // no truncation to the date.
    EXPECT_EQ(back->value(0, 0).toDateTime(), stamps[2]);
}

TEST_F(SchemaDb, LikeIgnoresCaseOfLithuanianLetters)
{
    // Stored in all capitals, in mixed case, in lower case, and one name with no accented letters
    // at all.
    for (const char* name : {"ŠARŪNAS ČIŽAUSKAS", "Žemaitė", "ąžuolas ir Ėglė", "Sarunas"})
        insertRow(db(), QStringLiteral("klientai"), {{QStringLiteral("pavadinimas"), QString::fromUtf8(name)}});

    struct Case {
        const char* pattern;
        QStringList expected;
    };
    // Each pattern differs in case from the stored text; the last pattern must not match
    // "ŠARŪNAS", so folding case may not strip accents.
    const Case cases[] = {
        {"%šarūnas%", {QStringLiteral("ŠARŪNAS ČIŽAUSKAS")}},
        {"%čižausk%", {QStringLiteral("ŠARŪNAS ČIŽAUSKAS")}},
        {"ŽEMAIT%", {QStringLiteral("Žemaitė")}},
        {"%ĄŽUOLAS IR ėglė", {QStringLiteral("ąžuolas ir Ėglė")}},
        {"%sarunas%", {QStringLiteral("Sarunas")}}, // plain letters do not match accented ones
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The operator text comes from db().like() for the current backend and is spliced in with
        // arg; the pattern is bound as a parameter.
        auto rows = db().query(QStringLiteral("SELECT pavadinimas FROM klientai WHERE pavadinimas %1 :p ORDER BY id").arg(db().like()),
                               {{QStringLiteral("p"), QString::fromUtf8(c.pattern)}});
        QStringList got;
        for (const QVariant& v : columnValues(*rows, QStringLiteral("pavadinimas")))
            got << v.toString();
        // Lists are compared whole and ordered by id, so an extra match fails as surely as a
        // missing one.
        EXPECT_EQ(got, c.expected);
    }
}

// Every view answers, with the columns its readers use.
TEST_F(SchemaDb, EveryViewHasTheColumnsItsReadersUse)
{
    // Taken from the schema definition of udetale, so the views expected to carry every detail
    // column are checked against the current definition, not a copied list.
    QStringList detailColumns;
    for (const ColumnDef& c : Schema::instance().table(QStringLiteral("udetale"))->columns)
        detailColumns << c.name;
    // The order columns that the detail views append after the detail's own.
    const QString ordered = QStringLiteral(
        "klientasid darbuotojasid registratoriusid partnerisid data statusas Sumoketa barteris saskaita "
        "saskaita_isspausdinta numeris");

    struct Case {
        const char* view;
        QString columns;
        // Compared with Schema::baseTableOf; an empty string means no base table is expected.
        const char* baseTable;
    };
    const Case cases[] = {
        {"skelbimai_ikainiai_view",
         "id mid sid nuo iki Paslauga zodis_simbolis yra_detaliu kaina kainas zskiekis papildomai papildomais irem_baze "
         "irem_sk irem_pap skantkainisLT1 skantkainisLT2 skantkainisLT3 skantkainisLT4 skantkainisLT5 skantkainisLT6 "
         "skantkainisLT7 skantkainisLT8 skantkainisLT10 komisas1", "skikainiai"},
        {"reklama_ikainiai_view",
         "id mid sid nuo iki Paslauga kaina reantkainis1 reantkainis2 reantkainis3 reantkainis4 reantkainis5 reantkainis6 "
         "renuolaida1 renuolaida2 renuolaida3 renuolaida4 komisas2 renuoltipas", "reikainiai"},
        {"reklamate_ikainiai_view",
         "id mid sid nuo iki Paslauga kaina reantkainis1 reantkainis2 reantkainis3 reantkainis4 reantkainis5 reantkainis6 "
         "renuolaida1 renuolaida2 renuolaida3 renuolaida4 komisas2 renuoltipas cmkiekis papildomai", "teikainiai"},
        {"paslaugos_ikainiai_view", "id mid sid nuo iki Paslauga", "kita_ikainiai"},
        {"kiti_ikainiai_view", "id mid sid nuo iki Paslauga kaina kainas komisas2 nuolaida_skaiciuojam", "kita_ikainiai"},
        {"neskaiciuojami_pgl_sutarti_view", "id iid neskid pavadinimas", "media_skelb_nesk"},
        {"uzsakymai_view",
         "id data Klientas Kliento_kodas darbuotojas registratorius numeris klientasid darbuotojasid registratoriusid "
         "statusas busena pozymis suma nuolaidaLT mokesciaiLT suma_total komisasLT priklausoid kieno_klientas skelbikasid "
         "partnerisid pastabos kvitas mok_budas saskaita serija sask_tarp_klientui media_kaina pelnas Sumoketa imokos_data "
         "saskaita_isspausdinta saskaita_isspausdinta_kada barteris locked", "uzsakymas"},
        {"PaieskaDetalesView",
         "id uid uzs_nr vieta skelbikasid Skelbikas reklama Skelbim parodymu_sk plotis aukstis plotas suma komisas "
         "nuolaida mokesciai", "udetale"},
        {"Detales_View", detailColumns.join(QLatin1Char(' ')) + QStringLiteral(" Skelbikas Skelbim Klientas ") + ordered, "udetale"},
        {"detale_su_uzsak_view", detailColumns.join(QLatin1Char(' ')) + QLatin1Char(' ') + ordered, "udetale"},
        {"detale_su_transliacija_ir_uzsak_view",
         "id data datos_id uid vieta skelbikasid detales_tipas parodymu_sk plotas kaina nuolaidap mokesciaip skyrius "
         "skyrius2 media_kaina uzs_nr reklama skelbimas uanp uanlt " + ordered, ""},
        {"udatos_view", "id data kaina nuolaidap detid skelbikasid detales_tipas vieta datos_id", ""},
        {"imokos_view_sask",
         "id uid data suma suman anpr an saskaita serija sask_data kvitas turinys israsyta sumoketa sumoketa_suma "
         "sumok_data mok_budas detid detales_tipas sid dienu_sk Uzsak_id uzs_data statusas klientasid Klientas partnerisid "
         "sask_tarp_klientui darbuotojasid Darbuotojas registratoriusid reklama skelbimas plotas", "imokos"},
        {"Tarpininkai_view", "id pavadinimas", "klientai"},
        {"skelb_partnerio_per_laika_view", "partnerisid data kaina nuolaidap", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        const QString view = QLatin1String(c.view);
        std::unique_ptr<RowStore> rows;
        // WHERE 1=0 returns no rows but the full column list; ASSERT_NO_THROW fails the case when
        // the view cannot be queried at all.
        ASSERT_NO_THROW(rows = db().query(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(view)));
        QSet<QString> seen;
        for (int i = 0; i < rows->columnCount(); ++i) {
            // Names are lowered before they are stored, so a column that appears twice differing
            // only in case is caught as a duplicate, and the lookup below ignores case.
            const QString name = rows->column(i).name.toLower();
            EXPECT_FALSE(seen.contains(name)) << "twice: " << qPrintable(name);
            seen.insert(name);
        }
        for (const QString& col : c.columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(seen.contains(col.toLower())) << "missing: " << qPrintable(col);
        EXPECT_EQ(Schema::instance().baseTableOf(view), QLatin1String(c.baseTable));
    }
}

// The execution list builds a table of the same columns in the same order.
TEST_F(SchemaDb, DetailListingViewHasItsFixedColumnOrder)
{
    // The exact lowered names in their exact order, compared as a list, so an added, missing or
    // moved column fails, unlike the set check above.
    const QStringList expected = QStringLiteral(
        "id uid vieta skelbikasid detales_tipas parodymu_sk zsk skelbimas plotis aukstis plotas reklama spalvota "
        "puslapis1 puslapis2 puslapis3 suma komisas nuolaida mokesciai lunr priedai_yra simboliai skyrius rubrikos_tipas "
        "spalvu_tipas uzs_nr media_kaina iremintas iremintasjuodai paryskintas nera_nuolaidu papildoma_spalva "
        "sestadienio_numeris isankstinis_apm akcija yra_maketas skyrius2 yra_foto yra_logo pastaba plotis_id pastaba2 "
        "nuolaidalt raudonai iremintasdarbo pirma_pozicija politine_reklama penktadienio_numeris kainav kainas anp anlt "
        "pliusportalas atlikimo_data uzsak_nr imokos_data skelbikas klientasid klientas registratorius registratoriusid "
        "partnerisid darbuotojasid priklausoid skelb_short statusas busena data").split(QLatin1Char(' '));
    // Only the column list is needed, so WHERE 1=0 returns no rows.
    auto rows = db().query(QStringLiteral("SELECT * FROM detales_isklotine_view WHERE 1=0"));
    QStringList got;
    for (int i = 0; i < rows->columnCount(); ++i)
        got << rows->column(i).name.toLower();
    EXPECT_EQ(got, expected);
}

namespace {

// One order of a client through a partner: a classified ad with two days, an
// advertising detail without days, a payment per detail and one without detail.
class SchemaViewsDb : public DbTest {
protected:
    // The base SetUp runs first; when it has skipped the test, no rows are inserted.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        Database& d = db();
        manager = insertRow(d, QStringLiteral("darbuotojai"), {{QStringLiteral("vardas"), QStringLiteral("Jonas")}, {QStringLiteral("pavarde"), QStringLiteral("Jonaitis")}});
        registrar = insertRow(d, QStringLiteral("darbuotojai"), {{QStringLiteral("vardas"), QStringLiteral("Ona")}, {QStringLiteral("pavarde"), QStringLiteral("Onaitė")}});
        // The client belongs to manager through priklausoid and is not a partner; partner is
        // marked as tarpininkas and inactive.
        client = insertRow(d, QStringLiteral("klientai"), {{QStringLiteral("pavadinimas"), QStringLiteral("UAB Šviesa")}, {QStringLiteral("kodas"), QStringLiteral("123456789")}, {QStringLiteral("priklausoid"), manager}, {QStringLiteral("tarpininkas"), 0}});
        partner = insertRow(d, QStringLiteral("klientai"), {{QStringLiteral("pavadinimas"), QStringLiteral("Tarpininkas")}, {QStringLiteral("tarpininkas"), 1}, {QStringLiteral("aktyvus"), 0}});
        outlet = insertRow(d, QStringLiteral("skelbikai"), {{QStringLiteral("pavadinimas"), QStringLiteral("Lietuvos rytas")}, {QStringLiteral("numeris"), 1}});
        order = insertRow(d, QStringLiteral("uzsakymas"), {{QStringLiteral("klientasid"), client}, {QStringLiteral("partnerisid"), partner}, {QStringLiteral("darbuotojasid"), manager}, {QStringLiteral("registratoriusid"), registrar}, {QStringLiteral("data"), QDate(2024, 3, 5)}, {QStringLiteral("statusas"), 0}, {QStringLiteral("busena"), 1}, {QStringLiteral("numeris"), QStringLiteral("A-17")}});
        // 600 characters is longer than both cuts the views make, 200 and 500, so either cut shows
        // in the results.
        text = QString(600, QChar(u'ž'));
        // The ad is detales_tipas 0 and gets two days; the advert below is detales_tipas 1 and has
        // none.
        ad = insertRow(d, QStringLiteral("udetale"), {{QStringLiteral("uid"), order}, {QStringLiteral("skelbikasid"), outlet}, {QStringLiteral("detales_tipas"), 0}, {QStringLiteral("skelbimas"), text}, {QStringLiteral("vieta"), QStringLiteral("Lietuvos rytas\\Butai")}, {QStringLiteral("suma"), 22.0}});
        advert = insertRow(d, QStringLiteral("udetale"), {{QStringLiteral("uid"), order}, {QStringLiteral("skelbikasid"), outlet}, {QStringLiteral("detales_tipas"), 1}, {QStringLiteral("reklama"), QStringLiteral("Maketas")}, {QStringLiteral("plotas"), 40.5}});
        // day1 (7 March) is inserted before day2 (6 March), so ordering by data gives day2 first
        // although its id is higher.
        day1 = insertRow(d, QStringLiteral("udatos"), {{QStringLiteral("did"), ad}, {QStringLiteral("data"), QDate(2024, 3, 7)}, {QStringLiteral("kaina"), 12.0}, {QStringLiteral("nuolaidap"), 10.0}});
        day2 = insertRow(d, QStringLiteral("udatos"), {{QStringLiteral("did"), ad}, {QStringLiteral("data"), QDate(2024, 3, 6)}, {QStringLiteral("kaina"), 10.0}, {QStringLiteral("nuolaidap"), 10.0}});
        payAd = insertRow(d, QStringLiteral("imokos"), {{QStringLiteral("uid"), order}, {QStringLiteral("detid"), ad}, {QStringLiteral("suma"), 22.0}, {QStringLiteral("data"), QDate(2024, 3, 6)}});
        // A payment with detid 0 and the zero date, which the payments view must still list.
        payNone = insertRow(d, QStringLiteral("imokos"), {{QStringLiteral("uid"), order}, {QStringLiteral("detid"), 0}, {QStringLiteral("suma"), 5.0}, {QStringLiteral("data"), Database::zeroDate()}});
    }

    // Shorthand for db().query with optional bound parameters.
    std::unique_ptr<RowStore> q(const QString& sql, const Params& p = {}) { return db().query(sql, p); }

    // Zero until SetUp fills them with the ids of the inserted rows.
    qint64 manager = 0, registrar = 0, client = 0, partner = 0, outlet = 0, order = 0, ad = 0, advert = 0;
    qint64 day1 = 0, day2 = 0, payAd = 0, payNone = 0;
    QString text;
};

} // namespace

TEST_F(SchemaViewsDb, OrderListShowsNamesOfClientAndEmployees)
{
    auto rows = q(QStringLiteral("SELECT * FROM uzsakymai_view WHERE id = :id"), {{QStringLiteral("id"), order}});
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Klientas")).toString(), QStringLiteral("UAB Šviesa"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Kliento_kodas")).toString(), QStringLiteral("123456789"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("darbuotojas")).toString(), QStringLiteral("Jonas Jonaitis"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("registratorius")).toString(), QStringLiteral("Ona Onaitė"));
    // kieno_klientas names the employee in the client's priklausoid, here the manager.
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("kieno_klientas")).toString(), QStringLiteral("Jonas Jonaitis"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("priklausoid")).toLongLong(), manager);

    // an order without a client is still listed
    const qint64 bare = insertRow(db(), QStringLiteral("uzsakymas"), {{QStringLiteral("klientasid"), 0}, {QStringLiteral("statusas"), 0}});
    auto all = q(QStringLiteral("SELECT id, Klientas FROM uzsakymai_view WHERE statusas < 9 ORDER BY id"));
    EXPECT_EQ(columnValues(*all, QStringLiteral("id")), (QVariantList{order, bare}));
    // Row 1 is the bare order since rows are ordered by id; its Klientas comes back NULL.
    EXPECT_TRUE(cell(*all, 1, QStringLiteral("Klientas")).isNull());
}

TEST_F(SchemaViewsDb, DetailViewsGiveOneRowPerDetailWithItsOrder)
{
    // The ad has two days, yet each of these views gives one row per detail.
    for (const char* view : {"detales_view", "detale_su_uzsak_view", "PaieskaDetalesView"}) {
        SCOPED_TRACE(view);
        auto rows = q(QStringLiteral("SELECT * FROM %1 WHERE uid = :id ORDER BY id").arg(QLatin1String(view)), {{QStringLiteral("id"), order}});
        EXPECT_EQ(columnValues(*rows, QStringLiteral("id")), (QVariantList{ad, advert}));
    }
    auto rows = q(QStringLiteral("SELECT * FROM detales_view WHERE uid = :id ORDER BY id"), {{QStringLiteral("id"), order}});
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Klientas")).toString(), QStringLiteral("UAB Šviesa"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Skelbikas")).toString(), QStringLiteral("Lietuvos rytas"));
    // Skelbim is the first 200 characters of skelbimas.
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Skelbim")).toString(), text.left(200));
    // data here is the order's date, 5 March, not one of the ad's days.
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("data")).toDateTime(), at(2024, 3, 5));
    // The advert, which has no days, still carries its order's partner.
    EXPECT_EQ(cell(*rows, 1, QStringLiteral("partnerisid")).toLongLong(), partner);
}

TEST_F(SchemaViewsDb, DayViewsGiveOneRowPerDetailDate)
{
    // partner invoice by fact and the turnover report by fact: id is the detail, data the day
    auto fact = q(QStringLiteral("SELECT * FROM detale_su_transliacija_ir_uzsak_view WHERE partnerisid = :p ORDER BY data"),
                  {{QStringLiteral("p"), partner}});
    ASSERT_EQ(fact->rowCount(), 2);
    EXPECT_EQ(columnValues(*fact, QStringLiteral("id")), (QVariantList{ad, ad}));
    // Ordered by data, 6 March (day2) comes before 7 March (day1).
    EXPECT_EQ(columnValues(*fact, QStringLiteral("datos_id")), (QVariantList{day2, day1}));
    EXPECT_EQ(columnValues(*fact, QStringLiteral("data")), (QVariantList{at(2024, 3, 6), at(2024, 3, 7)}));
    EXPECT_EQ(columnValues(*fact, QStringLiteral("kaina")), (QVariantList{10.0, 12.0}));
    // The order's date is carried as uzs_data, apart from the day in data.
    EXPECT_EQ(cell(*fact, 0, QStringLiteral("uzs_data")).toDateTime(), at(2024, 3, 5));
    EXPECT_EQ(cell(*fact, 0, QStringLiteral("numeris")).toString(), QStringLiteral("A-17"));

    // the payment plan reads the dates of an order by the order's id
    auto plan = q(QStringLiteral("select * from udatos_view where id=:id order by detales_tipas,detid, data"), {{QStringLiteral("id"), order}});
    EXPECT_EQ(columnValues(*plan, QStringLiteral("detid")), (QVariantList{ad, ad}));
    EXPECT_EQ(columnValues(*plan, QStringLiteral("data")), (QVariantList{at(2024, 3, 6), at(2024, 3, 7)}));
    EXPECT_EQ(cell(*plan, 0, QStringLiteral("vieta")).toString(), QStringLiteral("Lietuvos rytas\\Butai"));

    // the execution list: dates joined with order, outlet, client and registering employee
    auto listing = q(QStringLiteral("SELECT * FROM detales_isklotine_view WHERE uid = :id ORDER BY atlikimo_data"), {{QStringLiteral("id"), order}});
    ASSERT_EQ(listing->rowCount(), 2);
    EXPECT_EQ(cell(*listing, 0, QStringLiteral("Registratorius")).toString(), QStringLiteral("Ona Onaitė"));
    EXPECT_EQ(cell(*listing, 0, QStringLiteral("Uzsak_nr")).toString(), QStringLiteral("A-17"));
    // skelb_short is the first 500 characters of skelbimas.
    EXPECT_EQ(cell(*listing, 0, QStringLiteral("skelb_short")).toString(), text.left(500));
    EXPECT_EQ(cell(*listing, 0, QStringLiteral("priklausoid")).toLongLong(), manager);

    // Clearing the registering employee empties the whole view, so the listing keeps only rows
    // whose order has one.
    db().exec(QStringLiteral("UPDATE uzsakymas SET registratoriusid = 0 WHERE id = :id"), {{QStringLiteral("id"), order}});
    EXPECT_EQ(q(QStringLiteral("SELECT * FROM detales_isklotine_view"))->rowCount(), 0);
}

TEST_F(SchemaViewsDb, PartnerAdsCountOnlyClassifiedAdsOfOrdersNotDeleted)
{
    const QString sql = QStringLiteral(
        "select count(kaina) as kiekis, sum(kaina) as suma_total, sum(kaina*nuolaidap/100) as nuolaida from skelb_partnerio_per_laika_view\n"
        "where partnerisid=:pid and data>=:d1 and data<:d2   group by partnerisid");
    // With d2 on 7 March, day1 falls out and only day2 counts: one row, kaina 10.0.
    const Params p{{QStringLiteral("pid"), partner}, {QStringLiteral("d1"), QDate(2024, 3, 1)}, {QStringLiteral("d2"), QDate(2024, 3, 7)}};
    auto rows = q(sql, p);
    ASSERT_EQ(rows->rowCount(), 1); // the day on d2 itself is left out
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("kiekis")).toLongLong(), 1);
    EXPECT_DOUBLE_EQ(cell(*rows, 0, QStringLiteral("suma_total")).toDouble(), 10.0);

    // After statusas is set to 9 the group by finds no rows and yields no row at all, not a row of
    // NULLs.
    db().exec(QStringLiteral("UPDATE uzsakymas SET statusas = 9 WHERE id = :id"), {{QStringLiteral("id"), order}});
    EXPECT_EQ(q(sql, p)->rowCount(), 0);
}

TEST_F(SchemaViewsDb, PaymentsViewKeepsPaymentsWithoutDetail)
{
    // payNone has detid 0, yet it must come through the view along with the payment tied to the
    // ad.
    auto rows = q(QStringLiteral("select * from imokos_view_sask where uid>0 and statusas<9 and uid=:id order by id"), {{QStringLiteral("id"), order}});
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(columnValues(*rows, QStringLiteral("id")), (QVariantList{payAd, payNone}));
    EXPECT_EQ(columnValues(*rows, QStringLiteral("Uzsak_id")), (QVariantList{order, order}));
    EXPECT_EQ(columnValues(*rows, QStringLiteral("Klientas")), (QVariantList{QStringLiteral("UAB Šviesa"), QStringLiteral("UAB Šviesa")}));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("Darbuotojas")).toString(), QStringLiteral("Jonas Jonaitis"));
    EXPECT_EQ(cell(*rows, 0, QStringLiteral("uzs_data")).toDateTime(), at(2024, 3, 5));
    EXPECT_TRUE(cell(*rows, 1, QStringLiteral("reklama")).isNull());
    // Database::zeroDate() reads back as 30 December 1899.
    EXPECT_EQ(cell(*rows, 1, QStringLiteral("data")).toDateTime(), at(1899, 12, 30));

    auto partners = q(QStringLiteral("SELECT id, pavadinimas FROM Tarpininkai_view"));
    // The partner is inactive yet listed; the client, not a partner, is not.
    EXPECT_EQ(columnValues(*partners, QStringLiteral("id")), (QVariantList{partner})); // inactive ones included
}

TEST_F(SchemaViewsDb, TariffViewsFindTheRowOfTheContractValidOnTheDate)
{
    Database& d = db();
    // The contract runs through 2024 for outlet, with distinct commissions 15, 20 and 25 so each
    // view shows which one it reads.
    const qint64 contract = insertRow(d, QStringLiteral("sutartis"), {{QStringLiteral("mid"), outlet}, {QStringLiteral("nuo"), QDate(2024, 1, 1)}, {QStringLiteral("iki"), QDate(2024, 12, 31)}, {QStringLiteral("komisas1"), 15.0}, {QStringLiteral("komisas2"), 20.0}, {QStringLiteral("komisas3"), 25.0}, {QStringLiteral("skantkainisLT10"), 1.5}});
    const qint64 rubric = insertRow(d, QStringLiteral("skyriai"), {{QStringLiteral("Pavadinimas"), QStringLiteral("Butai")}});
    const qint64 adRow = insertRow(d, QStringLiteral("skikainiai"), {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), rubric}, {QStringLiteral("kaina"), 6.5}});
    const qint64 teRubric = insertRow(d, QStringLiteral("skyriai_te_reklama"), {{QStringLiteral("pavadinimas"), QStringLiteral("Moduliai")}});
    const qint64 teRow = insertRow(d, QStringLiteral("teikainiai"), {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), teRubric}, {QStringLiteral("cmkiekis"), 30}});
    const qint64 svcRubric = insertRow(d, QStringLiteral("skyriai_kita"), {{QStringLiteral("pavadinimas"), QStringLiteral("Dizainas")}});
    const qint64 svcRow = insertRow(d, QStringLiteral("kita_ikainiai"), {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), svcRubric}, {QStringLiteral("kaina"), 3.0}});
    const qint64 word = insertRow(d, QStringLiteral("skelb_nesk"), {{QStringLiteral("reiksme"), QStringLiteral("UAB")}});
    insertRow(d, QStringLiteral("media_skelb_nesk"), {{QStringLiteral("iid"), contract}, {QStringLiteral("neskid"), word}});

    struct Case {
        const char* view;
        qint64 id;
        QDate date;
        const char* column;
        QVariant expected; // invalid: no row
    };
    // reklamate_ikainiai_view's komisas2 reads the contract's 25, kiti_ikainiai_view's reads 20.
    // Day 2025-01-01 lies past iki, and no reikainiai row exists, so reklama_ikainiai_view finds
    // none for adRow's id.
    const Case cases[] = {
        {"skelbimai_ikainiai_view", adRow, QDate(2024, 3, 5), "Paslauga", QStringLiteral("Butai")},
        {"skelbimai_ikainiai_view", adRow, QDate(2024, 12, 31), "komisas1", 15.0},
        {"skelbimai_ikainiai_view", adRow, QDate(2024, 12, 31), "skantkainisLT10", 1.5},
        {"skelbimai_ikainiai_view", adRow, QDate(2025, 1, 1), "id", {}},
        {"reklamate_ikainiai_view", teRow, QDate(2024, 3, 5), "komisas2", 25.0}, // the text-advertising tab
        {"reklamate_ikainiai_view", teRow, QDate(2024, 3, 5), "cmkiekis", 30},
        {"kiti_ikainiai_view", svcRow, QDate(2024, 3, 5), "komisas2", 20.0},
        {"paslaugos_ikainiai_view", svcRow, QDate(2024, 1, 1), "Paslauga", QStringLiteral("Dizainas")},
        {"reklama_ikainiai_view", adRow, QDate(2024, 3, 5), "id", {}}, // ids of other tariffs never match
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.column);
        // Both bounds are inclusive, so 31 December, the contract's iki, still matches.
        auto rows = q(QStringLiteral("select * from %1 where mid=:mid and id=:id and nuo<=:d1 and iki>=:d2").arg(QLatin1String(c.view)),
                      {{QStringLiteral("mid"), outlet}, {QStringLiteral("id"), c.id}, {QStringLiteral("d1"), c.date}, {QStringLiteral("d2"), c.date}});
        if (!c.expected.isValid()) {
            EXPECT_EQ(rows->rowCount(), 0);
            continue;
        }
        ASSERT_EQ(rows->rowCount(), 1);
        // Compared through toString, so the QVariant type of the value does not have to match
        // between backends.
        EXPECT_EQ(cell(*rows, 0, QLatin1String(c.column)).toString(), c.expected.toString());
        // sid gives the contract id in every tariff view.
        EXPECT_EQ(cell(*rows, 0, QStringLiteral("sid")).toLongLong(), contract);
    }

    auto words = q(QStringLiteral("select * from neskaiciuojami_pgl_sutarti_view where iid=:iid order by pavadinimas"), {{QStringLiteral("iid"), contract}});
    EXPECT_EQ(columnValues(*words, QStringLiteral("pavadinimas")), (QVariantList{QStringLiteral("UAB")}));
}

// Some names are text in one table and a number in another (klientai.kodas and
// Suvestine.Kodas, imokos.saskaita and uzsakymas.saskaita): computed columns of
// those names keep their own values.
TEST_F(SchemaDb, ComputedColumnsNamedLikeMixedColumnsKeepTheirValues)
{
    // The alias reuses a column name that is text in one table and a number in another; the
    // trimmed text must come back as text, for example " 0042A " as "0042A".
    insertRow(db(), QStringLiteral("klientai"), {{QStringLiteral("kodas"), QStringLiteral(" LT123 ")}});
    insertRow(db(), QStringLiteral("imokos"), {{QStringLiteral("saskaita"), QStringLiteral(" 0042A ")}});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT trim(kodas) AS kodas FROM klientai")).toString(), QStringLiteral("LT123"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT trim(saskaita) AS saskaita FROM imokos")).toString(), QStringLiteral("0042A"));
}
