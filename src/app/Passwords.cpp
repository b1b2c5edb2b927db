#include "app/Passwords.h"
#include "data/Database.h"
#include "data/PasswordHash.h"
#include "data/Settings.h"

namespace qav::Passwords {

QString hash(const QString& password)
{
    return PasswordHash::hash(password);
}

bool isHash(const QString& stored)
{
    return PasswordHash::isHash(stored);
}

bool matches(const QString& stored, const QString& typed)
{
    return PasswordHash::matches(stored, typed);
}

bool isMaster(Database& db, const QString& typed)
{
    // A database not yet upgraded has no column for it: the default stands until the
    // upgrade at the start of the main window stores its hash.
    if (!db.columnExists(QStringLiteral("db_info"), QStringLiteral("master_passwd")))
        return typed == QLatin1String("tykmo");
    auto rows = db.query(QStringLiteral("SELECT master_passwd FROM db_info ORDER BY id"));
    if (rows->rowCount() == 0 || rows->value(0, 0).isNull())
        return false;
    const QString stored = rows->value(0, 0).toString();
    return isHash(stored) && matches(stored, typed);
}

QString firstAdminPassword()
{
    return Settings::read(QStringLiteral("Security"), QStringLiteral("FirstAdminPassword"), QStringLiteral("quin"));
}

} // namespace qav::Passwords
