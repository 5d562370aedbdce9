// The reservations (yoyaku) and the reserved flags, written once for both
// engines over engines::Db: the file's statements word for word, with the
// dialect's texts where the server needs its own (NULLs first, texts in
// byte order, the open flag, a bound length as a number).
#pragma once

#include "core/ReservationBook.h"

namespace engines {

class Db;

namespace shared {

class ReservationsSql : public core::ReservationBook {
public:
    explicit ReservationsSql(Db& db) : db_(db) {}

    QStringList waiting(qint64 bookId, const QString& isbnKey) override;
    QStringList waitingFor(qint64 bookId, int isbnKeyLength, const QString& ownKey = QString()) override;
    qint64 lastNumber(qint64 bookId) override;
    bool stillLastNumber(qint64 bookId, qint64 last) override;
    bool stillKey(qint64 bookId, const QString& isbnKey, int isbnKeyLength) override;
    bool stillNoneWaitingBut(qint64 bookId, const QString& isbnKey, const QString& nameId) override;
    void add(const core::NewReservation& r, qint64 number, const QDateTime& at) override;
    void removeOwn(qint64 bookId, const QString& isbnKey, const QString& nameId) override;
    void remove(qint64 bookId, const QString& nameId) override;
    void adjust() override;
    void cleanUp() override;
    void refreshFlags(qint64 bookId, int isbnKeyLength) override;
    void refreshFlags(qint64 bookId, const QString& isbn, int isbnKeyLength) override;
    void refreshAllFlags(int isbnKeyLength) override;
    std::optional<qint64> copyOnShelfOf(qint64 bookId, int isbnKeyLength) override;
    core::Rows list(const core::ReservationQuery& query) override;
    void storeMemo(qint64 bookId, qint64 number, const QString& memo) override;
    core::Rows waitingList(qint64 bookId, const QString& isbnKey) override;

    // The statement of a reservation list in the dialect of db.
    static QString listSql(const Db& db, const core::ReservationQuery& query);

private:
    Db& db_;
};

}  // namespace shared
}  // namespace engines
