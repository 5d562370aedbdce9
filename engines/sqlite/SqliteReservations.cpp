/*
 * Keeps the reservations in the table yoyaku and the reserved flag yoyakuF of Book, both reached
 * through the data module's main connection. A reservation concerns one copy by its Book_ID and,
 * when its ISBN key is not empty, the other copies with that key, so most lookups take both
 * values. Each database call runs inside translated(). add(), removeOwn() and remove() do not call
 * refreshFlags(): the flag is derived data, and a caller that changes reservations has to ask for
 * the refresh itself.
 */
#include "engines/sqlite/SqliteReservations.h"

#include "engines/RowsFromStore.h"
#include "engines/shared/LibrarySql.h"
#include "engines/shared/Mapping.h"
#include "engines/sqlite/SqliteLibrary.h"
#include "core/IsbnKey.h"
#include "store/U_DM.h"

namespace engines::sqlite {

using namespace engines::sql;

namespace {

// The reservations of a copy or of any copy with the same non-empty ISBN
// key, oldest first.
const QString WaitingSql = QStringLiteral(
    "Select yoyakuDTime, Book_ID,Name_ID From yoyaku"
    " where Book_ID=:PM1 or (ISBN_ID=:PM2 AND (ISBN_ID<>'' AND ISBN_ID is NOT NULL) )"
    " Order By YoyakuDTime");

// ---- the reserved flags ----

// The ISBN key of a book row in SQL, as isbnKey() computes it.
const QString KeyOfBook = QStringLiteral("(CASE WHEN length(%1ISBN)=13 THEN substr(%1ISBN,1,:len) ELSE %1ISBN END)");

// A copy is reserved while a reservation names it or its non-empty key.
QString reservedOf(const QString& book) {
    // %1 is the name of the book table and %2 its key expression. The IFNULL test keeps a
    // reservation without a key from marking every book whose ISBN is empty. With :len 12 a book
    // with ISBN 9784101010014 has the key 978410101001; an ISBN that is not 13 characters long is
    // compared whole.
    return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM yoyaku y WHERE y.Book_ID=%1.Book_ID"
                          " OR (IFNULL(y.ISBN_ID,'')<>'' AND y.ISBN_ID=%2)) THEN 1 ELSE 0 END)")
        .arg(book, KeyOfBook.arg(book + QLatin1Char('.')));
}

// For a copy without a key: no other copy can share its reservations through the ISBN, so one row
// is enough.
const QString RefreshCopySql =
    QStringLiteral("UPDATE Book SET yoyakuF=%1 WHERE Book_ID=:id").arg(reservedOf(QStringLiteral("Book")));
// Every copy of a title has an ISBN that begins with the title's key, so
// the range on the ISBN index finds them without reading the catalogue.
const QString RefreshTitleSql = QStringLiteral("UPDATE Book SET yoyakuF=%1 WHERE ISBN>=:key AND ISBN<:keyEnd AND %2=:key")
                                    .arg(reservedOf(QStringLiteral("Book")), KeyOfBook.arg(QString()));
// Has no WHERE, so it also sets the flag back to 0 on books whose reservations are gone.
const QString RefreshAllSql = QStringLiteral("UPDATE Book SET yoyakuF=%1").arg(reservedOf(QStringLiteral("Book")));

// ---- the lists ----

// The reservation list: every reservation with the current data of its
// user, its book and the open loan of that book; each list appends its own
// WHERE and ORDER BY.
const QString ListSql = QStringLiteral(
    "SELECT  yoyaku.book_ID, yoyaku.yoyaku_No, yoyaku.yoyakubi, yoyaku.yoyakuDtime, yoyaku.memo,  name.name_ID, "
    "name.seito_No, name.name, Book.Book_ID, Book.ISBN, Book.syomei2,kashibo.* FROM yoyaku LEFT Join Book    ON "
    "yoyaku.Book_ID=Book.Book_ID LEFT Join kashibo ON yoyaku.Book_ID=kashibo.Book_ID AND kashibo.kashiFlg=1 LEFT "
    "Join name    ON yoyaku.name_ID=name.name_ID ");
// Without the test for empty text, a book without a key would list every reservation stored with
// an empty key.
const QString ByBookWhere =
    QStringLiteral(" where yoyaku.Book_ID = :PM1 or (yoyaku.ISBN_ID <> '' and yoyaku.ISBN_ID=:PM2) ");
const QString ByTimeOrder = QStringLiteral(" Order By yoyakuDTime");

// The waiting list of the reservation notice.
const QString NoticeSql = QStringLiteral(
    "Select ISBN_ID,ISBN,name.Name_ID ,name.Seito_No,name.Name, yoyaku.yoyakuDTime, book.syomei2, yoyaku.Memo, "
    "Book.Book_ID, yoyaku.Yoyaku_No From yoyaku\n"
    "  Left Join Name On yoyaku.Name_ID=Name.Name_ID\n"
    "  Left Join Book On yoyaku.Book_ID=Book.Book_ID\n"
    " where yoyaku.Book_ID=:PM1 or ( (ISBN_ID<>'' and ISBN_ID=:PM2))\n"
    " Order By YoyakuDTime");

}  // namespace

