// Renewal (延長) on the SQLite file: core::Renewals over the data module's
// library connection. Every SQL text of the renewal lives here, and so does
// its table enchou, made by the engine's step of the schema pass.
#pragma once

#include "core/Renewal.h"

class TDM;
namespace store {
class Connection;
}

namespace engines::sqlite {

class SqliteRenewals : public core::Renewals {
public:
    explicit SqliteRenewals(TDM& dm);

    core::RenewalOutcome renew(const core::RenewalRequest& request) override;
    int limit() override;
    void setLimit(int times) override;


    // The shared option row that holds 延長回数 (Reg.N1 of this row).
    static constexpr qint64 LimitRow = 20;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
