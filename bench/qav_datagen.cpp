// Fills a database with an agency's years of work, for the benchmarks.
// Usage: qav_datagen [--orders N] [--years Y] <sqlite file | connection text>
// Volumes scale with --orders (default 200 000): 3 details an order, 5 dates a
// detail, 4.5 payments an order, one client per 10 orders, orders spread over Y years
// from 2015 (default 10). Every 20th order goes through an intermediary (every 50th
// client), which has a contract per year; the first payment of an order is invoiced and
// paid; partners' payments carry their agency discount.
#include "data/Database.h"
#include "data/Schema.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

using namespace qav;

namespace {

// Multi-row INSERT in batches, all in one transaction per table.
class BatchInsert {
public:
    // Collects rows as named parameters and sends one multi-row INSERT for every rowsPerBatch
    // rows. The destructor sends what is left, so each batch object must be destroyed (the scopes
    // in main) before the transaction commits.
    BatchInsert(Database& db, const QString& table, const QStringList& cols, int rowsPerBatch = 200)
        : m_db(db), m_table(table), m_cols(cols), m_batch(rowsPerBatch) {}
    ~BatchInsert() { flush(); }
    void add(const QVariantList& values)
    {
        // Row r, column c gets the name "v{r}_{c}"; for example, the third column of the second
        // row is :v1_2. r restarts at 0 after each flush, so the names are unique within one
        // statement.
        const int r = m_rows++;
        QStringList marks;
        for (int c = 0; c < m_cols.size(); ++c) {
            const QString p = QStringLiteral("v%1_%2").arg(r).arg(c);
            marks << QLatin1Char(':') + p;
            // values.value(c) gives a null QVariant when the list is shorter than the columns, so
            // missing trailing values are inserted as NULL.
            m_params.insert(p, values.value(c));
        }
        m_values << QLatin1Char('(') + marks.join(u',') + QLatin1Char(')');
        if (m_rows == m_batch)
            flush();
    }
    void flush()
    {
        // With no pending rows nothing is sent, so calling flush again after a full batch, or from
        // the destructor, sends no empty INSERT.
        if (m_rows == 0)
            return;
        m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(m_table, m_cols.join(u','), m_values.join(u',')), m_params);
        // Parameters are cleared after each statement, so one statement holds at most one batch of
        // them; for example, 200 rows of 6 columns give 1 200 parameters.
        m_params.clear();
        m_values.clear();
        m_rows = 0;
    }

private:
    Database& m_db;
    QString m_table;
    QStringList m_cols;
    int m_batch;
    int m_rows = 0;
    Params m_params;
    QStringList m_values;
};

