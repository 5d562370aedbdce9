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


}  // namespace engines::shared
