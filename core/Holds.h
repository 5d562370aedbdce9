// The desk's rules of the hold shelf (取り置き) and of forgetting reading
// records, over the library's HoldShelf group (core/HoldShelf.h).
//
// The pick-up deadline counts calendar days: a copy kept on day d with
// 取り置き日数 n waits to the end of day d + n, moved forward to the next
// day the library is open (休館日カレンダー), so that a pupil is never told
// to come on a day the door is locked; it is overdue from the day after.
//
// A hold ends in one of three ways: its pupil borrows the copy (the lending
// commit takes it off the shelf with the reservation it fulfils); the
// librarian passes it on (次の予約者へ: the pupil's reservation is dropped
// and the next reservation of the queue that holds no copy gets it with a
// new deadline); or the librarian releases it (取り置き解除: the pupil's
// reservation is dropped and the copy goes back to the shelves).
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

#include "core/Calendar.h"
#include "core/Clock.h"
#include "core/HoldShelf.h"
#include "core/Library.h"
#include "store/RunSettings.h"

namespace core {

// The last day a copy kept on `since` waits: the end of the days, on an
// open day of the calendar.
QDate holdDeadline(const QDate& since, int holdDays, const ClosedDays& calendar);

// The refusal of a held copy scanned for somebody else.
QString heldForOtherText(const QString& pupilName);

// The slip for the pupil's class, and the rows of several slips.
struct HoldSlip {
    QString name;
    QString className;
    QString title;
    QDate deadline;
};
HoldSlip slipOf(const Hold& h);

struct HoldOutcome {
    enum Result {
        Held,        // the copy is kept: see hold
        NobodyWaits, // no reservation without a copy waits for it
        Released,    // 取り置き解除 done
        NotHeld,     // the copy is not on the shelf (another desk changed it)
        Failed,      // the database refused; nothing changed
    };
    Result result = Failed;
    std::optional<Hold> hold;
};

// Forgetting's days: returned before the day after the period's start.
QDate forgetBefore(const QDate& today, int keepDays);

class Holds {
public:
    Holds(Library& library, const RunSettings& settings, const Clock& clock);

    // After a return: keeps copy n for the first reservation of the copy or
    // of its title that holds no copy yet, until today + 取り置き日数.
    HoldOutcome keep(qint64 bookId, const QString& isbnKey);
    // 次の予約者へ: the pupil's reservation is dropped; the copy goes to the
    // next in the queue with a new deadline, or NobodyWaits (the copy stays
    // kept for nobody: the list offers 取り置き解除; the hold is left as it
    // was, so nothing is lost until the librarian decides).
    HoldOutcome passOn(qint64 bookId);
    // 取り置き解除: the pupil's reservation is dropped and the copy leaves
    // the shelf.
    HoldOutcome release(qint64 bookId);

    std::optional<Hold> ofBook(qint64 bookId);
    QVector<Hold> all();
    qint64 expiredCount();

    // Forgets the borrowers of the ledger rows returned before `before`, in
    // one write session, and records today as the day of forgetting.
    Forgotten forgetReaders(const QDate& before);
    // At the first start of a day: forgets what the library's period asks
    // (nothing when it is empty, or when it was done today already).
    // Returns none when nothing was due.
    std::optional<Forgotten> forgetDue();

private:
    // One change of the shelf on a write session of its own, committed
    // when the change returns; a failure leaves nothing and gives the
    // empty outcome.
    HoldOutcome onShelf(const std::function<HoldOutcome(HoldShelf&)>& change);
    // Keeps the copy for a waiting reservation from today, until the
    // deadline of the library's 取り置き日数 and calendar.
    void keepFor(HoldShelf& shelf, qint64 bookId, const WaitingReservation& waiting);

    Library& library_;
    const RunSettings& settings_;
    const Clock& clock_;
};

}  // namespace core