const char* kNames[] = {"UAB Šiaurės žvaigždė", "Jonaitis", "AB Ąžuolynas", "Petraitienė", "UAB Žalgiris",
                        "MB Čiurlionio spaustuvė", "Kazlauskas", "UAB Ėglė", "IĮ Įvairūs darbai", "VšĮ Ūkis"};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int orders = 200000;
    int years = 10;
    QString target;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // "--orders" and "--years" each consume the argument after them, and years is clamped to
        // at least 1. Any other argument becomes the target, and the last one wins.
        if (args[i] == u"--orders" && i + 1 < args.size())
            orders = args[++i].toInt();
        else if (args[i] == u"--years" && i + 1 < args.size())
            years = std::max(1, args[++i].toInt());
        else
            target = args[i];
    }
    // A missing target, or an order count that is zero, negative or not a number, prints the usage
    // text and exits with code 2.
    if (target.isEmpty() || orders <= 0) {
        std::fprintf(stderr, "usage: qav_datagen [--orders N] [--years Y] <sqlite file | connection text>\n");
        return 2;
    }
    const ConnectionString cs = target.contains(u'=') ? ConnectionString::parse(target)
                                                      : ConnectionString::parse(QStringLiteral("Driver=SQLite;Database=") + target);
    auto db = Database::open(cs);
    Schema::instance().ensure(*db);
    // A fixed seed makes every run with the same arguments produce the same data.
    QRandomGenerator rng(20241001);
    QElapsedTimer timer;
    timer.start();
    // One client per 10 orders, with a minimum of 10; for example, 200 000 orders give 20 000
    // clients.
    const int clients = std::max(10, orders / 10);
    const int employees = 50, outlets = 40;
    const QDate start(2015, 1, 1);

    // The whole fill runs in one transaction, committed only after every batch has flushed.
    Transaction tx(*db);
    {
        BatchInsert ins(*db, QStringLiteral("darbuotojai"), {"loginas", "vardas", "pavarde", "aktyvus", "lygis", "serija"});
        for (int i = 1; i <= employees; ++i)
            ins.add({QStringLiteral("user%1").arg(i), QStringLiteral("Vardenis%1").arg(i), QStringLiteral("Pavardenis%1").arg(i), 1, i % 4, QStringLiteral("JP")});
    }
    {
        BatchInsert ins(*db, QStringLiteral("skelbikai"), {"pavadinimas", "numeris"});
        for (int i = 1; i <= outlets; ++i)
            ins.add({QStringLiteral("Laikraštis „Žinios %1“").arg(i), 1});
    }
    {
        BatchInsert ins(*db, QStringLiteral("klientai"),
                        {"pavadinimas", "kodas", "tipas", "aktyvus", "tarpininkas", "priklausoid", "adresas", "miestas", "salis", "nuolaida", "sutartis_kredito_suma"});
        // Names cycle through kNames. Every 50th client is flagged as an intermediary, and the
        // owning employee cycles through 1 to employees.
        for (int i = 1; i <= clients; ++i)
            ins.add({QStringLiteral("%1 %2").arg(QString::fromUtf8(kNames[i % 10])).arg(i), QString::number(100000000 + i), i % 2, 1,
                     i % 50 == 0 ? 1 : 0, 1 + i % employees, QStringLiteral("Gedimino pr. %1").arg(i % 200), QStringLiteral("Vilnius"),
                     QStringLiteral("Lietuva"), double(i % 5), 1000.0});
    }
    // Partner p is client p*50. For example, 20 000 clients give 400 partners, the last of which
    // is client 20 000.
    const int partners = std::max(1, clients / 50); // clients 50, 100, ... are intermediaries
    {
        BatchInsert ins(*db, QStringLiteral("sut_su_partn"), {"pid", "sid", "data", "nuo", "iki", "numeris", "skelbimas", "reklama", "paslauga"});
        // Each partner gets one contract per generated year, covering 1 January to 31 December
        // from 2015 onward.
        for (int p = 1; p <= partners; ++p)
            for (int y = 0; y < years; ++y)
                ins.add({p * 50, 1 + p % outlets, QDate(2015 + y, 1, 1), QDate(2015 + y, 1, 1), QDate(2015 + y, 12, 31),
                         QStringLiteral("S-%1-%2").arg(p).arg(y), 10.0, 15.0, 5.0});
    }
    std::fprintf(stderr, "reference data: %lld ms\n", timer.elapsed());
    int invoice = 0;
    int detailId = 0;
    {
        BatchInsert uz(*db, QStringLiteral("uzsakymas"),
                       {"numeris", "klientasid", "darbuotojasid", "registratoriusid", "data", "statusas", "busena", "suma", "suma_total", "mok_budas", "partnerisid", "Sumoketa", "pastabos"});
        BatchInsert det(*db, QStringLiteral("udetale"),
                        {"uid", "skelbikasid", "detales_tipas", "parodymu_sk", "zsk", "skelbimas", "plotis", "aukstis", "suma", "komisas", "nuolaida", "mokesciai", "uzs_nr"});
        BatchInsert dat(*db, QStringLiteral("udatos"), {"did", "data", "statusas", "kaina", "nuolaidap", "mokesciaip"}, 400);
        BatchInsert imo(*db, QStringLiteral("imokos"),
                        {"uid", "data", "suma", "suman", "mok_budas", "sumoketa", "detid", "detales_tipas", "sid", "dienu_sk",
                         "anpr", "an", "saskaita", "serija", "sask_data", "sumoketa_suma", "sumok_data"}, 200);
        for (int o = 1; o <= orders; ++o) {
            // Order dates are drawn uniformly over 365*years days from 2015-01-01, and a sum of
            // 0.00 to 999.99 is drawn per order.
            const QDate d = start.addDays(rng.bounded(365 * years));
            const double sum = double(rng.bounded(100000)) / 100.0;
            uz.add({QString::number(o), 1 + rng.bounded(clients), 1 + rng.bounded(employees), 1 + rng.bounded(employees), d,
                    0, 1, sum, sum * 1.21, 1, o % 20 == 0 ? 50 * (1 + rng.bounded(partners)) : 0, rng.bounded(3), o % 7 == 0 ? QStringLiteral("Skubus užsakymas") : QVariant()});
            // Three details per order, of types 0, 1 and 2. detailId runs on across all orders and
            // also fills uzs_nr.
            for (int k = 0; k < 3; ++k) {
                ++detailId;
                const int outlet = 1 + rng.bounded(outlets);
                // The phone number ends in detailId % 100, zero-padded to two digits; for example,
                // detail 7 ends in 07.
                det.add({o, outlet, k % 3, 5, 13, QStringLiteral("Parduodu butą Vilniuje, 2 kambariai, tel. 8612345%1").arg(detailId % 100, 2, 10, QLatin1Char('0')),
                         5.0, 10.0, sum / 3, 15.0, 5.0, 0.0, detailId});
                for (int n = 0; n < 5; ++n)
                    dat.add({detailId, d.addDays(7 * n), 0, 2.6, 5.0, 0.0});
            }
            const int payments = (o % 2 == 0) ? 5 : 4; // 4.5 on average
            for (int p = 0; p < payments; ++p) {
                const double amount = sum / payments, discount = amount * 0.05;
                // Only partner orders get an agency share (anpr). It is 15 for every payment where
                // p%3 is 1 and 10 for the others, and an is that share of the amount net of the 5%
                // discount.
                const double anpr = o % 20 == 0 ? (p % 3 == 1 ? 15.0 : 10.0) : 0.0;
                const bool paid = p == 0;
                const QDate pd = d.addMonths(p);
                // detailId - 2 + p%3 ties each payment to one of this order's three details, whose
                // types are p%3: p=0 gives the first detail, p=4 the second.
                imo.add({o, pd, amount, discount, 1, paid ? 1 : 0, detailId - 2 + p % 3, p % 3, 1 + o % outlets, 30, anpr,
                         (amount - discount) * anpr / 100, paid ? QVariant(QString::number(++invoice).rightJustified(6, u'0')) : QVariant(),
                         paid ? QVariant(QStringLiteral("JP")) : QVariant(), paid ? QVariant(pd) : QVariant(),
                         paid ? (amount - discount) * 1.21 : 0.0, paid ? QVariant(pd.addDays(10)) : QVariant()});
            }
            // Progress is reported on stderr every 20 000 orders.
            if (o % 20000 == 0)
                std::fprintf(stderr, "%d orders, %lld ms\n", o, timer.elapsed());
        }
    }
    // By this point every BatchInsert scope has closed, so their destructors have sent their last
    // rows into this transaction.
    tx.commit();
    // orders*9/2 with integer division equals the exact payment count; for example, 5 orders give
    // 3×4 + 2×5 = 22, which is 45/2.
    std::fprintf(stderr, "done: %d orders, %d details, %d dates, about %d payments in %lld ms\n", orders, detailId, detailId * 5,
                 orders * 9 / 2, timer.elapsed());
    return 0;
}
