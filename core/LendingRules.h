// The library's own lending rules, shared by every desk: the calendar of
// closed days (休館日カレンダー), the loan rules by group of users (by 所属),
// how the overdue lists count their days, and what the counter does with a
// borrower who has overdue books (延滞中の利用者への貸出).
//
// The group (Library::lendingRules) reads and writes them; the rules over
// them are pure: core/Calendar.h (closed days, due dates, days overdue)
// and DeskRules below (the rule that applies to a borrower), read once when
// a window opens.
#pragma once

#include <QString>
#include <QVector>
#include <optional>

#include "core/Calendar.h"
#include "core/Overdue.h"
#include "core/Records.h"

namespace core {

// 延滞中の利用者への貸出.
enum class OverdueBorrowers {
    Lend = 0,    // 貸す: as always (the default)
    Warn = 1,    // 警告する: the librarian is asked, いいえ by default
    Refuse = 2,  // 貸さない
};

// One group of users and its rule. A 所属 belongs to one group at most.
struct LoanGroup {
    qint64 id = 0;         // its row; 0 before it is stored
    QString name;          // "3年", "教職員", "団体"
    int loanPeriod = 14;   // days
    int loanLimit = 2;     // books
    int renewals = 1;      // 延長回数 of its users
    QVector<qint64> classes;  // SYOZOKU_ID of its members
};

// Everything the library holds of its rules, in one read.
struct LendingRulesData {
    ClosedDays calendar;
    OverdueCounting counting = OverdueCounting::CalendarDays;
    OverdueBorrowers overdueBorrowers = OverdueBorrowers::Lend;
    QVector<LoanGroup> groups;
};

class LendingRules {
public:
    virtual ~LendingRules() = default;

    // The calendar, the settings and the groups; the defaults for what the
    // library has never stored.
    virtual LendingRulesData read() = 0;
    // The weekly closed days, the holiday switch, the counting and the
    // overdue-borrower setting (the ranges and groups are stored apart).
    virtual void storeSettings(const LendingRulesData& rules) = 0;
    // A range of days; returns its row.
    virtual qint64 addRange(const CalendarRange& range) = 0;
    virtual void removeRange(qint64 id) = 0;
    // Replaces every group and its members, wholly or not at all.
    virtual void storeGroups(const QVector<LoanGroup>& groups) = 0;
};

class Library;

// Stores the rules as the librarian edited them, in one write of the
// library: the settings, the ranges (those gone from `edited` removed,
// those without a row added) and the groups.
void storeLendingRules(Library& library, const LendingRulesData& edited);

// The rule that applies to one borrower.
struct LoanRule {
    QString group;  // the group's name; empty: the desk's own values
    int loanPeriod = 0;
    int loanLimit = 0;
    int renewals = 0;
};

// "3年: 2冊・7日"; the desk's own values as "標準: 5冊・14日".
QString ruleText(const LoanRule& rule);

// The library's rules as one desk applies them while a window is open:
// its own loan period and limit (the settings record) and the library's
// 延長回数 for users of no group.
class DeskRules {
public:
    DeskRules() = default;
    DeskRules(LendingRulesData data, const LoanRules& deskValues, int renewalLimit);

    const ClosedDays& calendar() const { return data_.calendar; }
    OverdueCounting counting() const { return data_.counting; }
    OverdueBorrowers overdueBorrowers() const { return data_.overdueBorrowers; }
    const QVector<LoanGroup>& groups() const { return data_.groups; }

    // The rule of a borrower's 所属 (none: no class).
    LoanRule ruleFor(const std::optional<qint64>& classCode) const;
    // The desk's own values.
    LoanRule deskRule() const;
    // The computed due date of a loan made on `from` under `loanPeriod`.
    QDate dueDate(const QDate& from, int loanPeriod) const { return dueDateFor(from, loanPeriod, data_.calendar); }

private:
    LendingRulesData data_;
    LoanRules desk_;
    int renewalLimit_ = 0;
};

// What the counter does with a borrower who has `overdueBooks` books past
// their due date.
enum class OverdueVerdict { Lend, Ask, Refuse };
OverdueVerdict overdueVerdict(OverdueBorrowers setting, int overdueBooks);

// An overdue list (read by calendar days) as the library counts: each
// row's 延滞日数 by the setting, and the rows fewer days overdue than the
// list asks for left out. Calendar days change nothing.
void countOverdueDays(OverdueList& list, OverdueCounting counting, const ClosedDays& calendar);

}  // namespace core
