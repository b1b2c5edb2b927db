#pragma once
#include "data/CurrentUser.h"
#include <QString>

namespace qav {

class Database;
class Dialogs;

// The login check of the login dialog ("Toliau" or Enter).
class Login {
public:
    enum class Outcome {
        LoggedIn,      // CurrentUser is filled
        FocusName,     // empty user name; the dialog stays, focus to the name
        FocusPassword, // empty password; the dialog stays, focus to the password
        Refused,       // no matching user; the dialog stays
        Failed         // database error; the dialog closes and the program ends
    };

    struct Result {
        Outcome outcome = Outcome::Refused;
        CurrentUserInfo user;
        QString loginas; // kept only by the dialog
    };

    // Checks the typed name and password (untrimmed, as typed) and tells the user why
    // a login is refused. The user is read by a bound login name; the password is
    // verified in the program against the stored hash. A clear password of an older
    // database that matches is replaced by its hash.
    static Result check(Database& db, Dialogs& dialogs, const QString& name, const QString& password);

    // check() and, on success, fills CurrentUser().
    static Outcome run(Database& db, Dialogs& dialogs, const QString& name, const QString& password, QString* loginas = nullptr);

    static QString wrongCredentialsText() { return QStringLiteral("Neteisingas prisijungimo vardas arba slaptažodis."); }
    static QString firstPasswordReminderText()
    {
        return QStringLiteral("Prisijungėte pradiniu administratoriaus slaptažodžiu. Pakeiskite jį kuo greičiau.");
    }
    static QString emptyNameText() { return QStringLiteral("Įrašykite prisijungimo vardą."); }
    static QString emptyPasswordText() { return QStringLiteral("Įrašykite prisijungimo slaptažodį."); }
    static QString databaseErrorText()
    {
        return QStringLiteral("Atnaujinkite programą arba duomenų bazių struktūrą!\r\n       \r\n                  Darbo tęsti negalima...");
    }
};

} // namespace qav
