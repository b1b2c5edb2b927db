// A detail's recalculation with 365 dates, for each detail type, through the pricing the
// detail window runs. Goal: under 50 ms on SQLite and on PostgreSQL.
// Usage: bench_recalc [connection text of an empty PostgreSQL database]   (none: SQLite)
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/UnattendedDialogs.h"
#include "data/Schema.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include "orders/Pricing.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace qav;

namespace {

// Builds "INSERT INTO table (k1,k2) VALUES (:k1,:k2)" from the keys of values and returns the id
// insertReturningId gives back. Column names and placeholders come from the same iteration over
// the keys, so they stay paired.
qint64 insertRow(Database& db, const QString& table, const Params& values)
{
    QStringList cols, marks;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        cols << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    return db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')), values);
}

// Every date column here is written as a date-time at 00:00 of that day.
QDateTime midnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // An argument is used as a whole connection text (there is no file-path shorthand here). With
    // no argument, a scratch SQLite file inside dir is used.
    const QString target = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral("Driver=SQLite;Database=") + dir.filePath(QStringLiteral("r.db"));
    TDM dm;
    dm.setDatabase(Database::open(ConnectionString::parse(target)));
    Database& db = dm.db();
    // A database that is not empty is refused with exit code 2, because the schema is created from
    // scratch and the fixed rows below are inserted into it.
    if (!Schema::isEmpty(db)) {
        std::fprintf(stderr, "the database must be empty\n");
        return 2;
    }
    Schema::instance().create(db);
    UnattendedDialogs dialogs(true, true);
    CurrentUser().userId = 1;
    CurrentUser().accessLevel = 3;
    OrderRules rules(dm, dialogs);
    rules.attach();
    Pricing pricing(dm, dialogs);

