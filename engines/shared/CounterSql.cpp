/*
 * Answers the counter's questions about borrowers, books and loans, and writes lendings, returns
 * and cancellations, through one Db that the classes borrow and do not own. The Db supplies the
 * SQL fragments in which the engines differ, and these are filled into the statement text; the
 * callers' values are bound as parameters. Reads turn the resulting rows into core types, while
 * the writes are handed to executeLater. stillOpen compares a loan the desk has seen with the
 * ledger as it is now.
 */
#include "engines/shared/CounterSql.h"

#include "engines/RowsFromStore.h"
#include "engines/shared/Db.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"

namespace engines::shared {

using namespace engines::sql;

namespace {

// The parameter's name without its colon; the statements write it as :PM1.
const QString Key = QStringLiteral("PM1");

// The loans grid of the user whose NAME_ID `who` gives in SQL.
QString outstandingSql(const Db& db, const QString& who) {
    // The arguments go by number, not by place: %2 at the end takes the NULL ordering and %3 takes
    // `who`. As `who` becomes part of the SQL, it must be a placeholder or a subquery, with the
    // user's value bound by the caller. The left join keeps a loan whose book row is gone.
    return QStringLiteral(
               "Select Book.book_ID,book.syomei2,henkyakuyotei From kashibo"
               "    Left Join Book On  kashibo.Book_ID=book.book_ID"
               "    where  kashibo.kashiFlg=%1 and kashibo.NAME_ID= %3"
               "    ORDER BY henkyakuyotei ASC%2")
        .arg(db.openFlag(), db.nullsFirst(), who);
}

}  // namespace

// ---------------------------------------------------------------- users

std::optional<core::Borrower> BorrowersSql::bySeitoNumber(qint64 number) {
    // Same statement as bySeitoNo, but the value is bound as a number instead of a text.
    return borrowerOf(db_.query(BySeitoNoSql, {{Key, number}}));
}

std::optional<core::Borrower> BorrowersSql::bySeitoNo(const QString& seitoNo) {
    return borrowerOf(db_.query(BySeitoNoSql, {{Key, seitoNo}}));
}

std::optional<core::Borrower> BorrowersSql::byNameId(const QString& nameId) {
    return borrowerOf(db_.query(ByNameIdSql, {{Key, nameId}}));
}

std::optional<core::Borrower> BorrowersSql::ofOpenLoan(qint64 bookId) {
    // The bound value is the book's: the inner SQL finds the NAME_ID on its open loan, and the
    // outer one reads that user.
    return borrowerOf(db_.query(QStringLiteral("SELECT * FROM name WHERE name_ID=%1").arg(nameIdOfOpenLoan(Key, db_.openFlag())),
                                {{Key, bookId}}));
}

core::Rows BorrowersSql::searchNames(const QString& text) {
    const QString sql = QStringLiteral(
                            "Select n.Name_ID, n.seito_No, n.Name, n.Tel, s.SYOZOKU from Name n"
                            " LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"  // namesakes told apart by class
                            " where n.Name %1"
                            " Order By %2")
                            .arg(db_.likeAnyCase(QStringLiteral(":PM1")), db_.inByteOrder(QStringLiteral("n.Name_ID")));
    // The wildcards on both sides find the text anywhere in the name; an empty text gives %%,
    // which does not narrow the search.
    return toCore(db_.query(sql, {{Key, QStringLiteral("%") + text + QStringLiteral("%")}}));
}

int BorrowersSql::held(const QString& nameId) {
    // The books the borrower holds now. A count never set counts as 0.
    const QString sql = QStringLiteral("SELECT %1(mihenkyakuSU,0) FROM Name WHERE Name_ID=:PM1").arg(db_.ifNull());
    // A null result also converts to 0.
    return int(db_.scalar(sql, {{Key, nameId}}).toLongLong());
}

// ---------------------------------------------------------------- books

std::optional<core::Book> BooksSql::find(qint64 bookId) {
    const store::Rows rows = db_.query(BookSql, {{Key, bookId}});
    if (rows.isEmpty()) return std::nullopt;
    return bookOf(rows.first());
}

std::optional<QString> BooksSql::storageName(qint64 code) {
    const store::Rows rows = db_.query(StorageSql, {{Key, code}});
    if (rows.isEmpty()) return std::nullopt;
    // A code with a row but no name still returns a value; nullopt means that the code has no row.
    return rows.first().text(QStringLiteral("HKN"));
}

// ---------------------------------------------------------------- ledger

std::optional<core::Loan> LoansSql::openLoan(qint64 bookId) {
    const store::Rows rows =
        db_.query(QStringLiteral("Select * From kashibo where kashiFlg=%1 AND Book_ID=:PM1").arg(db_.openFlag()), {{Key, bookId}});
    if (rows.isEmpty()) return std::nullopt;
    // The statement has no order, so taking the first row relies on a book having at most one open
    // ledger row.
    return loanOf(rows.first());
}

core::Rows LoansSql::outstanding(const QString& nameId) {
    return toCore(db_.query(outstandingSql(db_, QStringLiteral(":PM1")), {{Key, nameId}}));
}

core::Rows LoansSql::outstandingBySeitoNumber(qint64 number) {
    // The subquery stands where outstanding has its placeholder, so both give the same grid and
    // only the way to the user differs.
    return toCore(db_.query(outstandingSql(db_, nameIdOfSeitoNo(Key)), {{Key, number}}));
}

// Three statements in one text share one set of parameters, so the ledger, the book and the user's
// count are changed by a single call. A count of 2 becomes 3 and a NULL count becomes 1. Whether
// the book is already out is not checked here.
void LoansSql::lend(const core::NewLoan& loan) {
    // The ledger row, the book's flag and the user's count of books not
    // returned. A count never set counts as 0.
    const QString sql = QStringLiteral(
                            "INSERT INTO \n"
                            "kashibo(Book_ID, name_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) \n"
                            "Values(:Book_ID,:name_ID,:seitoNo,:henkyakuyotei,:kashidashibi,:kashiFlg,:ISBN_ID); \n"
                            "Update Book Set kashidashiF = 1 Where Book_ID=:Book_ID;\n"
                            "Update Name Set mihenkyakuSU = %1(mihenkyakuSU,0) +1 Where Name_ID=:Name_ID;")
                            .arg(db_.ifNull());
    db_.executeLater(sql, {{QStringLiteral("Book_ID"), loan.bookId},
                      {QStringLiteral("name_ID"), loan.nameId},
                      {QStringLiteral("seitoNo"), loan.seitoNo},
                      {QStringLiteral("henkyakuyotei"), loan.dueDate},
                      {QStringLiteral("kashidashibi"), loan.lendingDate},
                      {QStringLiteral("kashiFlg"), QStringLiteral("1")},
                      {QStringLiteral("ISBN_ID"), loan.isbnKey}});
}

void LoansSql::closeLoan(qint64 bookId, const QString& nameId, const QDate& day) {
    db_.executeLater(ReturnSql, {{QStringLiteral("book_ID"), bookId},
                            {QStringLiteral("name_ID"), nameId},
                            {QStringLiteral("henkyakubi"), day}});
}

bool LoansSql::stillOpen(const core::Loan& seen) {
    // The same due date: a renewal meanwhile changes what the desk shows.
    // A loan whose borrower is not recorded is known by its book alone.
    // (The server keeps the day as a date, never as an empty text.)
    QString sql = QStringLiteral("Select Book_ID From kashibo where kashiFlg=%1 AND Book_ID=:PM1").arg(db_.openFlag());
    store::Params params{{Key, seen.bookId}};
    if (!seen.dueText.isEmpty()) {
        // Each condition added to the text brings its parameter along in the same branch, so the
        // two stay matched.
        sql += QStringLiteral(" AND henkyakuyotei=:due");
        params.insert(QStringLiteral("due"), seen.dueText);
    } else {
        // In the file a missing due date may be NULL or an empty text, and IFNULL makes both
        // match.
        sql += db_.onServer() ? QStringLiteral(" AND henkyakuyotei IS NULL") : QStringLiteral(" AND IFNULL(henkyakuyotei,'')=''");
    }
    if (!seen.nameId.isEmpty()) {
        sql += QStringLiteral(" AND NAME_ID=:PM2");
        params.insert(QStringLiteral("PM2"), seen.nameId);
    }
    return db_.expect(sql, params);
}

void LoansSql::cancelLoan(qint64 bookId, const QString& nameId) {
    // The flag condition limits the deletion to the open row, so earlier, returned loans of the
    // same book stay in the ledger. The text of CancelSql comes first, and arg fills only the
    // Delete text, not CancelSql.
    db_.executeLater(CancelSql + QStringLiteral("Delete From kashibo Where BOOK_ID=:book_ID and kashiFlg=%1").arg(db_.openFlag()),
                {{QStringLiteral("book_ID"), bookId}, {QStringLiteral("name_ID"), nameId}});
}

}  // namespace engines::shared
