// The calendar of closed days as pure rules, without a library: the
// national holidays of a year against the days the Cabinet Office
// published, due dates across New Year, Golden Week and a long break, the
// days overdue counted both ways, the rule of a borrower's group and the
// counter's answer to a borrower with overdue books.
#include <QtTest>

#include "core/Calendar.h"
#include "core/Holidays.h"
#include "core/LendingRules.h"
#include "core/Renewal.h"

// Checks the closed-day rules with tables: a data function fills the rows, and the test function
// of the same name fetches one row per run and compares the rule's answer with it. Small helpers
// turn ISO text into dates and ranges into a calendar, so a row reads like a wall calendar. The
// tests share no state, and calendars and rules are built anew for the row at hand. Many rows lean
// on the default calendar, which closes Saturdays, Sundays and national holidays until told
// otherwise. The list of ranges is registered as a metatype here because the tables carry it in a
// column.
Q_DECLARE_METATYPE(QVector<core::CalendarRange>)

namespace {

// Text that is not a valid ISO date gives a null QDate and no error, so a typing slip in a row
// turns into "no date", which some tables use with a meaning of its own.
QDate d(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// Both ends belong to the range: a single day has the same date twice, and a break written to
// 2027-01-07 leaves 8 January as the first open day. With open left false the range closes its
// days; with true it opens days that would otherwise be closed. The memo is read as UTF-8 because
// it holds Japanese text.
core::CalendarRange range(const char* from, const char* to, const char* memo, bool open = false) {
    core::CalendarRange r;
    r.from = d(from);
    r.to = d(to);
    r.memo = QString::fromUtf8(memo);
    r.open = open;
    return r;
}

// Sets the ranges and nothing else, so the closed weekdays and the holiday rule stay at their
// defaults. An empty list therefore gives the plain default calendar and not one that is open all
// week.
core::ClosedDays calendarWith(const QVector<core::CalendarRange>& ranges) {
    core::ClosedDays c;
    c.setRanges(ranges);
    return c;
}

}  // namespace

// Qt Test finds the tests through the private slots and pairs a slot with its table by the suffix
// _data. Renaming one of a pair without the other leaves the test without its rows.
class tst_calendar : public QObject {
    Q_OBJECT
private slots:
    void publishedHolidays_data();
    void publishedHolidays();
    void holidaysOfOtherYears_data();
    void holidaysOfOtherYears();
    void equinoxes_data();
    void equinoxes();
    void closedDays_data();
    void closedDays();
    void dueDates_data();
    void dueDates();
    void renewedDueDates_data();
    void renewedDueDates();
    void daysOverdue_data();
    void daysOverdue();
    void openDayCountingOfAList();
    void rulesByGroup_data();
    void rulesByGroup();
    void overdueBorrowers_data();
    void overdueBorrowers();
};

// The 国民の祝日・休日 of 2025 to 2027 as the Cabinet Office lists them
// (内閣府「国民の祝日について」), substitute holidays and the day between
// two holidays included.
void tst_calendar::publishedHolidays_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("days");
    // Three Sundays bring substitutes here. 23 February and 23 November pass theirs to the Monday,
    // but 4 May is followed by another holiday on the 5th, so its substitute moves on to Tuesday
    // the 6th.
    QTest::newRow("2025") << 2025
                          << QStringList{"2025-01-01 元日", "2025-01-13 成人の日", "2025-02-11 建国記念の日",
                                         "2025-02-23 天皇誕生日", "2025-02-24 振替休日", "2025-03-20 春分の日",
                                         "2025-04-29 昭和の日", "2025-05-03 憲法記念日", "2025-05-04 みどりの日",
                                         "2025-05-05 こどもの日", "2025-05-06 振替休日", "2025-07-21 海の日",
                                         "2025-08-11 山の日", "2025-09-15 敬老の日", "2025-09-23 秋分の日",
                                         "2025-10-13 スポーツの日", "2025-11-03 文化の日", "2025-11-23 勤労感謝の日",
                                         "2025-11-24 振替休日"};
    // 21 September is the third Monday and 23 September the autumnal equinox, so the 22nd lies
    // between two holidays and becomes one itself. 3 May is a Sunday, and its substitute has to
    // pass the 4th and the 5th to reach the 6th.
    QTest::newRow("2026") << 2026
                          << QStringList{"2026-01-01 元日", "2026-01-12 成人の日", "2026-02-11 建国記念の日",
                                         "2026-02-23 天皇誕生日", "2026-03-20 春分の日", "2026-04-29 昭和の日",
                                         "2026-05-03 憲法記念日", "2026-05-04 みどりの日", "2026-05-05 こどもの日",
                                         "2026-05-06 振替休日", "2026-07-20 海の日", "2026-08-11 山の日",
                                         "2026-09-21 敬老の日", "2026-09-22 国民の休日", "2026-09-23 秋分の日",
                                         "2026-10-12 スポーツの日", "2026-11-03 文化の日", "2026-11-23 勤労感謝の日"};
    // The vernal equinox falls on a Sunday, so 22 March is a holiday too. 3 May is a Monday this
    // year, and Golden Week gets no substitute.
    QTest::newRow("2027") << 2027
                          << QStringList{"2027-01-01 元日", "2027-01-11 成人の日", "2027-02-11 建国記念の日",
                                         "2027-02-23 天皇誕生日", "2027-03-21 春分の日", "2027-03-22 振替休日",
                                         "2027-04-29 昭和の日", "2027-05-03 憲法記念日", "2027-05-04 みどりの日",
                                         "2027-05-05 こどもの日", "2027-07-19 海の日", "2027-08-11 山の日",
                                         "2027-09-20 敬老の日", "2027-09-23 秋分の日", "2027-10-11 スポーツの日",
                                         "2027-11-03 文化の日", "2027-11-23 勤労感謝の日"};
}

