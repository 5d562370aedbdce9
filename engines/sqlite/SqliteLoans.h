// The lending ledger (kashibo) with the book's flag and the user's count.
#pragma once

#include "core/Loans.h"

class TDM;

namespace engines::sqlite {

class SqliteLoans : public core::Loans {
public:
    explicit SqliteLoans(TDM& dm) : dm_(dm) {}

    std::optional<core::Loan> openLoan(qint64 bookId) override;
    core::Rows outstanding(const QString& nameId) override;
    void lend(const core::NewLoan& loan) override;
    void closeLoan(qint64 bookId, const QString& nameId, const QDate& day) override;
    void cancelLoan(qint64 bookId, const QString& nameId) override;

private:
    TDM& dm_;
};

}  // namespace engines::sqlite