// Returns one entry per reservation, not per user: someone with two matching reservations appears
// twice. With an empty key only the book number can match.
QStringList SqliteReservations::waiting(qint64 bookId, const QString& isbnKey) {
    return translated([&] {
        QStringList out;
        for (const store::Row& r : dm_.FDConnectionMain.query(
                 WaitingSql, {{QStringLiteral("PM1"), bookId}, {QStringLiteral("PM2"), isbnKey}}))
            out << r.text(QStringLiteral("Name_ID"));
        return out;
    });
}

// Takes the number from the last row returned, so the result depends on the order in which
// NumbersSql delivers its rows. A book without reservations gives 0.
qint64 SqliteReservations::lastNumber(qint64 bookId) {
    return translated([&] {
        const store::Rows taken = dm_.FDConnectionMain.query(NumbersSql, {{QStringLiteral("PM1"), bookId}});
        return taken.isEmpty() ? qint64(0) : taken.last().integer(QStringLiteral("yoyaku_No"));
    });
}

// The number is stored as given; lastNumber() is not consulted here. Day and time stamp come from
// the same moment, so they cannot disagree around midnight.
void SqliteReservations::add(const core::NewReservation& r, qint64 number, const QDateTime& at) {
    translated([&] {
        dm_.FDConnectionMain.execute(InsertReservationSql, {{QStringLiteral("No"), number},
                                                 {QStringLiteral("Book"), r.bookId},
                                                 {QStringLiteral("NameId"), r.nameId},
                                                 {QStringLiteral("SeitoNo"), r.seitoNo},
                                                 {QStringLiteral("Name"), r.name},
                                                 {QStringLiteral("Day"), store::isoDate(at.date())},
                                                 {QStringLiteral("DTime"), store::isoDateTime(at)},
                                                 {QStringLiteral("Key"), r.isbnKey}});
    });
}

// Passes the ISBN key too, unlike remove(), which is given only the copy and the user.
void SqliteReservations::removeOwn(qint64 bookId, const QString& isbnKey, const QString& nameId) {
    translated([&] {
        dm_.FDConnectionMain.execute(DeleteOwnSql, {{QStringLiteral("PM1"), bookId},
                                                    {QStringLiteral("PM2"), isbnKey},
                                                    {QStringLiteral("PM3"), nameId}});
    });
}

void SqliteReservations::remove(qint64 bookId, const QString& nameId) {
    translated([&] {
        dm_.FDConnectionMain.execute(DeleteReservationSql, {{QStringLiteral("PM1"), bookId}, {QStringLiteral("PM3"), nameId}});
    });
}

void SqliteReservations::adjust() {
    translated([&] { dm_.FDConnectionMain.execute(AdjustSql); });
}

void SqliteReservations::cleanUp() {
    translated([&] { dm_.FDConnectionMain.execute(CleanUpSql); });
}

