#include "core/Reservations.h"

#include "core/EntryRules.h"
#include "core/IsbnKey.h"

namespace core {

Reservations::Reservations(Library& library, const RunSettings& settings, const Clock& clock)
    : library_(library), settings_(settings), clock_(clock) {}

BookForReservation Reservations::confirmBook(qint64 n, int embargoDays) {
    BookForReservation out;
    const std::optional<Book> book = library_.books().find(n);
    if (!book) return out;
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
    return isbnKey(book->isbn, settings_.isbnKeyLength);
}

std::optional<Borrower> Reservations::findUser(const QString& number) {
    return findBorrower(library_.borrowers(), number);
}

bool Reservations::reserve(const NewReservation& r, const QDateTime& now, const std::function<void()>& beforeInsert) {
    try {
        const qint64 next = library_.reservations().lastNumber(r.bookId) + 1;
        if (beforeInsert) beforeInsert();
        // One session: a desk stopped between the row and the flags, or
        // another desk deleting the title's last reservation meanwhile,
        // would leave a reservation without its flag.
        const std::unique_ptr<WriteSession> session = library_.beginWrite();
        library_.reservations().add(r, next, now);
        library_.reservations().refreshFlags(r.bookId, settings_.isbnKeyLength);
        session->commit();
    } catch (const LibraryError&) {
        return false;
    }
    return true;
}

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

QString Reservations::isbnKeyOfBook(qint64 n) {
    const std::optional<Book> book = library_.books().find(n);
    if (!book) return QString();
    return isbnKey(book->isbn, settings_.isbnKeyLength);
}

void Reservations::remove(qint64 bookId, const QString& nameId, const QString&) {
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    library_.reservations().remove(bookId, nameId);
    // The key is the book's own: the list's column may hold the whole ISBN.
    library_.reservations().refreshFlags(bookId, settings_.isbnKeyLength);
    session->commit();
}

void Reservations::adjust() {
    // One session: on a network share that is one write instead of one
    // per row, and a failure changes nothing.
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    library_.reservations().adjust();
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
