/*
 * Builds a demonstration database. create makes a new SQLite file, creates the schema, hands the
 * database to a TDM and calls fill, and removes the file if anything throws. Generator::run works
 * inside one outer transaction. reference writes the agency's details, employees, holidays,
 * rubrics, outlets with an expired and a current contract, tariff rows, clients and partners, and
 * keeps the ids it reuses in member lists. orders then inserts orders and details directly and
 * drives OrderRules, Pricing, invoicing and PaymentPlan over them. All randomness comes from one
 * QRandomGenerator seeded from Options, so one seed and one today give the same data.
 */
#include "admin/DemoDatabase.h"
#include "data/UnattendedDialogs.h"
#include "app/Passwords.h"
#include "data/Counters.h"
#include "data/CurrentUser.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/TDM.h"
#include "invoicing/ListInvoices.h"
#include "invoicing/OrderInvoice.h"
#include "orders/OrderRules.h"
#include "orders/OrderSteps.h"
#include "orders/PaymentPlan.h"
#include "orders/Pricing.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>

namespace qav::DemoDatabase {

namespace {

// The program's questions answered as a careful user would (Yes: price by the tariff,
// take the invoice number); any warning or error means the generator asked for
// something the program refuses, and stops it.
class DemoDialogs : public UnattendedDialogs {
public:
    DemoDialogs() : UnattendedDialogs(true) {}

