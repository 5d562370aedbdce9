// What both engines make of the rows they read: the users, books and loans
// as core's values, the overdue list, the school year's figures, and the
// renewal's order of steps. The SQL that reads the rows is each engine's;
// the rows have the same columns on both, so the desk's values come out
// the same whatever holds the library.
#pragma once

#include <QStringList>
#include <optional>

#include "core/Overdue.h"
#include "core/ReservationBook.h"
#include "core/Records.h"
#include "core/Renewal.h"
#include "core/Statistics.h"
#include "store/Sql.h"

namespace engines::shared {

std::optional<core::Borrower> borrowerOf(const store::Rows& rows);
core::Book bookOf(const store::Row& r);
core::Loan loanOf(const store::Row& r);
core::RenewalLoan renewalLoanOf(const store::Row& r);

// The overdue list from the rows of the list statement: AutoID, class code,
// class name, NAME_ID, seito_No, NAME, BOOK_ID, syomei2, lending date, due
// date, reminders, last reminder.
core::OverdueList overdueListFrom(const core::OverdueQuery& query, const store::Rows& rows);

// The rows of one school year, read in one snapshot.
struct YearRows {
    // gone (1/0), class (NULL: none), month 1..12, loans; and month 0 with
    // the class's users who borrowed in place of the loans
    store::Rows classLoans;
    store::Rows ndcLoans;    // ndc (-1: none), month 1..12, loans
    store::Rows users;       // class, users
    store::Rows classNames;  // SYOZOKU_ID, SYOZOKU
    store::Rows ndcNames;    // main class 0..9, NDC
    store::Rows top;         // ISBN key, book, copies, loans, title, present (1/0)
};
// The statement of a reservation list (core::ReservationQuery) from an
// engine's own texts: the list itself, its two orders by the user-number
// scheme, the condition of one title's copies and the order by time.
struct ReservationListTexts {
    QString list, byOperationalNumber, byFixedNumber, byBookWhere, byTime;
};
QString reservationListSql(const core::ReservationQuery& q, const ReservationListTexts& texts);

core::YearFigures yearFiguresFrom(const core::SchoolYear& year, const YearRows& rows);

// The steps of a renewal that are the engine's own: its statements and
// its write lock. Each throws the engine's error (store::DbError or
// core::LibraryError).
class RenewalSteps {
public:
    virtual ~RenewalSteps() = default;
    // The open loan of the book (the columns of engines::sql::RenewalOpenLoanSql).
    virtual store::Rows openLoan(qint64 bookId) = 0;
    // Starts the write that holds the library's write lock, failing at
    // once while another desk holds it.
    virtual void begin() = 0;
    // NAME_ID of each reservation of the copy or of its title.
    virtual QStringList reservers(qint64 bookId) = 0;
    virtual int renewals(qint64 autoId) = 0;
    virtual std::optional<qint64> storedLimit() = 0;
    virtual void write(qint64 autoId, const QDate& due, const QDate& today, const QVariant& oldDue) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
};

// The renewal in the desk's order: the look-up, the hook, the write lock,
// the facts read again under it, the rule, the write; a refusal writes
// nothing, and a database error is Failed with nothing half-written.
core::RenewalOutcome renewWith(RenewalSteps& steps, const core::RenewalRequest& request);

}  // namespace engines::shared