    // One outlet, and one contract for it valid from 2024 to 2026. That range covers all 365 dates
    // from 2025-01-01. The numbered columns added below are all set to 0.
    const qint64 media = insertRow(db, QStringLiteral("skelbikai"), {{"pavadinimas", QStringLiteral("Laikraštis")}, {"numeris", 1}});
    Params c = {{"mid", media}, {"sutartis", QStringLiteral("S-1")}, {"nuo", midnight(QDate(2024, 1, 1))},
                {"iki", midnight(QDate(2026, 12, 31))}, {"irem_sk", 0}, {"irem_baze", 0}, {"irem_pap", 0},
                {"komisas1", 15}, {"komisas2", 10}, {"komisas3", 12}, {"renuoltipas", 2}};
    for (int i = 1; i <= 10; ++i) {
        c.insert(QStringLiteral("skantkainisLT%1").arg(i), 0);
        c.insert(QStringLiteral("reantkainis%1").arg(i), 0);
    }
    for (int i = 1; i <= 5; ++i)
        c.insert(QStringLiteral("renuolaida%1").arg(i), 0);
    const qint64 contract = insertRow(db, QStringLiteral("sutartis"), c);
    // One tariff per detail type, in the same order as names, each under a new section row in its
    // own table. The detail of type t points at tariffs[t] through its skyrius column.
    const qint64 tariffs[] = {
        insertRow(db, QStringLiteral("skikainiai"),
                  {{"iid", contract}, {"paslid", insertRow(db, QStringLiteral("skyriai"), {{"Pavadinimas", QStringLiteral("Parduoda")}, {"sktipas", 0}})},
                   {"zodis_simbolis", 0}, {"zskiekis", 10}, {"kaina", 2.0}, {"papildomai", 0.2}, {"kainas", 3.0},
                   {"papildomais", 0.3}, {"yra_detaliu", 0}}),
        insertRow(db, QStringLiteral("reikainiai"),
                  {{"iid", contract}, {"paslid", insertRow(db, QStringLiteral("skyriai_reklama"), {{"pavadinimas", QStringLiteral("Reklama")}})},
                   {"kaina", 1.5}}),
        insertRow(db, QStringLiteral("teikainiai"),
                  {{"iid", contract}, {"paslid", insertRow(db, QStringLiteral("skyriai_te_reklama"), {{"pavadinimas", QStringLiteral("Moduliai")}})},
                   {"kaina", 30}, {"cmkiekis", 10}, {"papildomai", 2}}),
        insertRow(db, QStringLiteral("kita_ikainiai"),
                  {{"iid", contract}, {"paslid", insertRow(db, QStringLiteral("skyriai_kita"), {{"pavadinimas", QStringLiteral("Dizainas")}})},
                   {"kaina", 10}, {"kainas", 15}, {"nuolaida_skaiciuojam", QStringLiteral("Taip")}}),
    };
    // A single order dated 2025-01-01. Every detail type below is added to it.
    const qint64 order = insertRow(db, QStringLiteral("uzsakymas"),
                                   {{"numeris", QStringLiteral("1")}, {"data", midnight(QDate(2025, 1, 1))}, {"spec_kaina", 0},
                                    {"nuolaida_siuloma", 0}, {"locked", 0}, {"busena", 0}, {"statusas", 0}});
    const char* const names[] = {"skelbimas", "reklama", "modulinė reklama", "paslauga"};
    bool allFast = true;
    // Each type gets a fresh detail on the same order, so the four recalculations each work on
    // their own rows.
    for (int type = 0; type < 4; ++type) {
        Params d = {{"uid", order}, {"skelbikasid", media}, {"detales_tipas", type}, {"skyrius", tariffs[type]},
                    {"skyrius2", 0}, {"parodymu_sk", 365}, {"mokesciai", 21}, {"zsk", 3}, {"simboliai", 0},
                    {"plotas", 25}, {"skelbimas", QStringLiteral("Parduodu dviratį")}};
        // These flag and option columns are all written as 0.
        for (const char* f : {"spalvota", "iremintas", "iremintasjuodai", "paryskintas", "nera_nuolaidu", "papildoma_spalva",
                              "sestadienio_numeris", "isankstinis_apm", "akcija", "yra_maketas", "yra_foto", "yra_logo",
                              "raudonai", "pirma_pozicija", "iremintasdarbo", "penktadienio_numeris", "politine_reklama",
                              "renuolaida4", "renuolaida5", "pliusportalas"})
            d.insert(QString::fromLatin1(f), 0);
        const qint64 detail = insertRow(db, QStringLiteral("udetale"), d);
        {
            // One date a day, from 2025-01-01 through 2025-12-31, inserted in one transaction.
            Transaction tx(db);
            for (int i = 0; i < 365; ++i)
                insertRow(db, QStringLiteral("udatos"), {{"did", detail}, {"data", midnight(QDate(2025, 1, 1).addDays(i))}});
            tx.commit();
        }
        std::vector<double> ms;
        // Five runs per type. Each run reopens UzsakymasTB on the order and positions UdetaleTB on
        // the new detail before the clock starts, so only RecalcBtnClick is timed.
        for (int run = 0; run < 5; ++run) {
            Dataset& u = dm.UzsakymasTB;
            u.close();
            u.setSql(QStringLiteral("select * from uzsakymas where id=:id"));
            u.clearParams();
            u.setParam(QStringLiteral("id"), order);
            u.open();
            // If the new detail cannot be located after the reopen, the program exits with code 2.
            if (!dm.UdetaleTB.locate(QStringLiteral("id"), detail))
                return 2;
            QElapsedTimer t;
            t.start();
            const Pricing::Result r = pricing.RecalcBtnClick();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            // Any result other than Priced ends the program with code 2, so the printed times come
            // only from runs that priced.
            if (r != Pricing::Result::Priced) {
                std::fprintf(stderr, "%s: not priced\n", names[type]);
                return 2;
            }
        }
        std::sort(ms.begin(), ms.end());
        // With five runs, ms[2] is the median, and the first and last elements are the best and
        // worst times.
        const double median = ms[ms.size() / 2];
        allFast = allFast && median < 50;
        std::printf("%-18s 365 dates  median %.1f ms (best %.1f, worst %.1f)%s\n", names[type], median, ms.front(), ms.back(),
                    median < 50 ? "" : "  (over 50 ms)");
    }
    // The exit code is 1 when any type's median reached 50 ms.
    return allFast ? 0 : 1;
}
