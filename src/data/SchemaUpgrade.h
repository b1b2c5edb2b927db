#pragma once
#include "data/Error.h"
#include <QtGlobal>

namespace qav {

class Database;

// A database made by a newer program than this one.
class SchemaTooNewError : public DbError {
public:
    using DbError::DbError;
};

// Brings an older database up to the structure this program describes
// (Schema::kVersion), one numbered step "from N to N+1" at a time, each in one
// transaction. Runs at every start of the main window; on a current database it only
// reads the version.
//
// A new step: raise Schema::kVersion, change the description (SchemaTables.cpp,
// SchemaViews.cpp) so that new databases are made at the new version, and add the step
// that brings the previous version there to the list in SchemaUpgrade.cpp.
class SchemaUpgrade {
public:
    struct Report {
        int from = 0;                   // the version found (0: from before versions)
        int to = 0;                     // the version the database has now
        bool columnAdded = false;       // udetale.pliusportalas was missing and is there now
        qint64 detailsFilled = 0;       // details whose empty pliusportalas became 0
        bool viewRecreated = false;     // detales_isklotine_view dropped and created again
        bool passwordColumnWidened = false;
        bool masterPasswordAdded = false; // db_info.master_passwd was missing and is there now
        int passwordsHashed = 0;          // clear employee and lock passwords replaced by hashes
    };

    // A database from before versions has no schema_version table: its version is 0.
    static int version(Database& db);
    // Throws SchemaTooNewError when the database is newer than this program.
    static void refuseNewer(Database& db);
    // Runs the steps the database lacks. A database user without the right to change
    // the structure still gets the row updates of a step; the structural changes then
    // fail silently and the version stays, so the step is tried again at the next
    // start. Throws when a step's row update fails (that step is rolled back whole).
    static Report run(Database& db);

    // Room for a password hash in darbuotojai.slaptazodis.
    static constexpr int kPasswordLength = 128;
};

} // namespace qav
