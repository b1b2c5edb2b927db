/*
 * Seeds the database behind every order window test and exposes the ids of what it inserted,
 * together with small SQL helpers for inserting and reading rows. SetUp moves the base test's
 * database into a fresh data module, writes the fixed world, and resets the current user to the
 * seeded employee. Only when logic is requested does it also build the order rules, recording
 * seams and both window logics on that module. The seams write into `calls` and answer from
 * `chooseClient`, `newClientId` and `documentCount`, which tests set before acting. TearDown frees
 * everything before the base fixture closes the database.
 */
#pragma once
// A small order world for the order and detail windows: an outlet with a contract valid
// through 2024 (a tariff row of each type, two classified rubrics, one with sub-rubrics,
// two widths), an outlet whose contract ended in 2023, two clients, a partner, and an
// order of the first client dated Wednesday 2024-05-08. The order rules, the window logic
// and recording seams run on a data module of their own.
#include "common/ScriptedDialogs.h"
#include "common/TestDb.h"
#include "data/CurrentUser.h"
#include "data/TDM.h"
#include "orders/DetailWindowLogic.h"
#include "orders/OrderRules.h"
#include "orders/OrderSeams.h"
#include "orders/OrderWindowLogic.h"
#include <QDateTime>
#include <memory>

namespace qav::test::owfx {

// Builds a day in May 2024, the month around which the seeded order and contract dates are set.
inline QDate may(int day) { return QDate(2024, 5, day); }

class WindowFixture : public DbTest {
protected:
    // withLogic=false leaves the order rules and the logic to the test (the windows own theirs).
    explicit WindowFixture(bool withLogic = true) : m_withLogic(withLogic) {}

    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        dm = std::make_unique<TDM>();
        // The base fixture's database is moved into the data module, so `db()` reaches it only
        // through `dm` from here on.
        dm->setDatabase(std::move(m_db));
        // Overwrites the single settings row with fixed numbering and a 14 in the `terminas`
        // column.
        db().exec(QStringLiteral("update db_info set i1=0, i2=21, i3=0, serija='SER', uzsak_num_tipas=0, terminas=14"));
        userId = insert("darbuotojai", {{"vardas", "Jonas"}, {"pavarde", "Jonaitis"}, {"serija", "AG"}, {"lygis", 2}, {"aktyvus", 1}});
        mediaId = insert("skelbikai", {{"pavadinimas", "Laikraštis"}, {"numeris", 7}});
        oldMediaId = insert("skelbikai", {{"pavadinimas", "Senas leidinys"}, {"numeris", 1}});
        contractId = contract(mediaId, QDate(2024, 1, 1), QDate(2024, 12, 31));
        const qint64 oldContract = contract(oldMediaId, QDate(2023, 1, 1), QDate(2023, 12, 31));

        const qint64 sale = insert("skyriai", {{"Pavadinimas", "Parduoda"}, {"sktipas", 0}});
        const qint64 jobs = insert("skyriai", {{"Pavadinimas", "Darbas"}, {"sktipas", 0}});
        // The two classified tariffs differ only in `zodis_simbolis` and `yra_detaliu`, and only
        // the second is given sub-rubric rows below.
        saleTariff = insert("skikainiai", {{"iid", contractId}, {"paslid", sale}, {"zodis_simbolis", 1}, {"zskiekis", 10},
                                           {"kaina", 2.0}, {"papildomai", 0.2}, {"kainas", 3.0}, {"papildomais", 0.3}, {"yra_detaliu", 0}});
        jobsTariff = insert("skikainiai", {{"iid", contractId}, {"paslid", jobs}, {"zodis_simbolis", 0}, {"zskiekis", 10},
                                           {"kaina", 2.0}, {"papildomai", 0.2}, {"kainas", 3.0}, {"papildomais", 0.3}, {"yra_detaliu", 1}});
        // Rows on the expired contract give tests a tariff and a width that the current contract
        // does not list.
        insert("skikainiai", {{"iid", oldContract}, {"paslid", sale}, {"zodis_simbolis", 0}, {"kaina", 1.0}, {"yra_detaliu", 0}});
        subDrivers = insert("skikainiai_skirstymas", {{"skiid", jobsTariff}, {"smulkiau", "Vairuotojai"}});
        subCooks = insert("skikainiai_skirstymas", {{"skiid", jobsTariff}, {"smulkiau", "Virėjai"}});
        const qint64 r1 = insert("skyriai_reklama", {{"pavadinimas", "Reklama"}});
        advertisingTariff = insert("reikainiai", {{"iid", contractId}, {"paslid", r1}, {"kaina", 1.5}});
        insert("reikainiai", {{"iid", oldContract}, {"paslid", r1}, {"kaina", 1.0}});
        const qint64 r2 = insert("skyriai_te_reklama", {{"pavadinimas", "Moduliai"}});
        textTariff = insert("teikainiai", {{"iid", contractId}, {"paslid", r2}, {"kaina", 30}, {"cmkiekis", 10}, {"papildomai", 2}});
        const qint64 r3 = insert("skyriai_kita", {{"pavadinimas", "Dizainas"}});
        serviceTariff = insert("kita_ikainiai", {{"iid", contractId}, {"paslid", r3}, {"kaina", 10}, {"kainas", 15},
                                                 {"nuolaida_skaiciuojam", "Ne"}});
        insert("ikainiai_plociai", {{"pid", contractId}, {"plotis", 9.5}});
        insert("ikainiai_plociai", {{"pid", contractId}, {"plotis", 4.5}});
        insert("ikainiai_plociai", {{"pid", oldContract}, {"plotis", 3.0}});

