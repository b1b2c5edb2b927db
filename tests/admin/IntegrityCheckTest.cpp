/*
 * Runs IntegrityCheck::run against a small, consistent database built by hand, and against single
 * faults planted in it. Each fault must produce exactly its own finding lines and nothing else.
 * SetUp builds the consistent state. Each case runs in its own transaction that is rolled back, so
 * no case sees another's changes. A case's plant lambda both makes its change and returns the
 * lines that run must report, in order.
 */
#include "admin/IntegrityCheck.h"
#include "common/TestDb.h"
#include <functional>
#include <gtest/gtest.h>

namespace qav::test {

namespace {

// One order of 100.00 with one detail on two dates, two payments carrying invoice 1 of
// series AB, invoices 2 and 3 in the VAT log, and the counter at 4: consistent.
class IntegrityCheckDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // sask_nr 4 is the next free invoice number. Number 1 on the payments and numbers 2 and 3
        // in the VAT log use up 1 to 3 with no gap.
        db().exec(QStringLiteral("UPDATE db_info SET sask_nr = 4, sask_sud_sk = 6"));
        order = db().insertReturningId(QStringLiteral("INSERT INTO uzsakymas (numeris, suma) VALUES ('U-1', 100)"));
        // parodymu_sk 2 matches the two dates inserted next, and type 0 makes the count checked
        // against those dates.
        detail = db().insertReturningId(QStringLiteral("INSERT INTO udetale (uid, parodymu_sk, detales_tipas) VALUES (:u, 2, 0)"), {{"u", order}});
        for (int day : {3, 4})
            db().exec(QStringLiteral("INSERT INTO udatos (did, data, kaina) VALUES (:d, :t, 50)"), {{"d", detail}, {"t", QDate(2026, 5, day)}});
        // 60 + 40 = 100 matches the order's sum, and both payments carry number 000001 under the
        // single series AB.
        first = db().insertReturningId(QStringLiteral("INSERT INTO imokos (uid, suma, saskaita, serija) VALUES (:u, 60, '000001', 'AB')"), {{"u", order}});
        second = db().insertReturningId(QStringLiteral("INSERT INTO imokos (uid, suma, saskaita, serija) VALUES (:u, 40, '000001', 'AB')"), {{"u", order}});
        // A VAT log entry holds the series and the number together in one text, such as 'AB
        // 000002'.
        for (const char* n : {"AB 000002", "AB 000003"})
            db().exec(QStringLiteral("INSERT INTO pvm_logas (saskaita, suma) VALUES (:s, 10)"), {{"s", QString::fromLatin1(n)}});
    }
    qint64 order = 0, detail = 0, first = 0, second = 0;
};

TEST_F(IntegrityCheckDb, ConsistentDatabaseHasNoFindings)
{
    EXPECT_EQ(IntegrityCheck::run(db()), QStringList());
}

