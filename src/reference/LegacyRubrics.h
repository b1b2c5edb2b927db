#pragma once
#include <QtGlobal>

namespace qav {

class Database;

// The old-style places of an outlet (`vieta`) with their per-place tariffs (`ikainiai`):
// the legacy rubrics window copies them from one outlet to another.
class LegacyRubrics {
public:
    // "Kopijuoti rubrikas": remembers the source outlet.
    void copyFrom(qint64 outletId) { m_source = outletId; }
    bool hasSource() const { return m_source > 0; }
    qint64 source() const { return m_source; }
    void forget() { m_source = 0; }

    // "Įterpti rubrikas" / "Įterpti rubrikas su tarifais": every place of the source
    // outlet is copied to the target outlet, in one transaction; with tariffs each new
    // place also gets the first tariff row of its source place (a row with empty values
    // when the source has none) and the source place's column widths. The source is
    // forgotten afterwards. Returns the number of places copied.
    int paste(Database& db, qint64 targetOutletId, bool withTariffs);

private:
    qint64 m_source = 0;
};

} // namespace qav