void tst_calendar::publishedHolidays() {
    QFETCH(int, year);
    QFETCH(QStringList, days);
    QStringList made;
    const QMap<QDate, QString> h = core::nationalHolidays(year);
    // QMap runs through its keys in ascending order, so the list comes out by date and can be
    // compared with the table as it stands. The rows must be kept in date order for the same
    // reason.
    for (auto it = h.cbegin(); it != h.cend(); ++it)
        made << it.key().toString(Qt::ISODate) + QLatin1Char(' ') + it.value();
    // Comparing the whole year catches a holiday too many as well as a missing or misnamed one.
    QCOMPARE(made, days);
}

// The rules as they stood in other years: the Olympic moves, the
// enthronement, the substitute holiday before 2007 (the Monday only), the
// day between two holidays before みどりの日 was a holiday of its own.
void tst_calendar::holidaysOfOtherYears_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("name");
    // This one-off holiday also makes its neighbours holidays: 30 April lies between 29 April and
    // 1 May, and 2 May between 1 May and 3 May. The next two rows check both.
    QTest::newRow("2019 即位の日") << d("2019-05-01") << "天皇の即位の日";
    QTest::newRow("2019 4/30 国民の休日") << d("2019-04-30") << "国民の休日";
    QTest::newRow("2019 5/2 国民の休日") << d("2019-05-02") << "国民の休日";
    QTest::newRow("2019 5/6 振替休日") << d("2019-05-06") << "振替休日";
    // An empty name in this table means that the day must not be a holiday.
    QTest::newRow("2019 no 天皇誕生日") << d("2019-12-23") << "";
    QTest::newRow("2018 天皇誕生日") << d("2018-12-23") << "天皇誕生日";
    QTest::newRow("2018 12/24 振替休日") << d("2018-12-24") << "振替休日";
    QTest::newRow("2020 海の日") << d("2020-07-23") << "海の日";
    QTest::newRow("2020 スポーツの日") << d("2020-07-24") << "スポーツの日";
    QTest::newRow("2020 山の日") << d("2020-08-10") << "山の日";
    QTest::newRow("2021 山の日") << d("2021-08-08") << "山の日";
    QTest::newRow("2021 8/9 振替休日") << d("2021-08-09") << "振替休日";
    QTest::newRow("2021 no スポーツの日 in Oct") << d("2021-10-11") << "";
    QTest::newRow("2003 5/4 国民の休日") << d("2003-05-04") << "";  // a Sunday: no 国民の休日 then
    QTest::newRow("2004 5/4 国民の休日") << d("2004-05-04") << "国民の休日";
    QTest::newRow("2006 1/2 振替休日") << d("2006-01-02") << "振替休日";
    // The substitute for Sunday 4 May has to pass Monday the 5th, itself a holiday, and lands on a
    // Tuesday. A rule that knows only the Monday would give nothing here.
    QTest::newRow("2008 5/6 振替休日") << d("2008-05-06") << "振替休日";  // 5/4 on a Sunday
    QTest::newRow("1999 成人の日 1/15") << d("1999-01-15") << "成人の日";
    QTest::newRow("1999 体育の日 10/10") << d("1999-10-10") << "体育の日";
    QTest::newRow("1999 10/11 振替休日") << d("1999-10-11") << "振替休日";
    QTest::newRow("1988 天皇誕生日 4/29") << d("1988-04-29") << "天皇誕生日";
    QTest::newRow("1989 大喪の礼") << d("1989-02-24") << "昭和天皇の大喪の礼";
    QTest::newRow("1972 no 振替休日") << d("1972-01-03") << "";
    QTest::newRow("2033 春分の日") << d("2033-03-20") << "春分の日";
    // The third Monday is the 20th and the equinox falls on the 22nd, which leaves the 21st
    // between two holidays. The gap depends on the computed equinox, so an equinox one day off
    // would lose this holiday.
    QTest::newRow("2032 9/21 国民の休日") << d("2032-09-21") << "国民の休日";
    QTest::newRow("1948 nothing yet") << d("1948-01-01") << "";
}

