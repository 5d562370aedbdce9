// Renewal (延長) written once for both engines over engines::Db: the open
// loan as a renewal sees it, the record of a renewal (enchou) and the
// library's 延長回数. The renewal's order of steps and its write session
// are core's (core::Circulation::renew).
#pragma once

#include "core/Renewal.h"

namespace engines {

class Db;

namespace shared {

class RenewalsSql : public core::Renewals {
public:
    explicit RenewalsSql(Db& db) : db_(db) {}

    std::optional<core::RenewalLoan> openLoan(qint64 bookId) override;
    void record(const core::RenewalLoan& loan, const QDate& newDue, const QDate& today) override;
    bool stillAsRead(const core::RenewalLoan& loan) override;
    int limit() override;
    void setLimit(int times) override;

    // The shared option row that holds 延長回数 (Reg.N1 of this row).
    static constexpr qint64 LimitRow = 20;

private:
    Db& db_;
};

}  // namespace shared
}  // namespace engines