    // Called after each step with a label. A problem taken from the dialogs becomes a DbError
    // naming the step, with the messages joined by "; "; with no problems the step simply passes.
    void check(const QString& step)
    {
        const QStringList problems = takeProblems();
        if (problems.isEmpty())
            return;
        throw DbError(QStringLiteral("Demonstracinės duomenų bazės kūrimas sustojo (%1): %2").arg(step, problems.join(QStringLiteral("; "))));
    }
};

// Builds "INSERT INTO table (a,b) VALUES (:a,:b)" from the Params keys and binds each value under
// its own name, then returns the new row's id. Columns and placeholders come from the same pass
// over values, so they line up in whatever order the Params iterate.
qint64 insertRow(Database& db, const char* table, const Params& values)
{
    QStringList cols, marks;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        cols << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    return db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(QLatin1String(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                values);
}

// Dates are stored as timestamps at 00:00 of that day.
QDateTime midnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A plain logo drawn pixel by pixel (no fonts needed): a blue band with a sun.
QByteArray logoPng()
{
    // Pixels within 22 of (34,33) form the yellow sun, rows 45 to 51 right of x 70 form the white
    // stripe, and the rest is blue whose green and blue parts grow with y and x. For example,
    // (0,0) is (0,60,128) and (251,66) is (0,126,211).
    QImage img(252, 67, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int dx = x - 34, dy = y - 33;
            const bool sun = dx * dx + dy * dy <= 22 * 22;
            const bool stripe = y > 44 && y < 52 && x > 70;
            img.setPixel(x, y, sun ? qRgb(255, 196, 0) : stripe ? qRgb(255, 255, 255) : qRgb(0, 60 + y, 128 + x / 3));
        }
    // The PNG is encoded into memory through a QBuffer and bound as the db_logo column in
    // reference.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// One staff member. level is written to lygis, and only levels 1 and up become managers who own
// clients and orders; series is also copied onto their orders.
struct Employee {
    const char* login;
    const char* password;
    int level;
    const char* first;
    const char* last;
    const char* series;
    const char* position;
};
// Every access level; together the names hold every Lithuanian letter.
const Employee kEmployees[] = {
    {"Administratorius", "admin", 3, "Rūta", "Žemaitytė", "RŽ", "Direktorė"},
    {"jonas", "jonas", 2, "Jonas", "Čepulėnas", "JČ", "Vadybininkas"},
    {"ona", "ona", 2, "Ona", "Šimkūnienė", "OŠ", "Vadybininkė"},
    {"kestutis", "kestutis", 1, "Kęstutis", "Įsodas", "KĮ", "Registratorius"},
    {"gytis", "gytis", 0, "Gytis", "Ąžuolas", "GĄ", "Stažuotojas"},
};

// Thirty clients in a fixed order that reference relies on: the 7th is the debtor, the 22nd the
// cash-only client, the 1st the showcase client and the 2nd the client of the partner order. Names
// without „ are private persons.
const char* kClientNames[] = {
    "UAB „Ąžuolynas“",        "UAB „Čiurlionio spaustuvė“", "AB „Šiaurės žvaigždė“",  "UAB „Žalgirio baldai“",
    "MB „Ėglės sodai“",       "UAB „Įvairūs darbai“",       "VšĮ „Ūkio konsultantai“", "UAB „Šviesų namai“",
    "IĮ „Kęstučio dirbtuvės“", "UAB „Nemuno krantinė“",      "UAB „Gintarų krantas“",  "UAB „Dzūkų duona“",
    "UAB „Žemaitijos pienas“", "MB „Vėjų malūnas“",          "UAB „Aukštaičių medis“", "UAB „Šilo uogos“",
    "UAB „Čia ir dabar“",     "UAB „Ūmėdė“",                "UAB „Kuršių marios“",    "AB „Vilniaus šilumos tinklai“",
    "UAB „Rūtų darželis“",    "Jonas Petraitis",            "Aldona Kazlauskienė",    "Mindaugas Žukauskas",
    "UAB „Sąžiningas remontas“", "UAB „Ąsotis“",           "UAB „Pušų šešėlis“",     "UAB „Ežerų kraštas“",
    "UAB „Gėlių pasaka“",     "UAB „Būsto paslaugos“",
};
// Eight cities, indexed by the outlet or client number modulo 8.
const char* kCities[] = {"Vilnius", "Kaunas", "Klaipėda", "Šiauliai", "Panevėžys", "Alytus", "Marijampolė", "Utena"};
const char* kPartnerNames[] = {"UAB „Reklamos tiltas“", "UAB „Medijų pirkėjai“", "UAB „Žinių agentūra“"};

struct Outlet {
    const char* name;
    const char* company;
};
// Each outlet gets an expired and a current contract with a full set of tariff rows; the first is
// marked as the default medium.
const Outlet kOutlets[] = {
    {"Dienraštis „Žinių upė“", "UAB „Žinių upės leidykla“"},
    {"Savaitraštis „Ąžuolų kraštas“", "UAB „Krašto spauda“"},
    {"Radijas „Šiaurės banga“", "UAB „Šiaurės banga“"},
    {"Portalas „Čia ir dabar“", "UAB „Skaitmeninės naujienos“"},
};

// Classified ads with the rubric each belongs to (0 "Parduoda", 1 "Perka", 2 "Nuomoja").
const struct {
    // rubric indexes Tariffs::classified, whose rows are written in the order Parduoda, Perka,
    // Nuomoja.
    const char* text;
    int rubric;
} kAds[] = {
    {"Parduodu 2 kambarių butą Žirmūnuose, 52 kv. m, renovuotas namas, tel. 861234567", 0},
    {"Perku senus baldus, laikrodžius ir paveikslus, atvažiuoju į namus", 1},
    {"Išnuomoju garažą Šilainiuose, yra elektra ir duobė", 2},
    {"Parduodu šieną ir šiaudus rulonais, galiu atvežti", 0},
    {"Perku automobilį, gali būti su defektais, atsiskaitau iš karto", 1},
    {"Parduodu dviratį, beveik naujas, kaina sutartinė", 0},
    {"Nuomoju 1 kambario butą Kauno centre ilgam laikui, be tarpininkų", 2},
    {"Parduodu sausas skaldytas malkas, pristatau į vietą", 0},
};
// The number of ads, used as the bound of pick when a classified detail chooses one.
constexpr int kAdCount = int(sizeof(kAds) / sizeof(kAds[0]));

// Lithuania's fixed public holidays (month, day, name).
struct Holiday {
    int month, day;
    const char* name;
};
// Only holidays with a fixed month and day; holidays that move with Easter are absent.
const Holiday kHolidays[] = {
    {1, 1, "Naujieji metai"},
    {2, 16, "Lietuvos valstybės atkūrimo diena"},
    {3, 11, "Lietuvos nepriklausomybės atkūrimo diena"},
    {5, 1, "Tarptautinė darbo diena"},
    {6, 24, "Rasos ir Joninių diena"},
    {7, 6, "Valstybės (Lietuvos karaliaus Mindaugo karūnavimo) diena"},
    {8, 15, "Žolinė"},
    {11, 1, "Visų šventųjų diena"},
    {11, 2, "Mirusiųjų atminimo diena"},
    {12, 24, "Kūčios"},
    {12, 25, "Kalėdos"},
    {12, 26, "Kalėdos (antra diena)"},
};

// The tariff rows of one outlet's current contract, by detail type.
struct Tariffs {
    // Ids of one contract's tariff rows. classified holds 3 rows in rubric order, advertising 2
    // (colour, plain), text 1, services 2 (design, photo) and lumpSum 1, plus the 4 widths a
    // display ad may take.
    qint64 outlet = 0;
    QList<qint64> classified, advertising, text, services, lumpSum;
    QList<double> widths;
};

class Generator {
public:
    // m_db is the TDM's database and stays a reference to it; m_rng is seeded once, so every pick
    // in the run follows from o.seed.
    Generator(TDM& dm, const Options& o) : m_dm(dm), m_db(dm.db()), m_o(o), m_rng(o.seed) {}

    // Saves the current user because order and partnerInvoices replace it for each step. It is
    // restored on success and on any exception, which is then rethrown with the outer transaction
    // left uncommitted.
    Summary run()
    {
        const CurrentUserInfo saved = CurrentUser();
        try {
            // One outer transaction: the program's own transactions nest in it, the
            // demonstration is there whole or not at all, and SQLite syncs once.
            Transaction tx(m_db);
            reference();
            orders();
            tx.commit();
        } catch (...) {
            CurrentUser() = saved;
            throw;
        }
        CurrentUser() = saved;
        return m_summary;
    }

private:
    // A uniform value from 0 to n-1; n must be above zero. chance(65) is true when that draw from
    // 0 to 99 is below 65.
    int pick(int n) { return int(m_rng.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    // Writes the reference data in its own transaction, nested in run's, and commits it before any
    // order is made.
    void reference()
    {
        Transaction tx(m_db);
        m_db.exec(QStringLiteral(
                      "UPDATE db_info SET pavadinimas = :p, kodas = '304123456', pvm_kodas = 'LT100009876543', adresas = :a, "
                      "telefonas = '+370 5 212 3456', saskaita = 'LT12 7300 0101 2345 6789', bankas = :b, serija = 'DEMO', "
                      "sask_sud_sk = 6, i1 = 1, i2 = 21, i3 = 0, terminas = 14, uzsak_num_tipas = 0, db_logo = :logo, "
                      "saskpastaba = :n"),
                  {{QStringLiteral("p"), s("UAB „Šviesų ir garsų reklama“")},
                   {QStringLiteral("a"), s("Gedimino pr. 9, LT-01103 Vilnius")},
                   {QStringLiteral("b"), s("AB „Swedbank“")},
                   {QStringLiteral("logo"), logoPng()},
                   {QStringLiteral("n"), s("Prašome sumokėti per 14 dienų.")}});

        for (const Employee& e : kEmployees) {
            const qint64 id = insertRow(m_db, "darbuotojai",
                                        {{QStringLiteral("loginas"), s(e.login)},
                                         {QStringLiteral("slaptazodis"), Passwords::hash(s(e.password))},
                                         {QStringLiteral("lygis"), e.level},
                                         {QStringLiteral("vardas"), s(e.first)},
                                         {QStringLiteral("pavarde"), s(e.last)},
                                         {QStringLiteral("serija"), s(e.series)},
                                         {QStringLiteral("pareigos"), s(e.position)},
                                         {QStringLiteral("email"), s(e.login).toLower() + QStringLiteral("@sviesureklama.lt")},
                                         {QStringLiteral("aktyvus"), 1}});
            if (e.level >= 1)
                m_managers.append({int(id), e.level, s(e.first) + u' ' + s(e.last), s(e.position), s(e.series)});
        }

        for (const Holiday& h : kHolidays)
            insertRow(m_db, "valst_sventes",
                      {{QStringLiteral("menuo"), h.month}, {QStringLiteral("diena"), h.day}, {QStringLiteral("svente"), s(h.name)}});

        const qint64 word1 = insertRow(m_db, "skelb_nesk", {{QStringLiteral("reiksme"), QStringLiteral("tel.")}});
        const qint64 word2 = insertRow(m_db, "skelb_nesk", {{QStringLiteral("reiksme"), QStringLiteral("kv.")}});
        const qint64 word3 = insertRow(m_db, "skelb_nesk", {{QStringLiteral("reiksme"), QStringLiteral("m.")}});

        const qint64 rubricSell = insertRow(m_db, "skyriai", {{QStringLiteral("Pavadinimas"), QStringLiteral("Parduoda")}, {QStringLiteral("sktipas"), 0}});
        const qint64 rubricBuy = insertRow(m_db, "skyriai", {{QStringLiteral("Pavadinimas"), QStringLiteral("Perka")}, {QStringLiteral("sktipas"), 0}});
        const qint64 rubricRent = insertRow(m_db, "skyriai", {{QStringLiteral("Pavadinimas"), QStringLiteral("Nuomoja")}, {QStringLiteral("sktipas"), 0}});
        const qint64 advColour = insertRow(m_db, "skyriai_reklama", {{QStringLiteral("pavadinimas"), QStringLiteral("Spalvota reklama")}});
        const qint64 advPlain = insertRow(m_db, "skyriai_reklama", {{QStringLiteral("pavadinimas"), QStringLiteral("Nespalvota reklama")}});
        const qint64 modules = insertRow(m_db, "skyriai_te_reklama", {{QStringLiteral("pavadinimas"), QStringLiteral("Moduliai")}});
        const qint64 design = insertRow(m_db, "skyriai_kita", {{QStringLiteral("pavadinimas"), QStringLiteral("Maketavimas")}});
        const qint64 photo = insertRow(m_db, "skyriai_kita", {{QStringLiteral("pavadinimas"), s("Fotografavimas")}});
        const qint64 campaign = insertRow(m_db, "skyriai_kita", {{QStringLiteral("pavadinimas"), s("Kampanijos planavimas")}});

        // The first day of the month 19 months before today: a today on the 15th goes back 19
        // months to the 15th, then addDays(1 - 15) reaches the 1st. The expired contract covers
        // the two years that end the day before.
        const QDate currentFrom = m_o.today.addMonths(-19).addDays(1 - m_o.today.addMonths(-19).day());
        const QDate currentTo = m_o.today.addMonths(6);
        const QDate expiredFrom = currentFrom.addYears(-2);
        const QDate expiredTo = currentFrom.addDays(-1);
        int outletNo = 0;
        for (const Outlet& o : kOutlets) {
            ++outletNo;
            const qint64 outlet = insertRow(m_db, "skelbikai",
                                            {{QStringLiteral("pavadinimas"), s(o.name)},
                                             {QStringLiteral("pavadinimas2"), s(o.name)},
                                             {QStringLiteral("imone"), s(o.company)},
                                             {QStringLiteral("kodas"), QString::number(302000000 + outletNo)},
                                             {QStringLiteral("miestas"), s(kCities[outletNo % 8])},
                                             {QStringLiteral("numeris"), 1},
                                             {QStringLiteral("default_media"), outletNo == 1 ? 1 : 0},
                                             // the current contract, as the media contracts window lists it
                                             {QStringLiteral("sutartis"), QStringLiteral("S-%1/%2").arg(outletNo).arg(currentFrom.year())},
                                             {QStringLiteral("nuo"), midnight(currentFrom)},
                                             {QStringLiteral("iki"), midnight(currentTo)}});
            Tariffs current;
            current.outlet = outlet;
            // Period 0 writes the expired contract at 0.9 of the prices, and period 1 writes the
            // current one.
            for (int period = 0; period < 2; ++period) {
                const bool isCurrent = period == 1;
                const double raise = isCurrent ? 1.0 : 0.9; // the older contract was cheaper
                Params c = {{QStringLiteral("mid"), outlet},
                            {QStringLiteral("sutartis"), QStringLiteral("S-%1/%2").arg(outletNo).arg(isCurrent ? currentFrom.year() : expiredFrom.year())},
                            {QStringLiteral("data"), midnight(isCurrent ? currentFrom : expiredFrom)},
                            {QStringLiteral("nuo"), midnight(isCurrent ? currentFrom : expiredFrom)},
                            {QStringLiteral("iki"), midnight(isCurrent ? currentTo : expiredTo)},
                            {QStringLiteral("irem_sk"), 10},
                            {QStringLiteral("irem_baze"), 0},
                            {QStringLiteral("irem_pap"), 0},
                            {QStringLiteral("komisas1"), 15},
                            {QStringLiteral("komisas2"), 10},
                            {QStringLiteral("komisas3"), 12},
                            {QStringLiteral("renuoltipas"), 2}};
                for (int i = 1; i <= 10; ++i) {
                    // All ten numbered columns are written; only 2 and 5 get non-zero values.
                    c.insert(QStringLiteral("skantkainisLT%1").arg(i), i == 5 ? 1.5 : i == 2 ? 0.8 : 0.0);
                    c.insert(QStringLiteral("reantkainis%1").arg(i), 0);
                }
                for (int i = 1; i <= 5; ++i)
                    c.insert(QStringLiteral("renuolaida%1").arg(i), 0);
                const qint64 contract = insertRow(m_db, "sutartis", c);
                // The expired contract's ids are collected and then dropped, but its rows stay in
                // the database.
                Tariffs expired; // written the same way; orders use the current contract's rows
                Tariffs& into = isCurrent ? current : expired;
                // Iterating the rubrics in this order makes classified[rubric] the row for kAds'
                // rubric index.
                for (qint64 r : {rubricSell, rubricBuy, rubricRent})
                    into.classified << insertRow(m_db, "skikainiai",
                                                 {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), r},
                                                  {QStringLiteral("zodis_simbolis"), 0}, {QStringLiteral("zskiekis"), 10},
                                                  {QStringLiteral("kaina"), 2.5 * raise}, {QStringLiteral("papildomai"), 0.25 * raise},
                                                  {QStringLiteral("kainas"), 3.2 * raise}, {QStringLiteral("papildomais"), 0.3 * raise},
                                                  {QStringLiteral("yra_detaliu"), 0}});
                into.advertising << insertRow(m_db, "reikainiai", {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), advColour}, {QStringLiteral("kaina"), 1.8 * raise}});
                into.advertising << insertRow(m_db, "reikainiai", {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), advPlain}, {QStringLiteral("kaina"), 1.2 * raise}});
                into.text << insertRow(m_db, "teikainiai",
                                       {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), modules}, {QStringLiteral("kaina"), 32.0 * raise},
                                        {QStringLiteral("cmkiekis"), 10}, {QStringLiteral("papildomai"), 2.5 * raise}});
                for (qint64 r : {design, photo})
                    into.services << insertRow(m_db, "kita_ikainiai",
                                               {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), r},
                                                {QStringLiteral("kaina"), (r == design ? 25.0 : 40.0) * raise},
                                                {QStringLiteral("kainas"), (r == design ? 35.0 : 55.0) * raise},
                                                {QStringLiteral("nuolaida_skaiciuojam"), QStringLiteral("Taip")}});
                into.lumpSum << insertRow(m_db, "kita_ikainiai",
                                          {{QStringLiteral("iid"), contract}, {QStringLiteral("paslid"), campaign},
                                           {QStringLiteral("kaina"), 150.0 * raise}, {QStringLiteral("nuolaida_skaiciuojam"), QStringLiteral("Ne")}});
                // volume discounts: 5 % from 5 days, 10 % from 10
                for (const auto& [days, percent] : {std::pair{5, 5.0}, std::pair{10, 10.0}}) {
                    insertRow(m_db, "sknuolaidos", {{QStringLiteral("iid"), contract}, {QStringLiteral("kiekis"), days}, {QStringLiteral("procentas"), percent}});
                    insertRow(m_db, "renuolaidos2", {{QStringLiteral("iid"), contract}, {QStringLiteral("kiekis"), days}, {QStringLiteral("procentas"), percent}});
                }
                insertRow(m_db, "renuolaidos", {{QStringLiteral("iid"), contract}, {QStringLiteral("suma"), 500}, {QStringLiteral("procentas"), 5}});
                // The same four widths go to the database and to into.widths, from which detail
                // draws a display ad's width.
                for (double w : {4.5, 9.5, 14.5, 19.5}) {
                    insertRow(m_db, "ikainiai_plociai", {{QStringLiteral("pid"), contract}, {QStringLiteral("plotis"), w}});
                    into.widths << w;
                }
                for (qint64 word : {word1, word2, word3})
                    insertRow(m_db, "media_skelb_nesk", {{QStringLiteral("iid"), contract}, {QStringLiteral("neskid"), word}});
            }
            // Only the current contract's ids are kept, one entry per outlet in kOutlets order, so
            // m_tariffs.first() is the first outlet.
            m_tariffs.append(current);
        }

        // 30 clients: partners' clients, one paying only in cash or in advance, one in debt beyond its limit.
        int n = 0;
        for (const char* name : kClientNames) {
            ++n;
            // A private person gets tipas 0 and no VAT code.
            const bool company = s(name).contains(QChar(0x201E)); // a company's name is quoted „…“
            const bool cashOnly = n == 22;
            const bool debtor = n == 7;
            // The codes are derived from n. For n = 3, kodas is 300100021 and the VAT code is
            // LT1000 followed by 39 padded to six digits, giving LT1000000039. The phone is "+370
            // 6" followed by 1000000 + n·3517, and the owner is manager n modulo the number of
            // managers.
            const qint64 id = insertRow(m_db, "klientai",
                                        {{QStringLiteral("pavadinimas"), s(name)},
                                         {QStringLiteral("kodas"), QString::number(300100000 + n * 7)},
                                         {QStringLiteral("pvmkodas"), company ? QStringLiteral("LT1000%1").arg(n * 13, 6, 10, QLatin1Char('0')) : QString()},
                                         {QStringLiteral("tipas"), company ? 1 : 0},
                                         {QStringLiteral("aktyvus"), 1},
                                         {QStringLiteral("vip"), n % 9 == 0 ? 1 : 0},
                                         {QStringLiteral("tarpininkas"), 0},
                                         {QStringLiteral("priklausoid"), m_managers[n % m_managers.size()].userId},
                                         {QStringLiteral("adresas"), QStringLiteral("Laisvės al. %1").arg(n)},
                                         {QStringLiteral("miestas"), s(kCities[n % 8])},
                                         {QStringLiteral("salis"), QStringLiteral("Lietuva")},
                                         {QStringLiteral("telefonas"), QStringLiteral("+370 6%1").arg(1000000 + n * 3517)},
                                         {QStringLiteral("email"), QStringLiteral("info%1@klientas.lt").arg(n)},
                                         {QStringLiteral("bankas"), s("AB SEB bankas")},
                                         {QStringLiteral("saskaita"), QStringLiteral("LT70 7044 0600 %1").arg(1000 + n)},
                                         {QStringLiteral("nuolaida"), n % 5 == 0 ? 5 : 0},
                                         {QStringLiteral("papildoma_nuolaida"), 0},
                                         {QStringLiteral("kterminas"), cashOnly ? 0 : 30},
                                         {QStringLiteral("sutartis_yra"), cashOnly ? 0 : 1},
                                         {QStringLiteral("sutartis_data"), midnight(currentFrom)},
                                         {QStringLiteral("sutartis_kredito_suma"), debtor ? 100 : 5000},
                                         {QStringLiteral("skola"), 0}});
            // offered repeats the nuolaida column (5 for every fifth client), so detail can copy
            // it onto each detail.
            m_clients.append({id, n % 5 == 0 ? 5.0 : 0.0, cashOnly, debtor});
        }
        // n continues from 30, so the three partners get n 31 to 33 and codes unlike any client's.
        // Each partner is marked as an intermediary and gets a contract with every outlet.
        for (const char* name : kPartnerNames) {
            ++n;
            const qint64 id = insertRow(m_db, "klientai",
                                        {{QStringLiteral("pavadinimas"), s(name)},
                                         {QStringLiteral("kodas"), QString::number(300100000 + n * 7)},
                                         {QStringLiteral("pvmkodas"), QStringLiteral("LT1000%1").arg(n * 13, 6, 10, QLatin1Char('0'))},
                                         {QStringLiteral("tipas"), 1},
                                         {QStringLiteral("aktyvus"), 1},
                                         {QStringLiteral("tarpininkas"), 1},
                                         {QStringLiteral("taikytiAN"), 1},
                                         {QStringLiteral("adresas"), QStringLiteral("Konstitucijos pr. %1").arg(n)},
                                         {QStringLiteral("miestas"), QStringLiteral("Vilnius")},
                                         {QStringLiteral("salis"), QStringLiteral("Lietuva")},
                                         {QStringLiteral("kterminas"), 30},
                                         {QStringLiteral("sutartis_yra"), 1},
                                         {QStringLiteral("sutartis_kredito_suma"), 10000}});
            for (const Tariffs& t : m_tariffs)
                insertRow(m_db, "sut_su_partn",
                          {{QStringLiteral("pid"), id}, {QStringLiteral("sid"), t.outlet},
                           {QStringLiteral("numeris"), QStringLiteral("AN-%1-%2").arg(n).arg(t.outlet)},
                           {QStringLiteral("data"), midnight(currentFrom)}, {QStringLiteral("nuo"), midnight(currentFrom)}, {QStringLiteral("iki"), midnight(currentTo)},
                           {QStringLiteral("skelbimas"), 10}, {QStringLiteral("reklama"), 15}, {QStringLiteral("paslauga"), 5}});
            m_partners << id;
        }
        tx.commit();
    }

    struct Manager {
        int userId;
        int level;
        QString name, position, series;
    };
    struct Client {
        qint64 id;
        double offered;
        bool cashOnly, debtor;
    };

    // Each order date is 0 to 547 days before today, and sorting inserts the orders oldest first.
    void orders()
    {
        QList<QDate> days;
        for (int i = 0; i < m_o.orders; ++i)
            days << m_o.today.addDays(-pick(548));
        std::sort(days.begin(), days.end());
        // The showcase: the newest order at least five weeks old gets every detail type, an
        // invoice and its first payment paid.
        qsizetype showcaseAt = days.size() - 1;
        // Walks back from the newest order until one is at least 35 days old; if none is, the walk
        // stops at index 0. With zero orders, showcaseAt is -1 and no order becomes the showcase.
        while (showcaseAt > 0 && days[showcaseAt].daysTo(m_o.today) < 35)
            --showcaseAt;

        DemoDialogs dialogs;
        // The rules stay attached to the data module for every order and the partner invoices,
        // then detach at the end.
        OrderRules rules(m_dm, dialogs);
        rules.attach();
        Pricing pricing(m_dm, dialogs);
        for (int i = 0; i < days.size(); ++i) {
            const bool showcase = i == showcaseAt;
            // the order before the showcase is a partner's: its monthly invoice is in the VAT log
            order(rules, pricing, dialogs, days[i], showcase, i + 1 == showcaseAt);
            // Reports after every progressEvery orders, for example after 1000, 2000 and so on; a
            // zero interval or no callback turns reporting off.
            if (m_o.progressEvery > 0 && m_o.progress && (i + 1) % m_o.progressEvery == 0)
                m_o.progress(i + 1);
        }
        partnerInvoices(dialogs, rules);
        rules.detach();
        m_dm.closeAll(); // the data module as it was given: nothing left open on the demo's rows
    }

    // Each partner gets one invoice a month for its clients' orders, issued from the
    // orders list as the agency does: numbered, written to the VAT invoice log and marked
    // on the orders.
    void partnerInvoices(DemoDialogs& dialogs, OrderRules& rules)
    {
        // Partner invoices are issued as the first manager, which is the administrator because it
        // is the first employee with a level of 1 or more.
        const Manager& admin = m_managers.first();
        CurrentUser() = CurrentUserInfo{admin.userId, admin.level, admin.name, admin.position, admin.series, int(m_tariffs.first().outlet)};
        // The preview callback answers Closed at once, so no report window is shown.
        ListInvoices invoices(m_db, dialogs, [](const report::Report&) { return PreviewOutcome::Closed; });
        const QDate thisMonth(m_o.today.year(), m_o.today.month(), 1);
        // Covers the 18 months before the current month; the current month is never invoiced. A
        // partner with no orders dated within a month gets no invoice for it.
        for (QDate month = thisMonth.addMonths(-18); month < thisMonth; month = month.addMonths(1)) {
            const QDate last = month.addMonths(1).addDays(-1);
            for (qint64 partner : m_partners) {
                const qint64 orders = m_db.scalar(QStringLiteral("SELECT count(*) FROM uzsakymas WHERE partnerisid = :p AND data >= :d1 AND data <= :d2"),
                                                  {{QStringLiteral("p"), partner}, {QStringLiteral("d1"), midnight(month)}, {QStringLiteral("d2"), midnight(last)}})
                                          .toLongLong();
                if (orders == 0)
                    continue;
                ListInvoiceInput in;
                in.criteria.partnerId = partner;
                in.criteria.interval = true;
                in.criteria.from = month;
                in.criteria.to = last;
                // Dated three days after the month's end, but never later than today.
                in.page.date = std::min(last.addDays(3), m_o.today);
                in.page.paymentMethod = 1;
                in.lastFilter = BuildOrderListFilter(in.criteria, CurrentUser(), m_db.like());
                const IssueOutcome issued = invoices.SaskaitaPartneriuiClick(in);
                dialogs.check(QStringLiteral("partnerio %1 sąskaita už %2").arg(partner).arg(month.toString(QStringLiteral("yyyy-MM"))));
                if (issued == IssueOutcome::Issued)
                    ++m_summary.invoices;
            }
        }
        // The marked orders' payment state, as opening each order refreshes it.
        auto marked = m_db.query(QStringLiteral("SELECT id FROM uzsakymas WHERE partnerisid > 0 AND saskaita IS NOT NULL ORDER BY id"));
        // Reloads each partner order that carries an invoice, so the program refreshes its payment
        // state.
        for (int r = 0; r < marked->rowCount(); ++r)
            rules.ReloadOrder(marked->value(r, 0).toLongLong());
        dialogs.check(QStringLiteral("partnerių užsakymų būsena"));
    }

    // The showcase always uses the first client and the order before it the second. A partner is
    // attached when the order is not the showcase and the client is not cash-only, either by a 15
    // % chance or because it is that partner order.
    void order(OrderRules& rules, Pricing& pricing, DemoDialogs& dialogs, const QDate& day, bool showcase, bool partnerOrder)
    {
        const Manager& m = m_managers[pick(m_managers.size())];
        CurrentUser() = CurrentUserInfo{m.userId, m.level, m.name, m.position, m.series, int(m_tariffs.first().outlet)};
        const Client& client = m_clients[showcase ? 0 : partnerOrder ? 1 : pick(m_clients.size())];
        const qint64 partner = !showcase && !client.cashOnly && (chance(15) || partnerOrder) ? m_partners[pick(m_partners.size())] : 0;

        qint64 orderId = 0;
        {
            // The order row and its details are inserted in one transaction nested in run's; the
            // program's own logic runs only after commit.
            Transaction tx(m_db);
            const int number = takeOrderNumber(m_db);
            // The order starts with zero totals that pricing fills in later. Its entry time is
            // 9:00 plus up to 8 hours less a second, and a cash-only client pays by mode 3.
            orderId = insertRow(m_db, "uzsakymas",
                                {{QStringLiteral("numeris"), QString::number(number)},
                                 {QStringLiteral("klientasid"), client.id},
                                 {QStringLiteral("darbuotojasid"), m.userId},
                                 {QStringLiteral("registratoriusid"), m.userId},
                                 {QStringLiteral("data"), midnight(day)},
                                 {QStringLiteral("ivedimo_laikas"), QDateTime(day, QTime(9, 0).addSecs(pick(8 * 3600)))},
                                 {QStringLiteral("statusas"), 0},
                                 {QStringLiteral("busena"), 1},
                                 {QStringLiteral("pozymis"), 0},
                                 {QStringLiteral("suma"), 0},
                                 {QStringLiteral("nuolaidaLT"), 0},
                                 {QStringLiteral("suma_total"), 0},
                                 {QStringLiteral("nuolaida_siuloma"), client.offered},
                                 {QStringLiteral("partnerisid"), partner},
                                 {QStringLiteral("sask_tarp_klientui"), 0},
                                 {QStringLiteral("barteris"), 0},
                                 {QStringLiteral("locked"), 0},
                                 {QStringLiteral("Sumoketa"), 0},
                                 {QStringLiteral("saskaita_isspausdinta"), 0},
                                 {QStringLiteral("spec_kaina"), 0},
                                 {QStringLiteral("uzsak_tipas"), 0},
                                 {QStringLiteral("mok_budas"), client.cashOnly ? 3 : 1},
                                 {QStringLiteral("serija"), m.series}});
            QList<int> types;
            if (showcase) {
                types = {0, 1, 2, 3, 55};
            } else {
                // One to three details. In kTypes, type 0 has 4 entries out of 12, type 1 has 3,
                // types 2 and 3 have 2 each, and the lump sum 55 has 1.
                const int count = 1 + pick(3);
                static const int kTypes[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 55};
                for (int k = 0; k < count; ++k)
                    types << kTypes[pick(12)];
            }
            // The showcase uses the first outlet; other orders use a random one.
            const Tariffs& t = m_tariffs[showcase ? 0 : pick(m_tariffs.size())];
            for (int type : types)
                detail(orderId, type, t, day, client.offered, partner != 0);
            tx.commit();
        }

        // Each detail priced by the engine, then the order totalled with its payment plan.
        rules.ReloadOrder(orderId);
        // Ids are gathered first, and each detail is then found again with locate, because pricing
        // works on the dataset's current row.
        QList<qint64> detailIds;
        Dataset& details = m_dm.UdetaleTB;
        for (details.first(); !details.eof(); details.next())
            detailIds << details.asInt64(QStringLiteral("id"));
        for (qint64 id : detailIds) {
            if (!details.locate(QStringLiteral("id"), id))
                throw DbError(QStringLiteral("Demonstracinė detalė %1 nerasta.").arg(id));
            // A detail the engine did not price becomes a warning, so the check right after stops
            // the run.
            if (pricing.RecalcBtnClick() != Pricing::Result::Priced)
                dialogs.warning(QStringLiteral("detalė %1 neįkainota").arg(id));
            dialogs.check(QStringLiteral("užsakymas %1, detalė %2").arg(orderId).arg(id));
            ++m_summary.details;
        }
        // The reload before recalculateOrder makes the totals and payment plan use the newly
        // priced details.
        rules.ReloadOrder(orderId);
        OrderSteps(rules).recalculateOrder();
        dialogs.check(QStringLiteral("užsakymas %1").arg(orderId));
        ++m_summary.orders;

        // Payments come from ImokosTB after the reload; an order without payments gets neither an
        // invoice nor a payment.
        rules.ReloadOrder(orderId);
        Dataset& payments = m_dm.ImokosTB;
        m_summary.payments += payments.recordCount();
        if (payments.isEmpty())
            return;
        // The order's age in days, which decides invoicing (over 30), payment (over 60) and
        // locking (over 365).
        const int age = int(day.daysTo(m_o.today));

        // Invoiced: most orders older than a month; the showcase too.
        if (showcase || (age > 30 && !client.cashOnly && chance(65))) {
            // The invoice period spans the earliest to the latest payment date, widened by one day
            // on each side so both ends fall inside it.
            payments.first();
            QDate from = payments.asDate(QStringLiteral("data")), to = from;
            for (; !payments.eof(); payments.next()) {
                from = std::min(from, payments.asDate(QStringLiteral("data")));
                to = std::max(to, payments.asDate(QStringLiteral("data")));
            }
            payments.first();
            rules.state.invoiceFrom = from.addDays(-1);
            rules.state.invoiceTo = to.addDays(1);
            rules.state.repeatInvoice = false;
            rules.state.invoiceAllPayments = false;
            const IssueOutcome issued = issueClientInvoice(rules, [](const report::Report&) { return PreviewOutcome::Closed; });
            dialogs.check(QStringLiteral("užsakymo %1 sąskaita").arg(orderId));
            if (issued == IssueOutcome::Issued)
                ++m_summary.invoices;
            rules.ReloadOrder(orderId);
        }

        // Paid: the cash-only client always, the debtor never, others mostly once two months passed.
        const bool paid = !client.debtor && (client.cashOnly || (age > 60 && chance(75)));
        if (paid || showcase) {
            payments.first();
            rules.state.invoiceAllPayments = !showcase; // the showcase: only its first payment
            PaymentPlan(rules).markPaid();
            rules.state.invoiceAllPayments = false;
            dialogs.check(QStringLiteral("užsakymo %1 apmokėjimas").arg(orderId));
            // Payments marked paid get a paid date 10 days after the order, but never after today.
            m_db.exec(QStringLiteral("UPDATE imokos SET sumok_data = :d WHERE uid = :u AND sumoketa = 1"),
                      {{QStringLiteral("d"), midnight(std::min(m_o.today, day.addDays(10)))}, {QStringLiteral("u"), orderId}});
        }
        // Locked: paid orders older than a year.
        if (paid && age > 365)
            m_db.exec(QStringLiteral("UPDATE uzsakymas SET locked = 1 WHERE id = :id"), {{QStringLiteral("id"), orderId}});
    }

    // Inserts one udetale row plus one udatos row for each showing date. type selects the tariff
    // row: 0 classified (by the chosen ad's rubric), 1 advertising, 2 text, 3 services, and
    // anything else the lump sum.
    void detail(qint64 orderId, int type, const Tariffs& t, const QDate& day, double offered, bool partnerOrder)
    {
        qint64 tariff = 0;
        int ad = 0;
        switch (type) {
        case 0: // the ad is chosen with its rubric
            ad = pick(kAdCount);
            tariff = t.classified[kAds[ad].rubric];
            break;
        case 1: tariff = t.advertising[pick(t.advertising.size())]; break;
        case 2: tariff = t.text.first(); break;
        case 3: tariff = t.services[pick(t.services.size())]; break;
        default: tariff = t.lumpSum.first(); break;
        }
        Params d = {{QStringLiteral("uid"), orderId},
                    {QStringLiteral("skelbikasid"), t.outlet},
                    {QStringLiteral("detales_tipas"), type},
                    {QStringLiteral("skyrius"), tariff},
                    {QStringLiteral("skyrius2"), 0},
                    {QStringLiteral("mokesciai"), 21},
                    {QStringLiteral("nuolaida"), offered},
                    {QStringLiteral("zsk"), 0},
                    {QStringLiteral("simboliai"), 0},
                    {QStringLiteral("vieta"), QString()},
                    {QStringLiteral("reklama"), QStringLiteral(" ")},
                    {QStringLiteral("skelbimas"), QString()},
                    {QStringLiteral("puslapis1"), 100},
                    {QStringLiteral("puslapis2"), 100},
                    {QStringLiteral("puslapis3"), 100},
                    {QStringLiteral("plotis"), 0},
                    {QStringLiteral("aukstis"), 0},
                    {QStringLiteral("plotas"), 0}};
        // Every flag column is first set to 0; the cases below may then raise some of them to 1.
        for (const char* f : {"spalvota", "iremintas", "iremintasjuodai", "paryskintas", "papildoma_spalva",
                              "sestadienio_numeris", "isankstinis_apm", "akcija", "yra_maketas", "yra_foto", "yra_logo",
                              "raudonai", "pirma_pozicija", "iremintasdarbo", "penktadienio_numeris", "politine_reklama",
                              "renuolaida4", "renuolaida5", "pliusportalas"})
            d.insert(QString::fromLatin1(f), 0);
        // Partner orders have their details marked nera_nuolaidu.
        d.insert(QStringLiteral("nera_nuolaidu"), partnerOrder ? 1 : 0);
        switch (type) {
        case 0:
            d.insert(QStringLiteral("skelbimas"), s(kAds[ad].text));
            if (chance(20))
                d.insert(QStringLiteral("iremintas"), 1);
            if (chance(20))
                d.insert(QStringLiteral("paryskintas"), 1);
            break;
        case 1: {
            const double w = t.widths[pick(t.widths.size())];
            // The height is 5 to 20 and the area is width times height; for example, 9.5 × 12
            // gives 114.
            const double h = 5 + pick(16);
            d.insert(QStringLiteral("plotis"), w);
            d.insert(QStringLiteral("aukstis"), h);
            d.insert(QStringLiteral("plotas"), w * h);
            d.insert(QStringLiteral("reklama"), s("Pavasario išpardavimas"));
            d.insert(QStringLiteral("spalvota"), chance(50) ? 1 : 0);
            break;
        }
        case 2:
            // The area is 10·(1 to 5) plus 0 to 7, so it ranges from 10 to 57.
            d.insert(QStringLiteral("plotas"), double(10 * (1 + pick(5)) + pick(8)));
            d.insert(QStringLiteral("reklama"), s("Naujos parduotuvės atidarymas"));
            break;
        case 3:
            // A service has one to three units.
            d.insert(QStringLiteral("zsk"), 1 + pick(3));
            break;
        default:
            break;
        }
        QList<QDate> dates;
        if (type == 55) {
            dates << day; // the lump sum sits on the order date
            d.insert(QStringLiteral("parodymu_sk"), 1 + pick(2));
        } else {
            // The first showing is 1 to 10 days after the order, and each next one follows 1 to 7
            // days later. A Sunday moves to Monday. Services get one or two dates, other types one
            // to eight.
            QDate next = day.addDays(1 + pick(10));
            const int count = type == 3 ? 1 + pick(2) : 1 + pick(8);
            for (int k = 0; k < count; ++k) {
                if (next.dayOfWeek() == Qt::Sunday)
                    next = next.addDays(1);
                dates << next;
                next = next.addDays(1 + pick(7));
            }
            // The showing count always equals the number of udatos rows written.
            d.insert(QStringLiteral("parodymu_sk"), int(dates.size()));
        }
        const qint64 id = insertRow(m_db, "udetale", d);
        for (const QDate& date : dates)
            insertRow(m_db, "udatos", {{QStringLiteral("did"), id}, {QStringLiteral("data"), midnight(date)}, {QStringLiteral("statusas"), 0}});
    }

    // The TDM whose datasets OrderRules and Pricing use; m_db is its database.
    TDM& m_dm;
    Database& m_db;
    Options m_o;
    QRandomGenerator m_rng;
    // Counts of orders, details, payments and invoices, returned by run.
    Summary m_summary;
    QList<Manager> m_managers;
    QList<Client> m_clients;
    QList<qint64> m_partners;
    QList<Tariffs> m_tariffs;
};

} // namespace

