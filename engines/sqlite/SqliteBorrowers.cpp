/*
 * Finds borrowers in the library file and reads how many books one holds, without writing
 * anything. Each method binds its argument as PM1, runs one statement and maps the result to
 * core's types inside translated, so a store::DbError leaves as core::LibraryError.
 */
#include "engines/sqlite/SqliteBorrowers.h"

#include "engines/RowsFromStore.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "store/U_DM.h"

namespace engines::sqlite {

using engines::shared::borrowerOf;
using namespace engines::sql;

namespace {

// The class rides along so that namesakes can be told apart.
const QString NameSearchSql = QStringLiteral(
    "Select n.Name_ID, n.seito_No, n.Name, n.Tel, s.SYOZOKU from Name n"
    " LEFT JOIN SYOZOKU s ON s.SYOZOKU_ID = n.syozoku_ID"
    " where n.Name Like :PM1"
    " Order By n.Name_ID");

// The books the borrower holds now. A count never set counts as 0.
const QString HeldSql = QStringLiteral("SELECT IFNULL(mihenkyakuSU,0) FROM Name WHERE Name_ID=:PM1");

}  // namespace

std::optional<core::Borrower> SqliteBorrowers::bySeitoNumber(qint64 number) {
    return translated([&] { return borrowerOf(dm_.FDConnectionMain.query(BySeitoNoSql, {{QStringLiteral("PM1"), number}})); });
}

// Runs the same statement as bySeitoNumber, but passes the number as text instead of as a qint64.
std::optional<core::Borrower> SqliteBorrowers::bySeitoNo(const QString& seitoNo) {
    return translated([&] { return borrowerOf(dm_.FDConnectionMain.query(BySeitoNoSql, {{QStringLiteral("PM1"), seitoNo}})); });
}

std::optional<core::Borrower> SqliteBorrowers::byNameId(const QString& nameId) {
    return translated([&] { return borrowerOf(dm_.FDConnectionMain.query(ByNameIdSql, {{QStringLiteral("PM1"), nameId}})); });
}

core::Rows SqliteBorrowers::searchNames(const QString& text) {
    return translated([&] {
        // The text may stand anywhere in the name: "mori" becomes "%mori%" and finds "Tomori" too.
        // Empty text becomes "%%", which matches every name that is not NULL.
        return toCore(dm_.FDConnectionMain.query(NameSearchSql,
                                                 {{QStringLiteral("PM1"), QStringLiteral("%") + text + QStringLiteral("%")}}));
    });
}

// Reads the count stored with the borrower and does not count the open loans in the ledger.
int SqliteBorrowers::held(const QString& nameId) {
    return translated([&] { return int(dm_.FDConnectionMain.scalar(HeldSql, {{QStringLiteral("PM1"), nameId}}).toLongLong()); });
}

}  // namespace engines::sqlite
