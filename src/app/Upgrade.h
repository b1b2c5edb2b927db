#pragma once
#include <QtGlobal>

namespace qav {

class Database;
class Dataset;

// Brings an older database up to what this version needs; runs at every start of the
// main window. Running it again on a current database changes nothing but the view.
class Upgrade {
public:
    struct Report {
        bool columnAdded = false;       // udetale.pliusportalas was missing and is there now
        qint64 detailsFilled = 0;       // details whose empty pliusportalas became 0
        bool viewRecreated = false;     // detales_isklotine_view dropped and created again
        bool passwordColumnWidened = false;
    };

    // Adding the column and re-creating the view fail silently (a user without the
    // right to alter the schema); filling the column throws DbError when it fails.
    static Report run(Database& db);

    // After the settings row is read: an empty VAT rate becomes 19 and is saved.
    // Returns true when the row was changed.
    static bool ensureVatRate(Dataset& info);

    // Room for a password hash in darbuotojai.slaptazodis.
    static constexpr int kPasswordLength = 128;
};

} // namespace qav
