/*
 * Provides a gtest fixture with its own TDM data module on the test database, two active employees
 * at levels 3 and 2 sharing one password hash, series "SER" in db_info, and CurrentUser logged in
 * as the level-3 employee. SetUp hands the base fixture's connection to the data module, so db()
 * and the helpers work only after SetUp and reach the database through dm. TearDown destroys the
 * data module and clears CurrentUser before the base teardown. The insert helper turns a
 * column/value list into a parameterised INSERT and returns the new id, and client and order build
 * on it with fixed default columns.
 */
#pragma once
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "data/TDM.h"
#include <QDate>
#include <QDateTime>
#include <memory>

namespace qav::test::people {

// The administrator Ona (the logged-in user, level 3) and the employee Petras (level 2),
// both with the same pre-hashed password "slaptas"; db_info series "SER". A data module
// of its own on the test's database.
class PeopleFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // When the base fixture skipped the test, nothing is built and m_db is left untouched.
        if (IsSkipped())
            return;
        dm = std::make_unique<TDM>();
        // m_db is moved into the data module, so from here on the base fixture no longer holds the
        // connection.
        dm->setDatabase(std::move(m_db));
        adminId = insert("darbuotojai", {{"vardas", "Ona"}, {"pavarde", "Onaitė"}, {"loginas", "ona"},
                                         {"slaptazodis", knownHash()}, {"serija", "ON"}, {"lygis", 3}, {"aktyvus", 1}});
        userId = insert("darbuotojai", {{"vardas", "Petras"}, {"pavarde", "Petraitis"}, {"loginas", "petras"},
                                        {"slaptazodis", knownHash()}, {"serija", "PT"}, {"lygis", 2}, {"aktyvus", 1}});
        db().exec(QStringLiteral("update db_info set serija='SER'"));
        // CurrentUser is global, so it is reset to defaults before being filled, and nothing from
        // an earlier test carries over.
        CurrentUser() = CurrentUserInfo{};
        CurrentUser().userId = int(adminId);
        CurrentUser().accessLevel = 3;
        CurrentUser().invoiceSeries = QStringLiteral("ON");
    }

    void TearDown() override
    {
        // The data module is destroyed before the base teardown runs.
        dm.reset();
        CurrentUser() = CurrentUserInfo{};
        DbTest::TearDown();
    }

    // One Argon2id hash of "slaptas" for the whole run (hashing takes about 0.1 s).
    static QString knownHash();

    Database& db() { return dm->db(); }

    // Each key becomes a column and a ":key" parameter. For example, {{"a", 1}, {"b", 2}} on table
    // t gives "INSERT INTO t (a,b) VALUES (:a,:b)" with a=1 and b=2.
    qint64 insert(const char* table, const std::initializer_list<std::pair<const char*, QVariant>>& values)
    {
        QStringList cols, marks;
        Params p;
        for (const auto& [k, v] : values) {
            cols << QString::fromLatin1(k);
            marks << QStringLiteral(":") + QString::fromLatin1(k);
            p.insert(QString::fromLatin1(k), v);
        }
        return db().insertReturningId(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table), cols.join(u','), marks.join(u',')), p);
    }

    // The client is active, not VIP, at a fixed address and owned by the administrator. partner
    // fills tarpininkas and defaults to 0.
    qint64 client(const QString& name, const QString& code, int partner = 0, int tipas = 1)
    {
        return insert("klientai", {{"pavadinimas", name}, {"kodas", code}, {"adresas", "Gatvė 1"}, {"tipas", tipas},
                                   {"tarpininkas", partner}, {"aktyvus", 1}, {"vip", 0}, {"priklausoid", adminId}});
    }

    // Each order gets number "U1" and status 0, with the administrator as both employee and
    // registrar.
    qint64 order(qint64 clientId, qint64 partnerId = 0)
    {
        return insert("uzsakymas", {{"numeris", "U1"}, {"klientasid", clientId}, {"partnerisid", partnerId},
                                    {"darbuotojasid", adminId}, {"registratoriusid", adminId}, {"statusas", 0}});
    }

    QVariant scalar(const QString& sql, const Params& p = {}) { return db().scalar(sql, p); }

    std::unique_ptr<TDM> dm;
    ScriptedDialogs dialogs;
    qint64 adminId = 0;
    qint64 userId = 0;
};

} // namespace qav::test::people
