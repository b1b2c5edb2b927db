/*
 * Builds a database fixture for order tests. After the base DbTest setup it hands the connection
 * to a TDM data module and seeds two employees, two outlets, one client and the db_info settings.
 * It then resets the global CurrentUser to the agency employee and attaches OrderRules with
 * scripted dialogs. The insert helpers all go through dm's database, so they work only after SetUp
 * has built dm. Tests drive dm's datasets and rules, then read results back with scalar and count.
 */
#pragma once
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "data/TDM.h"
#include "orders/OrderRules.h"
#include <QDate>
#include <QDateTime>
#include <memory>

namespace qav::test::orderfx {

// One agency employee (the user, series "AG") and a manager (series "MG"), two outlets,
// one client, VAT 21 %, numbering mode 0. The order rules are attached to a data module
// of their own on the test's database.
class OrderFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skipped base setup leaves dm null, and returning here keeps the steps below from
        // running without a database.
        if (IsSkipped())
            return;
        dm = std::make_unique<TDM>();
        // From here on db() reaches the connection through dm, so each insert below needs dm to
        // exist first.
        dm->setDatabase(std::move(m_db));
        userId = insert("darbuotojai", {{"vardas", "Jonas"}, {"pavarde", "Jonaitis"}, {"serija", "AG"}, {"lygis", 2}, {"aktyvus", 1}});
        managerId = insert("darbuotojai", {{"vardas", "Ona"}, {"pavarde", "Onaitė"}, {"serija", "MG"}, {"lygis", 1}, {"aktyvus", 1}});
        // The outlets start with numeris 7 and 1, and the media order numbering in the step tests
        // counts on these values.
        mediaId = insert("skelbikai", {{"pavadinimas", "Laikraštis"}, {"numeris", 7}});
        media2Id = insert("skelbikai", {{"pavadinimas", "Radijas"}, {"numeris", 1}});
        clientId = insert("klientai", {{"pavadinimas", "UAB Klientas"}, {"kodas", "123456"}, {"papildoma_nuolaida", 2.5},
                                       {"kterminas", 0}, {"sutartis_yra", 0}, {"tarpininkas", 0}, {"aktyvus", 1}});
        // db_info holds a single settings row. Tests change i1, i2, i3, uzsak_num_tipas and
        // uzsak_nr per case and then refresh InfoTB so the rules read the new values.
        db().exec(QStringLiteral("update db_info set i1=1, i2=21, i3=0, serija='SER', uzsak_num_tipas=0, terminas=14"));
        // CurrentUser is global, so it is reset as a whole before it is filled, and nothing from
        // an earlier test carries over.
        CurrentUser() = CurrentUserInfo{};
        CurrentUser().userId = int(userId);
        CurrentUser().accessLevel = 2;
        CurrentUser().invoiceSeries = QStringLiteral("AG");
        CurrentUser().defaultMediaId = int(mediaId);
        rules = std::make_unique<OrderRules>(*dm, dialogs);
        rules->attach();
        dm->InfoTB.open();
    }

    void TearDown() override
    {
        // rules is released first because it was built on *dm.
        rules.reset();
        dm.reset();
        DbTest::TearDown();
    }

    Database& db() { return dm->db(); }

    // Column names come from the keys and are spliced into the SQL text; only the values are
    // bound, as :name parameters. Returns the id of the new row.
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

    // A saved order of the client with the given amounts; numbered "U1".
    qint64 order(double suma = 0, double nuolaidaLT = 0, double sumaTotal = 0)
    {
        // Each call adds a new row. Every row gets numeris "U1", so several orders have distinct
        // ids but the same number.
        return insert("uzsakymas", {{"numeris", "U1"}, {"klientasid", clientId}, {"darbuotojasid", userId},
                                    {"registratoriusid", userId}, {"data", QDateTime(QDate(2025, 1, 10), QTime(0, 0))},
                                    {"statusas", 0}, {"busena", 0}, {"suma", suma}, {"nuolaidaLT", nuolaidaLT},
                                    {"suma_total", sumaTotal}, {"partnerisid", 0}, {"sask_tarp_klientui", 0}, {"barteris", 0},
                                    {"locked", 0}, {"Sumoketa", 0}, {"saskaita_isspausdinta", 0}, {"spec_kaina", 0}});
    }

    qint64 detail(qint64 orderId, const QString& vieta, int type = 0, qint64 media = 0)
    {
        // A media id of 0 selects the fixture's first outlet, and mokesciai is always 21.
        return insert("udetale", {{"uid", orderId}, {"vieta", vieta}, {"detales_tipas", type},
                                  {"skelbikasid", media ? media : mediaId}, {"suma", 0}, {"nuolaidaLT", 0}, {"komisas", 0},
                                  {"mokesciai", 21}, {"parodymu_sk", 0}, {"zsk", 0}});
    }

    qint64 date(qint64 detailId, const QDate& d, double kaina = 0, double nuolaidap = 0)
    {
        return insert("udatos", {{"did", detailId}, {"data", QDateTime(d, QTime(0, 0))}, {"kaina", kaina}, {"nuolaidap", nuolaidap}});
    }

    QVariant scalar(const QString& sql, const Params& p = {}) { return db().scalar(sql, p); }
    int count(const QString& table, const QString& where, const Params& p = {})
    {
        // table and where are spliced into the query text, so any values must go through p.
        return scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where), p).toInt();
    }

    std::unique_ptr<TDM> dm;
    ScriptedDialogs dialogs;
    std::unique_ptr<OrderRules> rules;
    qint64 userId = 0, managerId = 0, mediaId = 0, media2Id = 0, clientId = 0;
};

} // namespace qav::test::orderfx
