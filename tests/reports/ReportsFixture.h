/*
 * Gives report tests a database holding a small known set of employees, clients, outlets, orders,
 * order details and publication days, plus helpers that add more rows of each kind. SetUp fills
 * the tables through ins, which passes column/value pairs to insertRow. The helpers order, detail,
 * day and contract only name the columns of their tables. The ids SetUp inserts are kept in
 * protected fields so tests can filter by them or point new rows at them, and SetUp also sets the
 * shared current user that the report queries read.
 */
#pragma once
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "reports/ReportInput.h"
#include <QDate>
#include <QDateTime>

namespace qav::test::reportsfx {

// Builds the statement from the pairs in their given order and binds each value under its column
// name. For example, {{"vardas", X}, {"lygis", 2}} on darbuotojai gives "INSERT INTO darbuotojai
// (vardas,lygis) VALUES (:vardas,:lygis)". Table and column names go into the text as written;
// only the values are bound. Returns the id the database reports for the new row.
inline qint64 insertRow(Database& db, const char* table, const std::initializer_list<std::pair<const char*, QVariant>>& values)
{
    QStringList cols, marks;
    Params p;
    for (const auto& [k, v] : values) {
        cols << QString::fromLatin1(k);
        marks << QStringLiteral(":") + QString::fromLatin1(k);
        p.insert(QString::fromLatin1(k), v);
    }
    return db.insertReturningId(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table), cols.join(u','), marks.join(u',')), p);
}

