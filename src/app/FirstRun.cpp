#include "app/FirstRun.h"
#include "app/Passwords.h"
#include "data/Database.h"
#include "data/Dataset.h"

namespace qav {

bool ensureFirstAdministrator(Database& db, Dataset& employees)
{
    if (db.query(QStringLiteral("SELECT id FROM darbuotojai "))->rowCount() > 0)
        return false;
    if (!employees.isOpen())
        employees.open();
    employees.insert();
    employees.setValue(QStringLiteral("loginas"), QStringLiteral("Administratorius"));
    employees.setValue(QStringLiteral("slaptazodis"), Passwords::hash(Passwords::firstAdminPassword()));
    employees.setValue(QStringLiteral("lygis"), 3);
    employees.setValue(QStringLiteral("vardas"), QStringLiteral("Admin"));
    employees.setValue(QStringLiteral("pavarde"), QStringLiteral("Administratorius"));
    employees.setValue(QStringLiteral("aktyvus"), 1);
    employees.post();
    return true;
}

} // namespace qav
