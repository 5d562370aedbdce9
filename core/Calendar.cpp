/*
 * Answers whether the library is closed on a day, and derives due dates and overdue counts from
 * that. whyClosed makes the one decision: the librarian's ranges come first, then national
 * holidays, then weekdays. isClosed only tests whether its reason is empty, and the searches and
 * counts walk day by day through isClosed. Holidays are cached by year, so even a const call may
 * write to the object.
 */
#include "core/Calendar.h"

#include "core/Holidays.h"

namespace core {

namespace {

// The empty entry 0 lets Qt's day numbers 1 to 7 index the table directly.
QString weekdayName(int day) {
    static const char* const names[] = {"", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日"};
    return day >= 1 && day <= 7 ? QString::fromUtf8(names[day]) : QString();
}

// No calendar closes more than this in a row: beyond it the desk keeps the
// day rather than search on.
constexpr int LongestClosure = 400;

}  // namespace

ClosedDays::ClosedDays() = default;

QVector<int> ClosedDays::closedWeekdays() const {
    QVector<int> days;
    for (int d = 1; d <= 7; ++d)
        if (weekdayClosed_[d]) days << d;
    return days;
}

// Replaces the whole set: an empty list leaves no weekday closed, and numbers outside 1 to 7 are
// ignored.
void ClosedDays::setClosedWeekdays(const QVector<int>& days) {
    for (bool& closed : weekdayClosed_) closed = false;
    for (int d : days)
        if (d >= 1 && d <= 7) weekdayClosed_[d] = true;
}

const QMap<QDate, QString>& ClosedDays::holidaysOf(int year) const {
    auto it = holidays_.find(year);
    if (it == holidays_.end()) it = holidays_.insert(year, nationalHolidays(year));
    return it.value();
}

// Where closing ranges overlap, the first in the list supplies the memo. The pointer refers into
// ranges_ and must not be kept across setRanges.
const CalendarRange* ClosedDays::rangeOf(const QDate& day) const {
    // An open range wins: a school open day inside a long break opens.
    const CalendarRange* closing = nullptr;
    for (const CalendarRange& r : ranges_) {
        if (!r.from.isValid() || !r.to.isValid() || day < r.from || day > r.to) continue;
        if (r.open) return &r;
        if (!closing) closing = &r;
    }
    return closing;
}

QString ClosedDays::holiday(const QDate& day) const {
    if (!day.isValid()) return QString();
    return holidaysOf(day.year()).value(day);
}

// A closed day must never give an empty reason, since isClosed would take it for open; hence the
// fallback for a blank memo.
QString ClosedDays::whyClosed(const QDate& day) const {
    if (!day.isValid()) return QString();
    if (const CalendarRange* r = rangeOf(day)) {
        if (r->open) return QString();
        return r->memo.isEmpty() ? QStringLiteral("休館日") : r->memo;
    }
    if (holidaysClosed_) {
        const QString name = holiday(day);
        if (!name.isEmpty()) return name;
    }
    if (weekdayClosed_[day.dayOfWeek()]) return weekdayName(day.dayOfWeek());
    return QString();
}

bool ClosedDays::isClosed(const QDate& day) const { return !whyClosed(day).isEmpty(); }

// Tests the day itself and the 400 after it; if all are closed, the closed day itself is returned.
QDate ClosedDays::nextOpenDay(const QDate& day) const {
    if (!day.isValid()) return day;
    QDate d = day;
    for (int i = 0; i <= LongestClosure; ++i, d = d.addDays(1))
        if (!isClosed(d)) return d;
    return day;
}

int ClosedDays::openDaysBetween(const QDate& from, const QDate& to) const {
    if (!from.isValid() || !to.isValid() || to <= from) return 0;
    int n = 0;
    for (QDate d = from.addDays(1); d <= to; d = d.addDays(1))
        if (!isClosed(d)) ++n;
    return n;
}

// With weekends closed, a loan made on a Monday for 5 days ends on Saturday and falls due the next
// Monday, if that is no holiday.
QDate dueDateFor(const QDate& from, int loanPeriod, const ClosedDays& calendar) {
    if (!from.isValid()) return from;
    return calendar.nextOpenDay(from.addDays(loanPeriod));
}

// Due Friday and looked at on Sunday, with weekends closed: 2 calendar days but 0 open days.
int overdueDays(const QDate& due, const QDate& base, OverdueCounting counting, const ClosedDays& calendar) {
    if (!due.isValid() || !base.isValid() || base <= due) return 0;
    if (counting == OverdueCounting::OpenDays) return calendar.openDaysBetween(due, base);
    return int(due.daysTo(base));
}

}  // namespace core