inline QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Two employees, two clients (each brought by the other employee), one partner with a
// contract, two outlets, and four orders:
//   o1 (2025-03-01, client Alfa, partner, Jonas)  d1 advertising "1\Reklama A", d2 ad "2\Skelbimas B"
//   o2 (2025-04-10, client Beta, deleted, Ona)    d3 service "3\Paslauga C"
//   o3 (2025-05-02, client Beta, barter, Ona)     d4 text advertising "4\Tekstas D" in the radio
class ReportsFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skipped the test there is no database to fill, so every id stays
        // 0.
        if (IsSkipped())
            return;
        jonas = ins("darbuotojai", {{"vardas", "Jonas"}, {"pavarde", "Jonaitis"}, {"pareigos", "Vadybininkas"}, {"lygis", 2}, {"aktyvus", 1}});
        ona = ins("darbuotojai", {{"vardas", "Ona"}, {"pavarde", "Onaitė"}, {"lygis", 0}, {"aktyvus", 1}});
        alfa = ins("klientai", {{"pavadinimas", "UAB Alfa"}, {"priklausoid", ona}, {"tarpininkas", 0}, {"aktyvus", 1}});
        beta = ins("klientai", {{"pavadinimas", "UAB Beta"}, {"priklausoid", jonas}, {"tarpininkas", 0}, {"aktyvus", 1}});
        partner = ins("klientai", {{"pavadinimas", "Tarpininkas UAB"}, {"kodas", "300123"}, {"nadresas", "Gedimino pr. 1"},
                                   {"nmiestas", "Vilnius"}, {"tarpininkas", 1}, {"taikytiAN", 1}, {"aktyvus", 1}});
        paper = ins("skelbikai", {{"pavadinimas", "Laikraštis"}, {"pavadinimas2", "Laikraštis „Žinios“"}});
        radio = ins("skelbikai", {{"pavadinimas", "Radijas"}, {"pavadinimas2", "Radijo stotis"}});

        // Figures of o1: d1 has a sum of 100 with a 10% discount, 21% tax, 5% commission and area
        // 50, spread over days of 60 and 40 that add back to 100. d2 has a null discount, to test
        // null operands.
        o1 = order(alfa, partner, jonas, at(2025, 3, 1), 0, 0);
        d1 = detail(o1, "1\\Reklama A", 1, paper, 100, 10, 21, 5, 50, 2, 11);
        day(d1, at(2025, 3, 3), 60, 10, 21);
        day(d1, at(2025, 3, 12), 40, 10, 21);
        d2 = detail(o1, "2\\Skelbimas B", 0, paper, 20, QVariant(), 21, 0, 0, 1, 12);
        day(d2, at(2025, 3, 5), 20, 0, 21);
        // Status 9 is what the report criteria treat as deleted. Default rows leave out d3, and
        // only onlyDeleted or includeDeleted bring it back.
        o2 = order(beta, 0, ona, at(2025, 4, 10), 9, 0);
        d3 = detail(o2, "3\\Paslauga C", 3, paper, 50, 0, 21, 0, 0, 1, 13);
        day(d3, at(2025, 4, 11), 50, 0, 21);
        // The last argument 1 marks o3 as barter. Like o2, it has no partner.
        o3 = order(beta, 0, ona, at(2025, 5, 2), 0, 1);
        d4 = detail(o3, "4\\Tekstas D", 2, radio, 30, 0, 21, 0, 0, 1, 14);
        day(d4, at(2025, 5, 3), 30, 0, 21);

        // The user is reset first so nothing left in the shared user by an earlier test survives.
        // Level 2 lets the reports show orders of every registrar, such as ona's o3, while level 0
        // limits them to the user's own.
        CurrentUser() = CurrentUserInfo{};
        CurrentUser().userId = int(jonas);
        CurrentUser().accessLevel = 2;
    }

    qint64 ins(const char* table, const std::initializer_list<std::pair<const char*, QVariant>>& values)
    {
        return insertRow(db(), table, values);
    }

    // Numbers run U1, U2, ... in call order within one test, so o1 is U1. The same employee is
    // both responsible and registrar, and the order starts unpaid, not invoiced and unlocked.
    qint64 order(qint64 client, qint64 partnerId, qint64 employee, const QDateTime& date, int status, int barter)
    {
        return ins("uzsakymas", {{"numeris", QStringLiteral("U%1").arg(++m_orders)}, {"klientasid", client},
                                 {"darbuotojasid", employee}, {"registratoriusid", employee}, {"data", date},
                                 {"statusas", status}, {"busena", 1}, {"partnerisid", partnerId}, {"barteris", barter},
                                 {"Sumoketa", 0}, {"saskaita_isspausdinta", 0}, {"locked", 0}});
    }

    // vieta is read as UTF-8 so Lithuanian letters survive. nuolaida is a QVariant so a test can
    // leave the discount null.
    qint64 detail(qint64 uid, const char* vieta, int type, qint64 media, double suma, const QVariant& nuolaida,
                  double mokesciai, double komisas, double plotas, int times, int uzsNr)
    {
        return ins("udetale", {{"uid", uid}, {"vieta", QString::fromUtf8(vieta)}, {"detales_tipas", type},
                               {"skelbikasid", media}, {"suma", suma}, {"nuolaida", nuolaida}, {"mokesciai", mokesciai},
                               {"komisas", komisas}, {"plotas", plotas}, {"parodymu_sk", times}, {"uzs_nr", uzsNr}});
    }

    qint64 day(qint64 did, const QDateTime& d, double kaina, double nuolaidap, double mokesciaip)
    {
        return ins("udatos", {{"did", did}, {"data", d}, {"kaina", kaina}, {"nuolaidap", nuolaidap},
                              {"mokesciaip", mokesciaip}});
    }

    // A partner's contract with an outlet for nuo..iki, holding the percentage for each detail
    // type. SetUp adds none, so the agency discount is zero until a test calls this.
    qint64 contract(qint64 pid, qint64 sid, const QDateTime& nuo, const QDateTime& iki, double skelbimas, double reklama,
                    double paslauga)
    {
        return ins("sut_su_partn", {{"pid", pid}, {"sid", sid}, {"nuo", nuo}, {"iki", iki}, {"skelbimas", skelbimas},
                                    {"reklama", reklama}, {"paslauga", paslauga}});
    }

    // Shared with the windows under test, so tests can script answers and read the messages shown.
    ScriptedDialogs dialogs;
    qint64 jonas = 0, ona = 0, alfa = 0, beta = 0, partner = 0, paper = 0, radio = 0;
    qint64 o1 = 0, o2 = 0, o3 = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0;

private:
    // Counter behind the order numbers; a new fixture object per test starts it at 0.
    int m_orders = 0;
};

} // namespace qav::test::reportsfx
