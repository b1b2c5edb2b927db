/*
 * Holds a process-wide list of month-day holidays and answers, for any year, whether a date is
 * one.
 */
#include "app/Holidays.h"

namespace qav {

Holidays& Holidays::instance()
{
    static Holidays h;
    return h;
}

bool Holidays::isHoliday(const QDate& date) const
{
    if (!date.isValid())
        return false;
    return m_days.contains(Day{date.month(), date.day()});
}

} // namespace qav
