/*
 * Keeps the lending ledger in step with the book's flag and the user's count of books held.
 * Lending, returning and cancelling each touch more than one of these, and no transaction is
 * opened here, so a caller that needs the changes to stand or fall together holds a write session
 * around the call. The reading methods look only at rows with kashiFlg=1, the loans still open.
 */
#include "engines/sqlite/SqliteLoans.h"

#include "engines/RowsFromStore.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "store/U_DM.h"

namespace engines::sqlite {

using namespace engines::sql;

namespace {

const QString OpenLoanSql = QStringLiteral("Select * From kashibo where kashiFlg=1 AND Book_ID=:PM1");

// A loan whose book record is gone is still listed, with NULL for the number and title, since both
// come from Book. SQLite sorts NULL first, so loans without a due date lead the list.
const QString OutstandingSql = QStringLiteral(
    "Select Book.book_ID,book.syomei2,henkyakuyotei From kashibo"
    "    Left Join Book On  kashibo.Book_ID=book.book_ID"
    "    where  kashibo.kashiFlg=1 and kashibo.NAME_ID= :PM1"
    "    ORDER BY henkyakuyotei ASC");

// The ledger row, the book's flag and the user's count of books not
// returned. A count never set counts as 0.
const QString LendSql = QStringLiteral(
    "INSERT INTO \n"
    "kashibo(Book_ID, name_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) \n"
    "Values(:Book_ID,:name_ID,:seitoNo,:henkyakuyotei,:kashidashibi,:kashiFlg,:ISBN_ID); \n"
    "Update Book Set kashidashiF = 1 Where Book_ID=:Book_ID;\n"
    "Update Name Set mihenkyakuSU = IFNULL(mihenkyakuSU,0) +1 Where Name_ID=:Name_ID;");

// The flag condition spares the book's returned loans; only its open row goes.
const QString DeleteLoanSql = QStringLiteral(
    "Delete From kashibo"
    " Where BOOK_ID=:PM1 and kashiFlg=1");

}  // namespace

std::optional<core::Loan> SqliteLoans::openLoan(qint64 bookId) {
    return translated([&]() -> std::optional<core::Loan> {
        const store::Rows rows = dm_.FDConnectionMain.query(OpenLoanSql, {{QStringLiteral("PM1"), bookId}});
        if (rows.isEmpty()) return std::nullopt;
        // Takes the first row, relying on a book having at most one open loan.
        return engines::shared::loanOf(rows.first());
    });
}

core::Rows SqliteLoans::outstanding(const QString& nameId) {
    return translated([&] { return toCore(dm_.FDConnectionMain.query(OutstandingSql, {{QStringLiteral("PM1"), nameId}})); });
}

void SqliteLoans::lend(const core::NewLoan& loan) {
    translated([&] {
        // One parameter set serves all three statements. The count goes from 2 to 3, or from NULL
        // to 1. The book should have no open loan beforehand, as this method does not check for
        // one.
        dm_.FDConnectionMain.execute(LendSql, {{QStringLiteral("Book_ID"), loan.bookId},
                                               {QStringLiteral("name_ID"), loan.nameId},
                                               {QStringLiteral("seitoNo"), loan.seitoNo},
                                               {QStringLiteral("henkyakuyotei"), loan.dueDate},
                                               {QStringLiteral("kashidashibi"), loan.lendingDate},
                                               {QStringLiteral("kashiFlg"), QStringLiteral("1")},
                                               {QStringLiteral("ISBN_ID"), loan.isbnKey}});
    });
}

void SqliteLoans::closeLoan(qint64 bookId, const QString& nameId, const QDate& day) {
    translated([&] {
        // The return day is the caller's, not the clock's.
        dm_.FDConnectionMain.execute(ReturnSql, {{QStringLiteral("book_ID"), bookId},
                                                 {QStringLiteral("name_ID"), nameId},
                                                 {QStringLiteral("henkyakubi"), day}});
    });
}

void SqliteLoans::cancelLoan(qint64 bookId, const QString& nameId) {
    translated([&] {
        // CancelSql runs while the open ledger row still exists; the delete comes after it. The
        // loan then leaves no row in the ledger, and openLoan finds nothing for the book.
        dm_.FDConnectionMain.execute(CancelSql, {{QStringLiteral("book_ID"), bookId}, {QStringLiteral("name_ID"), nameId}});
        dm_.FDConnectionMain.execute(DeleteLoanSql, {{QStringLiteral("PM1"), bookId}});
    });
}

}  // namespace engines::sqlite