void tst_calendar::holidaysOfOtherYears() {
    QFETCH(QDate, day);
    QFETCH(QString, name);
    // value() gives an empty string for a day that is not in the map, which is what lets the rows
    // with an empty name pass.
    QCOMPARE(core::nationalHolidays(day.year()).value(day), name);
}

void tst_calendar::equinoxes_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("vernal");
    QTest::addColumn<QDate>("autumnal");
    // The autumnal day ranges from the 22nd to the 24th in these rows and the vernal one from the
    // 20th to the 21st, so no fixed date would satisfy the table.
    QTest::newRow("1979") << 1979 << d("1979-03-21") << d("1979-09-24");
    QTest::newRow("2012") << 2012 << d("2012-03-20") << d("2012-09-22");
    QTest::newRow("2024") << 2024 << d("2024-03-20") << d("2024-09-22");
    QTest::newRow("2025") << 2025 << d("2025-03-20") << d("2025-09-23");
    QTest::newRow("2027") << 2027 << d("2027-03-21") << d("2027-09-23");
    QTest::newRow("2044") << 2044 << d("2044-03-20") << d("2044-09-22");
    // For a year beyond the range of the computation both functions give a null date instead of an
    // estimate.
    QTest::newRow("outside") << 2200 << QDate() << QDate();
}

void tst_calendar::equinoxes() {
    QFETCH(int, year);
    QFETCH(QDate, vernal);
    QFETCH(QDate, autumnal);
    QCOMPARE(core::vernalEquinoxDay(year), vernal);
    QCOMPARE(core::autumnalEquinoxDay(year), autumnal);
}

void tst_calendar::closedDays_data() {
    QTest::addColumn<QVector<int>>("weekdays");
    QTest::addColumn<bool>("holidays");
    QTest::addColumn<QVector<core::CalendarRange>>("ranges");
    QTest::addColumn<QDate>("day");
    // The expected reason, empty when the library is open that day.
    QTest::addColumn<QString>("why");
    // Weekdays are numbered as in QDate, from 1 for Monday to 7 for Sunday.
    const QVector<int> weekend{6, 7};
    const QVector<core::CalendarRange> none;
    const QVector<core::CalendarRange> winter{range("2026-12-24", "2027-01-07", "冬休み")};
    QTest::newRow("a Monday") << weekend << true << none << d("2026-12-14") << "";
    QTest::newRow("a Saturday") << weekend << true << none << d("2026-12-19") << "土曜日";
    QTest::newRow("a Sunday") << weekend << true << none << d("2026-12-20") << "日曜日";
    // 1 January 2027 is a Friday, so the holiday alone closes it and gives the reason. The next
    // row takes the same day with the holidays switched off and finds it open.
    QTest::newRow("New Year's Day") << weekend << true << none << d("2027-01-01") << "元日";
    QTest::newRow("holidays open") << weekend << false << none << d("2027-01-01") << "";
    QTest::newRow("only Wednesdays") << QVector<int>{3} << true << none << d("2026-12-19") << "";
    QTest::newRow("a Wednesday") << QVector<int>{3} << true << none << d("2026-12-16") << "水曜日";
    // 28 December 2026 is a Monday and no holiday, so the break is the one thing that closes it,
    // and its memo becomes the reason.
    QTest::newRow("winter break") << weekend << true << winter << d("2026-12-28") << "冬休み";
    QTest::newRow("first day of the break") << weekend << true << winter << d("2026-12-24") << "冬休み";
    QTest::newRow("after the break") << weekend << true << winter << d("2027-01-08") << "";
    // A closing range with an empty memo must still give a reason, because an empty one would read
    // as open. The general word 休館日 takes its place.
    QTest::newRow("a range without a memo") << weekend << true
                                            << QVector<core::CalendarRange>{range("2026-06-10", "2026-06-10", "")}
                                            << d("2026-06-10") << "休館日";
    // An open range opens a Saturday, and a school open day inside a break.
    QTest::newRow("open Saturday") << weekend << true
                                   << QVector<core::CalendarRange>{range("2026-06-13", "2026-06-13", "学校公開日", true)}
                                   << d("2026-06-13") << "";
    // Two ranges cover 5 August here, and the open one wins over the long break around it.
    QTest::newRow("open inside a break")
        << weekend << true
        << QVector<core::CalendarRange>{range("2026-07-21", "2026-08-31", "夏休み"),
                                        range("2026-08-05", "2026-08-05", "開館日", true)}
        << d("2026-08-05") << "";
}

