/*
 * Pure rules over the values passed in: they bound the stored limit, compute the new due date and
 * judge the facts.
 */
#include "core/Renewal.h"

namespace core {

int renewalLimitFrom(const std::optional<qint64>& stored) {
    if (!stored) return DefaultRenewalLimit;
    // Bounded before narrowing to int, so a huge stored value gives 9 rather than wrapping; -3
    // gives 0.
    return int(qBound(qint64(0), *stored, qint64(MaxRenewalLimit)));
}

QDate renewedDueDate(const QDate& today, int loanPeriod, const QDate& fixedDueDate, const QDate& oldDueDate) {
    const QDate base = fixedDueDate.isValid() ? fixedDueDate : today.addDays(loanPeriod);
    // With base 15 May, an old due date of 20 May is kept.
    if (oldDueDate.isValid() && oldDueDate > base) return oldDueDate;
    return base;
}

QDate renewedDueDate(const QDate& today, int loanPeriod, const QDate& fixedDueDate, const QDate& oldDueDate,
                     const ClosedDays& calendar) {
    const QDate base = fixedDueDate.isValid() ? fixedDueDate : dueDateFor(today, loanPeriod, calendar);
    if (oldDueDate.isValid() && oldDueDate > base) return oldDueDate;
    return base;
}

RenewalOutcome::Result judgeRenewal(const RenewalFacts& facts) {
    if (!facts.onLoan) return RenewalOutcome::NotOnLoan;
    for (const QString& who : facts.reservers)
        if (who != facts.borrower) return RenewalOutcome::Reserved;
    if (facts.daysOverdue > 0 && !facts.overdueAllowed) return RenewalOutcome::OverdueRefused;
    // With limit 1, renewals 0 passes and 1 is refused; limit 0 refuses even the first.
    if (facts.renewals >= facts.limit) return RenewalOutcome::OverLimit;
    return RenewalOutcome::Renewed;
}

}  // namespace core
