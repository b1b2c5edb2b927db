/*
 * Sets a null i2 in the current row of an open, non-empty dataset to 19 and posts it.
 */
#include "app/Upgrade.h"
#include "data/Dataset.h"

namespace qav {

bool Upgrade::ensureVatRate(Dataset& info)
{
    if (!info.isOpen() || info.isEmpty() || !info.isNull(QStringLiteral("i2")))
        return false;
    info.edit();
    info.setValue(QStringLiteral("i2"), 19);
    info.post();
    return true;
}

} // namespace qav