void tst_calendar::closedDays() {
    QFETCH(QVector<int>, weekdays);
    QFETCH(bool, holidays);
    QFETCH(QVector<core::CalendarRange>, ranges);
    QFETCH(QDate, day);
    QFETCH(QString, why);
    core::ClosedDays c;
    c.setClosedWeekdays(weekdays);
    c.setHolidaysClosed(holidays);
    c.setRanges(ranges);
    QCOMPARE(c.whyClosed(day), why);
    // The two questions must agree: a day is closed exactly when there is a reason for it.
    QCOMPARE(c.isClosed(day), !why.isEmpty());
    QCOMPARE(c.closedWeekdays(), weekdays);
}

// No computed due date falls on a closed day: lending on Friday 18
// December for 14 days once gave New Year's Day, on Thursday 17 December
// New Year's Eve in the winter break.
void tst_calendar::dueDates_data() {
    QTest::addColumn<QVector<core::CalendarRange>>("ranges");
    QTest::addColumn<QDate>("lent");
    QTest::addColumn<int>("period");
    QTest::addColumn<QDate>("due");
    const QVector<core::CalendarRange> none;
    // Consecutive closed days are passed in one go, however many there are. The period itself is
    // counted in calendar days, and the date is then moved forward to the next open day, not back.
    const QVector<core::CalendarRange> breaks{range("2026-07-21", "2026-08-31", "夏休み"),
                                              range("2026-12-24", "2027-01-07", "冬休み"),
                                              range("2027-03-25", "2027-04-06", "春休み")};
    QTest::newRow("open day as it falls") << none << d("2026-12-01") << 14 << d("2026-12-15");
    // 18 December plus 14 days is Friday 1 January, a holiday. The 2nd and 3rd are a weekend, so
    // the book is due on Monday the 4th.
    QTest::newRow("New Year's Day, a Friday") << none << d("2026-12-18") << 14 << d("2027-01-04");
    QTest::newRow("New Year in the winter break") << breaks << d("2026-12-18") << 14 << d("2027-01-08");
    QTest::newRow("New Year's Eve in the break") << breaks << d("2026-12-17") << 14 << d("2027-01-08");
    QTest::newRow("a Saturday") << none << d("2026-06-06") << 7 << d("2026-06-15");
    // 22 April plus 14 days is 6 May, the substitute for Sunday 3 May, so the date moves one day
    // to the 7th.
    QTest::newRow("Golden Week 2026") << none << d("2026-04-22") << 14 << d("2026-05-07");
    QTest::newRow("Golden Week 2025") << none << d("2025-04-22") << 14 << d("2025-05-07");
    // The 14 days end on 21 September, the first of three holidays in a row, and the first open
    // day is Thursday the 24th.
    QTest::newRow("Silver Week 2026") << none << d("2026-09-07") << 14 << d("2026-09-24");
    QTest::newRow("the summer break") << breaks << d("2026-07-10") << 14 << d("2026-09-01");
    QTest::newRow("the spring break") << breaks << d("2027-03-15") << 14 << d("2027-04-07");
    QTest::newRow("substitute holiday 2027") << none << d("2027-03-08") << 14 << d("2027-03-23");
    // 6 June plus 7 days is Saturday the 13th. Without the open range the date would move to
    // Monday the 15th, as in the row for a plain Saturday.
    QTest::newRow("a school open Saturday")
        << QVector<core::CalendarRange>{range("2026-06-13", "2026-06-13", "学校公開日", true)} << d("2026-06-06") << 7
        << d("2026-06-13");
}

