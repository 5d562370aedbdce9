// Reservations, with no widget: confirming a book for a reservation,
// reserving it for a user, the lists of the tab "予約状況" (by user, by
// title, in full), deletion with the reserved flags, the school-year
// adjustment 予約簿調整, the clean-up of rows whose book is gone, and the
// waiting list of the reservation notice.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "core/ReservationList.h"
#include "store/Sql.h"

class TDM;

namespace core {

struct BookForReservation {
    enum Result { NoBook, NotYet, Barred, Ok };
    Result result = NoBook;
    QString title;  // Ok: the book's title
};

// One reservation to write: the book, the user as found, and the title's key.
struct NewReservation {
    qint64 bookId = 0;
    QString isbnKey;
    QString nameId;
    QString seitoNo;
    QString name;
};

// The reserved flag book.yoyakuF, which other programs read: every copy of
// a title (the same ISBN key) is flagged exactly while a reservation names
// that copy or the title's key. Sets the flags of book n's copy and of
// every copy of its title by that rule; nothing when the book is gone.
void refreshReservedFlags(store::Connection& lib, qint64 bookId, int isbnKeyLength);
// The same rule over the whole catalogue.
void refreshAllReservedFlags(store::Connection& lib, int isbnKeyLength);

class Reservations {
public:
    explicit Reservations(TDM& dm);

    // Can book n be reserved: known, past the new-book embargo, neither
    // barred nor discarded.
    BookForReservation confirmBook(qint64 n, int embargoDays);

    // The ISBN key of book n, reading the copy's reservations for the next
    // reservation number; none when the book is not in the catalogue.
    std::optional<QString> prepare(qint64 n);
    // The user by operational (5 digits) or fixed (6 digits) number.
    std::optional<store::Row> findUser(const QString& number);
    // Writes the reservation with the next number of its copy and flags the
    // copy and every copy of the title, in one transaction; false when the
    // database refused (then nothing is written). beforeInsert runs after the number
    // has been read and before the row is written.
    bool reserve(const NewReservation& r, const QDateTime& now, const std::function<void()>& beforeInsert = {});

    // The lists of the tab "予約状況".
    static ReservationList all();  // in storage order
    ReservationList allByUser();   // ordered by the user number of the desk's scheme
    static ReservationList byUser(const QString& digits);  // 5 digits seito_No, else NAME_ID
    ReservationList byBook(qint64 n);

    // Deletes the reservation of one user for one copy (and rows without a
    // book or user); the copy and its title keep their flags only while
    // other reservations name them.
    void remove(qint64 bookId, const QString& nameId, const QString& isbnKey);
    // 予約簿調整: every reservation takes its user's current numbers and
    // name and its book's stored ISBN, and every book's flag follows the
    // reservations, in one transaction.
    void adjust();
    // Deletes ledger and reservation rows whose book is gone, in one
    // transaction; false when the database refused (nothing changed).
    bool cleanUp();

    // The waiting list of the notice: reservations of copy PM1 and of every
    // copy with the same non-empty ISBN key PM2, oldest first.
    static const QString NoticeSql;
    store::Rows waitingList(qint64 PM1, const QString& PM2);

private:
    TDM& dm_;
};

}  // namespace core
