/*
 * Moves a returned copy through the hold shelf and lets old ledger rows forget their borrowers.
 * keep, passOn and release each hand a lambda to onShelf, which opens the write session, runs the
 * lambda on the shelf and commits; a LibraryError becomes the empty outcome. Inside the session
 * the order is to read the present hold, look up the queue, change reservation and shelf, and
 * refresh the title flags last. forgetDue decides whether a day's forgetting is due and leaves the
 * writing to forgetReaders, which holds a session of its own outside onShelf.
 */
#include "core/Holds.h"

#include "core/IsbnKey.h"

namespace core {

QDate holdDeadline(const QDate& since, int holdDays, const ClosedDays& calendar) {
    // A negative number of days counts as 0, so the deadline is never before the day the copy was
    // kept. Kept on 1 June with 7 days, the search for an open day starts at 8 June.
    return calendar.nextOpenDay(since.addDays(qMax(0, holdDays)));
}

QString heldForOtherText(const QString& pupilName) {
    return QStringLiteral("この本は%1さんの取り置き本です。").arg(pupilName);
}

HoldSlip slipOf(const Hold& h) { return HoldSlip{h.name, h.className, h.title, h.deadline}; }

// The result is compared strictly: on 31 March with 30 days it is 1 March, so a row returned on 1
// March still keeps its borrower and one returned on the last day of February loses it.
QDate forgetBefore(const QDate& today, int keepDays) { return today.addDays(-qMax(0, keepDays)); }

Holds::Holds(Library& library, const RunSettings& settings, const Clock& clock)
    : library_(library), settings_(settings), clock_(clock) {}

HoldOutcome Holds::onShelf(const std::function<HoldOutcome(HoldShelf&)>& change) {
    try {
        const std::unique_ptr<WriteSession> session = library_.beginWrite();
        const HoldOutcome out = change(library_.holdShelf());
        // The lambda's early returns, such as NotHeld, pass through here too and commit a session
        // in which they wrote nothing. When the lambda throws, this line is never reached.
        session->commit();
        return out;
    } catch (const LibraryError&) {
        return HoldOutcome();
    }
}

void Holds::keepFor(HoldShelf& shelf, qint64 bookId, const WaitingReservation& waiting) {
    // Read once, so that the start and the deadline count from the same day even when midnight
    // passes in between.
    const QDate today = clock_.today();
    shelf.place(bookId, waiting, today, holdDeadline(today, shelf.holdDays(), library_.lendingRules().read().calendar));
}

HoldOutcome Holds::keep(qint64 bookId, const QString& isbnKey) {
    return onShelf([&](HoldShelf& shelf) {
        HoldOutcome out;
        // Kept already (the notice shown twice, another desk first): it
        // stays as it is.
        if (const std::optional<Hold> kept = shelf.ofBook(bookId)) {
            out.result = HoldOutcome::Held;
            out.hold = kept;
            return out;
        }
        const std::optional<WaitingReservation> first = shelf.firstUnheld(bookId, isbnKey);
        if (!first) {
            out.result = HoldOutcome::NobodyWaits;
            return out;
        }
        keepFor(shelf, bookId, *first);
        // Read back after placing, because the reservation carries only numbers while the outcome
        // needs the pupil's name, the title and the deadline.
        out.hold = shelf.ofBook(bookId);
        out.result = HoldOutcome::Held;
        return out;
    });
}

HoldOutcome Holds::passOn(qint64 bookId) {
    return onShelf([&](HoldShelf& shelf) {
        HoldOutcome out;
        const std::optional<Hold> now = shelf.ofBook(bookId);
        if (!now) {
            out.result = HoldOutcome::NotHeld;
            return out;
        }
        // The queue of the copy and of its title, by the copy's key now.
        const std::optional<Book> book = library_.books().find(bookId);
        const QString key = book ? isbnKey(book->isbn, settings_.isbnKeyLength) : QString();
        // Looked up before anything is removed: the present pupil's reservation still holds the
        // copy and so is passed over, and when nobody else waits the hold can stay untouched.
        const std::optional<WaitingReservation> next = shelf.firstUnheld(bookId, key);
        if (!next) {
            out.result = HoldOutcome::NobodyWaits;
            out.hold = now;
            return out;
        }
        // The pupil who did not come loses the reservation; the title stays
        // flagged for the next.
        library_.reservations().remove(now->reservationBook, now->nameId);
        keepFor(shelf, bookId, *next);
        // The reservation may have been made on another copy of the title than the one kept, so
        // the flags of both book numbers are refreshed, after the removal they must reflect.
        library_.reservations().refreshFlags(now->reservationBook, settings_.isbnKeyLength);
        library_.reservations().refreshFlags(bookId, settings_.isbnKeyLength);
        out.hold = shelf.ofBook(bookId);
        out.result = HoldOutcome::Held;
        return out;
    });
}

HoldOutcome Holds::release(qint64 bookId) {
    return onShelf([&](HoldShelf& shelf) {
        HoldOutcome out;
        const std::optional<Hold> now = shelf.ofBook(bookId);
        if (!now) {
            out.result = HoldOutcome::NotHeld;
            return out;
        }
        library_.reservations().remove(now->reservationBook, now->nameId);
        shelf.remove(bookId);
        library_.reservations().refreshFlags(now->reservationBook, settings_.isbnKeyLength);
        library_.reservations().refreshFlags(bookId, settings_.isbnKeyLength);
        out.result = HoldOutcome::Released;
        // The hold as it was before the removal, so the caller can still name the pupil and the
        // title.
        out.hold = now;
        return out;
    });
}

std::optional<Hold> Holds::ofBook(qint64 bookId) { return library_.holdShelf().ofBook(bookId); }

QVector<Hold> Holds::all() { return library_.holdShelf().all(); }

qint64 Holds::expiredCount() { return library_.holdShelf().expiredCount(clock_.today()); }

Forgotten Holds::forgetReaders(const QDate& before) {
    const std::unique_ptr<WriteSession> session = library_.beginWrite();
    const Forgotten done = library_.holdShelf().forget(before, clock_.today());
    // Stored in the same session as the forgetting, so a run that fails does not mark the day as
    // done. A LibraryError is not caught here and reaches the caller.
    library_.holdShelf().storeForgottenOn(clock_.today());
    session->commit();
    return done;
}

std::optional<Forgotten> Holds::forgetDue() {
    HoldShelf& shelf = library_.holdShelf();
    const std::optional<int> keep = shelf.keepDays();
    if (!keep) return std::nullopt;
    const QDate today = clock_.today();
    if (shelf.forgottenOn() == today) return std::nullopt;
    return forgetReaders(forgetBefore(today, *keep));
}

}  // namespace core
