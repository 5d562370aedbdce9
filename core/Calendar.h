// 休館日カレンダー: the days the library is closed, shared by every desk.
// A day is closed by the librarian's own ranges (a long break, a school
// event), by the weekly closed days (Saturday and Sunday unless the
// library chose others) or by a national holiday; a range marked open
// (開館) opens days the week or a holiday would close (a school open day on
// a Saturday).
//
// The rules here are pure: the calendar is a value read once when a window
// opens, and every question is answered without the library.
#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QVector>

namespace core {

// One range the librarian entered, both days included.
struct CalendarRange {
    qint64 id = 0;      // its row; 0 before it is stored
    QDate from;
    QDate to;
    bool open = false;  // 開館: opens the days instead of closing them
    QString memo;       // "冬休み", "学校公開日"
};

// How the overdue lists count the days past the due date.
enum class OverdueCounting {
    CalendarDays = 0,  // every day (the default)
    OpenDays = 1,      // only the days the library was open
};

class ClosedDays {
public:
    // Saturday and Sunday closed, the national holidays closed, no range.
    ClosedDays();

    // The weekly closed days as Qt's day numbers (Monday 1 … Sunday 7).
    QVector<int> closedWeekdays() const;
    void setClosedWeekdays(const QVector<int>& days);
    bool holidaysClosed() const { return holidaysClosed_; }
    void setHolidaysClosed(bool closed) { holidaysClosed_ = closed; }
    const QVector<CalendarRange>& ranges() const { return ranges_; }
    void setRanges(const QVector<CalendarRange>& ranges) { ranges_ = ranges; }

    bool isClosed(const QDate& day) const;
    // Why the day is closed ("土曜日", "元日", the range's memo or
    // "休館日"); empty when it is open.
    QString whyClosed(const QDate& day) const;
    // The national holiday of the day, whether or not it closes the library.
    QString holiday(const QDate& day) const;

    // The day itself when open, otherwise the first open day after it. A
    // calendar that closes every day of the year after it keeps the day.
    QDate nextOpenDay(const QDate& day) const;
    // The open days after `from` up to and including `to` (0 when to is
    // not after from).
    int openDaysBetween(const QDate& from, const QDate& to) const;

private:
    const CalendarRange* rangeOf(const QDate& day) const;
    const QMap<QDate, QString>& holidaysOf(int year) const;

    bool weekdayClosed_[8] = {false, false, false, false, false, false, true, true};
    bool holidaysClosed_ = true;
    QVector<CalendarRange> ranges_;
    mutable QMap<int, QMap<QDate, QString>> holidays_;  // by year, made when first asked
};

// The due date of a loan made on `from` for `loanPeriod` days: the day the
// period ends, moved forward to the next open day.
QDate dueDateFor(const QDate& from, int loanPeriod, const ClosedDays& calendar);

// The days a loan due on `due` is overdue on `base`: calendar days, or the
// library's open days after the due date; 0 when it is not overdue.
int overdueDays(const QDate& due, const QDate& base, OverdueCounting counting, const ClosedDays& calendar);

}  // namespace core
