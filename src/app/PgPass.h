#pragma once
#include "data/ConnectionString.h"
#include <QString>

namespace qav {

// libpq's own password file (PGPASSFILE or ~/.pgpass, owner-only): where a PostgreSQL
// password is remembered, so the settings store never holds one.
namespace PgPass {

QString path();
// Adds or replaces the line of this server, port, database and user; throws DbError.
void store(const ConnectionString& cs, const QString& password);

} // namespace PgPass

} // namespace qav
