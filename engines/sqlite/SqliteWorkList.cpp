#include "engines/sqlite/SqliteWorkList.h"

#include "engines/RowsFromStore.h"

#include "engines/sqlite/SqliteLibrary.h"
#include "store/U_DM.h"

namespace engines::sqlite {

namespace {

const QString RowsSql = QStringLiteral("SELECT BOOK_ID, syomei FROM WK01 ORDER BY BOOK_ID");
// A temporary table of the workstation connection: it lives as long as the
// circulation window's run, and picking a book costs no disk sync.
const QString CreateSql =
    QStringLiteral("CREATE TEMP TABLE WK01 (BOOK_ID INTEGER NOT NULL PRIMARY KEY, syomei VARChar(30))");
const QString DropTempSql = QStringLiteral("DROP TABLE IF EXISTS temp.WK01");
const QString AnySql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM WK01)");
const QString ClearSql = QStringLiteral("Delete From WK01");
const QString PickedSql = QStringLiteral("SELECT COUNT(*) FROM WK01 WHERE BOOK_ID=:PM1");
const QString PickSql = QStringLiteral("INSERT INTO WK01 (BOOK_ID, syomei) VALUES (:BOOK_ID, :syomei)");
const QString UnpickSql = QStringLiteral("DELETE FROM WK01 WHERE BOOK_ID=:PM1");

}  // namespace

void SqliteWorkList::create() {
    // A work list that earlier versions kept in HM.db3 itself goes once.
    if (dm_.FDConnectionHM.hasTable(QStringLiteral("WK01"))) dm_.DropTable(QStringLiteral("WK01"));
    translated([&] {
        // In memory: a full disk or temporary folder never leaves the
        // window without its work list.
        dm_.FDConnectionHM.execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
        dm_.FDConnectionHM.execute(DropTempSql);
        dm_.FDConnectionHM.execute(CreateSql);
    });
}

core::Rows SqliteWorkList::rows() {
    return translated([&] { return toCore(dm_.FDConnectionHM.query(RowsSql)); });
}

QList<core::PickedBook> SqliteWorkList::picked() {
    QList<core::PickedBook> out;
    for (const core::Row& r : rows())
        out.push_back({r.integer(QStringLiteral("BOOK_ID")), r.text(QStringLiteral("syomei"))});
    return out;
}

bool SqliteWorkList::isEmpty() {
    return translated([&] { return dm_.FDConnectionHM.scalar(AnySql).toLongLong() == 0; });
}

void SqliteWorkList::clear() {
    translated([&] { dm_.FDConnectionHM.execute(ClearSql); });
}

bool SqliteWorkList::isPicked(qint64 bookId) {
    return translated([&] { return dm_.FDConnectionHM.scalar(PickedSql, {{QStringLiteral("PM1"), bookId}}).toLongLong() > 0; });
}

void SqliteWorkList::pick(const core::PickedBook& book) {
    translated([&] {
        dm_.FDConnectionHM.execute(PickSql, {{QStringLiteral("BOOK_ID"), book.bookId}, {QStringLiteral("syomei"), book.title}});
    });
}

void SqliteWorkList::unpick(qint64 bookId) {
    translated([&] { dm_.FDConnectionHM.execute(UnpickSql, {{QStringLiteral("PM1"), bookId}}); });
}

}  // namespace engines::sqlite
