#include "app/LockPassword.h"
#include "app/Passwords.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Error.h"

namespace qav::LockPassword {

namespace {

// The new password and its repetition, as both password changes take them.
bool newPasswordAccepted(const QString& newPassword, const QString& repeated, Dialogs& dialogs)
{
    if (newPassword.trimmed().isEmpty() || repeated.trimmed().isEmpty()) {
        dialogs.error(QStringLiteral("Naują slaptažodį būtina nurodyti!"));
        return false;
    }
    if (newPassword != repeated) {
        dialogs.error(QStringLiteral("Neteisingai pakartotas naujas slaptažodis"));
        return false;
    }
    return true;
}

} // namespace

bool check(Database& db, const QString& typed)
{
    auto rows = db.query(QStringLiteral("select id, lock_passwd from db_info order by id"));
    if (rows->rowCount() == 0)
        return false;
    const QString stored = rows->value(0, 1).toString();
    if (!Passwords::matches(stored, typed))
        return false;
    if (!stored.isEmpty() && !Passwords::isHash(stored)) {
        // Replace only the value we compared with; a concurrent change wins.
        db.exec(QStringLiteral("update db_info set lock_passwd=:h where id=:id and lock_passwd=:old"),
                {{QStringLiteral("h"), Passwords::hash(typed)},
                 {QStringLiteral("id"), rows->value(0, 0)},
                 {QStringLiteral("old"), stored}});
    }
    return true;
}

bool change(Dataset& info, const QString& oldPassword, const QString& newPassword, const QString& repeated,
            Dialogs& dialogs)
{
    if (!info.database())
        throw DbError(QStringLiteral("Nėra ryšio su duomenų baze: slaptažodis nepakeistas."));
    Database& db = *info.database();
    // The row the window shows; the hash itself is read only now, never kept in `info`.
    const QVariant id = info.isOpen() && !info.isEmpty() ? info.value(QStringLiteral("id"))
                                                         : db.scalar(QStringLiteral("select min(id) from db_info"));
    const QVariant storedValue = db.scalar(QStringLiteral("select lock_passwd from db_info where id=:id"),
                                           {{QStringLiteral("id"), id}});
    const QString stored = storedValue.isNull() ? QString() : storedValue.toString(); // empty when never set
    if (!Passwords::isMaster(db, oldPassword) && !Passwords::matches(stored, oldPassword)) {
        dialogs.error(QStringLiteral("Neteisingai įvestas senas slaptažodis..."));
        return false;
    }
    if (!newPasswordAccepted(newPassword, repeated, dialogs))
        return false;
    // as typed, blanks kept; a failure is the caller's error handler's to report, not
    // announced as a change
    if (db.exec(QStringLiteral("update db_info set lock_passwd=:h where id=:id"),
                {{QStringLiteral("h"), Passwords::hash(repeated)}, {QStringLiteral("id"), id}})
        == 0)
        throw DbError(QStringLiteral("Duomenų bazėje nėra parametrų įrašo: slaptažodis nepakeistas."));
    dialogs.info(QStringLiteral("Slaptažodis pakeistas."));
    return true;
}

bool changeMaster(Database& db, int accessLevel, const QString& oldPassword, const QString& newPassword,
                  const QString& repeated, Dialogs& dialogs)
{
    if (accessLevel < 3) {
        dialogs.error(masterRightsText());
        return false;
    }
    if (!Passwords::isMaster(db, oldPassword)) {
        dialogs.error(QStringLiteral("Neteisingai įvestas senas slaptažodis..."));
        return false;
    }
    if (!newPasswordAccepted(newPassword, repeated, dialogs))
        return false;
    // a failure is the caller's error handler's to report, not announced as a change
    if (db.exec(QStringLiteral("UPDATE db_info SET master_passwd=:h"), {{QStringLiteral("h"), Passwords::hash(repeated)}}) == 0)
        throw DbError(QStringLiteral("Duomenų bazėje nėra parametrų įrašo: slaptažodis nepakeistas."));
    dialogs.info(QStringLiteral("Slaptažodis pakeistas."));
    return true;
}

QString masterRightsText()
{
    return QStringLiteral("Pagrindinį slaptažodį keisti gali tik administratorius.");
}

} // namespace qav::LockPassword
