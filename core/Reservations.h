// Reservations, with no widget: confirming a book for a reservation,
// reserving it for a user, the lists of the tab "予約状況" (by user, by
// title, in full), deletion with the reserved flags, the school-year
// adjustment 予約簿調整, the clean-up of rows whose book is gone, and the
// waiting list of the reservation notice. Reads and writes through the
// library's interface (core/Library.h).
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "core/Library.h"
#include "core/ReservationList.h"
#include "core/Clock.h"
#include "store/RunSettings.h"

namespace core {

struct BookForReservation {
    enum Result { NoBook, NotYet, Barred, Ok };
    Result result = NoBook;
    QString title;  // Ok: the book's title
};

class Reservations {
public:
    Reservations(Library& library, const RunSettings& settings, const Clock& clock);

    // Can book n be reserved: known, past the new-book embargo, neither
    // barred nor discarded.
    BookForReservation confirmBook(qint64 n, int embargoDays);

    // The ISBN key of book n; none when the book is not in the catalogue.
    std::optional<QString> prepare(qint64 n);
    // The user by operational (5 digits) or fixed (6 digits) number.
    std::optional<Borrower> findUser(const QString& number);
    // Writes the reservation with the next number of its copy and flags the
    // copy and every copy of the title, in one write session; false when
    // the database refused (then nothing is written). beforeInsert runs
    // after the number has been read and before the row is written.
    // readsAfter: the look-ups of what the tab shows next, which travel
    // with the commit where a look-up costs a round trip.
    bool reserve(const NewReservation& r, const QDateTime& now, const std::function<void()>& beforeInsert = {},
                 const std::function<void()>& readsAfter = {});

    // The lists of the tab "予約状況".
    static ReservationList all();  // in storage order
    ReservationList allByUser();   // ordered by the user number of the desk's scheme
    static ReservationList byUser(const QString& digits);  // 5 digits seito_No, else NAME_ID
    ReservationList byBook(qint64 n);
    // The look-ups of a reservation's entry for user `number` and book n
    // (the user, whether he left, the book, its reservation numbers) made
    // together where a look-up costs a round trip (Library::readAhead).
    void readAheadForEntry(const QString& number, qint64 n);
    // A book scanned into the tab "予約": its list (byBook), the book
    // (confirmBook) and a copy on the shelf (copyOnShelf) read together
    // where a look-up costs a round trip; each is then answered once.
    void readBookScan(qint64 n, const ReservationList& list);

    // Deletes the reservation of one user for one copy (and rows without a
    // book or user); the copy and its title keep their flags only while
    // other reservations name them.
    // readsAfter: as for reserve.
    void remove(qint64 bookId, const QString& nameId, const QString& isbnKey,
                const std::function<void()>& readsAfter = {});
    // 予約簿調整: every reservation takes its user's current numbers and
    // name and its book's stored ISBN, and every book's flag follows the
    // reservations, in one write session.
    void adjust();
    // Deletes ledger and reservation rows whose book is gone, in one write
    // session; false when the database refused (nothing changed).
    bool cleanUp();

    // The waiting list of the notice: reservations of copy PM1 and of every
    // copy with the same non-empty ISBN key PM2, oldest first.
    Rows waitingList(qint64 PM1, const QString& PM2);

    // A copy of book n's title on the shelf (ReservationBook::copyOnShelf).
    std::optional<qint64> copyOnShelf(qint64 n);

private:
    Library& library_;
    const RunSettings& settings_;
    const Clock& clock_;
};

}  // namespace core
