// The lending ledger (kashibo) with the book's on-loan flag and the user's
// count of books not returned, which every loan changes together.
#pragma once

#include <optional>

#include "core/Records.h"

namespace core {

class Loans {
public:
    virtual ~Loans() = default;
    // The open loan of a book; none when it is not out.
    virtual std::optional<Loan> openLoan(qint64 bookId) = 0;
    // The outstanding loans of one user for the loans grid (book_ID,
    // syomei2, henkyakuyotei), earliest due date first.
    virtual Rows outstanding(const QString& nameId) = 0;
    // The same for the user bySeitoNumber finds (a user scan's 5 digits).
    virtual Rows outstandingBySeitoNumber(qint64 number) = 0;
    // The ledger row, the book's flag and the user's count.
    virtual void lend(const NewLoan& loan) = 0;
    // A return: the open row is closed on the day and kept for the daily
    // return list; the book's flag cleared, the user's count lowered.
    virtual void closeLoan(qint64 bookId, const QString& nameId, const QDate& day) = 0;
    // A lending cancellation: the same two changes, and the open row deleted.
    virtual void cancelLoan(qint64 bookId, const QString& nameId) = 0;
    // Inside a write session: the book is still out to the borrower of
    // `seen` (read before the session), due on the same day. Where a look-up costs a round trip
    // the check travels with the writes instead, true is returned, and the
    // commit fails with LibraryError::Changed when it no longer holds.
    virtual bool stillOpen(const Loan& seen) = 0;
};

}  // namespace core
