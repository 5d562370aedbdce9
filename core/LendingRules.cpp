/*
 * Chooses the loan rule for a borrower, decides what the counter does about overdue books, saves
 * edited rules and recounts overdue lists. DeskRules works on the copy of the data it was given,
 * so rules stored later do not reach an existing object. Only storeLendingRules touches the
 * library.
 */
#include "core/LendingRules.h"

#include <QSet>

#include "core/Library.h"

namespace core {

QString ruleText(const LoanRule& rule) {
    const QString name = rule.group.isEmpty() ? QStringLiteral("標準") : rule.group;
    return QStringLiteral("%1: %2冊・%3日").arg(name).arg(rule.loanLimit).arg(rule.loanPeriod);
}

DeskRules::DeskRules(LendingRulesData data, const LoanRules& deskValues, int renewalLimit)
    : data_(std::move(data)), desk_(deskValues), renewalLimit_(renewalLimit) {}

LoanRule DeskRules::deskRule() const {
    LoanRule r;
    r.loanPeriod = desk_.loanPeriod;
    r.loanLimit = desk_.loanLimit;
    r.renewals = renewalLimit_;
    return r;
}

// The first group holding the class wins, and its values replace the desk's entirely. No class, or
// a class in no group, gives the desk's rule, whose empty group name ruleText shows as 標準.
LoanRule DeskRules::ruleFor(const std::optional<qint64>& classCode) const {
    if (classCode) {
        for (const LoanGroup& g : data_.groups) {
            if (!g.classes.contains(*classCode)) continue;
            LoanRule r;
            r.group = g.name;
            r.loanPeriod = g.loanPeriod;
            r.loanLimit = g.loanLimit;
            r.renewals = g.renewals;
            return r;
        }
    }
    return deskRule();
}

// With no overdue books the setting does not matter, so even Refuse lends.
OverdueVerdict overdueVerdict(OverdueBorrowers setting, int overdueBooks) {
    if (overdueBooks <= 0) return OverdueVerdict::Lend;
    switch (setting) {
    case OverdueBorrowers::Lend: return OverdueVerdict::Lend;
    case OverdueBorrowers::Warn: return OverdueVerdict::Ask;
    case OverdueBorrowers::Refuse: return OverdueVerdict::Refuse;
    }
    return OverdueVerdict::Lend;
}

void storeLendingRules(Library& library, const LendingRulesData& edited) {
    const std::unique_ptr<WriteSession> session = library.beginWrite();
    LendingRules& rules = library.lendingRules();
    QSet<qint64> kept;
    for (const CalendarRange& r : edited.calendar.ranges())
        if (r.id != 0) kept.insert(r.id);
    // Read before the new ranges are added; afterwards their fresh ids would be missing from
    // `kept` and they would be removed again.
    const LendingRulesData stored = rules.read();
    for (const CalendarRange& r : stored.calendar.ranges())
        if (!kept.contains(r.id)) rules.removeRange(r.id);
    for (const CalendarRange& r : edited.calendar.ranges())
        if (r.id == 0) rules.addRange(r);
    rules.storeSettings(edited);
    rules.storeGroups(edited.groups);
    session->commit();
}

// Rows are only dropped, never added, so the list must already hold every candidate by calendar
// days. With minDays 7, a row recounted to 6 days goes and one at 7 stays.
void countOverdueDays(OverdueList& list, OverdueCounting counting, const ClosedDays& calendar) {
    if (counting == OverdueCounting::CalendarDays) return;
    QVector<OverdueRow> kept;
    kept.reserve(list.rows.size());
    for (OverdueRow& row : list.rows) {
        row.daysOverdue = overdueDays(row.due, list.query.baseDate, counting, calendar);
        if (row.daysOverdue >= list.query.minDays) kept.push_back(row);
    }
    list.rows = kept;
}

}  // namespace core