        clientId = insert("klientai", {{"pavadinimas", "UAB Klientas"}, {"kodas", "123456"}, {"papildoma_nuolaida", 2.5},
                                       {"nuolaida", 5}, {"spec_kaina", 1}, {"tipas", 0}, {"tarpininkas", 0}, {"aktyvus", 1}});
        client2Id = insert("klientai", {{"pavadinimas", "UAB Kitas klientas"}, {"kodas", "654321"}, {"tipas", 0},
                                        {"tarpininkas", 0}, {"aktyvus", 1}});
        quoteClientId = insert("klientai", {{"pavadinimas", "O'Brien ir partneriai"}, {"kodas", "777"}, {"nuolaida", 3},
                                            {"spec_kaina", 0}, {"tipas", 1}, {"tarpininkas", 0}, {"aktyvus", 1}});
        partnerId = insert("klientai", {{"pavadinimas", "UAB Klientas partneris"}, {"kodas", "999"}, {"tarpininkas", 1}, {"aktyvus", 1}});
        orderId = insert("uzsakymas", {{"numeris", "U1"}, {"klientasid", clientId}, {"darbuotojasid", userId},
                                       {"registratoriusid", userId}, {"data", QDateTime(may(8), QTime(0, 0))}, {"statusas", 0},
                                       {"busena", 0}, {"suma", 0}, {"nuolaidaLT", 0}, {"suma_total", 0}, {"partnerisid", 0},
                                       {"sask_tarp_klientui", 0}, {"barteris", 0}, {"locked", 0}, {"Sumoketa", 0},
                                       {"saskaita_isspausdinta", 0}, {"spec_kaina", 0}, {"nuolaida_siuloma", 7}});

        // Clears any user state left by another test before filling in the seeded employee.
        CurrentUser() = CurrentUserInfo{};
        CurrentUser().userId = int(userId);
        CurrentUser().accessLevel = 2;
        CurrentUser().defaultMediaId = int(mediaId);
        // Without logic, the test must build its own rules from `dm` and `dialogs`.
        if (!m_withLogic)
            return;
        rules = std::make_unique<OrderRules>(*dm, dialogs);
        // Rules are attached before the settings table is opened and before the logic objects take
        // them by reference.
        rules->attach();
        dm->InfoTB.open();
        record(seams);
        orderLogic = std::make_unique<OrderWindowLogic>(*rules, seams);
        detailLogic = std::make_unique<DetailWindowLogic>(*rules, seams);
    }

    // Seams that record their calls and answer from the fixture's fields.
    void record(OrderSeams& seams)
    {
        seams.selectClient = [this](const QList<OrderSeams::ClientRow>& rows) -> std::optional<int> {
            offered = rows;
            return chooseClient;
        };
        seams.newClientCard = [this](const QString& name) -> qint64 {
            calls << QStringLiteral("new client: ") + name;
            return newClientId;
        };
        seams.openClientCard = [this](qint64 id) { calls << QStringLiteral("card %1").arg(id); };
        seams.openMediaList = [this] { calls << QStringLiteral("media list"); };
        seams.attachedDocuments = [this](int kind, qint64 id) -> std::optional<int> {
            calls << QStringLiteral("documents %1/%2").arg(kind).arg(id);
            return documentCount;
        };
        seams.issueClientInvoice = [this] { calls << QStringLiteral("invoice"); };
        seams.printOrder = [this] { calls << QStringLiteral("print order"); };
        seams.printMediaOrders = [this] { calls << QStringLiteral("print media"); };
    }

