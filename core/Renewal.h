// Renewal at the counter (延長): a loan gets a new due date with one scan,
// unless someone else waits for the copy or its title, or the loan has
// been renewed as often as the library allows. The open ledger row keeps
// its lending date; the borrower keeps his count; each renewal is recorded
// with the due date it replaced.
//
// The rules are pure functions here, so that every engine applies the same
// ones; core::Circulation::renew gathers the facts under the library's
// write lock and writes.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/Calendar.h"
#include "core/Records.h"

namespace core {

// 延長回数: how often one loan may be renewed. 0 turns renewal off.
constexpr int DefaultRenewalLimit = 1;
constexpr int MaxRenewalLimit = 9;
// A stored value as the limit in force: none (never set) is the default,
// anything outside 0..9 is brought inside.
int renewalLimitFrom(const std::optional<qint64>& stored);
// 延滞中の本の延長 as stored: none (never set) allows it, 0 refuses it.
inline bool overdueRenewalFrom(const std::optional<qint64>& stored) { return !stored || *stored != 0; }

// The new due date: today plus the loan period, or the fixed due date when
// the circulation window has one set (fixedDueDate valid), as for a new
// lending; never earlier than the due date it replaces (oldDueDate, when
// valid). Counting from today means a renewal never shortens a loan and two
// renewals by mistake never stack two periods.
QDate renewedDueDate(const QDate& today, int loanPeriod, const QDate& fixedDueDate, const QDate& oldDueDate);
// The same with the library's calendar: the period's end moves forward to
// the next open day (a fixed due date stays as the librarian set it).
QDate renewedDueDate(const QDate& today, int loanPeriod, const QDate& fixedDueDate, const QDate& oldDueDate,
                     const ClosedDays& calendar);

// The rule of the borrower of a loan: his group's loan period and 延長回数.
struct RenewalTerms {
    int loanPeriod = 0;
    int limit = DefaultRenewalLimit;
};

// The open loan of a book as a renewal sees it.
struct RenewalLoan {
    qint64 autoId = 0;  // the ledger row (kashibo.AutoID)
    qint64 bookId = 0;
    QString nameId;     // the borrower
    QDate lendingDate;
    QDate dueDate;      // before the renewal, or after it (Renewed)
    int renewals = 0;   // renewals recorded for the row, this one included when Renewed
};

struct RenewalOutcome {
    enum Result {
        Renewed,
        NotOnLoan,       // no open loan of the book
        NoLongerOnLoan,  // another desk took it back before this one wrote
        Reserved,        // someone other than the borrower reserved the copy or its title
        OverLimit,       // renewed as often as the library allows already
        OverdueRefused,  // past its due date, and the library renews no such loan
        Failed,          // the database refused the write (busy)
    };
    Result result = NotOnLoan;
    // The open loan: as found for a refusal (its dates are shown), as
    // renewed for Renewed; none for NotOnLoan and NoLongerOnLoan.
    std::optional<RenewalLoan> loan;
    QDate previousDueDate;  // Renewed: the due date it replaced
    int daysOverdue = 0;    // days the loan was past its due date on request.today (0: not late)
};

// What the engine found under the write lock, and the library's limit.
struct RenewalFacts {
    bool onLoan = false;
    QString borrower;             // NAME_ID of the open loan
    QStringList reservers;        // NAME_ID of each reservation of the copy or of its title
    int renewals = 0;             // renewals recorded for the open loan
    int limit = DefaultRenewalLimit;
    int daysOverdue = 0;          // today minus the due date; 0 or less: not late
    bool overdueAllowed = true;   // 延滞中の本の延長: 許可する
};

// The desk's order: a loan to renew, nobody else waiting, not late where
// the library renews no late loan, within the limit.
// A reservation by the borrower himself stands in no one's way.
RenewalOutcome::Result judgeRenewal(const RenewalFacts& facts);

// One renewal to make.
struct RenewalRequest {
    qint64 bookId = 0;
    QDate today;
    int loanPeriod = 0;   // days, as for a new lending
    QDate fixedDueDate;   // valid when the circulation window fixes the due date
    bool overdueAllowed = true;  // the library's 延滞中の本の延長 (core::Options::overdueRenewal)
    // The library's calendar: a computed due date moves to the next open
    // day. None: the period's end as it falls.
    const ClosedDays* calendar = nullptr;
    // The rule of the loan's borrower (none when he is gone), asked once
    // the loan is found; none: loanPeriod and the library's limit.
    std::function<std::optional<RenewalTerms>(const std::optional<Borrower>& who)> termsFor;
    // Runs after the first look-up and before the write transaction begins;
    // tests let another desk act there.
    std::function<void()> beforeWrite;
};

// The library's side of a renewal; core::Circulation::renew runs it on
// the write session in the desk's order.
class Renewals {
public:
    virtual ~Renewals() = default;

    // The open loan of the book as a renewal sees it, with the renewals
    // recorded for it; none when the book is not out.
    virtual std::optional<RenewalLoan> openLoan(qint64 bookId) = 0;
    // The loan's new due date and the record of the renewal with the due
    // date it replaced.
    virtual void record(const RenewalLoan& loan, const QDate& newDue, const QDate& today) = 0;
    // Inside a write session: the loan read before it is still open with
    // as many renewals (Loans::stillOpen says how the check travels).
    virtual bool stillAsRead(const RenewalLoan& loan) = 0;

    // 延長回数, shared by every desk of the library.
    virtual int limit() = 0;
    virtual void setLimit(int times) = 0;
};

}  // namespace core