// The demonstration logins with their plain passwords as written into the database, for showing to
// a user of the demo.
QList<DemoUser> users()
{
    QList<DemoUser> out;
    for (const Employee& e : kEmployees)
        out.append({s(e.login), s(e.password), e.level, s(e.first) + u' ' + s(e.last)});
    return out;
}

// Expects dm to hold an open database whose schema is already created.
Summary fill(TDM& dm, const Options& options)
{
    return Generator(dm, options).run();
}

// Refuses an existing file, so an earlier database is left alone. A missing folder is created
// before the database is opened.
Summary create(const QString& path, const Options& options)
{
    const QFileInfo file(path);
    if (file.exists())
        throw DbError(QStringLiteral("Failas %1 jau yra: demonstracinė duomenų bazė kuriama tik naujame faile.")
                          .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
    if (!file.dir().exists() && !QDir().mkpath(file.absolutePath()))
        throw DbError(QStringLiteral("Nepavyko sukurti aplanko %1.").arg(QDir::toNativeSeparators(file.absolutePath())));
    ConnectionString cs;
    cs.backend = Backend::SQLite;
    cs.database = file.absoluteFilePath();
    TDM dm;
    try {
        std::unique_ptr<Database> db = Database::open(cs);
        Schema::instance().create(*db);
        // dm takes ownership of the database; setting it to nullptr releases the database before
        // the summary is returned or the file is removed.
        dm.setDatabase(std::move(db));
        const Summary summary = fill(dm, options);
        dm.setDatabase(nullptr);
        return summary;
    } catch (...) {
        dm.setDatabase(nullptr);
        QFile::remove(file.absoluteFilePath()); // never leave half a demonstration behind
        throw;
    }
}

// The demo file's path inside the application's writable data folder.
QString defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("qav-demo.db"));
}

} // namespace qav::DemoDatabase
