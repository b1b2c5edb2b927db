/*
 * Tests of TMultiDateCalendar, a calendar widget that keeps a set of chosen days across the months
 * it shows, marks holidays that repeat every year and emits datesChanged. The first test drives
 * the widget's own item view with the mouse and keyboard, the second uses only the date-list
 * calls, and the third paints single cells through a subclass to compare how days are marked.
 */
#include "ui/windows/TMultiDateCalendar.h"
#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace qav::test {

namespace {

// Exposes the cell painting to compare how days are marked.
class PaintedCalendar : public TMultiDateCalendar {
public:
    // Paints one day through the protected paintCell onto a 40×30 white image. The tests only
    // compare images for inequality, so no exact colours are fixed.
    QImage cell(const QDate& date) const
    {
        QImage img(40, 30, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        paintCell(&p, QRect(0, 0, 40, 30), date);
        return img;
    }
};

// The calendar's grid is its first QAbstractItemView child.
QAbstractItemView* viewOf(TMultiDateCalendar& c)
{
    return c.findChild<QAbstractItemView*>();
}

// The grid cell showing day `day` of the month on the page (days 13..20 appear once).
QModelIndex cellOf(QAbstractItemView* view, int day)
{
    // Returns the first cell whose text is the day number, or an invalid index. Days shown twice
    // from neighbouring months would match whichever comes first.
    QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString() == QString::number(day))
                return m->index(r, c);
    return {};
}

} // namespace

// Trace: clicking 15 and 17 chooses both. June 14 is added, and a second click on May 17 removes
// it. Then, starting from the 20th: Right, Space, Space leaves the 21st unchosen, and Right then
// Return chooses the 22nd.
TEST(MultiDateCalendar, ClicksAndKeysToggleDaysAcrossMonths)
{
    TMultiDateCalendar cal;
    cal.resize(320, 220);
    cal.show();
    QSignalSpy changed(&cal, &TMultiDateCalendar::datesChanged);
    cal.showMonth(QDate(2024, 5, 1));
    QAbstractItemView* view = viewOf(cal);
    ASSERT_NE(view, nullptr);

    const QModelIndex may15 = cellOf(view, 15);
    ASSERT_TRUE(may15.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(may15).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cellOf(view, 17)).center());
    EXPECT_EQ(cal.selectedDates(), (QList<QDate>{QDate(2024, 5, 15), QDate(2024, 5, 17)}));

    // another month keeps May's days
    cal.showMonth(QDate(2024, 6, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cellOf(view, 14)).center());
    // a second click takes a day away again
    cal.showMonth(QDate(2024, 5, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cellOf(view, 17)).center());
    EXPECT_EQ(cal.selectedDates(), (QList<QDate>{QDate(2024, 5, 15), QDate(2024, 6, 14)}));

    // keyboard: arrows move, Space toggles
    cal.setSelectedDate(QDate(2024, 5, 20));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(cal.selectedDates(), (QList<QDate>{QDate(2024, 5, 15), QDate(2024, 5, 22), QDate(2024, 6, 14)}));
    // Seven changes: four clicks, two Spaces and one Return. Moving with arrows, showMonth and
    // setSelectedDate emit none.
    EXPECT_EQ(changed.count(), 7);
}

TEST(MultiDateCalendar, SelectionIsSetAndReadAsADateList)
{
    TMultiDateCalendar cal;
    // The list is stored sorted with duplicates and the invalid date dropped: four inputs give two
    // dates.
    cal.setSelectedDates({QDate(2025, 3, 2), QDate(2024, 12, 31), QDate(2025, 3, 2), QDate()});
    EXPECT_EQ(cal.selectedDates(), (QList<QDate>{QDate(2024, 12, 31), QDate(2025, 3, 2)}));
    EXPECT_TRUE(cal.isDateSelected(QDate(2024, 12, 31)));
    cal.showMonth(QDate(2025, 3, 2));
    EXPECT_EQ(cal.yearShown(), 2025);
    EXPECT_EQ(cal.monthShown(), 3);
    cal.clearSelectedDates();
    EXPECT_TRUE(cal.selectedDates().isEmpty());
}

TEST(MultiDateCalendar, HolidaysOfEveryYearAndChosenDaysAreMarkedDifferently)
{
    PaintedCalendar cal;
    // Holidays are month/day pairs, so each one matches that day in every year.
    cal.setHolidays({{1, 1}, {2, 16}});
    for (const QDate d : {QDate(2024, 1, 1), QDate(2025, 1, 1), QDate(2024, 2, 16), QDate(2031, 2, 16)})
        EXPECT_TRUE(cal.isHoliday(d)) << d.toString(Qt::ISODate).toStdString();
    for (const QDate d : {QDate(2024, 1, 2), QDate(2024, 2, 17), QDate(2025, 2, 15)})
        EXPECT_FALSE(cal.isHoliday(d)) << d.toString(Qt::ISODate).toStdString();

    // one day painted in its four states
    const QDate day(2030, 3, 11);
    cal.showMonth(day);
    cal.setHolidays({});
    const QImage plain = cal.cell(day);
    cal.setHolidays({{3, 11}});
    const QImage holiday = cal.cell(day);
    cal.toggleDate(day);
    const QImage both = cal.cell(day);
    cal.setHolidays({});
    const QImage chosen = cal.cell(day);
    // Plain, holiday, chosen and both are each compared as distinct, except that plain is never
    // compared with both.
    EXPECT_NE(holiday, plain);
    EXPECT_NE(chosen, plain);
    EXPECT_NE(chosen, holiday);
    EXPECT_NE(both, chosen);
    EXPECT_NE(both, holiday);
}

} // namespace qav::test