void tst_calendar::dueDates() {
    QFETCH(QVector<core::CalendarRange>, ranges);
    QFETCH(QDate, lent);
    QFETCH(int, period);
    QFETCH(QDate, due);
    const core::ClosedDays c = calendarWith(ranges);
    QCOMPARE(core::dueDateFor(lent, period, c), due);
    // Checks the table itself as well: a row that expects a closed day fails here even if the rule
    // gives the same date.
    QVERIFY(!c.isClosed(due));
    // The desk's rules give the same day.
    const core::DeskRules rules(core::LendingRulesData{c, {}, {}, {}}, core::LoanRules{period, 5}, 1);
    QCOMPARE(rules.dueDate(lent, period), due);
}

// A renewal's due date lands on an open day too; a fixed due date is kept
// as set even on a closed day, and a renewal never shortens a loan.
void tst_calendar::renewedDueDates_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("period");
    // A null date means that no fixed due date is set and the period decides.
    QTest::addColumn<QDate>("fixed");
    QTest::addColumn<QDate>("oldDue");
    QTest::addColumn<QDate>("due");
    QTest::newRow("moved past New Year") << d("2026-12-18") << 14 << QDate() << d("2026-12-25") << d("2027-01-04");
    QTest::newRow("fixed on a Sunday stays") << d("2026-12-18") << 14 << d("2027-01-03") << d("2026-12-25")
                                             << d("2027-01-03");
    // 1 December plus 7 days is the 8th, earlier than the 21st the borrower already has, so the
    // old date stays.
    QTest::newRow("old due later") << d("2026-12-01") << 7 << QDate() << d("2026-12-21") << d("2026-12-21");
    QTest::newRow("open day as it falls") << d("2026-12-01") << 14 << QDate() << d("2026-12-04") << d("2026-12-15");
}

void tst_calendar::renewedDueDates() {
    QFETCH(QDate, today);
    QFETCH(int, period);
    QFETCH(QDate, fixed);
    QFETCH(QDate, oldDue);
    QFETCH(QDate, due);
    QCOMPARE(core::renewedDueDate(today, period, fixed, oldDue, core::ClosedDays()), due);
}

void tst_calendar::daysOverdue_data() {
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("base");
    QTest::addColumn<int>("calendarDays");
    QTest::addColumn<int>("openDays");
    // Due on Friday, counted on Monday: three days, one of them open.
    QTest::newRow("over a weekend") << d("2026-12-11") << d("2026-12-14") << 3 << 1;
    // The due day itself is not overdue. Counting starts on the day after it and includes the base
    // day.
    QTest::newRow("not yet due") << d("2026-12-14") << d("2026-12-14") << 0 << 0;
    // A due date still ahead gives zero and not a negative number.
    QTest::newRow("due later") << d("2026-12-15") << d("2026-12-14") << 0 << 0;
    QTest::newRow("over the winter break") << d("2026-12-23") << d("2027-01-12") << 20 << 2;  // 1/8 and 1/12; 1/11 成人の日
    QTest::newRow("no due date") << QDate() << d("2027-01-12") << 0 << 0;
}

void tst_calendar::daysOverdue() {
    QFETCH(QDate, due);
    QFETCH(QDate, base);
    QFETCH(int, calendarDays);
    QFETCH(int, openDays);
    const core::ClosedDays c = calendarWith({range("2026-12-24", "2027-01-07", "冬休み")});
    QCOMPARE(core::overdueDays(due, base, core::OverdueCounting::CalendarDays, c), calendarDays);
    QCOMPARE(core::overdueDays(due, base, core::OverdueCounting::OpenDays, c), openDays);
}

