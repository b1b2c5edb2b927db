/*
 * Subclasses QCalendarWidget to keep its own set of chosen dates, apart from the widget's single
 * selected date, which serves only as the keyboard's day. Clicks, and Space or Enter on the
 * focused view, toggle a date in that set. paintCell draws chosen days, holidays, today and other
 * months' days from it. Holidays are month and day keys, so they match in every year.
 */
#include "ui/windows/TMultiDateCalendar.h"
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace qav {

TMultiDateCalendar::TMultiDateCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("MultiDateCalendar"));
    setGridVisible(true);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setFirstDayOfWeek(Qt::Monday);
    // A click toggles the clicked date.
    connect(this, &QCalendarWidget::clicked, this, &TMultiDateCalendar::toggleDate);
    // Space and Enter on the focused day toggle it, as a click does.
    if (auto* view = findChild<QAbstractItemView*>()) {
        view->installEventFilter(this);
        // the keyboard's day is shown pale, so that it is never taken for a chosen one
        QPalette p = view->palette();
        p.setColor(QPalette::Highlight, QColor(0xff, 0xf0, 0xb8));
        p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
        view->setPalette(p);
    }
}

QList<QDate> TMultiDateCalendar::selectedDates() const
{
    // Copied out and sorted, so callers get the dates in ascending order.
    QList<QDate> out(m_selected.begin(), m_selected.end());
    std::sort(out.begin(), out.end());
    return out;
}

void TMultiDateCalendar::setSelectedDates(const QList<QDate>& dates)
{
    m_selected.clear();
    // Invalid dates are dropped.
    for (const QDate& d : dates)
        if (d.isValid())
            m_selected.insert(d);
    updateCells();
    // Emitted even when the set ends up unchanged.
    emit datesChanged();
}

void TMultiDateCalendar::clearSelectedDates()
{
    setSelectedDates({});
}

void TMultiDateCalendar::toggleDate(const QDate& date)
{
    if (!date.isValid())
        return;
    // When remove finds nothing, the date is inserted, so one call toggles it.
    if (!m_selected.remove(date))
        m_selected.insert(date);
    updateCell(date);
    emit datesChanged();
}

void TMultiDateCalendar::setHolidays(const QList<std::pair<int, int>>& monthDays)
{
    m_holidays.clear();
    for (const auto& [month, day] : monthDays)
        m_holidays.insert(month * 100 + day);
    updateCells();
}

bool TMultiDateCalendar::isHoliday(const QDate& date) const
{
    return date.isValid() && m_holidays.contains(date.month() * 100 + date.day());
}

void TMultiDateCalendar::showMonth(const QDate& date)
{
    if (date.isValid())
        setCurrentPage(date.year(), date.month());
}

void TMultiDateCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    painter->save();
    const bool chosen = m_selected.contains(date);
    // Other months' days are faded unless chosen.
    const bool otherMonth = date.month() != monthShown();
    if (chosen)
        painter->fillRect(rect.adjusted(1, 1, -1, -1), QColor(0x3a, 0x78, 0xd8));
    if (date == QDate::currentDate()) {
        painter->setPen(QPen(QColor(0xd0, 0x80, 0x00), 2));
        painter->drawRect(rect.adjusted(2, 2, -2, -2));
    }
    QColor ink = chosen ? Qt::white : palette().color(QPalette::Text);
    // A holiday is red, or pale red on a chosen day's blue.
    if (isHoliday(date))
        ink = chosen ? QColor(0xff, 0xd0, 0xd0) : QColor(0xd0, 0x00, 0x00);
    // Faded to an alpha of 110 out of 255.
    if (otherMonth && !chosen)
        ink.setAlpha(110);
    QFont f = painter->font();
    f.setBold(chosen || isHoliday(date));
    painter->setFont(f);
    painter->setPen(ink);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    // the keyboard's day
    const QWidget* view = findChild<QAbstractItemView*>();
    // The dotted frame marks the keyboard's day only while the view has focus.
    if (date == selectedDate() && view && view->hasFocus()) {
        painter->setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter->drawRect(rect.adjusted(3, 3, -4, -4));
    }
    painter->restore();
}

bool TMultiDateCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            toggleDate(selectedDate());
            // Returning true consumes the key, so the calendar does not also act on it.
            return true;
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}

} // namespace qav
