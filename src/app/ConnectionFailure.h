#pragma once
#include "data/ConnectionString.h"
#include <QString>
#include <exception>

namespace qav {

// Why a connection could not be used, said in Lithuanian for the user, with the
// driver's own text kept apart as a detail to expand.
struct ConnectionFailure {
    enum class Kind {
        BadText,          // the stored connection text cannot be read
        MissingFile,      // the SQLite file (or its folder) does not exist
        NotADatabase,     // the file is not an SQLite database
        CannotOpenFile,   // the file or its folder cannot be opened or written
        PasswordNeeded,   // the server asks for a password none was given for
        WrongPassword,    // the server refused the user name or password
        NoSuchDatabase,   // the server has no database of that name
        ServerUnreachable,// the server did not answer
        Encryption,       // the encrypted connection (SSL) was refused: mode, certificate or server
        TooNew,           // the database was made by a newer program
        Other,
    };
    Kind kind = Kind::Other;
    QString sentence; // what happened and what to do
    QString detail;   // the driver's text; empty when there is nothing more to say

    // The text shown when the detail cannot be expanded (a plain message, a terminal).
    QString fullText() const;
    // A password typed anew may help.
    bool askPassword() const { return kind == Kind::PasswordNeeded || kind == Kind::WrongPassword; }

    // Classifies a failure of StartUp::open (or of Database::open) for this connection.
    static ConnectionFailure describe(const std::exception& e, const QString& connectionText);
};

} // namespace qav
