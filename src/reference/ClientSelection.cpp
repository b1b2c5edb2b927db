/*
 * Decides a client search result: nothing for a closed or empty dataset, the single row taken at
 * once, several rows left to the caller's dialog; a row without a code cannot be taken.
 */
#include "reference/ClientSelection.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"

namespace qav::ClientSelection {

bool choose(Dataset& found, const std::function<bool()>& showDialog)
{
    if (!found.isOpen() || found.isEmpty())
        return false;
    if (found.recordCount() == 1) {
        found.first();
        return true;
    }
    return showDialog ? showDialog() : false;
}

bool canTake(const Dataset& found, Dialogs& dialogs)
{
    if (!found.isOpen() || found.isEmpty())
        return false;
    if (found.value(QStringLiteral("kodas")).toString().isEmpty()) {
        dialogs.plain(QStringLiteral("Reikalinga nurodyti draudėjo kodą"));
        return false;
    }
    return true;
}

} // namespace qav::ClientSelection
