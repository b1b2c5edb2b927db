#include "app/Login.h"
#include "app/Passwords.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Settings.h"

namespace qav {

namespace {

// A column the user's row may lack or hold empty: the fallback instead.
QString textOr(const Dataset& ds, const QString& column, const QString& fallback)
{
    try {
        return ds.asString(column);
    } catch (const DbError&) {
        return fallback;
    }
}

// Stores the hash in place of a clear password; the login goes on when it cannot.
void replaceClearPassword(Database& db, qint64 id, const QString& password)
{
    try {
        db.exec(QStringLiteral("UPDATE darbuotojai SET slaptazodis=:h WHERE id=:id"),
                {{QStringLiteral("h"), Passwords::hash(password)}, {QStringLiteral("id"), id}});
    } catch (const DbError&) {
    }
}

// An administrator who still logs in with the first-run password is told once (on this
// workstation) to change it.
void remindOfFirstPassword(Dialogs& dialogs, int level, bool master, const QString& password)
{
    const QString group = QStringLiteral("Security"), key = QStringLiteral("FirstAdminReminded");
    if (master || level < 3 || password != Passwords::firstAdminPassword() || Settings::contains(group, key))
        return;
    dialogs.info(Login::firstPasswordReminderText());
    Settings::write(group, key, 1);
}

} // namespace

Login::Result Login::check(Database& db, Dialogs& dialogs, const QString& name, const QString& password)
{
    Result r;
    if (name.trimmed().isEmpty()) {
        dialogs.warning(emptyNameText());
        r.outcome = Outcome::FocusName;
        return r;
    }
    if (password.trimmed().isEmpty()) {
        dialogs.warning(emptyPasswordText());
        r.outcome = Outcome::FocusPassword;
        return r;
    }
    try {
        const bool master = Passwords::isMaster(db, password);
        Dataset users(&db, QStringLiteral("Vadyb_login"));
        // Only what the login needs (an older database may lack the optional columns):
        // no other user's data, and no hash but the ones of this name.
        QStringList columns;
        const QStringList present = db.columnsOf(QStringLiteral("darbuotojai"));
        for (const char* c : {"id", "loginas", "slaptazodis", "vardas", "pavarde", "pareigos", "lygis", "serija"})
            if (present.contains(QLatin1String(c)))
                columns << QLatin1String(c);
        users.setSql(QStringLiteral("SELECT %1 FROM darbuotojai WHERE loginas=:loginas ORDER BY id").arg(columns.join(u',')));
        users.setParam(QStringLiteral("loginas"), name);
        users.open();
        // The first row whose password matches wins; the master password takes the first row.
        bool found = false;
        for (users.first(); !users.eof(); users.next()) {
            if (master) {
                found = true;
                break;
            }
            if (users.isNull(QStringLiteral("slaptazodis")))
                continue;
            const QString stored = users.value(QStringLiteral("slaptazodis")).toString();
            if (Passwords::matches(stored, password)) {
                if (!Passwords::isHash(stored))
                    replaceClearPassword(db, users.asInt64(QStringLiteral("id")), password);
                found = true;
                break;
            }
        }
        if (!found) {
            dialogs.error(wrongCredentialsText());
            r.outcome = Outcome::Refused;
            return r;
        }
        r.user.userId = users.asInteger(QStringLiteral("id"));
        r.user.invoiceSeries = textOr(users, QStringLiteral("serija"), QStringLiteral("JP"));
        r.user.accessLevel = users.asInteger(QStringLiteral("lygis"));
        r.loginas = users.asString(QStringLiteral("loginas"));
        r.user.fullName = users.asString(QStringLiteral("vardas")) + QLatin1Char(' ') + users.asString(QStringLiteral("pavarde"));
        r.user.position = textOr(users, QStringLiteral("pareigos"), QStringLiteral("Vadybininkas "));
        r.outcome = Outcome::LoggedIn;
        remindOfFirstPassword(dialogs, r.user.accessLevel, master, password);
        return r;
    } catch (const DbError&) {
        dialogs.warning(databaseErrorText());
        return Result{Outcome::Failed, {}, {}};
    }
}

Login::Outcome Login::run(Database& db, Dialogs& dialogs, const QString& name, const QString& password, QString* loginas)
{
    Result r = check(db, dialogs, name, password);
    if (r.outcome == Outcome::LoggedIn) {
        CurrentUser() = r.user;
        if (loginas)
            *loginas = r.loginas;
    }
    return r.outcome;
}

} // namespace qav