    void TearDown() override
    {
        // Released in reverse order of construction, because the logic objects hold the rules and
        // the rules hold the data module.
        detailLogic.reset();
        orderLogic.reset();
        rules.reset();
        dm.reset();
        // Resets the global user so later tests start from the default.
        CurrentUser() = CurrentUserInfo{};
        DbTest::TearDown();
    }

    Database& db() { return dm->db(); }

    // Builds an INSERT with one named placeholder per column and binds the values, so only table
    // and column names are spliced into the SQL text. It returns the id of the new row.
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

    // Every contract gets the same commission columns (15, 10, 12) and the same `renuoltipas`, so
    // tests that depend on them work with any contract made here.
    qint64 contract(qint64 media, const QDate& from, const QDate& to)
    {
        return insert("sutartis", {{"mid", media}, {"sutartis", "S"}, {"nuo", QDateTime(from, QTime(0, 0))},
                                   {"iki", QDateTime(to, QTime(0, 0))}, {"irem_sk", 0}, {"irem_baze", 0}, {"irem_pap", 0},
                                   {"komisas1", 15}, {"komisas2", 10}, {"komisas3", 12}, {"renuoltipas", 2}});
    }

    // Adds a detail of `type` to the fixture's order with zero amounts and tax 21, plus one date
    // row priced 0 for each given day. `parodymu_sk` is set to the number of days, e.g. three
    // dates give 3.
    qint64 detail(int type, qint64 media, const QList<QDate>& days = {}, const QString& vieta = QStringLiteral("D"))
    {
        const qint64 d = insert("udetale", {{"uid", orderId}, {"vieta", vieta}, {"detales_tipas", type}, {"skelbikasid", media},
                                            {"skyrius", 0}, {"skyrius2", 0}, {"suma", 0}, {"nuolaidaLT", 0}, {"komisas", 0},
                                            {"mokesciai", 21}, {"parodymu_sk", int(days.size())}, {"zsk", 0}, {"simboliai", 0},
                                            {"iremintas", 0}, {"iremintasdarbo", 0}, {"iremintasjuodai", 0}});
        for (const QDate& day : days)
            insert("udatos", {{"did", d}, {"data", QDateTime(day, QTime(0, 0))}, {"kaina", 0}});
        return d;
    }

    // Opens the order as the order window has it, with the detail current.
    void open(qint64 detailId = 0)
    {
        rules->ReloadOrder(orderId);
        if (detailId) {
            ASSERT_TRUE(dm->UdetaleTB.locate(QStringLiteral("id"), detailId));
        }
    }

    QVariant scalar(const QString& sql, const Params& p = {}) { return db().scalar(sql, p); }
    QVariant orderValue(const char* column)
    {
        // `column` is spliced into the SQL, so it must be a literal column name.
        return scalar(QStringLiteral("select %1 from uzsakymas where id=:id").arg(QLatin1String(column)), {{"id", orderId}});
    }
    QVariant detailValue(qint64 id, const char* column)
    {
        return scalar(QStringLiteral("select %1 from udetale where id=:id").arg(QLatin1String(column)), {{"id", id}});
    }
    // `table` and `where` are spliced into the SQL text, while `p` binds only the placeholders in
    // `where`. The default condition counts every row.
    int count(const QString& table, const QString& where = QStringLiteral("1=1"), const Params& p = {})
    {
        return scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where), p).toInt();
    }
    QList<QDate> datesOf(qint64 detailId)
    {
        // Sorted by date, so the list comes back ascending whatever order the days were stored in.
        auto rows = db().query(QStringLiteral("select data from udatos where did=:d order by data"), {{"d", detailId}});
        QList<QDate> out;
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->value(r, 0).toDateTime().date();
        return out;
    }

    bool m_withLogic = true;
    std::unique_ptr<TDM> dm;
    ScriptedDialogs dialogs;
    // Left null when logic is not requested.
    std::unique_ptr<OrderRules> rules;
    OrderSeams seams;
    std::unique_ptr<OrderWindowLogic> orderLogic;
    std::unique_ptr<DetailWindowLogic> detailLogic;

    // what the seams saw and answer
    QStringList calls;
    QList<OrderSeams::ClientRow> offered;
    std::optional<int> chooseClient;
    qint64 newClientId = 0;
    std::optional<int> documentCount;

    // Ids of the seeded rows, set in SetUp. They stay 0 when the test is skipped.
    qint64 userId = 0, mediaId = 0, oldMediaId = 0, contractId = 0, clientId = 0, client2Id = 0, quoteClientId = 0,
           partnerId = 0, orderId = 0;
    qint64 saleTariff = 0, jobsTariff = 0, advertisingTariff = 0, textTariff = 0, serviceTariff = 0, subDrivers = 0, subCooks = 0;
};

} // namespace qav::test::owfx
