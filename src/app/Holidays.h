#pragma once
#include <QDate>
#include <QList>

namespace qav {

// The public holidays of the date planner: day and month, the same in every year.
// Filled when the main window starts; read by the detail window's calendar.
class Holidays {
public:
    struct Day {
        int month = 0;
        int day = 0;
        bool operator==(const Day&) const = default;
    };

    static Holidays& instance();

    void clear() { m_days.clear(); }
    void add(int month, int day) { m_days.append({month, day}); }
    const QList<Day>& days() const { return m_days; }
    bool isHoliday(const QDate& date) const;

private:
    QList<Day> m_days;
};

} // namespace qav
