#pragma once
#include "data/Error.h"
#include <QString>
#include <memory>
#include <optional>

namespace qav {

class Database;
class Dialogs;

// What the connection dialog hands back: the connection text (never with a password)
// and the password typed for this start only.
struct ConnectionRequest {
    QString text;
    QString password;
    // The user chose a new SQLite file in the connection dialog: it may be created. A
    // stored path that does not exist is never created (a shared folder not mounted
    // must not become an empty database).
    bool create = false;
};

// The stored SQLite file (or its folder) does not exist.
class MissingDatabaseError : public DbError {
public:
    using DbError::DbError;
};

// The connection dialog, as the start-up sees it; nullopt when cancelled.
class ConnectionPrompt {
public:
    virtual ~ConnectionPrompt() = default;
    virtual std::optional<ConnectionRequest> ask(const QString& current) = 0;
};

namespace StartUp {

// The embedded database proposed to a newcomer: qav.db in the user's data folder.
QString defaultSqlitePath();
QString defaultConnectionText();

// Opens the connection from "Connection"/"ConnectionStrings", asking for one when it is
// missing or does not open: each failure is told in a Lithuanian sentence (the driver's
// text as its detail), a server that wants only a password gets a password prompt, and
// otherwise the connection dialog opens with the text that failed, as often as the user
// tries. A connection that opens is written back and gets the whole schema when its
// database is empty. Null when the user gave up (the user was told).
std::unique_ptr<Database> openConnection(Dialogs& dialogs, ConnectionPrompt& prompt);

// Parses, opens and (for an empty database) creates the schema; throws DbError
// (ConfigError for an unreadable text, MissingDatabaseError for a missing SQLite file
// that the request may not create, SchemaTooNewError for a newer database).
std::unique_ptr<Database> open(const ConnectionRequest& request);

QString noConnectionText();
// The message for a stored SQLite path that does not exist.
QString missingFileText(const QString& path);
// The password prompt's caption.
QString passwordCaption();
QString cancelledText();
QString cancelledAfterFailureText();

} // namespace StartUp

} // namespace qav
