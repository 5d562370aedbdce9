// The reservations (yoyaku) and the reserved flags.
#pragma once

#include "core/ReservationBook.h"

class TDM;

namespace engines::sqlite {

// Stateless apart from the reference to the data module: nothing is cached between calls, so each
// answer comes from the database as it is then. Where a method takes isbnKeyLength, pass the same
// setting each time, since flags computed with 12 and with 13 can differ.
class SqliteReservations : public core::ReservationBook {
public:
    explicit SqliteReservations(TDM& dm) : dm_(dm) {}

    QStringList waiting(qint64 bookId, const QString& isbnKey) override;
    qint64 lastNumber(qint64 bookId) override;
    void add(const core::NewReservation& r, qint64 number, const QDateTime& at) override;
    void removeOwn(qint64 bookId, const QString& isbnKey, const QString& nameId) override;
    void remove(qint64 bookId, const QString& nameId) override;
    void adjust() override;
    void cleanUp() override;
    void refreshFlags(qint64 bookId, int isbnKeyLength) override;
    void refreshAllFlags(int isbnKeyLength) override;
    std::optional<qint64> copyOnShelf(qint64 bookId, const QString& isbnKey, int isbnKeyLength) override;
    core::Rows list(const core::ReservationQuery& query) override;
    void storeMemo(qint64 bookId, qint64 number, const QString& memo) override;
    core::Rows waitingList(qint64 bookId, const QString& isbnKey) override;

    // The statement of a reservation list.
    static QString listSql(const core::ReservationQuery& query);

private:
    // Not owned; the data module must outlive this object.
    TDM& dm_;
};

}  // namespace engines::sqlite
