#pragma once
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
// missing or does not open. A connection that opens is written back and gets the whole
// schema when its database is empty. Null when the program is to end (the user was told).
std::unique_ptr<Database> openConnection(Dialogs& dialogs, ConnectionPrompt& prompt);

// Parses, opens and (for an empty database) creates the schema; throws DbError.
std::unique_ptr<Database> open(const ConnectionRequest& request);

QString noConnectionText();
QString cancelledText();
QString cancelledAfterFailureText();

} // namespace StartUp

} // namespace qav
