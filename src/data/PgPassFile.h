#pragma once
#include "data/ConnectionString.h"
#include <QString>

namespace qav {

// The PostgreSQL client's own password file (~/.pgpass, or $PGPASSFILE): where a
// server password is kept, readable by its owner only, so it never goes into the
// settings store. libpq reads it by itself when a connection gives no password.
class PgPassFile {
public:
    static QString path();
    // The password stored for this server, port, database and user; empty when none.
    static QString lookup(const ConnectionString& cs);
    // Stores (or replaces) the password for exactly this server, port, database and
    // user, and leaves the file with mode 0600. Throws DbError when it cannot write, and
    // (lineBreakText, file untouched) when a value holds a line break.
    static void store(const ConnectionString& cs, const QString& password);
    static QString lineBreakText();
};

} // namespace qav
