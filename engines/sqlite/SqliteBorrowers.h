// The users (Name).
#pragma once

#include "core/Borrowers.h"

class TDM;

namespace engines::sqlite {

// Works through a TDM it does not own, which must outlive it.
class SqliteBorrowers : public core::Borrowers {
public:
    explicit SqliteBorrowers(TDM& dm) : dm_(dm) {}

    std::optional<core::Borrower> bySeitoNumber(qint64 number) override;
    std::optional<core::Borrower> bySeitoNo(const QString& seitoNo) override;
    std::optional<core::Borrower> byNameId(const QString& nameId) override;
    core::Rows searchNames(const QString& text) override;
    // The count stored with the user, 0 when it is NULL; the ledger is not consulted.
    int held(const QString& nameId) override;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
