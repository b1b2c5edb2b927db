#pragma once
#include <QCalendarWidget>
#include <QDate>
#include <QList>
#include <QSet>
#include <utility>

namespace qav {

// A calendar on which any number of days, across months, are chosen: a click (or Space /
// Enter on the focused day) toggles a day. Chosen days are painted on a blue ground, the
// public holidays (day and month, every year) in red letters; today has a frame.
class TMultiDateCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TMultiDateCalendar(QWidget* parent = nullptr);

    // The chosen days in date order.
    QList<QDate> selectedDates() const;
    void setSelectedDates(const QList<QDate>& dates);
    void clearSelectedDates();
    bool isDateSelected(const QDate& date) const { return m_selected.contains(date); }
    void toggleDate(const QDate& date);

    // Holidays as (month, day) pairs, the same in every year.
    void setHolidays(const QList<std::pair<int, int>>& monthDays);
    bool isHoliday(const QDate& date) const;

    // Shows the month of `date` (the chosen days stay).
    void showMonth(const QDate& date);

signals:
    void datesChanged();

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<QDate> m_selected;
    QSet<int> m_holidays; // month * 100 + day
};

} // namespace qav
