/*
 * Test fixture for the orders list. On top of the order fixture it adds more people and a lock
 * password, builds an OrdersList on the shared data module, and offers helpers that insert orders,
 * run a search and read back the numbers the search dataset shows. SetUp must run before add or
 * searchFor, and TearDown drops the list before the base fixture is torn down.
 */
#pragma once
#include "app/LockPassword.h"
#include "app/Passwords.h"
#include "orders/OrderFixture.h"
#include "orders/OrdersList.h"
#include <QDate>
#include <QDateTime>

namespace qav::test::listfx {

// The order fixture's people plus a second client (code 999), a partner, a third
// employee who brought the second client, and a list on the data module with the real
// lock password check (password "raktas").
class ListFixture : public orderfx::OrderFixture {
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        // When the base setup skipped the test, this returns at once, so nothing is inserted and
        // list stays null.
        if (IsSkipped())
            return;
        bringerId = insert("darbuotojai", {{"vardas", "Petras"}, {"pavarde", "Petraitis"}, {"lygis", 3}, {"aktyvus", 1}});
        client2Id = insert("klientai", {{"pavadinimas", "AB Šilas"}, {"kodas", "999"}, {"tarpininkas", 0}, {"aktyvus", 1},
                                        {"priklausoid", bringerId}});
        partnerId = insert("klientai", {{"pavadinimas", "Agentūra Ąžuolas"}, {"kodas", "555"}, {"tarpininkas", 1}, {"aktyvus", 1}});
        // Only the hash of the password is stored; the hook below checks typed text against it
        // through LockPassword.
        db().exec(QStringLiteral("update db_info set lock_passwd=:h"), {{"h", Passwords::hash(QStringLiteral("raktas"))}});
        list = std::make_unique<OrdersList>(*dm, dialogs, rules.get());
        list->hooks.checkLockPassword = [this](const QString& t) { return LockPassword::check(db(), t); };
    }

    void TearDown() override
    {
        // The list was built on the fixture's dm and dialogs, so it is destroyed before they are.
        list.reset();
        OrderFixture::TearDown();
    }

    struct Row {
        QString numeris = QStringLiteral("U");
        qint64 client = 0;
        QDate date{2025, 1, 10};
        int statusas = 0, busena = 0, sumoketa = 0, printed = 0, barteris = 0, locked = 0;
        qint64 registrar = 0, responsible = 0, partner = 0;
        QString kvitas, pastabos;
        QVariant saskaita;
        double suma = 100, nuolaidaLT = 10;
    };
    // Inserts one order from a Row; a zero client, registrar or responsible falls back to the
    // fixture's clientId or userId, and suma_total is suma minus nuolaidaLT, 90 with the defaults.
    qint64 add(const Row& r)
    {
        return insert("uzsakymas", {{"numeris", r.numeris}, {"klientasid", r.client ? r.client : clientId},
                                    {"darbuotojasid", r.responsible ? r.responsible : userId},
                                    {"registratoriusid", r.registrar ? r.registrar : userId},
                                    {"data", QDateTime(r.date, QTime(0, 0))}, {"statusas", r.statusas}, {"busena", r.busena},
                                    {"suma", r.suma}, {"nuolaidaLT", r.nuolaidaLT}, {"suma_total", r.suma - r.nuolaidaLT},
                                    {"partnerisid", r.partner}, {"sask_tarp_klientui", 0}, {"barteris", r.barteris},
                                    {"locked", r.locked}, {"Sumoketa", r.sumoketa}, {"saskaita_isspausdinta", r.printed},
                                    {"spec_kaina", 0}, {"kvitas", r.kvitas}, {"pastabos", r.pastabos}, {"saskaita", r.saskaita}});
    }

    // The numbers (numeris) the list shows, in its order.
    QStringList shown()
    {
        QStringList out;
        Dataset& o = dm->PaieskaTB;
        // A closed search dataset yields the single entry <closed>, so a test can tell it from an
        // empty result.
        if (!o.isOpen())
            return {QStringLiteral("<closed>")};
        const int c = o.columnIndex(QStringLiteral("numeris"));
        for (int r = 0; r < o.recordCount(); ++r)
            out << o.valueAt(r, c).toString();
        return out;
    }

    QStringList searchFor(const OrderListCriteria& c)
    {
        // Messages from earlier steps are cleared, so the dialogs of each search can be checked on
        // their own.
        list->criteria = c;
        dialogs.clear();
        list->search();
        return shown();
    }

    QVariant column(qint64 id, const char* col)
    {
        return db().scalar(QStringLiteral("select %1 from uzsakymas where id=:id").arg(QLatin1String(col)), {{"id", id}});
    }

    qint64 bringerId = 0, client2Id = 0, partnerId = 0;
    std::unique_ptr<OrdersList> list;
};

} // namespace qav::test::listfx