// The overdue list counted by open days: each row's 延滞日数 by the
// calendar, and a loan fewer open days overdue than asked for left out.
void tst_calendar::openDayCountingOfAList() {
    core::OverdueList list;
    list.query.baseDate = d("2026-12-14");  // a Monday
    // The limit is compared with the count in the chosen way of counting, so the same list can
    // lose rows when it is counted by open days.
    list.query.minDays = 2;
    core::OverdueRow friday;
    friday.loanId = 1;
    friday.due = d("2026-12-11");
    friday.daysOverdue = 3;
    core::OverdueRow earlier;
    earlier.loanId = 2;
    earlier.due = d("2026-12-09");
    earlier.daysOverdue = 5;
    list.rows = {friday, earlier};

    // Counting changes the list in place and can remove rows, so the calendar count works on a
    // copy and leaves the rows intact for the second count.
    core::OverdueList byCalendar = list;
    core::countOverdueDays(byCalendar, core::OverdueCounting::CalendarDays, core::ClosedDays());
    QCOMPARE(byCalendar.rows.size(), 2);
    QCOMPARE(byCalendar.rows.at(0).daysOverdue, 3);

    core::countOverdueDays(list, core::OverdueCounting::OpenDays, core::ClosedDays());
    // From Friday the 11th to Monday the 14th only the Monday is open. One day is below the
    // minimum of two, and loan 1 drops out.
    QCOMPARE(list.rows.size(), 1);
    QCOMPARE(list.rows.at(0).loanId, qint64(2));
    QCOMPARE(list.rows.at(0).daysOverdue, 3);  // Thursday, Friday, Monday
}

// Each 所属 under its group's rule; a pupil of no group (or none) under
// the desk's own values; a pupil who changes class changes rule.
void tst_calendar::rulesByGroup_data() {
    // A QVariant, so that a row can say "no class" with an invalid value, which no number could
    // express.
    QTest::addColumn<QVariant>("classCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("renewals");
    QTest::newRow("3年1組") << QVariant(qint64(31)) << "3年: 2冊・7日" << 0;
    QTest::newRow("3年2組") << QVariant(qint64(32)) << "3年: 2冊・7日" << 0;
    QTest::newRow("moved to 6年1組") << QVariant(qint64(61)) << "6年: 3冊・14日" << 2;
    QTest::newRow("教職員") << QVariant(qint64(90)) << "教職員: 10冊・30日" << 3;
    QTest::newRow("a class of no group") << QVariant(qint64(11)) << "標準: 5冊・14日" << 1;
    QTest::newRow("no class") << QVariant() << "標準: 5冊・14日" << 1;
}

void tst_calendar::rulesByGroup() {
    QFETCH(QVariant, classCode);
    QFETCH(QString, text);
    QFETCH(int, renewals);
    core::LendingRulesData data;
    // The numbers after the name are the days, the books and the renewals, followed by the class
    // codes the group covers. 3年 with 7, 2 and 0 reads as 2冊・7日 without a renewal.
    data.groups = {core::LoanGroup{1, QStringLiteral("3年"), 7, 2, 0, {31, 32}},
                   core::LoanGroup{2, QStringLiteral("6年"), 14, 3, 2, {61, 62}},
                   core::LoanGroup{3, QStringLiteral("教職員"), 30, 10, 3, {90}}};
    // The desk's own values for anyone outside the groups: 14 days, 5 books and 1 renewal.
    const core::DeskRules rules(data, core::LoanRules{14, 5}, 1);
    // An invalid QVariant would convert to 0 and pass for a class code, so it becomes an empty
    // optional instead.
    const std::optional<qint64> code =
        classCode.isValid() ? std::optional<qint64>(classCode.toLongLong()) : std::nullopt;
    const core::LoanRule rule = rules.ruleFor(code);
    QCOMPARE(core::ruleText(rule), text);
    QCOMPARE(rule.renewals, renewals);
    // An empty group name marks the desk's own rule. The text shows 標準 in that case.
    QCOMPARE(rule.group.isEmpty(), text.startsWith(QStringLiteral("標準")));
}

void tst_calendar::overdueBorrowers_data() {
    // The enums travel as int, which spares a metatype declaration for them.
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("overdue");
    QTest::addColumn<int>("verdict");
    using S = core::OverdueBorrowers;
    using V = core::OverdueVerdict;
    QTest::newRow("貸す") << int(S::Lend) << 2 << int(V::Lend);
    QTest::newRow("警告する") << int(S::Warn) << 1 << int(V::Ask);
    QTest::newRow("貸さない") << int(S::Refuse) << 1 << int(V::Refuse);
    // With nothing overdue the setting plays no part, and even the strictest one lends.
    QTest::newRow("警告する, none overdue") << int(S::Warn) << 0 << int(V::Lend);
    QTest::newRow("貸さない, none overdue") << int(S::Refuse) << 0 << int(V::Lend);
}

void tst_calendar::overdueBorrowers() {
    QFETCH(int, setting);
    QFETCH(int, overdue);
    QFETCH(int, verdict);
    QCOMPARE(int(core::overdueVerdict(core::OverdueBorrowers(setting), overdue)), verdict);
}

// Runs on a QCoreApplication, so the tests need no display. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_calendar)
#include "tst_calendar.moc"
