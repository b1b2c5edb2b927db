#pragma once
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include <QDateTime>

namespace qav::test {

inline QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Three clients, three intermediaries (one inactive), five orders (one deleted) and a
// dozen payments:
//   p1  o1 alfa        2024-01-10 100/0   type 0  no number           unpaid
//   p2  o1 alfa        2024-02-10 200/50  type 1  AA 0005 2024-02-11  paid 181.5
//   p3  o1 alfa        2024-03-10 50/50   type 2  '' (blank)          unpaid
//   p4  o2 beta        2024-02-01 300/0   type 0  no number           unpaid  (order partner null)
//   p5  o2 beta        2024-02-15 120/20  type 3  AA 0006 2024-02-16  paid 121
//   p6  o3 gama / pa   2024-03-01 400/0   type 1  no number           unpaid
//   p7  o3 gama / pa   2024-03-15 100/10  type 0  no number           unpaid
//   p8  o4 alfa / pb   2024-03-05 80/0    type 1  AA 0007 2024-03-06  unpaid
//   p9  o4 alfa / pb   2024-04-05 60/0    type 0  no number           unpaid
//   p10 o5 (deleted)   2024-01-15 999/0
//   p11 o1 alfa        2025-01-10 70/0    type 0  no number           unpaid
//   p12 no order       2024-01-20 11/0
class PaymentsDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("update db_info set i2=21, sask_nr=41, sask_sud_sk=4"));
        alfa = client("UAB Alfa", "111", 1, 0, 1, 0);
        beta = client("Beta 50%_x", "222", 0, 0, 1, 0);
        gama = client("Gama", "333", 1, 0, 1, 0);
        pa = client("Tarpininkas A", "901", 1, 1, 1, 1);
        pb = client("Tarpininkas B", "902", 1, 1, 1, 0);
        pc = client("Senas tarpininkas", "903", 1, 1, 0, 0);
        o1 = order(alfa, 0, day(2024, 1, 10), 1);
        o2 = order(beta, QVariant(), day(2024, 2, 1), 1);
        o3 = order(gama, pa, day(2024, 3, 1), 1);
        o4 = order(alfa, pb, day(2024, 3, 5), 1);
        o5 = order(beta, 0, day(2024, 1, 15), 9);
        det1 = db().insertReturningId(QStringLiteral("insert into udetale (uid, reklama, plotas, detales_tipas) values (:u, 'Maketas 1', 12.5, 1)"),
                                      {{QStringLiteral("u"), o3}});
        p[1] = pay(o1, day(2024, 1, 10), 100, 0, 0);
        p[2] = pay(o1, day(2024, 2, 10), 200, 50, 1, QStringLiteral("0005"), day(2024, 2, 11), 181.5);
        p[3] = pay(o1, day(2024, 3, 10), 50, 50, 2, QStringLiteral(""));
        p[4] = pay(o2, day(2024, 2, 1), 300, 0, 0);
        p[5] = pay(o2, day(2024, 2, 15), 120, 20, 3, QStringLiteral("0006"), day(2024, 2, 16), 121);
        p[6] = pay(o3, day(2024, 3, 1), 400, 0, 1);
        p[7] = pay(o3, day(2024, 3, 15), 100, 10, 0);
        p[8] = pay(o4, day(2024, 3, 5), 80, 0, 1, QStringLiteral("0007"), day(2024, 3, 6));
        p[9] = pay(o4, day(2024, 4, 5), 60, 0, 0);
        p[10] = pay(o5, day(2024, 1, 15), 999, 0, 0);
        p[11] = pay(o1, day(2025, 1, 10), 70, 0, 0);
        p[12] = pay(0, day(2024, 1, 20), 11, 0, 0);
        CurrentUser() = CurrentUserInfo{1, 5, QStringLiteral("Ona Onaitė"), QStringLiteral("Vadybininkė"), QStringLiteral("AA"), 0};
    }
    void TearDown() override
    {
        CurrentUser() = CurrentUserInfo{};
        DbTest::TearDown();
    }

    qint64 client(const char* name, const char* code, int tipas, int tarpininkas, int aktyvus, int taikytiAN)
    {
        return db().insertReturningId(
            QStringLiteral("insert into klientai (pavadinimas, kodas, tipas, tarpininkas, aktyvus, taikytiAN, adresas, miestas) "
                           "values (:n, :k, :t, :tp, :a, :an, 'Gatvė 1', 'Vilnius')"),
            {{QStringLiteral("n"), QString::fromUtf8(name)}, {QStringLiteral("k"), QString::fromUtf8(code)},
             {QStringLiteral("t"), tipas}, {QStringLiteral("tp"), tarpininkas}, {QStringLiteral("a"), aktyvus},
             {QStringLiteral("an"), taikytiAN}});
    }
    qint64 order(qint64 clientId, QVariant partner, QDateTime date, int statusas)
    {
        return db().insertReturningId(
            QStringLiteral("insert into uzsakymas (klientasid, partnerisid, data, statusas, pastabos) values (:k, :p, :d, :s, '')"),
            {{QStringLiteral("k"), clientId}, {QStringLiteral("p"), partner}, {QStringLiteral("d"), date}, {QStringLiteral("s"), statusas}});
    }
    qint64 pay(qint64 uid, QDateTime date, double suma, double suman, int type, QVariant number = QVariant(),
               QVariant invoiceDate = QVariant(), double paid = 0)
    {
        const bool isPaid = paid != 0;
        return db().insertReturningId(
            QStringLiteral("insert into imokos (uid, data, suma, suman, anpr, an, detales_tipas, sid, dienu_sk, saskaita, serija, sask_data, "
                           "sumoketa, sumoketa_suma, sumok_data, mok_budas, turinys, detid) "
                           "values (:u, :d, :s, :n, 0, 0, :t, 3, 1, :nr, :ser, :sd, :so, :ss, :sdd, 1, :tur, :det)"),
            {{QStringLiteral("u"), uid}, {QStringLiteral("d"), date}, {QStringLiteral("s"), suma}, {QStringLiteral("n"), suman},
             {QStringLiteral("t"), type}, {QStringLiteral("nr"), number},
             {QStringLiteral("ser"), number.isNull() ? QVariant() : QVariant(QStringLiteral("AA"))},
             {QStringLiteral("sd"), invoiceDate}, {QStringLiteral("so"), isPaid ? 1 : 0}, {QStringLiteral("ss"), paid},
             {QStringLiteral("sdd"), isPaid ? QVariant(date.addDays(10)) : QVariant()},
             {QStringLiteral("tur"), QStringLiteral("Įmoka %1").arg(date.date().toString(QStringLiteral("yyyy.MM.dd")))},
             {QStringLiteral("det"), det1}});
    }
    QVariant scalar(const QString& sql) { return db().scalar(sql); }
    // The fixture's payment number (1..12) of a payment id; 0 when it is none of them.
    int nr(qint64 id) const
    {
        for (int i = 1; i <= 12; ++i)
            if (p[i] == id)
                return i;
        return 0;
    }

    qint64 alfa = 0, beta = 0, gama = 0, pa = 0, pb = 0, pc = 0;
    qint64 o1 = 0, o2 = 0, o3 = 0, o4 = 0, o5 = 0, det1 = 0;
    qint64 p[13] = {};
};

} // namespace qav::test
