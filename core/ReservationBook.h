// The reservations (yoyaku) and the reserved flag book.yoyakuF that other
// programs read: every copy of a title (the same ISBN key) is flagged
// exactly while a reservation names that copy or the title's key.
#pragma once

#include <optional>

#include "core/ListSort.h"
#include "core/Records.h"

namespace core {

// Which reservations a list shows; the engine writes its statement.
struct ReservationQuery {
    enum Kind {
        All,        // in storage order
        AllByUser,  // ordered by the user number of the scheme, then time
        ByUser,     // of one user: 5 digits seito_No, else NAME_ID
        ByBook,     // of a copy and of every copy with its non-empty ISBN key, oldest first
    };
    Kind kind = All;
    int userScheme = 0;  // AllByUser
    QString digits;      // ByUser
    qint64 bookId = 0;   // ByBook
    QString isbnKey;     // ByBook
    // ByBook: when set (12 or 13), the ISBN key is the book's own by this
    // key length, found with the list, and isbnKey is not used.
    int ownKeyLength = 0;
};

class ReservationBook {
public:
    virtual ~ReservationBook() = default;

    // NAME_ID of each reservation of the copy or of any copy with the same
    // non-empty ISBN key, oldest first.
    virtual QStringList waiting(qint64 bookId, const QString& isbnKey) = 0;
    // The same with the key of the copy itself by the key length (the
    // lending check of a scanned copy): no key when the book is gone.
    // ownKey: that key where the caller has it already, or empty. Where a
    // look-up costs a round trip the key is always found with the
    // look-up, so that a look-up read ahead before the book is known is
    // the same look-up; the file uses a key it is given.
    virtual QStringList waitingFor(qint64 bookId, int isbnKeyLength, const QString& ownKey = QString()) = 0;
    // The highest reservation number of a copy; 0 when it has none.
    virtual qint64 lastNumber(qint64 bookId) = 0;
    // Inside a write session: no reservation of the copy is numbered above
    // `last`, read before the session (Loans::stillOpen says how the
    // check travels).
    virtual bool stillLastNumber(qint64 bookId, qint64 last) = 0;
    // Inside a write session: the copy is still in the catalogue with the
    // ISBN key read before the session.
    virtual bool stillKey(qint64 bookId, const QString& isbnKey, int isbnKeyLength) = 0;
    // Inside a write session: nobody but `nameId` reserved the copy or its
    // title (a non-empty key) since it was read before the session.
    virtual bool stillNoneWaitingBut(qint64 bookId, const QString& isbnKey, const QString& nameId) = 0;
    virtual void add(const NewReservation& r, qint64 number, const QDateTime& at) = 0;
    // The user's own reservations of the copy or its title, fulfilled by a loan.
    virtual void removeOwn(qint64 bookId, const QString& isbnKey, const QString& nameId) = 0;
    // The reservation of one user for one copy, and rows without a book or user.
    virtual void remove(qint64 bookId, const QString& nameId) = 0;
    // Every reservation takes its user's current numbers and name and its
    // book's stored ISBN.
    virtual void adjust() = 0;
    // Ledger and reservation rows whose book is gone.
    virtual void cleanUp() = 0;
    // The flags of book n's copy and of every copy of its title by the rule
    // above; nothing when the book is gone.
    virtual void refreshFlags(qint64 bookId, int isbnKeyLength) = 0;
    // The same for a copy whose ISBN (or ISBN key, which is its own key)
    // the caller read in the same write session, or checked there with
    // stillKey: nothing is read again.
    virtual void refreshFlags(qint64 bookId, const QString& isbn, int isbnKeyLength) = 0;
    // The same rule over the whole catalogue.
    virtual void refreshAllFlags(int isbnKeyLength) = 0;
    // The lowest-numbered copy of book n's title (n itself, or a copy with
    // the same non-empty ISBN key, the key of book n by the key length)
    // that stands on the shelf: not lent, neither barred nor discarded;
    // none when every copy is out.
    virtual std::optional<qint64> copyOnShelfOf(qint64 bookId, int isbnKeyLength) = 0;

    // The reservation list of both tabs and of its print: every reservation
    // with the current data of its user, its book and its open loan.
    virtual Rows list(const ReservationQuery& query) = 0;
    // A memo edited in a list row, written back to its reservation.
    virtual void storeMemo(qint64 bookId, qint64 number, const QString& memo) = 0;
    // The waiting list of the reservation notice: the reservations of a copy
    // and of every copy with the same non-empty ISBN key, oldest first.
    virtual Rows waitingList(qint64 bookId, const QString& isbnKey) = 0;
};

}  // namespace core
