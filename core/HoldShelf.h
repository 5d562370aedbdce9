// The hold shelf (取り置き): a returned copy kept for the first pupil
// waiting for it until a pick-up deadline, and the retention of reading
// records (貸出記録の保存期間): the returned ledger rows that forget their
// borrower after the library's period. The library's own records; the
// desk's rules over them are core/Holds.h.
#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace core {

// A copy on the hold shelf, with its pupil and title as they are now.
struct Hold {
    qint64 bookId = 0;             // the copy kept
    qint64 reservationBook = 0;    // the reservation it is kept for (yoyaku.Book_ID, yoyaku_No)
    qint64 reservationNo = 0;
    QString nameId;                // the pupil (NAME_ID)
    QString name;                  // empty when the pupil is no longer registered
    QString seitoNo;
    qint64 classCode = 0;
    bool hasClass = false;
    QString className;             // SYOZOKU of the pupil's class; empty without one
    QString title;                 // the copy's title
    QDate since;                   // 取り置き日
    QDate deadline;                // 取り置き期限: the last day the copy waits

    bool expired(const QDate& today) const { return deadline < today; }
};

// A reservation in the queue of a copy or its title that holds no copy yet.
struct WaitingReservation {
    qint64 book = 0;  // yoyaku.Book_ID
    qint64 number = 0;  // yoyaku_No
    QString nameId;
};

// What forgetting changed.
struct Forgotten {
    qint64 rows = 0;  // ledger rows that lost their borrower
};

class HoldShelf {
public:
    virtual ~HoldShelf() = default;

    // The hold of a copy; none when the copy is not on the shelf.
    virtual std::optional<Hold> ofBook(qint64 bookId) = 0;
    // Every hold, by class, then pupil number, then deadline.
    virtual QVector<Hold> all() = 0;
    // The oldest reservation of the copy or of a copy with the same
    // non-empty ISBN key that no copy is kept for yet.
    virtual std::optional<WaitingReservation> firstUnheld(qint64 bookId, const QString& isbnKey) = 0;
    // Keeps the copy for the reservation (replacing any hold of the copy).
    virtual void place(qint64 bookId, const WaitingReservation& r, const QDate& since, const QDate& deadline) = 0;
    // The copy leaves the shelf.
    virtual void remove(qint64 bookId) = 0;
    // Holds whose deadline lies before today.
    virtual qint64 expiredCount(const QDate& today) = 0;

    // 取り置き日数: the days a copy waits (the library's, 7 when never set).
    virtual int holdDays() = 0;
    virtual void storeHoldDays(int days) = 0;
    // 貸出記録の保存期間: days after the return; none keeps every record.
    virtual std::optional<int> keepDays() = 0;
    virtual void storeKeepDays(std::optional<int> days) = 0;
    // The last day records were forgotten; invalid when never.
    virtual QDate forgottenOn() = 0;
    virtual void storeForgottenOn(const QDate& day) = 0;

    // Every returned ledger row whose return day lies before `before` and
    // that still names its borrower forgets the borrower's numbers and
    // keeps the class (with its grade) the year's figures count it in; the
    // school years its borrowers borrowed in are kept as YearReaders.
    // Open loans are never touched. `today` is stored as the row's day of
    // forgetting. Within the caller's write session.
    virtual Forgotten forget(const QDate& before, const QDate& today) = 0;
};

}  // namespace core
