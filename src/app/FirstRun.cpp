/*
 * Creates the first administrator when the employees table is empty, then reloads the employees
 * dataset so it shows the new row.
 */
#include "app/FirstRun.h"
#include "app/Passwords.h"
#include "data/Database.h"
#include "data/Dataset.h"

namespace qav {

bool ensureFirstAdministrator(Database& db, Dataset& employees)
{
    // Any existing employee row, active or not, means nothing is inserted and false is returned.
    if (db.query(QStringLiteral("SELECT id FROM darbuotojai "))->rowCount() > 0)
        return false;
    // Written here rather than through the shared list, which never carries hashes.
    db.exec(QStringLiteral("INSERT INTO darbuotojai (loginas, slaptazodis, lygis, vardas, pavarde, aktyvus) "
                           "VALUES (:loginas, :h, 3, :vardas, :pavarde, 1)"),
            {{QStringLiteral("loginas"), QStringLiteral("Administratorius")},
             {QStringLiteral("h"), Passwords::hash(Passwords::firstAdminPassword())},
             {QStringLiteral("vardas"), QStringLiteral("Admin")},
             {QStringLiteral("pavarde"), QStringLiteral("Administratorius")}});
    // Closing an open dataset before opening it again makes it reread the table, now including the
    // new level-3 row.
    if (employees.isOpen())
        employees.close();
    employees.open();
    return true;
}

} // namespace qav
