// The hold shelf and the retention of reading records (core/HoldShelf.h),
// written once for the library file and the server over engines::Db.
#pragma once

#include "core/HoldShelf.h"
#include "store/Row.h"

namespace engines {

class Db;

class HoldShelfSql : public core::HoldShelf {
public:
    explicit HoldShelfSql(Db& db) : db_(db) {}

    std::optional<core::Hold> ofBook(qint64 bookId) override;
    QVector<core::Hold> all() override;
    std::optional<core::WaitingReservation> firstUnheld(qint64 bookId, const QString& isbnKey) override;
    void place(qint64 bookId, const core::WaitingReservation& r, const QDate& since, const QDate& deadline) override;
    void remove(qint64 bookId) override;
    qint64 expiredCount(const QDate& today) override;

    int holdDays() override;
    void storeHoldDays(int days) override;
    std::optional<int> keepDays() override;
    void storeKeepDays(std::optional<int> days) override;
    QDate forgottenOn() override;
    void storeForgottenOn(const QDate& day) override;

    core::Forgotten forget(const QDate& before, const QDate& today) override;

private:
    QVector<core::Hold> holds(const QString& where, const store::Params& params);
    void ensureSettings();

    Db& db_;
};

}  // namespace engines
