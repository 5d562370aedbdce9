// The counter's groups written once for both engines over engines::Db:
// the borrowers, the books and the ledger. Their statements are the
// file's, word for word, with the dialect's texts where the server needs
// its own (engines/shared/Db.h).
#pragma once

#include "core/Books.h"
#include "core/Borrowers.h"
#include "core/Loans.h"

namespace engines {

class Db;

namespace shared {

class BorrowersSql : public core::Borrowers {
public:
    explicit BorrowersSql(Db& db) : db_(db) {}
    std::optional<core::Borrower> bySeitoNumber(qint64 number) override;
    std::optional<core::Borrower> bySeitoNo(const QString& seitoNo) override;
    std::optional<core::Borrower> byNameId(const QString& nameId) override;
    std::optional<core::Borrower> ofOpenLoan(qint64 bookId) override;
    core::Rows searchNames(const QString& text) override;
    int held(const QString& nameId) override;

private:
    Db& db_;
};

class BooksSql : public core::Books {
public:
    explicit BooksSql(Db& db) : db_(db) {}
    std::optional<core::Book> find(qint64 bookId) override;
    std::optional<QString> storageName(qint64 code) override;

private:
    Db& db_;
};

class LoansSql : public core::Loans {
public:
    explicit LoansSql(Db& db) : db_(db) {}
    std::optional<core::Loan> openLoan(qint64 bookId) override;
    core::Rows outstanding(const QString& nameId) override;
    core::Rows outstandingBySeitoNumber(qint64 number) override;
    void lend(const core::NewLoan& loan) override;
    void closeLoan(qint64 bookId, const QString& nameId, const QDate& day) override;
    void cancelLoan(qint64 bookId, const QString& nameId) override;
    bool stillOpen(const core::Loan& seen) override;

private:
    Db& db_;
};

}  // namespace shared
}  // namespace engines
