#pragma once

namespace qav {

class Database;
class Dataset;

// The first-run check of the login dialog: an empty employees table gets the first
// administrator. The row is inserted through the shared employees dataset so that its
// new-row defaults run first. Returns true when the administrator was created.
bool ensureFirstAdministrator(Database& db, Dataset& employees);

} // namespace qav
