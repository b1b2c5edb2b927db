#pragma once
#include <QString>
#include <functional>
#include <memory>

namespace qav {

class Database;

// Copies the invoice data of orders (receipt, payment method, series, invoice number,
// printed flag and time) from a backup copy of the database into the working one.
namespace Recovery {

// The backup database's connection string: settings store "Recovery"/"ConnectionStrings",
// in the form of the main connection string. Its password is never stored there: libpq's
// own password file serves a PostgreSQL server, as for the main connection.
QString connectionString();
void setConnectionString(const QString& text);

// Opens the backup database; ConfigError when no connection string is set.
std::unique_ptr<Database> openBackup();

// Reads the backup's invoiced orders, reports their count, then updates each order of
// the working database by id, reporting its number (from 1) after the update, all in
// one transaction. Nothing is caught: the first failure stops the run and undoes the
// orders already updated, so the working database is restored whole or not at all.
// Returns the number of orders read.
int run(Database& backup, Database& target, const std::function<void(int total)>& onTotal,
        const std::function<void(int number)>& onRow);

} // namespace Recovery

} // namespace qav