// Reads the book's ISBN first to decide how far the change reaches: the single copy, or all copies
// of its title. A book that is not in the table leaves nothing to update.
void SqliteReservations::refreshFlags(qint64 bookId, int isbnKeyLength) {
    translated([&] {
        store::Connection& lib = dm_.FDConnectionMain;
        const store::Rows book = lib.query(BookIsbnSql, {{QStringLiteral("id"), bookId}});
        if (book.isEmpty()) return;
        const QString key = isbnKey(book.first().text(QStringLiteral("ISBN")), isbnKeyLength);
        // Any setting other than 13 counts as 12, so a value of 10 also binds 12. This must agree
        // with isbnKey(), or the key bound below would never equal the key the SQL computes.
        const qint64 len = isbnKeyLength == 13 ? 13 : 12;
        // With a key, the range runs from the key itself up to the key followed by the highest
        // Unicode code point, which takes in every ISBN that begins with it. For 978410101001 that
        // includes 9784101010014; the equality test in the statement then drops longer texts that
        // merely share the beginning.
        if (key.isEmpty())
            lib.execute(RefreshCopySql, {{QStringLiteral("id"), bookId}, {QStringLiteral("len"), len}});
        else
            lib.execute(RefreshTitleSql, {{QStringLiteral("key"), key},
                                          {QStringLiteral("keyEnd"), key + QString::fromUcs4(U"\U0010FFFF")},
                                          {QStringLiteral("len"), len}});
    });
}

void SqliteReservations::refreshAllFlags(int isbnKeyLength) {
    translated([&] {
        // The same 12 or 13 rule as in refreshFlags(), so that both refreshes give a book the same
        // flag.
        dm_.FDConnectionMain.execute(RefreshAllSql, {{QStringLiteral("len"), qint64(isbnKeyLength == 13 ? 13 : 12)}});
    });
}

std::optional<qint64> SqliteReservations::copyOnShelf(qint64 bookId, const QString& isbnKey, int isbnKeyLength) {
    return translated([&]() -> std::optional<qint64> {
        const store::Rows r = dm_.FDConnectionMain.query(
            CopyOnShelfSql, {{QStringLiteral("id"), bookId},
                             {QStringLiteral("key"), isbnKey},
                             {QStringLiteral("len"), qint64(isbnKeyLength == 13 ? 13 : 12)}});
        // No row means that no copy qualifies, which the caller sees as an empty optional and not
        // as book number 0. The number is read by position, so it must stay the first column of
        // CopyOnShelfSql.
        if (r.isEmpty()) return std::nullopt;
        return r.first().integer(0);
    });
}

// The texts are handed over by position: the select, the order by seito_No, the order by name_ID,
// the condition for one book and the order by time. They are all plain strings, so the compiler
// would not notice two of them swapped.
QString SqliteReservations::listSql(const core::ReservationQuery& q) {
    return shared::reservationListSql(q, {ListSql, QStringLiteral(" Order By name.Seito_No , yoyakuDTime"),
                                          QStringLiteral(" Order By name.name_ID , yoyakuDTime"), ByBookWhere, ByTimeOrder});
}

core::Rows SqliteReservations::list(const core::ReservationQuery& q) {
    // The parameters must fit the placeholders of the text that listSql() builds for the same
    // query. Only ByUser and ByBook bind values; other kinds run without any.
    store::Params params;
    if (q.kind == core::ReservationQuery::ByUser) params = {{QStringLiteral("PM1"), q.digits}};
    if (q.kind == core::ReservationQuery::ByBook)
        params = {{QStringLiteral("PM1"), q.bookId}, {QStringLiteral("PM2"), q.isbnKey}};
    return translated([&] { return toCore(dm_.FDConnectionMain.query(listSql(q), params)); });
}

// The row is addressed by book and reservation number together; PM1 is the new text, not part of
// the condition.
void SqliteReservations::storeMemo(qint64 bookId, qint64 number, const QString& memo) {
    translated([&] {
        dm_.FDConnectionMain.execute(MemoSql, {{QStringLiteral("PM1"), memo},
                                               {QStringLiteral("PM2"), bookId},
                                               {QStringLiteral("PM3"), number}});
    });
}

// Uses the same matching and order as waiting(), but returns full rows. The left joins keep a
// reservation whose user or book is no longer there, with those columns null.
core::Rows SqliteReservations::waitingList(qint64 bookId, const QString& isbnKey) {
    return translated([&] {
        return toCore(
            dm_.FDConnectionMain.query(NoticeSql, {{QStringLiteral("PM1"), bookId}, {QStringLiteral("PM2"), isbnKey}}));
    });
}

}  // namespace engines::sqlite
