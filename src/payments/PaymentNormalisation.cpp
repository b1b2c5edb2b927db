/*
 * Runs fixed updates over all of imokos, then an optional percentage refresh, then recomputes
 * every an from suma, suman and anpr.
 */
#include "payments/PaymentNormalisation.h"
#include "data/Database.h"

namespace qav {

void NormalisePayments(Database& db, const std::function<void()>& refreshPercentages)
{
    db.exec(QStringLiteral("update imokos set sask_data=null where saskaita is null"));
    db.exec(QStringLiteral("update imokos set sask_data=null where saskaita ='' "));
    db.exec(QStringLiteral("update imokos set an=0 where an is null"));
    db.exec(QStringLiteral("update imokos set suman=0 where suman is null"));
    // A stop from the refresh is held until the amounts are recomputed below, then rethrown.
    bool stopped = false;
    if (refreshPercentages) {
        try {
            refreshPercentages();
        } catch (const StopAfterAmounts&) {
            stopped = true;
        }
    }
    db.exec(QStringLiteral("update imokos set an=(suma-suman)*anpr/100"));
    if (stopped)
        throw StopAfterAmounts{};
}

} // namespace qav
