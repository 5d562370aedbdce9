#include "core/Reservations.h"

#include "core/EntryRules.h"
#include "core/Imports.h"
#include "core/IsbnKey.h"

namespace core {

Reservations::Reservations(Library& library, const RunSettings& settings, const Clock& clock)
    : library_(library), settings_(settings), clock_(clock) {}

BookForReservation Reservations::confirmBook(qint64 n, int embargoDays) {
    BookForReservation out;
    const std::optional<Book> book = library_.books().find(n);
    if (!book) return out;
    // The embargo is tested first, so a new book that is also barred answers NotYet. With an
    // embargo of 7, an age of 6.5 days is refused and exactly 7 passes.
    if (book->registered.isValid() && entry::daysSince(book->registered, clock_.today()) < embargoDays) {
        out.result = BookForReservation::NotYet;
        return out;
    }
    if (book->discarded || book->barred) {
        out.result = BookForReservation::Barred;
        return out;
    }
    out.result = BookForReservation::Ok;
    out.title = book->title;
    return out;
}

std::optional<QString> Reservations::prepare(qint64 n) {
    const std::optional<Book> book = library_.books().find(n);
    if (!book) return std::nullopt;
    // A book without an ISBN still gives a key, an empty one; only a book not found gives nullopt.
    return isbnKey(book->isbn, settings_.isbnKeyLength);
}

std::optional<Borrower> Reservations::findUser(const QString& number) {
    return findBorrower(library_.borrowers(), number);
}

bool Reservations::reserve(const NewReservation& r, const QDateTime& now, const std::function<void()>& beforeInsert,
                           const std::function<void()>& readsAfter) {
    try {
        const qint64 last = library_.reservations().lastNumber(r.bookId);
        if (beforeInsert) beforeInsert();
        // One session: a desk stopped between the row and the flags, or
        // another desk deleting the title's last reservation meanwhile,
        // would leave a reservation without its flag.
        const std::unique_ptr<WriteSession> session = library_.beginWrite();
        // What was read before the session still holds under the write
        // lock: no other desk numbered a reservation of the copy meanwhile,
        // and the copy is there with the key its title's flags follow.
        const int keyLength = settings_.isbnKeyLength;
        if (!library_.reservations().stillLastNumber(r.bookId, last)) return false;
        if (!library_.reservations().stillKey(r.bookId, r.isbnKey, keyLength)) return false;
        library_.reservations().add(r, last + 1, now);
        library_.reservations().refreshFlags(r.bookId, r.isbnKey, keyLength);
        session->commitAndReadAhead(readsAfter);
    } catch (const LibraryError&) {
        return false;
    }
    return true;
}

// The braces fill ReservationQuery by position: kind, userScheme, digits, bookId, isbnKey.
// Reordering its fields would misplace these values.
ReservationList Reservations::all() { return ReservationList::of({ReservationQuery::All, 0, {}, 0, {}}); }

ReservationList Reservations::allByUser() {
    return ReservationList::of({ReservationQuery::AllByUser, settings_.userScheme, {}, 0, {}});
}

ReservationList Reservations::byUser(const QString& digits) {
    return ReservationList::of({ReservationQuery::ByUser, 0, digits, 0, {}});
}

ReservationList Reservations::byBook(qint64 n) {
    // The key is the book's own, found with the list.
    ReservationQuery q{ReservationQuery::ByBook, 0, {}, n, {}};
    q.ownKeyLength = settings_.isbnKeyLength == 13 ? 13 : 12;
    return ReservationList::of(q);
}

void Reservations::readBookScan(qint64 n, const ReservationList& list) {
    // Each read is keyed by the book's number alone, so none waits for
    // another.
    library_.readAhead([&] {
        library_.reservations().list(list.query);
        library_.books().find(n);
        library_.reservations().copyOnShelfOf(n, settings_.isbnKeyLength);
    });
}

void Reservations::readAheadForEntry(const QString& number, qint64 n) {
    library_.readAhead([&] {
        findBorrower(library_.borrowers(), number);
        // A fixed number is the NAME_ID the tab asks about next.
        if (number.size() == 6) library_.imports().hasLeft(number);
        library_.books().find(n);
        library_.reservations().lastNumber(n);
    });
}

void Reservations::remove(qint64 bookId, const QString& nameId, const QString&,
                          const std::function<void()>& readsAfter) {
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    library_.reservations().remove(bookId, nameId);
    // The key is the book's own, read under the write lock: the list's
    // column may hold the whole ISBN, or an old one.
    library_.reservations().refreshFlags(bookId, settings_.isbnKeyLength);
    session->commitAndReadAhead(readsAfter);
}

void Reservations::adjust() {
    // One session: on a network share that is one write instead of one
    // per row, and a failure changes nothing.
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    library_.reservations().adjust();
    // This follows adjust because the flags depend on the ISBNs that adjust has just rewritten.
    library_.reservations().refreshAllFlags(settings_.isbnKeyLength);
    session->commit();
}

bool Reservations::cleanUp() {
    try {
        const std::unique_ptr<WriteSession> session = library_.beginWrite();
        library_.reservations().cleanUp();
        session->commit();
    } catch (const LibraryError&) {
        return false;
    }
    return true;
}

std::optional<qint64> Reservations::copyOnShelf(qint64 n) {
    return library_.reservations().copyOnShelfOf(n, settings_.isbnKeyLength);
}

Rows Reservations::waitingList(qint64 PM1, const QString& PM2) { return library_.reservations().waitingList(PM1, PM2); }

}  // namespace core
