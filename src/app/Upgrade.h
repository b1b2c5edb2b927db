#pragma once
#include <QtGlobal>

namespace qav {

class Dataset;

// What the start of the main window corrects in the settings row. The structure of the
// database is brought up to date by SchemaUpgrade (data layer).
class Upgrade {
public:
    // After the settings row is read: an empty VAT rate becomes 19 and is saved.
    // Returns true when the row was changed.
    static bool ensureVatRate(Dataset& info);
};

} // namespace qav