TEST_F(IntegrityCheckDb, EachPlantedFaultIsFoundAndNothingElse)
{
    const QString o = QString::number(order), d = QString::number(detail);
    struct Case {
        const char* what;
        std::function<QStringList(Database&)> plant; // returns the expected findings
    };
    const Case cases[] = {
        {"count differs from dates", [&](Database& db) {
             // The count becomes 3 against the fixture detail's 2 dates.
             db.exec(QStringLiteral("UPDATE udetale SET parodymu_sk = 3"));
             return QStringList{QStringLiteral("Detalė %1 (užsakymas %2): dienų skaičius 3, o datų 2.").arg(d, o)};
         }},
        {"a lump sum counts its quantity, not its dates", [&](Database& db) {
             // This type-55 detail has a count of 3 against 1 date, yet it gives no finding.
             const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO udetale (uid, parodymu_sk, detales_tipas) VALUES (:u, 3, 55)"), {{"u", order}});
             db.exec(QStringLiteral("INSERT INTO udatos (did, data) VALUES (:d, :t)"), {{"d", id}, {"t", QDate(2026, 5, 2)}});
             return QStringList{};
         }},
        {"payments one cent off pass", [&](Database& db) {
             // The payments now total 100.01 against 100.00, and a one-cent difference passes. The
             // next case's two cents does not.
             db.exec(QStringLiteral("UPDATE imokos SET suma = 40.01 WHERE id = :i"), {{"i", second}});
             return QStringList{};
         }},
        {"payments two cents off", [&](Database& db) {
             db.exec(QStringLiteral("UPDATE imokos SET suma = 40.02 WHERE id = :i"), {{"i", second}});
             return QStringList{QStringLiteral("Užsakymas %1 (Nr. U-1): įmokų suma 100.02, o užsakymo suma 100.00.").arg(o)};
         }},
        {"number logged twice", [&](Database& db) {
             // The same number 2 under another series still counts as a duplicate: numbers are
             // compared alone, and both log texts are listed.
             db.exec(QStringLiteral("INSERT INTO pvm_logas (saskaita, suma) VALUES ('CD 000002', 5)"));
             return QStringList{QStringLiteral("Sąskaitos numeris 2 PVM sąskaitų žurnale įrašytas 2 kartus: „AB 000002“, „CD 000002“.")};
         }},
        {"number on payments under two series", [&](Database& db) {
             // Invoice 1 now appears on payments under both AB and CD.
             db.exec(QStringLiteral("UPDATE imokos SET serija = 'CD' WHERE id = :i"), {{"i", second}});
             return QStringList{QStringLiteral("Sąskaitos numeris 1 įmokose naudojamas su keliomis serijomis: AB, CD.")};
         }},
        {"gap before the counter", [&](Database& db) {
             // With the counter at 7 and 3 the highest number used, numbers 4 to 6 are unused.
             db.exec(QStringLiteral("UPDATE db_info SET sask_nr = 7"));
             return QStringList{QStringLiteral("Sąskaitų numeracijoje tarpas: numeriai 4–6 nepanaudoti.")};
         }},
        {"gap inside the numbers", [&](Database& db) {
             // Numbers 1 and 3 remain, so 2 is a gap, and a single number is printed on its own
             // rather than as a range.
             db.exec(QStringLiteral("DELETE FROM pvm_logas WHERE saskaita = 'AB 000002'"));
             return QStringList{QStringLiteral("Sąskaitų numeracijoje tarpas: numeriai 2 nepanaudoti.")};
         }},
        {"number at or above the counter", [&](Database& db) {
             // A used number equal to the counter's 4 gives only this finding, not a gap.
             db.exec(QStringLiteral("INSERT INTO pvm_logas (saskaita, suma) VALUES ('AB 000004', 5)"));
             return QStringList{QStringLiteral("Sąskaitos numeris 4 jau panaudotas, o sąskaitų skaitiklis rodo kitą laisvą numerį 4.")};
         }},
        {"detail without its order", [&](Database& db) {
             // No order 999999 exists here. The finding names the orphan's id and the missing
             // parent, as in the three cases after it.
             const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO udetale (uid, parodymu_sk) VALUES (999999, 0)"));
             return QStringList{QStringLiteral("Detalė %1 be užsakymo (užsakymas 999999 nerastas).").arg(id)};
         }},
        {"date without its detail", [&](Database& db) {
             const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO udatos (did, data) VALUES (888888, :t)"), {{"t", QDate(2026, 5, 1)}});
             return QStringList{QStringLiteral("Data %1 be detalės (detalė 888888 nerasta).").arg(id)};
         }},
        {"broadcast day without its detail", [&](Database& db) {
             const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO transl_datos (did, data) VALUES (777777, :t)"), {{"t", QDate(2026, 5, 1)}});
             return QStringList{QStringLiteral("Transliacijos data %1 be detalės (detalė 777777 nerasta).").arg(id)};
         }},
        {"payment without its order", [&](Database& db) {
             const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO imokos (uid, suma) VALUES (666666, 5)"));
             return QStringList{QStringLiteral("Įmoka %1 be užsakymo (užsakymas 666666 nerastas).").arg(id)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transaction tx(db()); // each case planted alone, then rolled back
        const QStringList expected = c.plant(db());
        EXPECT_EQ(IntegrityCheck::run(db()), expected);
    }
}

} // namespace

} // namespace qav::test
